// Descriptors with numbers far beyond any page, as a caller's format may
// hold them: the field is still 40 characters, built without building the
// whole w-character field, and shows what such a field would show.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "printer/formats.h"
#include "printer/printer.h"
#include "tests/support/console_capture.h"

namespace coxpct::printer {
namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

const std::string kBlanks(40, ' ');
const std::string kStars(40, '*');

struct HugeCase {
  float value;
  const char* descriptor;
  const std::string* field;
};

class HugeDescriptorTest : public ::testing::Test {
 protected:
  void SetUp() override { restore_default_options(); }
  void TearDown() override { restore_default_options(); }
  coxpct::testing::ConsoleCapture console_;
};

TEST_F(HugeDescriptorTest, AWideFieldShowsItsLeadingBlanks) {
  const std::vector<HugeCase> cases = {
      {1.5f, "(F2147483647.2)", &kBlanks},
      {-3.0e38f, "(E99999999999.5)", &kBlanks},
      {1.5f, "(G2147483647.7E3)", &kBlanks},
      {1.5f, "(1PD2147483647.3)", &kBlanks},
      {12.0f, "(I2147483647)", &kBlanks},
      {kNaN, "(F2147483647.2)", &kBlanks},
      {kInf, "(F2147483647.2)", &kBlanks},
      {-kInf, "(E2147483647.2)", &kBlanks},
      // Just past the bound the writers use, still blanks; within it, the
      // same as before.
      {1.5f, "(F4001.2)", &kBlanks},
      {1.5f, "(F3999.2)", &kBlanks},
  };
  // NaN and Inf written out, right-justified.
  set_current_option(PrinterOption::kNonFiniteForm, 2);
  for (const HugeCase& c : cases) {
    std::string field;
    FMTVAL(field, c.value, c.descriptor);
    EXPECT_EQ(field, *c.field) << c.value << " under " << c.descriptor;
  }
}

TEST_F(HugeDescriptorTest, DigitsOrScalesNoFieldCanShowAreAsterisks) {
  const std::vector<HugeCase> cases = {
      {1.5f, "(F12.2147483647)", &kStars},
      {1.5f, "(E12.2147483647)", &kStars},
      {1.5f, "(E12.5E2147483647)", &kStars},
      {1.5f, "(2147483647PF12.2)", &kStars},
      {1.5f, "(-2147483647PF12.2)", &kStars},
      {1.5f, "(-99999999999PE12.5)", &kStars},
      {7.0f, "(I12.2147483647)", &kStars},
  };
  for (const HugeCase& c : cases) {
    std::string field;
    FMTVAL(field, c.value, c.descriptor);
    EXPECT_EQ(field, *c.field) << c.value << " under " << c.descriptor;
  }
}

TEST_F(HugeDescriptorTest, IntegersUnderHugeDescriptors) {
  EXPECT_EQ(render_integer(12, "(I2147483647)"), kBlanks);
  EXPECT_EQ(render_integer(12, "(I5.2147483647)"), kStars);
  EXPECT_EQ(render_integer(-12, "(I5.3)"), " -012" + std::string(35, ' '));
}

}  // namespace
}  // namespace coxpct::printer
