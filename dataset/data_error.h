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

// A value of the command line that the data cannot take (a --reference
// level no used row holds): the command line is at fault, not the file.
class OptionValueError : public DataError {
 public:
  using DataError::DataError;
};

}  // namespace coxpct::dataset
