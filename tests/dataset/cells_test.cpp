// Fields as numbers, missing values and text, and group and event values as
// people mean them.
#include <gtest/gtest.h>

#include <cmath>
#include <locale>

#include "dataset/cells.h"

namespace coxpct::dataset {
namespace {

using Kind = Cell::Kind;

struct CellCase {
  const char* field;
  Kind kind;
  double value;
};

TEST(ReadCell, TellsNumbersMissingValuesAndTextApart) {
  const CellCase cases[] = {
      {"12.5", Kind::kNumber, 12.5},
      {"-0.25", Kind::kNumber, -0.25},
      {"+3", Kind::kNumber, 3.0},
      {"1e3", Kind::kNumber, 1000.0},
      {"2.5E-2", Kind::kNumber, 0.025},
      {".5", Kind::kNumber, 0.5},
      {"7.", Kind::kNumber, 7.0},
      {"0", Kind::kNumber, 0.0},
      {"", Kind::kMissing, 0.0},
      {"NA", Kind::kMissing, 0.0},
      {"na", Kind::kMissing, 0.0},
      {"NaN", Kind::kMissing, 0.0},
      {"nan", Kind::kMissing, 0.0},
      {"NAN", Kind::kMissing, 0.0},
      {".", Kind::kMissing, 0.0},
      {"inf", Kind::kOutOfRange, 0.0},
      {"-Infinity", Kind::kOutOfRange, 0.0},
      {"1e39", Kind::kNumber, 1e39},
      {"-4e38", Kind::kNumber, -4e38},
      {"1e400", Kind::kOutOfRange, 0.0},
      {"-2e308", Kind::kOutOfRange, 0.0},
      {"1e-400", Kind::kOutOfRange, 0.0},
      {"1.7e9", Kind::kNumber, 1.7e9},
      {"1e-300", Kind::kNumber, 1e-300},
      {"abc", Kind::kText, 0.0},
      {"1,5", Kind::kText, 0.0},
      {"12a", Kind::kText, 0.0},
      {"+-1", Kind::kText, 0.0},
      {"++1", Kind::kText, 0.0},
      {"-", Kind::kText, 0.0},
      {"+", Kind::kText, 0.0},
      {"0x10", Kind::kText, 0.0},
      {"1 2", Kind::kText, 0.0},
      {"N/A", Kind::kText, 0.0},
      {"..", Kind::kText, 0.0},
  };
  for (const CellCase& c : cases) {
    const Cell cell = read_cell(c.field);
    EXPECT_EQ(cell.kind, c.kind) << '"' << c.field << '"';
    if (c.kind == Kind::kNumber) {
      EXPECT_EQ(cell.value, c.value) << c.field;
    }
  }
}

// A number is read as the double nearest to its text, to the ends of the
// range of doubles: the largest and the smallest subnormal are numbers,
// beyond them the text is out of range.
TEST(ReadCell, TheRangeIsThatOfDoubles) {
  EXPECT_EQ(read_cell("1.7976931348623157e308").kind, Kind::kNumber);
  EXPECT_EQ(read_cell("1.8e308").kind, Kind::kOutOfRange);
  EXPECT_EQ(read_cell("4.9e-324").value, 4.9406564584124654e-324);
  EXPECT_EQ(read_cell("0.1").value, 0.1);
  EXPECT_EQ(read_cell("1700000000.000001").value, 1700000000.000001);
}

// A program-wide locale with a decimal comma must not change how a data
// file reads: files move between machines.
struct DecimalComma : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
};

TEST(ReadCell, IgnoresTheGlobalLocale) {
  const std::locale saved = std::locale::global(std::locale(std::locale::classic(), new DecimalComma));
  const Cell point = read_cell("1.5");
  const Cell comma = read_cell("1,5");
  std::locale::global(saved);
  EXPECT_EQ(point.kind, Kind::kNumber);
  EXPECT_EQ(point.value, 1.5);
  EXPECT_EQ(comma.kind, Kind::kText);
}

TEST(Value, NumbersAreEqualByValueTextsBySpelling) {
  EXPECT_EQ(Value("1"), Value("1.0"));
  EXPECT_EQ(Value("1"), Value("+1"));
  EXPECT_EQ(Value("10"), Value("1e1"));
  EXPECT_NE(Value("1"), Value("2"));
  EXPECT_EQ(Value("dead"), Value("dead"));
  EXPECT_NE(Value("dead"), Value("Dead"));
  EXPECT_NE(Value("1"), Value("one"));
}

TEST(Value, OrdersNumbersByValueBeforeTexts) {
  EXPECT_LT(Value("2"), Value("10"));
  EXPECT_LT(Value("-1"), Value("0.5"));
  EXPECT_LT(Value("10"), Value("A"));
  EXPECT_LT(Value("A"), Value("B"));
  EXPECT_FALSE(Value("B") < Value("10"));
}

TEST(FieldIs, MatchesAsValueDoes) {
  EXPECT_TRUE(field_is("1.0", Value("1")));
  EXPECT_TRUE(field_is("1", Value("1.00")));
  EXPECT_FALSE(field_is("2", Value("1")));
  EXPECT_TRUE(field_is("alive", Value("alive")));
  EXPECT_FALSE(field_is("Alive", Value("alive")));
  EXPECT_FALSE(field_is("", Value("0")));
  EXPECT_FALSE(field_is("NA", Value("0")));
}

}  // namespace
}  // namespace coxpct::dataset
