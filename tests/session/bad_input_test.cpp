// What people type and what data files hold when they are wrong: each case
// runs a whole session in a child process with the program's own ways of
// ending (the stops of the input layer, the error layer and the pass,
// turned into the exit status as main does), in an empty
// working folder, and checks the exit status, the report the run ends with,
// that nothing is printed after it, that nothing goes to standard error and
// that no file is written.
#include "session/run.h"

#include "console/stop.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace coxpct::session {
namespace {

namespace fs = std::filesystem;

// The bundled example: 69 + 68 rows, 3 covariates.
const std::string kSizes = "69 68\n";
const std::string kNef = "3\n";
const std::string kCovariates = "60 62 5\n";
const std::string kP = "0.5\n";

std::string example_data() {
  std::ifstream file(std::string(COXPCT_SOURCE_DIR) + "/examples/veteran/data_in.txt",
                     std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The example with the value in column `column` of file rows `rows` (1-based)
// replaced by `value`.
std::string example_with(const std::vector<int>& rows, int column, const std::string& value) {
  std::istringstream in(example_data());
  std::string line;
  std::string result;
  for (int row = 1; std::getline(in, line); ++row) {
    bool change = false;
    for (int r : rows) change = change || r == row;
    if (!change) {
      result += line + "\n";
      continue;
    }
    std::istringstream fields(line);
    std::string field;
    std::string changed;
    for (int c = 1; fields >> field; ++c) changed += (c == column ? value : field) + " ";
    result += changed + "\n";
  }
  return result;
}

// The example with every value of column `column` followed by `suffix`
// (an exponent such as "e36" scales the column).
std::string example_scaled_column(int column, const std::string& suffix) {
  std::istringstream in(example_data());
  std::string line;
  std::string result;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string field;
    std::string changed;
    for (int c = 1; fields >> field; ++c) changed += field + (c == column ? suffix : "") + " ";
    result += changed + "\n";
  }
  return result;
}

// The example with every time moved to `origin` + time, written in full:
// times in seconds since 1970 are numbers like these.
std::string example_times_from(double origin) {
  std::istringstream in(example_data());
  std::string line;
  std::string result;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    double time = 0.0;
    fields >> time;
    std::string rest;
    std::getline(fields, rest);
    char shifted[64];
    std::snprintf(shifted, sizeof shifted, "%.4f", origin + time);
    result += shifted + rest + "\n";
  }
  return result;
}

std::string example_without_last_value() {
  std::string text = example_data();
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
    text.pop_back();
  }
  return text.substr(0, text.find_last_of(" \t") + 1) + "\n";
}

enum class DataFile { kWritten, kMissing, kDirectory, kUnreadable };

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
  std::set<std::string> files;  // what the working folder holds afterwards
};

class BadInput : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/coxpct-bad-input-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    work_ = pattern;
    char capture[] = "/tmp/coxpct-bad-input-capture-XXXXXX";
    ASSERT_NE(::mkdtemp(capture), nullptr);
    capture_ = capture;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::permissions(work_ / "data.txt", fs::perms::owner_all, ignored);
    fs::remove_all(work_, ignored);
    fs::remove_all(capture_, ignored);
  }

  // One session in a child process: the working folder holds the data file
  // (or not); the console goes to a capture file outside it.
  Outcome run_session(const std::string& answers, DataFile kind, const std::string& data) {
    const fs::path data_path = work_ / "data.txt";
    fs::remove_all(data_path);  // what the previous case left
    if (kind == DataFile::kWritten || kind == DataFile::kUnreadable) {
      std::ofstream(data_path, std::ios::binary) << data;
    }
    if (kind == DataFile::kDirectory) fs::create_directory(data_path);
    if (kind == DataFile::kUnreadable) fs::permissions(data_path, fs::perms::none);
    const std::set<std::string> before = entries();

    const std::string out_path = (capture_ / "out.txt").string();
    const std::string err_path = (capture_ / "err.txt").string();
    std::fflush(nullptr);
    std::cout.flush();
    const pid_t child = ::fork();
    if (child == 0) {
      ::alarm(60);  // a hang ends the child with SIGALRM
      if (::chdir(work_.c_str()) != 0) std::_Exit(100);
      const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) std::_Exit(101);
      std::istringstream in(answers);
      // As the program's main does: a stop becomes the exit status.
      int status = 0;
      try {
        status = run(in, "data.txt", std::cout);
      } catch (const Stop& stop) {
        status = stop.exit_status();
      }
      std::cout.flush();
      std::exit(status);
    }
    Outcome outcome;
    int wait_status = 0;
    EXPECT_EQ(::waitpid(child, &wait_status, 0), child);
    EXPECT_TRUE(WIFEXITED(wait_status)) << "the run did not end by itself (signal "
                                        << (WIFSIGNALED(wait_status) ? WTERMSIG(wait_status) : 0)
                                        << ")";
    if (WIFEXITED(wait_status)) outcome.status = WEXITSTATUS(wait_status);
    outcome.out = contents(out_path);
    outcome.err = contents(err_path);
    outcome.files = entries();
    EXPECT_EQ(outcome.files, before) << "the run wrote or removed a file";
    if (kind == DataFile::kWritten) {
      EXPECT_EQ(contents(data_path.string()), data) << "the run changed the data file";
    }
    return outcome;
  }

  bool running_as_root() const { return ::geteuid() == 0; }

 private:
  static std::string contents(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }
  std::set<std::string> entries() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(work_)) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }

  fs::path work_;
  fs::path capture_;
};

// The last record the run printed.
std::string last_record(const std::string& out) {
  std::string text = out;
  if (!text.empty() && text.back() == '\n') text.pop_back();
  const std::size_t start = text.rfind('\n');
  return start == std::string::npos ? text : text.substr(start + 1);
}

const std::string kConsoleError = " *** INPUT ERROR reading the console: ";
const std::string kFileError = " *** INPUT ERROR reading the data file data.txt";

struct Case {
  const char* name;
  std::string answers;
  DataFile kind;
  std::string data;
  int status;
  std::string last;  // the record the run ends with
};

void expect_case(const Case& c, const Outcome& o) {
  SCOPED_TRACE(c.name);
  EXPECT_EQ(o.status, c.status);
  EXPECT_EQ(last_record(o.out), c.last) << "the run printed:\n" << o.out;
  EXPECT_EQ(o.err, "") << "standard error got something";
}

// The run ended before any fit: no fit report, no result.
void expect_no_pass(const Case& c, const Outcome& o) {
  SCOPED_TRACE(c.name);
  EXPECT_EQ(o.out.find("Log-likelihood"), std::string::npos) << "a bad input reached a fit";
  EXPECT_EQ(o.out.find("th percentile survival times"), std::string::npos)
      << "a bad input reached the result";
}

// Each question in turn gets each bad answer; the answers before it are
// good ones.
TEST_F(BadInput, EveryQuestionTakesEveryBadAnswerWithAClearReport) {
  const std::string data = example_data();
  const std::string to_nef = kSizes;
  const std::string to_covariates = kSizes + kNef;
  const std::string to_p = to_covariates + kCovariates;
  const std::string to_repeat = to_p + kP;
  auto item = [](const char* where, const char* token, const char* kind) {
    return kConsoleError + where + ", \"" + token + "\", " + kind + ".";
  };
  const std::vector<Case> cases = {
      {"sizes: a letter", "x\n", DataFile::kWritten, data, 1,
       item("item 1 of 2 (line 1)", "x", "is not an integer")},
      {"sizes: an empty line, then the end", "\n", DataFile::kWritten, data, 1,
       kConsoleError + "end of input before item 1 of 2."},
      {"sizes: the end of input", "", DataFile::kWritten, data, 1,
       kConsoleError + "end of input before item 1 of 2."},
      {"sizes: one value, then the end", "69\n", DataFile::kWritten, data, 1,
       kConsoleError + "end of input before item 2 of 2."},
      {"sizes: beyond 32 bits", "2147483648 68\n", DataFile::kWritten, data, 1,
       item("item 1 of 2 (line 1)", "2147483648", "is outside the range of an integer")},
      {"sizes: below 32 bits", "69 -2147483649\n", DataFile::kWritten, data, 1,
       item("item 2 of 2 (line 1)", "-2147483649", "is outside the range of an integer")},
      {"sizes: 1e400", "1e400 68\n", DataFile::kWritten, data, 1,
       item("item 1 of 2 (line 1)", "1e400", "is not an integer")},
      {"sizes: a real", "69.5 68\n", DataFile::kWritten, data, 1,
       item("item 1 of 2 (line 1)", "69.5", "is not an integer")},

      {"NEF: a letter", to_nef + "x\n", DataFile::kWritten, data, 1,
       item("item 1 of 1 (line 2)", "x", "is not an integer")},
      {"NEF: an empty line, then the end", to_nef + "\n", DataFile::kWritten, data, 1,
       kConsoleError + "end of input before item 1 of 1."},
      {"NEF: the end of input", to_nef, DataFile::kWritten, data, 1,
       kConsoleError + "end of input before item 1 of 1."},
      {"NEF: beyond 32 bits", to_nef + "99999999999\n", DataFile::kWritten, data, 1,
       item("item 1 of 1 (line 2)", "99999999999", "is outside the range of an integer")},
      {"NEF: 1e400", to_nef + "1e400\n", DataFile::kWritten, data, 1,
       item("item 1 of 1 (line 2)", "1e400", "is not an integer")},
      {"NEF: a real", to_nef + "3.0\n", DataFile::kWritten, data, 1,
       item("item 1 of 1 (line 2)", "3.0", "is not an integer")},

      {"covariates: a letter", to_covariates + "60 x 5\n", DataFile::kWritten, data, 1,
       item("item 2 of 3 (line 3)", "x", "is not a number")},
      {"covariates: an empty line, then the end", to_covariates + "\n", DataFile::kWritten, data,
       1, kConsoleError + "end of input before item 1 of 3."},
      {"covariates: the end of input", to_covariates, DataFile::kWritten, data, 1,
       kConsoleError + "end of input before item 1 of 3."},
      {"covariates: two of three, then the end", to_covariates + "60 62\n", DataFile::kWritten,
       data, 1, kConsoleError + "end of input before item 3 of 3."},
      {"covariates: 1e400", to_covariates + "60 62 1e400\n", DataFile::kWritten, data, 1,
       item("item 3 of 3 (line 3)", "1e400", "is too large for a real number")},
      {"covariates: -1e400", to_covariates + "-1e400 62 5\n", DataFile::kWritten, data, 1,
       item("item 1 of 3 (line 3)", "-1e400", "is too large for a real number")},
      {"covariates: Inf", to_covariates + "60 Inf 5\n", DataFile::kWritten, data, 1,
       item("item 2 of 3 (line 3)", "Inf", "is not a number")},

      {"p: a letter", to_p + "x\n", DataFile::kWritten, data, 1,
       item("item 1 of 1 (line 4)", "x", "is not a number")},
      {"p: an empty line, then the end", to_p + "\n", DataFile::kWritten, data, 1,
       kConsoleError + "end of input before item 1 of 1."},
      {"p: the end of input", to_p, DataFile::kWritten, data, 1,
       kConsoleError + "end of input before item 1 of 1."},
      {"p: 1e400", to_p + "1e400\n", DataFile::kWritten, data, 1,
       item("item 1 of 1 (line 4)", "1e400", "is too large for a real number")},
      // Out of range: asked again from the covariates, then the end.
      {"p: an integer beyond 32 bits", to_p + "2147483648\n", DataFile::kWritten, data, 1,
       kConsoleError + "end of input before item 1 of 3."},
      {"p: a missing value", to_p + "NaN\n", DataFile::kWritten, data, 1,
       kConsoleError + "end of input before item 1 of 3."},

      {"repeat: a letter", to_repeat + "x\n", DataFile::kWritten, data, 1,
       item("item 1 of 1 (line 5)", "x", "is not an integer")},
      {"repeat: an empty line, then the end", to_repeat + "\n", DataFile::kWritten, data, 1,
       kConsoleError + "end of input before item 1 of 1."},
      {"repeat: the end of input", to_repeat, DataFile::kWritten, data, 1,
       kConsoleError + "end of input before item 1 of 1."},
      {"repeat: beyond 32 bits", to_repeat + "4294967297\n", DataFile::kWritten, data, 1,
       item("item 1 of 1 (line 5)", "4294967297", "is outside the range of an integer")},
      {"repeat: 1e400", to_repeat + "1e400\n", DataFile::kWritten, data, 1,
       item("item 1 of 1 (line 5)", "1e400", "is not an integer")},
      {"repeat: a real", to_repeat + "1.0\n", DataFile::kWritten, data, 1,
       item("item 1 of 1 (line 5)", "1.0", "is not an integer")},
  };
  for (const Case& c : cases) {
    const Outcome o = run_session(c.answers, c.kind, c.data);
    expect_case(c, o);
    // Only the repeat question comes after a pass.
    if (c.answers.rfind(to_repeat, 0) != 0) expect_no_pass(c, o);
  }
}

TEST_F(BadInput, DataFilesThatCannotBeReadEndTheRunNamingTheFile) {
  const std::string answers = kSizes + kNef + kCovariates + kP + "0\n";
  // Bytes that are neither separators, slashes nor line ends.
  std::string binary = "2.3655 1 0 60 69 7\n";
  for (int b = 0; b < 64; ++b) binary += static_cast<char>(b % 8 == 0 ? 1 + b / 8 : 0x80 + b * 2);
  binary += "\n";
  const std::string megabyte_of_text(1 << 20, 'x');
  const std::vector<Case> cases = {
      {"missing", answers, DataFile::kMissing, "", 1,
       kFileError + " (not found): end of input before item 1 of 822."},
      {"empty", answers, DataFile::kWritten, "", 1,
       kFileError + ": end of input before item 1 of 822."},
      {"a directory", answers, DataFile::kDirectory, "", 1,
       kFileError + " (a directory): end of input before item 1 of 822."},
      {"short by one value", answers, DataFile::kWritten, example_without_last_value(), 1,
       kFileError + ": end of input before item 822 of 822."},
      {"holding text", answers, DataFile::kWritten, example_with({5}, 4, "sixty"), 1,
       kFileError + ": item 28 of 822 (line 5), \"sixty\", is not a number."},
      {"a line of a megabyte of text", answers, DataFile::kWritten, megabyte_of_text + "\n", 1,
       kFileError + ": item 1 of 822 (line 1), \"" + std::string(40, 'x') +
           "...\", is longer than 4096 characters."},
      {"a line of a megabyte of blanks", answers, DataFile::kWritten,
       std::string(1 << 20, ' ') + "\n", 1, kFileError + ": end of input before item 1 of 822."},
      {"an infinite time", answers, DataFile::kWritten, example_with({5}, 1, "Inf"), 1,
       kFileError + ": item 25 of 822 (line 5), \"Inf\", is not a number."},
      {"an infinite event indicator", answers, DataFile::kWritten, example_with({5}, 2, "inf"),
       1, kFileError + ": item 26 of 822 (line 5), \"inf\", is not a number."},
      {"an infinite unused column", answers, DataFile::kWritten, example_with({5}, 3, "-Inf"), 1,
       kFileError + ": item 27 of 822 (line 5), \"-Inf\", is not a number."},
      {"an infinite covariate", answers, DataFile::kWritten, example_with({100}, 6, "Infinity"),
       1, kFileError + ": item 600 of 822 (line 100), \"Infinity\", is not a number."},
      {"a time beyond single precision", answers, DataFile::kWritten,
       example_with({7}, 1, "3.5e38"), 1,
       kFileError + ": item 37 of 822 (line 7), \"3.5e38\", is too large for a real number."},
  };
  for (const Case& c : cases) {
    const Outcome o = run_session(c.answers, c.kind, c.data);
    expect_case(c, o);
    expect_no_pass(c, o);
  }

  // The binary bytes are reported as the token they form; which bytes are
  // shown is the reader's business, the place and the kind are not.
  const Outcome o = run_session(answers, DataFile::kWritten, binary);
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(last_record(o.out).rfind(kFileError + ": item 7 of 822 (line 2), \"", 0), 0u)
      << o.out;
  EXPECT_NE(last_record(o.out).find("is not a number."), std::string::npos) << o.out;
}

TEST_F(BadInput, AnUnreadableDataFileEndsTheRunNamingIt) {
  if (running_as_root()) GTEST_SKIP() << "root reads every file";
  const Outcome o = run_session(kSizes + kNef + kCovariates + kP + "0\n", DataFile::kUnreadable,
                                example_data());
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(last_record(o.out).rfind(kFileError, 0), 0u) << o.out;
  EXPECT_EQ(o.err, "");
}

// Values the reader accepts and the fit screens: a missing value in the
// event indicator, the unused column or a covariate drops the row from the
// fit (or is never read) and the pass reports normally; so does a data set
// whose values are all on one line of a megabyte.
TEST_F(BadInput, MissingValuesThatTheFitScreensLeaveAResult) {
  const std::string answers = kSizes + kNef + kCovariates + kP + "0\n";
  const std::string ask_repeat =
      " Construct CIs for different p or other values of covariates (1=YES, 0=NO)?";
  std::string one_line = example_data();
  for (char& c : one_line) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  one_line += std::string(1 << 20, ' ') + "1\n";
  const std::vector<Case> cases = {
      {"a missing event indicator", answers, DataFile::kWritten, example_with({5, 100}, 2, "NaN"),
       0, ask_repeat},
      {"a missing unused column", answers, DataFile::kWritten, example_with({5, 100}, 3, "nan"), 0,
       ask_repeat},
      {"a missing covariate", answers, DataFile::kWritten, example_with({5, 100}, 4, "NaN"), 0,
       ask_repeat},
      {"a missing last covariate", answers, DataFile::kWritten, example_with({5, 100}, 6, "NaN"),
       0, ask_repeat},
      {"all on one line of a megabyte", answers, DataFile::kWritten, one_line, 0, ask_repeat},
  };
  for (const Case& c : cases) {
    const Outcome o = run_session(c.answers, c.kind, c.data);
    expect_case(c, o);
    EXPECT_NE(o.out.find("th percentile survival times"), std::string::npos) << c.name;
  }
}

// Data and covariate values whose sums cannot be formed in the pass's
// arithmetic: a missing time, times or covariates near the largest real,
// covariate values that make exp of the linear predictor overflow. The run
// must say that the result cannot be computed; it must not print figures
// computed from overflowed sums, nor end in the error of sorting an empty
// accepted list as if no difference fitted the data. Each record stays
// within 80 characters.
TEST_F(BadInput, ResultsThatCannotBeComputedAreSaidSoPlainly) {
  const std::string after_sizes = kSizes + kNef;
  const std::string ask_repeat =
      " Construct CIs for different p or other values of covariates (1=YES, 0=NO)?";
  // After a message that asks for the covariates again, the answers left
  // are "0" and the end of input.
  const std::string asked_again = kConsoleError + "end of input before item 2 of 3.";
  struct Overflow {
    const char* name;
    std::string answers;
    std::string data;
    int status;
    std::string said;  // a record the run must print
    std::string last;
  };
  const std::vector<Overflow> cases = {
      {"a missing time", after_sizes + kCovariates + kP + "0\n", example_with({5, 100}, 1, "NaN"),
       // As without the two rows, which the fit leaves out.
       0, " ( -0.722801,  2.577199),( -0.622801,  2.377199)", ask_repeat},
      {"a time near the largest real", after_sizes + kCovariates + kP + "0\n",
       example_with({5}, 1, "3.4e38"), 1,
       " The interval search would need about 3.4E+39 candidate differences (one every",
       asked_again},
      {"a covariate near the largest real", after_sizes + kCovariates + kP + "0\n",
       example_with({5}, 4, "3.4e38"), 1,
       " Group 1's risk-set means of the covariates overflow single precision, so the",
       " variance of its survival curve cannot be computed; check the data file."},
      {"a column multiplied by 1e36", after_sizes + kCovariates + kP + "0\n",
       example_scaled_column(4, "e36"), 1,
       " Group 1's risk-set means of the covariates overflow single precision, so the",
       " variance of its survival curve cannot be computed; check the data file."},
      {"a covariate that overflows the fit", after_sizes + kCovariates + kP + "0\n",
       example_with({100}, 6, "3.4e38"), 1,
       " Group 2's relative risks exp(linear predictor) overflow single precision, so",
       " its survival curve cannot be computed; check its covariates in the data file."},
      // Times single precision does not keep apart would make ties, or time 0,
      // of times that are not.
      {"times in seconds since 1970", after_sizes + kCovariates + kP + "0\n",
       example_times_from(1.7e9), 1,
       " are one value in single precision, where the times are held, so the fit",
       " unit) so that distinct times stay apart."},
      {"a time below the smallest normal real", after_sizes + kCovariates + kP + "0\n",
       example_with({5}, 1, "1e-39"), 1,
       " The time 1e-39 of group 1 (data row 5) is below 1.2E-38,",
       " held; rescale the times (in a smaller unit) so that none is below it."},
      {"a time that is zero in single precision", after_sizes + kCovariates + kP + "0\n",
       example_with({100}, 1, "1e-50"), 1,
       " The time 1e-50 of group 2 (data row 100) is below 1.2E-38,",
       " held; rescale the times (in a smaller unit) so that none is below it."},
      {"covariates far from the data", after_sizes + "6000 62 5\n" + kP + "0\n", example_data(),
       1, " The covariate values lie too far from group 1's data for its survival curve",
       asked_again},
      {"covariates near the largest real", after_sizes + "1e30 62 5\n" + kP + "0\n",
       example_data(), 1,
       " The covariate values lie too far from group 1's data for its survival curve",
       asked_again},
      {"covariates far from group 2's data", after_sizes + "3000 62 5\n" + kP + "0\n",
       example_data(), 1,
       " The covariate values lie too far from group 2's data for its survival curve",
       asked_again},
  };
  for (const Overflow& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome o = run_session(c.answers, DataFile::kWritten, c.data);
    EXPECT_EQ(o.status, c.status);
    EXPECT_NE(o.out.find("\n" + c.said + "\n"), std::string::npos) << o.out;
    EXPECT_EQ(last_record(o.out), c.last) << o.out;
    EXPECT_EQ(o.out.find("No difference on the grid was accepted"), std::string::npos) << o.out;
    EXPECT_EQ(o.out.find("from SVRGN"), std::string::npos) << o.out;
    EXPECT_EQ(o.out.find("9223372036854775807"), std::string::npos) << o.out;
    EXPECT_EQ(o.err, "");
    std::istringstream records(o.out);
    for (std::string record; std::getline(records, record);) {
      EXPECT_LE(record.size(), 80u) << record;
    }
  }
}

}  // namespace
}  // namespace coxpct::session
