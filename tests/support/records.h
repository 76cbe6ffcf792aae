// Console records as the console writes them: each line followed by a line
// end, for comparing a whole capture at once.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace coxpct::testing {

template <class Lines>
std::string records_of(const Lines& lines) {
  std::string text;
  for (std::string_view line : lines) {
    text.append(line);
    text.push_back('\n');
  }
  return text;
}

inline std::string records(std::initializer_list<std::string_view> lines) {
  return records_of(lines);
}
inline std::string records(const std::vector<std::string>& lines) { return records_of(lines); }

}  // namespace coxpct::testing
