// The printer's sixteen options and its page size, kept between calls.
//
// One object holds the permanent table, the current table that the printers
// read, and the page table. WROPT and PGOPT are the checked front door; the
// accessors in formats.h let the printers read and update them without
// going through the error stack on every line.
#include <array>
#include <climits>
#include <cstdlib>

#include "errors/argument_checks.h"
#include "errors/errors.h"
#include "numeric/matrix_view.h"
#include "printer/formats.h"
#include "printer/printer.h"

namespace coxpct {
namespace printer {
namespace {

constexpr int kOptionCount = kPrinterOptionCount;
constexpr int kNoUpperLimit = INT_MIN;  // below every lower limit
constexpr int kSmallestPage = 10;

struct OptionRule {
  int default_value;
  int lower;
  int upper;  // kNoUpperLimit when only the lower limit applies
};

// Indexed by option number - 1.
constexpr std::array<OptionRule, kOptionCount> kRules{{
    {0, 0, 1},                    // 1 centring on half the page width
    {1000000, 0, kNoUpperLimit},  // 2 rows per row block; 0 = wrap mode
    {-2, -2, kNoUpperLimit},      // 3 paging and lines used on the page
    {2, 0, 3},                    // 4 printed form of NaN and infinities
    {0, 0, 1},                    // 5 title again on continuation pages
    {3, 0, 5},                    // 6 automatic format for a blank FMT
    {2, 0, 5},                    // 7 blanks between columns
    {0, 0, 255},                  // 8 row-label width limit
    {3, 0, 10},                   // 9 indent of row-label continuations
    {0, 0, 50},                   // 10 row-label slack
    {0, 0, 255},                  // 11 column-label width limit
    {0, 0, 50},                   // 12 column-label slack
    {10, 1, 50},                  // 13 title slack
    {0, 0, 1},                    // 14 heading above default row labels
    {0, 0, 1},                    // 15 no blank line before the matrix
    {0, 0, 1},                    // 16 values on the first row-label line
}};

class PrinterSettings {
 public:
  PrinterSettings() { restore_defaults(); }

  void restore_defaults() {
    for (int i = 0; i < kOptionCount; ++i) {
      permanent_[i] = kRules[i].default_value;
      current_[i] = kRules[i].default_value;
    }
    page_width_ = 78;
    page_length_ = 60;
  }

  // Options are numbered from 1, as the callers name them.
  int& current(int option) { return vec1(current_)(option); }
  int& permanent(int option) { return vec1(permanent_)(option); }
  int& page_width() { return page_width_; }
  int& page_length() { return page_length_; }

  // A paging line count survives the reset while paging is on permanently,
  // so the next printer call continues the page.
  void reset_current() {
    for (int option = 1; option <= kOptionCount; ++option) {
      if (option == option_number(PrinterOption::kPaging) && permanent(option) >= 0) continue;
      current(option) = permanent(option);
    }
  }

 private:
  std::array<int, kOptionCount> permanent_{};
  std::array<int, kOptionCount> current_{};
  int page_width_ = 78;
  int page_length_ = 60;
};

PrinterSettings& settings() {
  static PrinterSettings the_settings;
  return the_settings;
}

void wropt_body(int iopt, int& iset, int iscope) {
  // The checks a call does not make give their codes to the next ones.
  ArgumentChecks checks;
  checks.in_range("IABS(IOPT)", clamped_magnitude(iopt), 0, kOptionCount);
  if (iopt >= -kOptionCount && iopt <= -1) {
    const OptionRule& rule = kRules[-iopt - 1];
    checks.in_range("ISET", iset, rule.lower, rule.upper);
  }
  if (iopt != 0) checks.in_range("ISCOPE", iscope, 0, 1);
  if (!checks.passed()) return;

  PrinterSettings& s = settings();
  if (iopt > 0) {
    iset = iscope == 0 ? s.current(iopt) : s.permanent(iopt);
    return;
  }
  if (iopt < 0) {
    s.current(-iopt) = iset;
    if (iscope == 1) s.permanent(-iopt) = iset;
    return;
  }
  s.reset_current();
}

void pgopt_body(int iopt, int& ipage) {
  ArgumentChecks checks;
  const auto set_ipage = [ipage] { E1PRMI(1, ipage); };
  checks.in_range("IABS(IOPT)", clamped_magnitude(iopt), 1, 2)
      .require(!(iopt == -1 && ipage < kSmallestPage),
               "IPAGE = %(I1).  Page width must be greater than or equal to 10.", set_ipage)
      .require(!(iopt == -2 && ipage < kSmallestPage),
               "IPAGE = %(I1).  Page length must be greater than or equal to 10.", set_ipage);
  if (!checks.passed()) return;

  PrinterSettings& s = settings();
  int& stored = (iopt == 1 || iopt == -1) ? s.page_width() : s.page_length();
  if (iopt > 0) {
    ipage = stored;
  } else {
    stored = ipage;
  }
}

}  // namespace

int clamped_magnitude(int value) { return value == INT_MIN ? INT_MAX : std::abs(value); }

int current_option(PrinterOption option) { return settings().current(option_number(option)); }
void set_current_option(PrinterOption option, int value) {
  settings().current(option_number(option)) = value;
}
int permanent_option(PrinterOption option) { return settings().permanent(option_number(option)); }
int page_width() { return settings().page_width(); }
int page_length() { return settings().page_length(); }
void reset_current_options() { settings().reset_current(); }
void restore_default_options() { settings().restore_defaults(); }

}  // namespace printer

void WROPT(int iopt, int& iset, int iscope) {
  const ErrorScope scope("WROPT ");
  printer::wropt_body(iopt, iset, iscope);
}

void PGOPT(int iopt, int& ipage) {
  const ErrorScope scope("PGOPT ");
  printer::pgopt_body(iopt, ipage);
}

}  // namespace coxpct
