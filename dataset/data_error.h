// The one way the data layer reports a problem: a message that names the
// file and, where there is one, the line, the column and the value. The
// caller decides what becomes of the run; nothing here ends the process.
#pragma once

#include <stdexcept>
#include <string>

namespace coxpct::dataset {

class DataError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace coxpct::dataset
