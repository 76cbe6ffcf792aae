// Reading the error messages back out of captured console text.
#pragma once

#include <sstream>
#include <string>
#include <vector>

namespace coxpct::testing {

// Runs of blanks collapsed to one, leading and trailing blanks removed, so
// that a message can be compared whatever its line breaks.
inline std::string squeezed(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == ' ' && (out.empty() || out.back() == ' ')) {
      continue;
    }
    out += c;
  }
  while (!out.empty() && out.back() == ' ') {
    out.pop_back();
  }
  return out;
}

// Each printed message (its " *** " lines joined), squeezed; tracebacks
// and other output are left out.
inline std::vector<std::string> printed_messages(const std::string& text) {
  std::vector<std::string> messages;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(" *** ", 0) != 0) {
      continue;
    }
    const std::string body = line.substr(5);
    if (body.rfind("         ", 0) == 0 && !messages.empty()) {
      messages.back() += " " + body;
    } else {
      messages.push_back(body);
    }
  }
  for (std::string& m : messages) {
    m = squeezed(m);
  }
  return messages;
}

inline bool has_traceback(const std::string& text) {
  return text.find("Here is a traceback of subprogram calls") !=
         std::string::npos;
}

}  // namespace coxpct::testing
