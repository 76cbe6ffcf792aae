// A long run: thousands of passes in one session, alternating two sets of
// answers. Every pass of a set prints exactly what the first pass of that
// set printed and ends with the same figures, and the memory in use does not
// grow with the passes.
//
// Memory is read from the allocator, not from the kernel: the resident size
// also counts pages of the shared libraries that the kernel maps around a
// fault, as many as other processes keep cached, so it moves by some hundred
// kilobytes with the load of the machine. The allocator's figures follow the
// program's own allocations alone.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "session/pass.h"
#include "session/run.h"
#include "tests/support/console_capture.h"
#include "tests/support/temporary_directory.h"

#if defined(__SANITIZE_ADDRESS__)
#define COXPCT_SOAK_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define COXPCT_SOAK_UNDER_ASAN 1
#endif
#endif

#ifdef COXPCT_SOAK_UNDER_ASAN
// The address checker's own count of the bytes asked for and not yet freed
// (its quarantine of freed blocks left out); glibc's figures do not see its
// heap. Declared here because gcc does not ship the header that declares it.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace coxpct::session {
namespace {

// Memory is read after a warm-up, after a short span of passes and after a
// long one. Memory that grows with the passes makes the long span grow by
// more than the short one; caches that fill once or hold a bounded amount
// make both grow alike (they grow by nothing at all, measured). A pass that
// kept one block would widen the gap by the smallest block at least, over
// the 4500 passes by which the spans differ: 32 bytes a block in glibc's
// heap (144000 bytes), 1 byte in the address checker's count of bytes asked
// for (4500 bytes). Each margin lies several times below that.
constexpr int kWarmUpPasses = 500;
constexpr int kShortSpan = 500;
constexpr int kLongSpan = 5000;
constexpr int kPasses = kWarmUpPasses + kLongSpan;
#ifdef COXPCT_SOAK_UNDER_ASAN
constexpr long long kInUseMarginBytes = 1024;
#else
constexpr long long kInUseMarginBytes = 32 * 1024;
#endif
// What the heap holds from the system grows in steps of 128 KiB (glibc's
// padding of the top of its heap): a margin of eight steps.
constexpr long long kHeldMarginBytes = 1024 * 1024;

struct AnswerSet {
  const char* covariates;
  const char* p;
};
const AnswerSet kSets[] = {{"60 62 5\n", "0.5\n"}, {"80 60 5\n", "0.25\n"}};

std::string answers() {
  std::string text = "69 68\n3\n";
  for (int k = 0; k < kPasses; ++k) {
    const AnswerSet& set = kSets[k % 2];
    text += std::string(set.covariates) + set.p + (k + 1 < kPasses ? "1\n" : "0\n");
  }
  return text;
}

// Console output kept only since the last take(), so that a long run does
// not pile up its whole transcript.
class RecentOutput : public std::streambuf {
 public:
  std::string take() {
    std::string text = recent_;
    recent_.clear();
    return text;
  }

 protected:
  int_type overflow(int_type c) override {
    if (c != traits_type::eof()) recent_ += static_cast<char>(c);
    return c;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    recent_.append(s, static_cast<std::size_t>(n));
    return n;
  }

 private:
  std::string recent_;
};

// The figures a pass ends with, compared bit for bit.
struct Figures {
  std::optional<float> difference;
  std::optional<float> lower95, upper95, lower90, upper90;
  bool operator==(const Figures& o) const {
    auto same = [](const std::optional<float>& a, const std::optional<float>& b) {
      return a.has_value() == b.has_value() &&
             (!a || std::memcmp(&*a, &*b, sizeof(float)) == 0);
    };
    return same(difference, o.difference) && same(lower95, o.lower95) &&
           same(upper95, o.upper95) && same(lower90, o.lower90) && same(upper90, o.upper90);
  }
};

Figures figures_of(const intervals::PassFigures& pass) {
  Figures f;
  f.difference = pass.difference;
  if (pass.grid.ci95) {
    f.lower95 = pass.grid.ci95->lower;
    f.upper95 = pass.grid.ci95->upper;
  }
  if (pass.grid.ci90) {
    f.lower90 = pass.grid.ci90->lower;
    f.upper90 = pass.grid.ci90->upper;
  }
  return f;
}

// The bytes of the heap in use: small blocks and large mapped ones.
long long heap_in_use() {
#ifdef COXPCT_SOAK_UNDER_ASAN
  return static_cast<long long>(__sanitizer_get_current_allocated_bytes());
#else
  const struct mallinfo2 info = mallinfo2();
  return static_cast<long long>(info.uordblks + info.hblkhd);
#endif
}

// The bytes the heap holds from the system, in use or free. Under the
// address checker that includes its quarantine, which fills by design, so
// it is not read there.
long long heap_held() {
#ifdef COXPCT_SOAK_UNDER_ASAN
  return 0;
#else
  const struct mallinfo2 info = mallinfo2();
  return static_cast<long long>(info.arena + info.hblkhd);
#endif
}

struct MemoryReading {
  long long in_use = 0;
  long long held = 0;
};

MemoryReading read_memory() { return {heap_in_use(), heap_held()}; }

void expect_no_growth_with_passes(const char* what, long long margin, long long at_warm_up,
                                  long long after_short, long long after_long) {
  const long long short_growth = after_short - at_warm_up;
  const long long long_growth = after_long - at_warm_up;
  EXPECT_LE(long_growth - short_growth, margin)
      << what << " grew by " << long_growth << " bytes over " << kLongSpan
      << " passes against " << short_growth << " bytes over " << kShortSpan << ": "
      << static_cast<double>(long_growth - short_growth) / (kLongSpan - kShortSpan)
      << " bytes a pass";
}

TEST(Soak, ThousandsOfPassesPrintTheSameAndHoldTheirMemory) {
  coxpct::testing::TemporaryDirectory dir;
  const std::string data_path = dir.path() + "/data_in.txt";
  {
    std::ifstream example(std::string(COXPCT_SOURCE_DIR) + "/examples/veteran/data_in.txt");
    std::ofstream(data_path) << example.rdbuf();
  }
  coxpct::testing::ConsoleCapture capture;  // a stop would end the test with a Stop
  RecentOutput recent;
  std::ostream console_out(&recent);
  std::istringstream console_in(answers());

  std::vector<std::string> first_text(2);
  std::vector<Figures> first_figures(2);
  std::vector<std::string> steady_questions(2);  // the questions before a pass
  MemoryReading at_warm_up, after_short, after_long;
  int passes = 0;
  int differing = 0;

  auto differs = [&](const std::string& what, const std::string& now, const std::string& first) {
    if (++differing <= 3) {
      ADD_FAILURE() << what << " of pass " << passes + 1 << " differ:\n" << now
                    << "\nfirst:\n" << first;
    }
  };

  PassRunner pass = [&](RunData& run, GroupFits& fits, const std::vector<float>& zcov,
                        float p) {
    const int set = passes % 2;
    const std::string questions = recent.take();  // since the last pass ended
    const intervals::PassFigures pass_figures = run_pass(run, fits, zcov, p);
    const std::string text = recent.take();
    const Figures figures = figures_of(pass_figures);
    if (passes < 2) {
      first_text[set] = text;
      first_figures[set] = figures;
      EXPECT_EQ(pass_figures.outcome, intervals::Outcome::kReported);
      EXPECT_TRUE(figures.difference.has_value());
    } else {
      if (text != first_text[set]) differs("the report", text, first_text[set]);
      if (!(figures == first_figures[set])) differs("the figures", "", "");
    }
    // The first pass's questions include the opening ones.
    if (passes == 2 || passes == 3) steady_questions[set] = questions;
    if (passes >= 4 && questions != steady_questions[set]) {
      differs("the questions", questions, steady_questions[set]);
    }
    ++passes;
    if (passes == kWarmUpPasses) at_warm_up = read_memory();
    if (passes == kWarmUpPasses + kShortSpan) after_short = read_memory();
    if (passes == kWarmUpPasses + kLongSpan) after_long = read_memory();
    return pass_figures;
  };

  EXPECT_EQ(run(console_in, data_path, console_out, pass), 0);
  EXPECT_EQ(passes, kPasses);
  EXPECT_EQ(differing, 0) << "passes whose output or figures changed";

  expect_no_growth_with_passes("the heap in use", kInUseMarginBytes, at_warm_up.in_use,
                               after_short.in_use, after_long.in_use);
  expect_no_growth_with_passes("the memory the heap holds", kHeldMarginBytes, at_warm_up.held,
                               after_short.held, after_long.held);
}

}  // namespace
}  // namespace coxpct::session
