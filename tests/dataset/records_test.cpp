// Records of delimiter-separated text: quoting, line ends, byte-order mark,
// the separator, and the line each record starts on.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "dataset/data_error.h"
#include "dataset/records.h"

namespace coxpct::dataset {
namespace {

// Result of one read. Entry i of lines is the starting line of entry i of fields, because the
// callback in read_records appends to both for each record.
struct Read {
  char separator = '\0';
  std::vector<long long> lines;
  std::vector<std::vector<std::string>> fields;
};

// Copies the fields of each record into strings of its own, so the tests can compare whole tables
// after the read is over. Without a separator argument the header decides which one is used.
Read read_records(const std::string& text, std::optional<char> separator = std::nullopt) {
  std::istringstream in(text);
  Read read;
  // The separator is known to the caller only when for_each_record returns, after the last record;
  // if the read throws, nothing of Read reaches the test.
  read.separator = for_each_record(in, "data.csv", separator, [&read](const Record& record) {
    read.lines.push_back(record.line);
    read.fields.emplace_back(record.fields.begin(), record.fields.end());
  });
  return read;
}

// Turns the outcome into text, so a read that wrongly succeeds shows up as "no error" in the
// comparison. Only DataError is caught; an exception of another type leaves the function and fails
// the test.
std::string error_of(const std::string& text) {
  try {
    read_records(text);
  } catch (const DataError& e) {
    return e.what();
  }
  return "no error";
}

using Fields = std::vector<std::vector<std::string>>;

struct RecordCase {
  const char* name;
  std::string text;
  char separator;
  Fields fields;
  std::vector<long long> lines;
};

TEST(ForEachRecord, ReadsEveryLayoutAlike) {
  const Fields two_rows{{"a", "b"}, {"1", "2"}};
  const RecordCase cases[] = {
      {"LF", "a,b\n1,2\n", ',', two_rows, {1, 2}},
      {"CRLF", "a,b\r\n1,2\r\n", ',', two_rows, {1, 2}},
      {"CR", "a,b\r1,2\r", ',', two_rows, {1, 2}},
      {"no final line end", "a,b\n1,2", ',', two_rows, {1, 2}},
      {"byte-order mark", "\xEF\xBB\xBF" "a,b\n1,2\n", ',', two_rows, {1, 2}},
      {"semicolon", "a;b\n1;2\n", ';', two_rows, {1, 2}},
      {"tab", "a\tb\n1\t2\n", '\t', two_rows, {1, 2}},
      {"blanks around fields", " a , b \n 1 ,2\n", ',', two_rows, {1, 2}},
      {"blank lines skipped", "a,b\n\n   \n1,2\n\n", ',', two_rows, {1, 4}},
      {"blank CRLF lines skipped", "a,b\r\n\r\n1,2\r\n", ',', two_rows, {1, 3}},
      {"quoted separator", "a,\"b,c\"\n1,\"2,5\"\n", ',', {{"a", "b,c"}, {"1", "2,5"}}, {1, 2}},
      {"doubled quote", "\"say \"\"hi\"\"\",b\n1,2\n", ',', {{"say \"hi\"", "b"}, {"1", "2"}}, {1, 2}},
      {"line break in quotes", "\"two\nlines\",b\n1,2\n", ',', {{"two\nlines", "b"}, {"1", "2"}}, {1, 3}},
      {"CRLF in quotes", "\"x\r\ny\",b\r\n1,2\r\n", ',', {{"x\r\ny", "b"}, {"1", "2"}}, {1, 3}},
      {"empty fields", "a,b,c\n,2,\n", ',', {{"a", "b", "c"}, {"", "2", ""}}, {1, 2}},
      {"empty tab fields", "a\tb\tc\n\t2\t\n", '\t', {{"a", "b", "c"}, {"", "2", ""}}, {1, 2}},
      {"quoted tab separator", "a;\"b;c\"\n1;2\n", ';', {{"a", "b;c"}, {"1", "2"}}, {1, 2}},
  };
  for (const RecordCase& c : cases) {
    const Read read = read_records(c.text);
    EXPECT_EQ(read.separator, c.separator) << c.name;
    EXPECT_EQ(read.fields, c.fields) << c.name;
    EXPECT_EQ(read.lines, c.lines) << c.name;
  }
}

TEST(ForEachRecord, GivenSeparatorOverridesTheHeader) {
  // Left to itself the header a,b;c would be split at the comma, which wins a tie of one to one;
  // with ';' given, the commas stay inside the fields.
  const Read read = read_records("a,b;c\n1,2;3\n", ';');
  EXPECT_EQ(read.separator, ';');
  EXPECT_EQ(read.fields, (Fields{{"a,b", "c"}, {"1,2", "3"}}));
}

TEST(ForEachRecord, HeaderLongerThanOneReadChunk) {
  std::string header;
  // The names and separators add up to about 2.5 million characters, all of which belong to the
  // first record. 200000 separators make 200001 fields; the second row has as many, all empty but
  // the last.
  for (int k = 0; k < 200000; ++k) header += "column" + std::to_string(k) + ";";
  header += "last";
  const Read read = read_records(header + "\n" + std::string(200000, ';') + "1\n");
  EXPECT_EQ(read.separator, ';');
  ASSERT_EQ(read.fields.size(), 2u);
  EXPECT_EQ(read.fields[0].size(), 200001u);
  EXPECT_EQ(read.fields[1].back(), "1");
}

TEST(ForEachRecord, EmptyInputHasNoRecords) {
  EXPECT_TRUE(read_records("").fields.empty());
  EXPECT_TRUE(read_records("\xEF\xBB\xBF").fields.empty());
  EXPECT_TRUE(read_records("\n\r\n").fields.empty());
}

TEST(ForEachRecord, MalformedQuotingNamesTheLine) {
  EXPECT_EQ(error_of("a,b\n1,2\n3,\"4\n5,6\n"),
            "data.csv, line 3: malformed quoting (a quoted field is not closed before the end of the file; "
            "a field holding a quote, the separator or a line break is enclosed in quotes, its own quotes doubled)");
  EXPECT_EQ(error_of("a,b\n1,2\n3,4\"x\n"),
            "data.csv, line 3: malformed quoting (a quote inside an unquoted field, or text after a closing quote; "
            "a field holding a quote, the separator or a line break is enclosed in quotes, its own quotes doubled)");
  EXPECT_NE(error_of("a,b\n\"1\"x,2\n").find("data.csv, line 2: malformed quoting (a quote inside"), std::string::npos);
}

TEST(ForEachRecord, AnErrorOfTheConsumerEndsTheRead) {
  std::istringstream in("a\n1\n2\n3\n");
  int seen = 0;
  EXPECT_THROW(for_each_record(in, "data.csv", std::nullopt,
                               [&seen](const Record&) {
                                 // Throwing at the second of four records must leave the count at
                                 // 2: the exception passes through for_each_record and no later
                                 // record is delivered.
                                 if (++seen == 2) throw DataError("stop");
                               }),
               DataError);
  EXPECT_EQ(seen, 2);
}

TEST(SniffSeparator, TakesTheCommonestOutsideQuotes) {
  struct Case {
    const char* header;
    char separator;
  };
  // A tie goes to the comma (a,b;c has one of each), and so does a header without any separator.
  // In "a;b;c",d the two semicolons are quoted, so the single comma wins.
  const Case cases[] = {
      {"a,b,c", ','},       {"a;b;c", ';'},          {"a\tb\tc", '\t'},   {"a", ','},
      {"a;b,c;d", ';'},     {"\"a;b;c\",d", ','},    {"a,b;c", ','},      {"\"x,y\"\t\"z,w\"\tv", '\t'},
  };
  for (const Case& c : cases) EXPECT_EQ(sniff_separator(c.header), c.separator) << c.header;
}

TEST(SeparatorFromText, AcceptsTheThreeSeparators) {
  EXPECT_EQ(separator_from_text(","), ',');
  EXPECT_EQ(separator_from_text(";"), ';');
  EXPECT_EQ(separator_from_text("tab"), '\t');
  EXPECT_EQ(separator_from_text("\\t"), '\t');
  EXPECT_EQ(separator_from_text("\t"), '\t');
  // The empty text and the doubled comma show that exactly one separator is expected, not merely a
  // text starting with one.
  for (const char* bad : {"", "|", ",,", "comma", " "}) EXPECT_THROW(separator_from_text(bad), DataError) << bad;
  EXPECT_EQ(separator_name('\t'), "tab");
}

// A list on the command line is read as one record: quotes keep a comma in
// a name, empty items are kept for the caller to refuse, and anything
// that is not one well-quoted line is nothing.
TEST(FieldsOfLine, ReadsOneLineAsARecord) {
  using Fields = std::vector<std::string>;
  // An empty line is one empty field, which differs from nullopt, the answer for a line that is
  // refused. A quote inside an unquoted field is kept as it stands here, while for_each_record
  // reports it as malformed.
  const std::pair<const char*, std::optional<Fields>> cases[] = {
      {"age,karno", Fields{"age", "karno"}},
      {"\"a,b\",c", Fields{"a,b", "c"}},
      {"\"say \"\"hi\"\"\"", Fields{"say \"hi\""}},
      {"a,", Fields{"a", ""}},
      {",", Fields{"", ""}},
      {"", Fields{""}},
      {"a\"b", Fields{"a\"b"}},
      {"bras \"essai\",age", Fields{"bras \"essai\"", "age"}},
      {"\"a", std::nullopt},
      {"\"a,b", std::nullopt},
      {"a\nb", std::nullopt},
  };
  for (const auto& [text, fields] : cases) EXPECT_EQ(fields_of_line(text), fields) << text;
}

}  // namespace
}  // namespace coxpct::dataset
