#include "session/run.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>
#include <sstream>
#include <string_view>
#include <system_error>

#include "console/console.h"
#include "console/exit_status.h"
#include "console/freeform.h"
#include "console/stop.h"
#include "numeric/matrix_view.h"
#include "numeric/numeric.h"
#include "numeric/single.h"
#include "session/report.h"

namespace coxpct::session {
namespace {

using console::FreeFormInput;
using console::InputTarget;
using intervals::Outcome;

enum class State { kAskSizes, kLoad, kAskCovariates, kAskP, kGroup1, kAskRepeat, kEnd };

void write_line(std::string_view text) { console::write_record(" " + std::string(text)); }

// Points the console at the run's output for as long as the run lasts.
class ConsoleRedirect {
 public:
  explicit ConsoleRedirect(std::ostream& out) : previous_(&console::output()) {
    console::set_output(out);
  }
  ~ConsoleRedirect() {
    console::flush();
    console::set_output(*previous_);
  }
  ConsoleRedirect(const ConsoleRedirect&) = delete;
  ConsoleRedirect& operator=(const ConsoleRedirect&) = delete;

 private:
  std::ostream* previous_;
};

// A directory opens as a stream on some systems and then reads as empty;
// it is never opened, and the report says what the path names.
bool names_a_directory(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::is_directory(path, ignored);
}

// Why the data file could not be opened, in the system's words.
std::string open_failure(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    ::close(fd);
    return "cannot be opened";
  }
  if (errno == ENOENT) return "not found";
  return std::string("cannot be opened: ") + std::strerror(errno);
}

std::string data_source_name(const std::string& path, bool opened) {
  const std::string named = "the data file " + console::escaped(path);
  if (opened) return named;
  if (names_a_directory(path)) return named + " (a directory)";
  return named + " (" + open_failure(path) + ")";
}

// Rows (1-based, in the data file) whose times single precision does not
// keep apart: two that round to one value, or one (second unset) that
// rounds to zero.
struct LostTimes {
  int first = 0;
  int second = 0;
  double first_time = 0.0;
  double second_time = 0.0;
};

// The first time of rows first..first+count-1 that single precision holds
// as zero or below its smallest normal value (1.2E-38, where its digits run
// out), or failing that the first pair whose distinct times round to one
// single-precision value, in the order of their times. Missing times are
// left out.
std::optional<LostTimes> times_lost(const Vec1<const float>& stored, const std::vector<double>& exact,
                                    int first, int count) {
  std::vector<int> rows;
  for (int i = first; i < first + count; ++i) {
    if (!std::isnan(exact[static_cast<std::size_t>(i - 1)])) rows.push_back(i);
  }
  const auto exact_of = [&](int i) { return exact[static_cast<std::size_t>(i - 1)]; };
  const auto stored_of = [&](int i) { return stored(i); };
  for (const int i : rows) {
    const bool below_normal = std::fabs(stored_of(i)) < std::numeric_limits<float>::min();
    if (exact_of(i) != 0.0 && below_normal) return LostTimes{i, 0, exact_of(i), 0.0};
  }
  std::sort(rows.begin(), rows.end(), [&](int a, int b) { return exact_of(a) < exact_of(b); });
  for (std::size_t k = 1; k < rows.size(); ++k) {
    const int a = rows[k - 1];
    const int b = rows[k];
    if (exact_of(a) != exact_of(b) && stored_of(a) == stored_of(b)) {
      return LostTimes{std::min(a, b), std::max(a, b), exact_of(std::min(a, b)), exact_of(std::max(a, b))};
    }
  }
  return std::nullopt;
}

// A time as it was read, in the fewest digits that give it back: as a
// decimal between 1e-4 and 1e15, in exponent form beyond.
std::string time_text(double time) {
  char text[64];
  const double size = std::fabs(time);
  const std::chars_format form =
      size >= 1.0e-4 && size < 1.0e15 ? std::chars_format::fixed : std::chars_format::scientific;
  const auto end = std::to_chars(std::begin(text), std::end(text), time, form).ptr;
  return std::string(text, end);
}

void write_times_lost_message(const LostTimes& lost, int group) {
  const std::string in_group = " of group " + std::to_string(group);
  if (lost.second == 0) {
    console::write_record(" The time " + time_text(lost.first_time) + in_group + " (data row " +
                          std::to_string(lost.first) + ") is below 1.2E-38,");
    console::write_record(" the smallest number single precision holds in full, where the times are");
    console::write_record(" held; rescale the times (in a smaller unit) so that none is below it.");
    return;
  }
  console::write_record(" The times " + time_text(lost.first_time) + " and " + time_text(lost.second_time) +
                        in_group + " (data rows " + std::to_string(lost.first) + " and " +
                        std::to_string(lost.second) + ")");
  console::write_record(" are one value in single precision, where the times are held, so the fit");
  console::write_record(" would take them for a tie; rescale the times (a later origin or a coarser");
  console::write_record(" unit) so that distinct times stay apart.");
}

class Session {
 public:
  Session(std::istream& console_in, std::string data_path, const PassRunner& pass,
          const OutputFiles& files)
      : console_(console_in, "the console"),
        data_path_(std::move(data_path)),
        pass_(pass),
        outputs_(files, data_path_) {}

  void run() {
    State state = State::kAskSizes;
    while (state != State::kEnd) state = step(state);
  }

  bool all_files_written() const { return outputs_.all_written(); }

 private:
  State step(State state) {
    switch (state) {
      case State::kAskSizes: return ask_sizes();
      case State::kLoad: return load();
      case State::kAskCovariates: return ask_covariates();
      case State::kAskP: return ask_p();
      case State::kGroup1: return run_one_pass();
      case State::kAskRepeat: return ask_repeat();
      case State::kEnd: break;
    }
    return State::kEnd;
  }

  State ask_sizes() {
    write_line("Enter sample sizes for two groups: NOBS1, NOBS2");
    console_.read({run_.nobs1, run_.nobs2});
    write_line("Enter number of covariates: NEF");
    console_.read({run_.nef});

    // Sums in 64 bits: the answers may be any 32-bit integers.
    const long long nobs = static_cast<long long>(run_.nobs1) + run_.nobs2;
    const long long ncol =
        static_cast<long long>(run_.nef) + curves::GroupMatrix::columns_for(0);
    if (nobs > kMaxObs || ncol > kMaxCol) {
      write_line("Dimension limits exceeded");
      write_empty_line();
      return State::kAskSizes;
    }
    // The limit test bounds the sums only; a negative count has no meaning.
    if (run_.nobs1 < 0 || run_.nobs2 < 0 || run_.nef < 0) {
      write_line("Sample sizes and the number of covariates cannot be negative");
      write_empty_line();
      return State::kAskSizes;
    }
    run_.ncol = static_cast<int>(ncol);
    return State::kLoad;
  }

  State load() {
    run_.chi95 = CHIIN(0.95f, 1.0f);
    run_.chi90 = CHIIN(0.90f, 1.0f);

    const int nobs = run_.nobs1 + run_.nobs2;
    std::vector<float> xdata(static_cast<std::size_t>(nobs) * static_cast<std::size_t>(run_.ncol));
    const curves::GroupMatrix rows{xdata.data(), nobs, run_.nef};
    std::vector<double> exact_times(static_cast<std::size_t>(nobs));
    read_data_file(rows.matrix(), exact_times);
    stop_on_times_lost_in_single_precision(rows.times(), exact_times);
    turn_events_into_censoring_codes(rows);
    split_into_groups(rows.matrix());

    write_blank_line();
    zcov_.assign(static_cast<std::size_t>(run_.nef), 0.0f);
    return State::kAskCovariates;
  }

  // One free-form read of NOBS x NCOL values, row by row, each time also as
  // read, before single precision rounds it. The file stays open for the
  // rest of the run; a missing one is not created.
  void read_data_file(const ColMajor<float>& xdata, std::vector<double>& exact_times) {
    if (!names_a_directory(data_path_)) data_file_.open(data_path_);
    std::istringstream nothing;
    std::istream& in = data_file_.is_open() ? static_cast<std::istream&>(data_file_) : nothing;
    FreeFormInput data(in, data_source_name(data_path_, data_file_.is_open()));

    std::vector<InputTarget> targets;
    targets.reserve(static_cast<std::size_t>(xdata.rows()) * static_cast<std::size_t>(xdata.cols()));
    for (int i = 1; i <= xdata.rows(); ++i) {
      for (int j = 1; j <= xdata.cols(); ++j) {
        if (j == curves::GroupMatrix::kTimeColumn) {
          targets.emplace_back(xdata(i, j), exact_times[static_cast<std::size_t>(i - 1)]);
        } else {
          targets.emplace_back(xdata(i, j));
        }
      }
    }
    data.read(targets);
  }

  // Times that single precision does not keep apart: two distinct times of
  // a group that round to one value (epoch seconds, 1.7e9 and a few
  // seconds more), or a time that rounds to zero (below 1.2e-38). The fit
  // would take them for ties or for time 0 and report the result as
  // sound; no answer can change that, so the run ends with the reason.
  void stop_on_times_lost_in_single_precision(const Vec1<const float>& times,
                                              const std::vector<double>& exact_times) {
    const int firsts[] = {1, run_.nobs1 + 1};
    const int counts[] = {run_.nobs1, run_.nobs2};
    for (int g = 0; g < 2; ++g) {
      if (const auto lost = times_lost(times, exact_times, firsts[g], counts[g])) {
        write_times_lost_message(*lost, g + 1);
        throw Stop(kUnusableDataStatus);
      }
    }
  }

  // The file gives 1 for an observed failure; the fit wants 0 for a failure
  // and 1 for a censored time.
  static void turn_events_into_censoring_codes(const curves::GroupMatrix& rows) {
    for (int i = 1; i <= rows.rows(); ++i) rows.censoring(i) = f32(1.0 - double{rows.censoring(i)});
  }

  // Groups are formed by position only: the first NOBS1 rows, then the rest.
  void split_into_groups(const ColMajor<const float>& xdata) {
    run_.x1 = copy_rows(xdata, 1, run_.nobs1);
    run_.x2 = copy_rows(xdata, run_.nobs1 + 1, run_.nobs2);
  }

  static std::vector<float> copy_rows(const ColMajor<const float>& xdata, int first, int count) {
    std::vector<float> group(static_cast<std::size_t>(count) * static_cast<std::size_t>(xdata.cols()));
    if (count == 0) return group;
    const ColMajor<const float> rows = xdata.rows_from(first, count);
    const ColMajor<float> x{group.data(), count, xdata.cols(), count};
    for (int j = 1; j <= xdata.cols(); ++j) {
      for (int i = 1; i <= count; ++i) x(i, j) = rows(i, j);
    }
    return group;
  }

  State ask_covariates() {
    write_line("Specify the covariates under which the CIs are constructed");
    std::vector<InputTarget> targets;
    for (float& z : zcov_) targets.emplace_back(z);
    console_.read(targets);
    // A missing value would only surface later as a curve too far from the
    // data; it is refused here, as p is, and the covariates asked again.
    if (const int missing = first_missing_covariate(); missing > 0) {
      write_line("Covariate " + std::to_string(missing) +
                 " is missing (NaN); the covariates must be numbers");
      write_empty_line();
      return State::kAskCovariates;
    }
    return State::kAskP;
  }

  // 1-based; 0 when every covariate is a number.
  int first_missing_covariate() const {
    for (std::size_t k = 0; k < zcov_.size(); ++k) {
      if (std::isnan(zcov_[k])) return static_cast<int>(k) + 1;
    }
    return 0;
  }

  // Both prompts keep their spelling ("teh", "should between") on purpose:
  // the console's lines are fixed to the character, and sessions and
  // scripts that read them expect these words. Do not correct them.
  State ask_p() {
    write_line("Specify teh percentile of interest: p (0 < p < 1)");
    console_.read({p_});
    // Written so that a missing value is rejected as well.
    if (!(p_ > 0.0f && p_ < 1.0f)) {
      write_line("The value of p should between 0 and 1");
      write_empty_line();
      return State::kAskCovariates;
    }
    return State::kGroup1;
  }

  State run_one_pass() {
    ++pass_number_;
    const intervals::PassFigures figures = pass_(run_, *fits_, zcov_, p_);
    save_pass(figures);
    switch (figures.outcome) {
      case Outcome::kReported: return State::kAskRepeat;
      case Outcome::kGroup1OutOfRange:
      case Outcome::kGroup2OutOfRange:
      case Outcome::kGridTooWide:
      case Outcome::kGroup1NotComputable:
      case Outcome::kGroup2NotComputable:
      case Outcome::kDifferenceNotComputable:
        return State::kAskCovariates;
      case Outcome::kEmptyInterval: stop_at_empty_interval();
    }
    return State::kEnd;
  }

  // Once per pass, at its end: a pass that ends the run is saved before the
  // stop.
  void save_pass(const intervals::PassFigures& figures) {
    if (!outputs_.wanted()) return;
    outputs_.finish_pass(run_, outputs::pass_record(pass_number_, fits_->group1, fits_->group2,
                                                    figures, zcov_, p_,
                                                    outputs_.covariate_names()));
  }

  State ask_repeat() {
    write_line("Construct CIs for different p or other values of covariates (1=YES, 0=NO)?");
    console_.read({irep_});
    return irep_ == 1 ? State::kAskCovariates : State::kEnd;
  }

  FreeFormInput console_;
  std::string data_path_;
  const PassRunner& pass_;
  RunOutputs outputs_;
  int pass_number_ = 0;
  std::ifstream data_file_;
  RunData run_;
  std::unique_ptr<GroupFits> fits_ = std::make_unique<GroupFits>();
  std::vector<float> zcov_;
  float p_ = 0.0f;
  int irep_ = 0;
};

int run_session(std::istream& console_in, const std::string& data_path,
                std::ostream& console_out, const PassRunner& pass, const OutputFiles& files) {
  ConsoleRedirect redirect(console_out);
  Session session(console_in, data_path, pass, files);
  session.run();
  return session.all_files_written() ? kNormalEndStatus : kFileNotWrittenStatus;
}

}  // namespace

int run(std::istream& console_in, const std::string& data_path, std::ostream& console_out) {
  return run(console_in, data_path, console_out, OutputFiles{});
}

int run(std::istream& console_in, const std::string& data_path, std::ostream& console_out,
        const OutputFiles& files) {
  return run(console_in, data_path, console_out, files, PassOptions());
}

int run(std::istream& console_in, const std::string& data_path, std::ostream& console_out,
        const OutputFiles& files, const PassOptions& options) {
  const PassRunner pass = [&options](RunData& run, GroupFits& fits,
                                     const std::vector<float>& zcov, float p) {
    return run_pass(run, fits, zcov, p, options);
  };
  return run_session(console_in, data_path, console_out, pass, files);
}

int run(std::istream& console_in, const std::string& data_path, std::ostream& console_out,
        const PassRunner& pass) {
  return run_session(console_in, data_path, console_out, pass, OutputFiles{});
}

}  // namespace coxpct::session
