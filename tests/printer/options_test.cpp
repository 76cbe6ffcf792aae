// WROPT and PGOPT: defaults, scopes, the reset that ends a printer call,
// and every check with its code and printed text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "errors/errors.h"
#include "printer/formats.h"
#include "printer/printer.h"
#include "tests/printer/printed_messages.h"
#include "tests/support/console_capture.h"

namespace coxpct {
namespace {

using testing::PrintedMessage;
using testing::printed_messages;
using testing::terminal;

std::string range_text(const std::string& name, int value, int lower, int upper) {
  return name + " = " + std::to_string(value) + ".  " + name +
         " must be greater than or equal to " + std::to_string(lower) +
         " and less than or equal to " + std::to_string(upper) + ".";
}

std::string lower_text(const std::string& name, int value, int lower) {
  return name + " = " + std::to_string(value) + ".  " + name +
         " must be greater than or equal to " + std::to_string(lower) + ".";
}

// Terminal errors are printed but do not end the test program.
class OptionsTest : public ::testing::Test {
 protected:
  OptionsTest() {
    printer::restore_default_options();
    int print = -1;
    int stop = 0;
    E1ATTR(5, print, stop);
  }
  ~OptionsTest() override { printer::restore_default_options(); }

  int get(int option, int scope) {
    int value = -999;
    WROPT(option, value, scope);
    return value;
  }
  void set(int option, int value, int scope) { WROPT(-option, value, scope); }

  testing::ConsoleCapture console;
};

TEST_F(OptionsTest, BothTablesStartAtTheDefaults) {
  const std::vector<int> defaults{0, 1000000, -2, 2, 0, 3, 2, 0, 3, 0, 0, 0, 10, 0, 0, 0};
  for (int option = 1; option <= 16; ++option) {
    EXPECT_EQ(get(option, 0), defaults[option - 1]) << "current option " << option;
    EXPECT_EQ(get(option, 1), defaults[option - 1]) << "permanent option " << option;
  }
  int page = 0;
  PGOPT(1, page);
  EXPECT_EQ(page, 78);
  PGOPT(2, page);
  EXPECT_EQ(page, 60);
  EXPECT_EQ(console.text(), "");
}

struct Limits {
  int option;
  int lower;
  int upper;  // below lower when there is none
};

// Every option accepts its bounds and rejects the values just outside them
// with code 2 and the name ISET; options 2 and 3 have no upper limit.
TEST_F(OptionsTest, EveryOptionChecksItsValues) {
  const std::vector<Limits> limits{
      {1, 0, 1},  {2, 0, -1},  {3, -2, -3}, {4, 0, 3},  {5, 0, 1},   {6, 0, 5},
      {7, 0, 5},  {8, 0, 255}, {9, 0, 10},  {10, 0, 50}, {11, 0, 255}, {12, 0, 50},
      {13, 1, 50}, {14, 0, 1}, {15, 0, 1},  {16, 0, 1}};
  for (const Limits& l : limits) {
    SCOPED_TRACE("option " + std::to_string(l.option));
    const int before = get(l.option, 0);
    console.clear();
    set(l.option, l.lower - 1, 0);
    std::vector<PrintedMessage> expected;
    if (l.upper >= l.lower) {
      expected.push_back(terminal(2, "WROPT", range_text("ISET", l.lower - 1, l.lower, l.upper)));
      set(l.option, l.upper + 1, 0);
      expected.push_back(terminal(2, "WROPT", range_text("ISET", l.upper + 1, l.lower, l.upper)));
    } else {
      expected.push_back(terminal(2, "WROPT", lower_text("ISET", l.lower - 1, l.lower)));
    }
    EXPECT_EQ(printed_messages(console.text()), expected);
    EXPECT_EQ(get(l.option, 0), before);

    console.clear();
    set(l.option, l.lower, 0);
    EXPECT_EQ(get(l.option, 0), l.lower);
    const int top = l.upper >= l.lower ? l.upper : 2000000000;
    set(l.option, top, 0);
    EXPECT_EQ(get(l.option, 0), top);
    EXPECT_EQ(console.text(), "");
  }
}

TEST_F(OptionsTest, OutOfRangeSelectionIsCodeOne) {
  get(17, 0);
  set(17, 0, 0);  // WROPT(-17, ...): the option number, then ISCOPE
  int value = 0;
  WROPT(-2147483647 - 1, value, 5);
  EXPECT_EQ(printed_messages(console.text()),
            (std::vector<PrintedMessage>{
                terminal(1, "WROPT", range_text("IABS(IOPT)", 17, 0, 16)),
                terminal(1, "WROPT", range_text("IABS(IOPT)", 17, 0, 16)),
                terminal(1, "WROPT", range_text("IABS(IOPT)", 2147483647, 0, 16)),
                terminal(2, "WROPT", range_text("ISCOPE", 5, 0, 1)),
            }));
}

// The running code: ISET takes code 2 only when an option is being set, so
// ISCOPE is code 3 when setting and code 2 when retrieving.
TEST_F(OptionsTest, ScopeIsCheckedWithTheNextCode) {
  set(7, 4, 2);
  get(7, -1);
  EXPECT_EQ(printed_messages(console.text()),
            (std::vector<PrintedMessage>{terminal(3, "WROPT", range_text("ISCOPE", 2, 0, 1)),
                                         terminal(2, "WROPT", range_text("ISCOPE", -1, 0, 1))}));
  console.clear();
  EXPECT_EQ(get(7, 0), 2) << "nothing is stored after a failed check";
  EXPECT_EQ(get(7, 1), 2);
}

TEST_F(OptionsTest, BadValueForOptionSixLeavesItUnchanged) {
  set(6, 7, 0);
  EXPECT_EQ(printed_messages(console.text()),
            std::vector<PrintedMessage>{terminal(2, "WROPT", range_text("ISET", 7, 0, 5))});
  EXPECT_EQ(get(6, 0), 3);
}

TEST_F(OptionsTest, BadValueIsPrintedExactly) {
  set(6, 7, 0);
  EXPECT_EQ(console.text(),
            " \n"
            " *** TERMINAL ERROR 2 from WROPT.  ISET = 7.  ISET must be greater than or\n"
            " ***          equal to 0 and less than or equal to 5.\n");
}

TEST_F(OptionsTest, ScopeZeroLastsUntilTheReset) {
  set(7, 4, 0);
  EXPECT_EQ(get(7, 0), 4);
  EXPECT_EQ(get(7, 1), 2);
  int ignored = 0;
  WROPT(0, ignored, 99);  // ISET and ISCOPE are ignored by the reset
  EXPECT_EQ(get(7, 0), 2);

  set(7, 4, 1);
  WROPT(0, ignored, 0);
  EXPECT_EQ(get(7, 0), 4);
  EXPECT_EQ(get(7, 1), 4);
  EXPECT_EQ(console.text(), "");
}

TEST_F(OptionsTest, RetrievalReadsTheChosenTable) {
  set(1, 1, 0);
  EXPECT_EQ(get(1, 1), 0);
  EXPECT_EQ(get(1, 0), 1);
  printer::reset_current_options();
  EXPECT_EQ(get(1, 0), 0);
}

// With paging on permanently the reset keeps the current line count, so the
// next printer call continues the page; with paging off it is copied.
TEST_F(OptionsTest, ResetKeepsALineCountWhilePagingIsOn) {
  int ignored = 0;
  set(3, 7, 0);
  WROPT(0, ignored, 0);
  EXPECT_EQ(get(3, 0), -2);

  set(3, 0, 1);
  set(3, 7, 0);
  WROPT(0, ignored, 0);
  EXPECT_EQ(get(3, 0), 7);
  set(3, -1, 1);
  set(3, 12, 0);
  WROPT(0, ignored, 0);
  EXPECT_EQ(get(3, 0), -1);
}

TEST_F(OptionsTest, AccessorsSeeTheSameTables) {
  set(9, 5, 0);
  EXPECT_EQ(printer::current_option(printer::PrinterOption::kRowLabelIndent), 5);
  EXPECT_EQ(printer::permanent_option(printer::PrinterOption::kRowLabelIndent), 3);
  printer::set_current_option(printer::PrinterOption::kPaging, 11);
  EXPECT_EQ(get(3, 0), 11);
}

TEST_F(OptionsTest, PageSizeIsSetAndRetrieved) {
  int page = 100;
  PGOPT(-1, page);
  page = 10;
  PGOPT(-2, page);
  PGOPT(1, page);
  EXPECT_EQ(page, 100);
  PGOPT(2, page);
  EXPECT_EQ(page, 10);
  EXPECT_EQ(printer::page_width(), 100);
  EXPECT_EQ(printer::page_length(), 10);

  // The upper limit of the width is the printer's to enforce when it uses it.
  page = 300;
  PGOPT(-1, page);
  EXPECT_EQ(printer::page_width(), 300);
  EXPECT_EQ(console.text(), "");
}

TEST_F(OptionsTest, PageChecksKeepTheStoredSize) {
  int page = 9;
  PGOPT(-1, page);
  PGOPT(-2, page);
  page = 5;
  PGOPT(3, page);
  PGOPT(0, page);
  page = -4;
  PGOPT(-3, page);
  EXPECT_EQ(printed_messages(console.text()),
            (std::vector<PrintedMessage>{
                terminal(2, "PGOPT", "IPAGE = 9.  Page width must be greater than or equal to 10."),
                terminal(3, "PGOPT", "IPAGE = 9.  Page length must be greater than or equal to 10."),
                terminal(1, "PGOPT", range_text("IABS(IOPT)", 3, 1, 2)),
                terminal(1, "PGOPT", range_text("IABS(IOPT)", 0, 1, 2)),
                terminal(1, "PGOPT", range_text("IABS(IOPT)", 3, 1, 2)),
            }));
  EXPECT_EQ(page, -4) << "a failed retrieval returns nothing";
  EXPECT_EQ(printer::page_width(), 78);
  EXPECT_EQ(printer::page_length(), 60);
}

// By default a terminal error of WROPT ends the program when WROPT returns.
TEST(OptionsStop, TerminalErrorStopsTheProgram) {
  testing::ConsoleCapture console;
  int value = 7;
  EXPECT_PROGRAM_STOP(WROPT(-6, value, 0));
  EXPECT_NE(console.text().find("TERMINAL ERROR 2 from WROPT"), std::string::npos);
  errors::reset_state();
  printer::restore_default_options();
}

}  // namespace
}  // namespace coxpct
