#include "analysis/fit_messages.h"

#include <sstream>

#include "console/console.h"
#include "console/stop.h"

namespace coxpct::analysis {
namespace {

// The first line of a message: " *** WARNING  ERROR 2 from PHGLM.  text";
// the text follows the first ".  " after " from ".
constexpr std::string_view kMessageStart = " *** ";
constexpr std::string_view kContinuation = " ***          ";

std::string squeezed_blanks(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
    out += c;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

bool starts_with(const std::string& line, std::string_view prefix) {
  return line.compare(0, prefix.size(), prefix) == 0;
}

// The message text of a first line, or nothing when it is not one.
bool first_line_text(const std::string& line, std::string& text) {
  if (!starts_with(line, kMessageStart) || starts_with(line, kContinuation)) return false;
  const std::size_t from = line.find(" from ");
  if (from == std::string::npos) return false;
  const std::size_t stop = line.find(".  ", from);
  text = stop == std::string::npos ? std::string() : line.substr(stop + 3);
  return true;
}

// Console records without their line ends (and the carriage return a
// console on another system may add).
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// Holds the console on a string for as long as it lives.
class CapturedConsole {
 public:
  CapturedConsole() { console::set_output(text_); }
  ~CapturedConsole() { console::reset_output(); }
  CapturedConsole(const CapturedConsole&) = delete;
  CapturedConsole& operator=(const CapturedConsole&) = delete;
  std::string text() const { return text_.str(); }

 private:
  std::ostringstream text_;
};

}  // namespace

std::vector<std::string> error_layer_messages(const std::string& console_text) {
  std::vector<std::string> messages;
  bool in_message = false;
  for (const std::string& line : lines_of(console_text)) {
    std::string text;
    if (first_line_text(line, text)) {
      messages.push_back(text);
      in_message = true;
    } else if (in_message && starts_with(line, kContinuation)) {
      messages.back() += " " + line.substr(kContinuation.size());
    } else {
      in_message = false;
    }
  }
  for (std::string& message : messages) message = squeezed_blanks(message);
  return messages;
}

std::vector<std::string> run_capturing_messages(const std::function<void()>& fit) {
  CapturedConsole console;
  try {
    fit();
  } catch (const Stop& stop) {
    const std::vector<std::string> messages = error_layer_messages(console.text());
    std::string why;
    for (const std::string& m : messages) why += (why.empty() ? "" : " ") + m;
    throw FitStopped(why.empty() ? std::string("the fit stopped without a message") : why,
                     stop.exit_status());
  }
  return error_layer_messages(console.text());
}

}  // namespace coxpct::analysis
