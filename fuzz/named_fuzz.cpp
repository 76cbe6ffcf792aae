// The named-column mode from its command line to its files, in process: the
// data file and every argument after the program's name are fuzzed. The
// arguments go through the program's own parser and checks; the files they
// ask for are written into a scratch folder of the process, under fixed
// names, so that no input writes anywhere else. Whatever the input, the run
// ends with one of the mode's statuses, a run that cannot go on writes
// nothing on standard output, every message is one line that begins with
// the program's name, and no byte that acts on a terminal is written.
#include <fuzzer/FuzzedDataProvider.h>

#include <stdlib.h>

#include <CLI/CLI.hpp>

#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/named_cli.h"
#include "analysis/named_files.h"
#include "analysis/named_run.h"
#include "console/text.h"
#include "console/exit_status.h"
#include "outputs/output_paths.h"
#include "fuzz/fuzz_support.h"

namespace coxpct::fuzzing {
namespace {

constexpr std::size_t kMostArguments = 24;
constexpr std::size_t kLongestArgument = 200;

// The scratch folder of the files the runs write, emptied before each run
// and removed when the process ends.
class ScratchFolder {
 public:
  ScratchFolder() {
    char pattern[] = "/tmp/coxpct-named-fuzz-XXXXXX";
    require(::mkdtemp(pattern) != nullptr, "no scratch folder");
    path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

const std::string& scratch_folder() {
  static const ScratchFolder folder;
  return folder.path();
}

void empty_scratch_folder() {
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(scratch_folder(), ignored)) {
    std::filesystem::remove_all(entry.path(), ignored);
  }
}

// A file asked for goes into the scratch folder under its kind's name.
void keep_in_scratch(std::string& path, const char* name) {
  if (!path.empty()) path = scratch_folder() + "/" + name;
}

// The options the program's main gives the named-column mode besides its
// own: the data file, the two outputs it shares with the console mode and
// the time unit, and the console's own, which the mode refuses.
struct SharedOptions {
  std::string data;
  std::string plot;
  std::string json;
  std::string time_unit;
  std::vector<std::string> group_names;
  std::vector<std::string> covariate_names;
  bool exact_limits = false;
};

// The command line as main runs it; returns the status of the run.
int run_command_line(std::vector<std::string> arguments, std::ostream& out, std::ostream& err) {
  CLI::App app{"coxpct", "coxpct"};
  SharedOptions shared;
  analysis::NamedCommandLine line;
  app.add_option("--data", shared.data);
  app.add_option("--plot", shared.plot);
  app.add_option("--json", shared.json);
  app.add_option("--time-unit", shared.time_unit);
  app.add_option("--group-names", shared.group_names)->delimiter(',')->expected(2);
  app.add_option("--covariate-names", shared.covariate_names)->delimiter(',');
  app.add_flag("--exact-limits", shared.exact_limits);
  analysis::describe_named_options(app, line);
  std::vector<char*> argv{const_cast<char*>("coxpct")};
  for (std::string& a : arguments) argv.push_back(a.data());
  try {
    app.parse(static_cast<int>(argv.size()), argv.data());
  } catch (const CLI::Error&) {
    return kUsageStatus;
  }
  if (!analysis::named_mode_asked(app)) return kUsageStatus;
  try {
    analysis::NamedOptions named = analysis::named_options(app, line);
    named.data_path = data_file().path();
    named.plot = shared.plot;
    named.json = shared.json;
    keep_in_scratch(named.plot, "curves.svg");
    keep_in_scratch(named.json, "results.json");
    keep_in_scratch(named.table, "results.csv");
    named.time_unit = shared.time_unit;
    const outputs::OutputPaths paths = analysis::output_paths(named);
    if (paths.refusal()) return kUsageStatus;
    return analysis::run_named(named, out, err, false);
  } catch (const analysis::UsageError& e) {
    err << "coxpct: " << text::terminal_safe(e.what()) << "\n";
    return kUsageStatus;
  }
}

// Each line begins with the program's name.
void require_messages(const std::string& err) {
  std::istringstream lines(err);
  for (std::string message; std::getline(lines, message);) {
    require(message.rfind("coxpct: ", 0) == 0, "a message without the program's name");
  }
}

// No control byte but the line end, and none of the bytes of C1 controls.
void require_terminal_safe(const std::string& text) {
  for (std::size_t k = 0; k < text.size(); ++k) {
    const auto byte = static_cast<unsigned char>(text[k]);
    require(byte == '\n' || (byte >= 0x20 && byte != 0x7F), "a control byte reached the terminal");
    const bool c1 = byte == 0xC2 && k + 1 < text.size() &&
                    static_cast<unsigned char>(text[k + 1]) >= 0x80 &&
                    static_cast<unsigned char>(text[k + 1]) <= 0x9F;
    require(!c1, "a C1 control reached the terminal");
  }
}

}  // namespace
}  // namespace coxpct::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace coxpct::fuzzing;
  FuzzedDataProvider in(data, size);
  data_file().hold(in.ConsumeRandomLengthString(3000));
  std::vector<std::string> arguments;
  while (in.remaining_bytes() > 0 && arguments.size() < kMostArguments) {
    arguments.push_back(in.ConsumeRandomLengthString(kLongestArgument));
  }
  empty_scratch_folder();

  FuzzSession session;
  std::ostringstream out;
  std::ostringstream err;
  const int status = run_command_line(arguments, out, err);
  require(status == 0 || (status >= 1 && status <= 4), "a status the mode does not give");
  if (status != 0 && status != coxpct::kFileNotWrittenStatus) {
    require(out.str().empty(), "a report from a run that could not go on");
  }
  require_messages(err.str());
  require_terminal_safe(out.str());
  require_terminal_safe(err.str());
  require(session.text().empty(), "the error layer printed on the console");
  return 0;
}
