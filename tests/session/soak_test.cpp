// A long run: thousands of passes in one session, alternating two sets of
// answers. Every pass of a set prints exactly what the first pass of that
// set printed and ends with the same figures, and after the first passes
// the heap in use and the process's peak memory no longer grow.
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/resource.h>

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

#if defined(__SANITIZE_ADDRESS__)
#define COXPCT_SOAK_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define COXPCT_SOAK_UNDER_ASAN 1
#endif
#endif

namespace coxpct::session {
namespace {

constexpr int kPasses = 3000;
constexpr int kWarmUpPasses = 50;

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

long peak_memory_kb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

std::size_t heap_in_use() { return mallinfo2().uordblks; }

TEST(Soak, ThousandsOfPassesPrintTheSameAndHoldTheirMemory) {
  const std::string data_path = ::testing::TempDir() + "coxpct_soak_data.txt";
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
  std::size_t heap_after_warm_up = 0;
  std::size_t heap_at_end = 0;
  long peak_after_warm_up = 0;
  long peak_at_end = 0;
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
    if (passes == kWarmUpPasses) {
      heap_after_warm_up = heap_in_use();
      peak_after_warm_up = peak_memory_kb();
    }
    if (passes == kPasses) {
      heap_at_end = heap_in_use();
      peak_at_end = peak_memory_kb();
    }
    return pass_figures;
  };

  EXPECT_EQ(run(console_in, data_path, console_out, pass), 0);
  EXPECT_EQ(passes, kPasses);
  EXPECT_EQ(differing, 0) << "passes whose output or figures changed";

#ifdef COXPCT_SOAK_UNDER_ASAN
  // The address checker keeps freed blocks aside for a while, so memory
  // grows by design there; its leak check at exit covers this build.
  (void)heap_after_warm_up, (void)heap_at_end, (void)peak_after_warm_up, (void)peak_at_end;
#else
  EXPECT_LE(heap_at_end, heap_after_warm_up)
      << "the heap in use grew after the first " << kWarmUpPasses << " passes";
  EXPECT_EQ(peak_at_end, peak_after_warm_up)
      << "the peak memory grew after the first " << kWarmUpPasses << " passes";
#endif
  std::remove(data_path.c_str());
}

}  // namespace
}  // namespace coxpct::session
