// CSV output: quoted where a reader needs it, and read back by the data
// reader to the same fields.
#include <gtest/gtest.h>

#include <sstream>

#include "dataset/records.h"
#include "report/csv_writer.h"

namespace coxpct::report {
namespace {

// Quoting depends on the separator passed in: "a,b" is quoted under a comma but stays bare under a
// semicolon, and "a;b" the other way round. A quote inside the text is doubled and the whole field
// then wrapped in quotes, while blanks inside the text, as in "group 1", need none.
TEST(CsvField, QuotesOnlyWhereNeeded) {
  const struct {
    const char* text;
    char separator;
    const char* field;
  } cases[] = {
      {"1.5", ',', "1.5"},
      {"group 1", ',', "group 1"},
      {"", ',', ""},
      {"a,b", ',', "\"a,b\""},
      {"a,b", ';', "a,b"},
      {"a;b", ';', "\"a;b\""},
      {"say \"hi\"", ',', "\"say \"\"hi\"\"\""},
      {"two\nlines", ',', "\"two\nlines\""},
      {"cr\r", ',', "\"cr\r\""},
      {" padded", ',', "\" padded\""},
      {"tab\t", '\t', "\"tab\t\""},
      {"group 2's curve stays above 0.5; its lowest value is 0.53", ',',
       "group 2's curve stays above 0.5; its lowest value is 0.53"},
  };
  for (const auto& c : cases) EXPECT_EQ(csv_field(c.text, c.separator), c.field) << c.text;
}

// Text from the data that a spreadsheet would run as a formula is written
// as text; numbers are not text and stay as they are.
TEST(CsvField, WritesTextThatLooksLikeAFormulaAsText) {
  // The minus sign alone does not decide: "-1.5" and "-3e-05" read as whole numbers and stay,
  // while "-1+2" and "-" get the apostrophe. It goes on before quoting, so "\r=1" has it inside
  // the quotes. Text that already begins with an apostrophe gets a second one, which keeps it
  // distinct from text that was marked.
  const std::pair<const char*, const char*> cases[] = {
      {"=2+3", "'=2+3"},
      {"@SUM(1)", "'@SUM(1)"},
      {"+1", "'+1"},
      {"-1+2", "'-1+2"},
      {"=HYPERLINK(\"http://x\",\"y\")", "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\""},
      {"\t=1", "'\t=1"},
      {"\r=1", "\"'\r=1\""},
      {"-1.5", "-1.5"},
      {"-3e-05", "-3e-05"},
      {"-", "'-"},
      {"a=1", "a=1"},
      {"'quoted", "''quoted"},
      {"1", "1"},
  };
  for (const auto& [text, field] : cases) EXPECT_EQ(csv_field(text), field) << text;
}

TEST(WriteCsv, ReadsBackToTheSameFields) {
  const std::vector<std::string> header{"covariates", "p", "why"};
  // One field holds a line feed and others hold the separator, quotes or a leading blank, so
  // splitting on plain lines or commas would not give these rows back.
  const std::vector<std::vector<std::string>> rows{
      {"age=60, karno=80", "0.5", ""},
      {"\"quoted\" name", "0.25", "group 2's curve stays above 0.75;\nits lowest value is 0.8"},
      {" lead", "0.1", "x"}};
  std::ostringstream out;
  write_csv(out, header, rows);
  EXPECT_EQ(out.str().substr(0, out.str().find('\n') + 1), "covariates,p,why\n");

  std::istringstream in(out.str());
  std::vector<std::vector<std::string>> read;
  dataset::for_each_record(in, "results.csv", ',', [&read](const dataset::Record& record) {
    read.emplace_back(record.fields.begin(), record.fields.end());
  });
  // The header and three rows make four records; a fifth would mean the line feed inside a field
  // had ended one. It is an assertion because the lines below index up to read[3].
  ASSERT_EQ(read.size(), 4u);
  EXPECT_EQ(read[0], header);
  for (std::size_t k = 0; k < rows.size(); ++k) EXPECT_EQ(read[k + 1], rows[k]);
}

TEST(CsvLine, EndsWithLineFeed) { EXPECT_EQ(csv_line({"a", "b,c"}, ','), "a,\"b,c\"\n"); }

}  // namespace
}  // namespace coxpct::report
