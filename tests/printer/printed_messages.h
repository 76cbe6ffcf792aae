// Reads the error messages back out of captured console text, so a test can
// compare each message's type, code, routine and text.
//
// A message is an empty line, a first line " *** TERMINAL ERROR 7 from
// W2RRL.  text" and continuation lines " ***          text". The text is
// rejoined with one blank at every line break and runs of blanks are
// collapsed, so a comparison does not depend on where the lines wrap.
#pragma once

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace coxpct::testing {

struct PrintedMessage {
  std::string type;     // "TERMINAL", "WARNING ", ...
  int code = 0;
  std::string routine;
  std::string text;     // blanks collapsed

  bool operator==(const PrintedMessage& o) const {
    return type == o.type && code == o.code && routine == o.routine && text == o.text;
  }
};

inline std::string collapse_blanks(std::string_view text) {
  std::string result;
  for (char c : text) {
    if (c == ' ' && !result.empty() && result.back() == ' ') continue;
    result += c;
  }
  while (!result.empty() && result.back() == ' ') result.pop_back();
  return result;
}

inline std::vector<PrintedMessage> printed_messages(const std::string& console) {
  std::vector<PrintedMessage> messages;
  std::istringstream in(console);
  std::string line;
  const std::string first = " *** ";
  const std::string continuation = " ***          ";
  std::string text;
  auto finish = [&] {
    if (!messages.empty()) messages.back().text = collapse_blanks(text);
    text.clear();
  };
  while (std::getline(in, line)) {
    if (line.rfind(continuation, 0) == 0) {
      text += ' ';
      text += line.substr(continuation.size());
      continue;
    }
    if (line.rfind(first, 0) != 0 || line.size() < 19 || line.compare(13, 6, " ERROR") != 0) {
      continue;
    }
    finish();
    PrintedMessage m;
    m.type = line.substr(5, 8);
    const std::size_t from = line.find(" from ", 19);
    m.code = std::stoi(line.substr(20, from - 20));
    const std::size_t dot = line.find(".  ", from);
    m.routine = line.substr(from + 6, dot - from - 6);
    text = line.substr(dot + 3);
    messages.push_back(m);
  }
  finish();
  return messages;
}

inline PrintedMessage terminal(int code, std::string routine, std::string_view text) {
  return {"TERMINAL", code, std::move(routine), collapse_blanks(text)};
}

}  // namespace coxpct::testing
