// The HTML report of the named-column mode (--report FILE.html): one
// self-contained page with the data's groups, each group's fit, the
// results with their warnings, and every picture inline, for a browser or
// for print. The pictures are added one at a time as they are drawn, so
// that none is kept beyond the page itself.
#pragma once

#include <string>

#include "analysis/named_report.h"

namespace coxpct::analysis {

class HtmlReport {
 public:
  explicit HtmlReport(const ReportInput& input);

  // A picture with its heading, after those added before.
  void add_picture(const std::string& heading, const std::string& svg);

  // The whole page.
  std::string text() const;

 private:
  std::string title_;
  std::string body_;
  std::string pictures_;
};

}  // namespace coxpct::analysis
