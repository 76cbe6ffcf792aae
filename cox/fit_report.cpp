// The printed report of a fit and its iteration history, laid out by the
// matrix printer.
#include <cstdio>
#include <string>

#include "cox/engine.h"
#include "console/console.h"
#include "printer/printer.h"

namespace coxpct {
namespace cox {
namespace {

// Labels and titles built here are blank-padded like fixed-length texts.
constexpr std::size_t kLabelWidth = 25;
// Wide enough for the longest heading passed here, "Proportionality%/constant", whose 25
// characters include the line-break mark.
constexpr std::size_t kHeadingWidth = 26;

// Only lengthens: a text already at or over the width comes back whole, never cut.
std::string padded(std::string text, std::size_t width) {
  if (text.size() < width) {
    text.resize(width, ' ');
  }
  return text;
}

Labels single_label(std::string text) {
  return {padded(std::move(text), kLabelWidth)};
}

// Callers pass one text more than the matrix has columns; the leading " " belongs to the row
// numbers, so the coefficient table's four columns take five texts.
Labels headings(std::initializer_list<const char*> texts) {
  Labels labels;
  for (const char* t : texts) {
    labels.push_back(padded(t, kHeadingWidth));
  }
  return labels;
}

const Labels kNone{"NONE"};
const Labels kNumber{"NUMBER"};

// The first w characters of value rendered under descriptor (fw.d).
std::string field(float value, const char* descriptor, std::size_t width) {
  std::string rendered;
  FMTVAL(rendered, value, descriptor);
  // Each caller's width equals the descriptor's own, such as 15 for (g15.4). The cut stops a
  // longer rendering from pushing later columns of the line to the right.
  return rendered.substr(0, width);
}

// A line shown as the title of an empty matrix, so the title rules of the
// printer apply to it.
void print_line_as_title(const std::string& line) {
  // The matrix is 0 by 0, so this integer only gives the printer a valid address to receive.
  const int none = 0;
  WRIRL(line, 0, 0, &none, 1, 0, "(I1)", kNone, kNone);
}

void print_summary(const ModelDescription<float>& a, const FitOutputs<float>& out,
                   std::vector<std::string>& cwork) {
  // The scalar is passed by address as a 1 by 1 matrix.
  W2RRL("%/", 1, 1, &out.aloglk, 1, 0, "(g18.7)",
        single_label("Log-likelihood"), kNone, cwork);
  W2RRL("%/Coefficient Statistics%/", out.ncoef, 4, out.coef, a.ldcoef, 0,
        "(w12.4)", kNumber,
        headings({" ", "%/Coefficient", "Standard%/error",
                  "Asymptotic%/z-statistic", "Asymptotic%/p-value"}),
        cwork);
}

void print_class_values(const ModelDescription<float>& a, const FitOutputs<float>& out,
                        std::vector<std::string>& cwork) {
  const int none = 0;
  WRIRL("%/Distinct Values For Each Class Variable", 0, 0, &none, 1, 0,
        "(i1)", kNone, kNone);
  const Vec1<int> counts = out.class_counts(a);
  // CLVAL packs the variables' values end to end, so the start of each is the sum of the earlier
  // counts. With counts 3 and 2, variable 1 is read from offset 0 and variable 2 from offset 3.
  int first = 0;
  for (int i = 1; i <= a.nclvar; ++i) {
    char label[32];
    std::snprintf(label, sizeof label, "Variable %2d:", i);
    W2RRL(" ", 1, counts(i), out.clval + first, 1, 0, "(g10.2)",
          single_label(label), kNone, cwork);
    first += counts(i);
  }
}

void print_details(const ModelDescription<float>& a, const FitOutputs<float>& out,
                   std::vector<std::string>& cwork) {
  W2RRL("%/Asymptotic Coefficient Covariance", out.ncoef, out.ncoef, out.cov,
        a.ldcov, 1, "(g12.4)", kNumber, kNumber, cwork);
  // A null array means the caller wants no case statistics, so there is no table to show.
  if (a.maxit > 0 && out.case_stats != nullptr) {
    W2RRL("%/Case Analysis%/", a.nrow, 5, out.case_stats, a.ldcase, 0,
          "(w12.4)", kNumber,
          headings({" ", "Survival%/Probability", "%/Influence",
                    "%/Residual", "Cumulative%/hazard",
                    "Proportionality%/constant"}),
          cwork);
  }
  // The same STEP array is printed either way; only the title depends on whether iterations were
  // allowed.
  WRRRN(padded(a.maxit > 0 ? "Last Coefficient Update" : "Newton-Raphson Step",
               kLabelWidth),
        1, out.ncoef, out.step, 1, 0);
  WRRRN("Covariate Means", 1, out.ncoef, out.cmean, 1, 0);
  // The labels hold a two-digit variable number, so with 100 or more class variables this section
  // is left out.
  if (a.nclvar > 0 && a.nclvar < 100) {
    print_class_values(a, out, cwork);
  }
  WRIRN("Stratum Numbers For Each Observation", 1, a.nrow, out.istnum, 1, 0);
  WRIRL("%/", 1, 1, &out.nmiss, 1, 0, "(i10)",
        single_label("Number of Missing Values"), kNone);
}

}  // namespace

// The summary is printed whatever IPRINT is, so a caller wanting silence must not call this. One
// label buffer serves all the tables.
void print_fit_report(const ModelDescription<float>& a, const FitOutputs<float>& out) {
  std::vector<std::string> cwork;
  print_summary(a, out, cwork);
  if (a.iprint == 2) {
    print_details(a, out, cwork);
  }
}

// Reads the first column of COEF, which is contiguous, as a single row. It must run while that
// column still holds the starting values.
void print_initial_estimates(const FitData<float>& fit) {
  WRRRN("Initial Estimates", 1, fit.ncoef(), fit.coef().data(), 1, 0);
}

void print_iteration_header() {
  console::write_record(" ");
  console::write_record(" Method  Iteration  Step size  Maximum scaled     Log");
  // The 32 blanks put "coef. update" at column 33, beneath "Maximum scaled", which starts at
  // column 32.
  console::write_record(std::string(32, ' ') + "coef. update      likelihood");
}

namespace {

// Columns (from 1) of the fields of an iteration line.
constexpr std::size_t kLineWidth = 59;

// Fields overwrite a blank line at zero-based offsets. Each replacement must be as long as the
// span it replaces, or everything after it shifts. Offsets 20 to 41 stay blank for the step
// fields.
std::string iteration_line(const char* method, int iteration, float loglik) {
  std::string line(kLineWidth, ' ');
  line.replace(2, 3, method);
  char number[16] = "***";
  // A fourth digit would not fit the three-character field, so iteration 7 shows as "  7" and 1000
  // as "***".
  if (iteration <= 999) {
    std::snprintf(number, sizeof number, "%3d", iteration);
  }
  line.replace(11, 3, number);
  line.replace(44, 15, field(loglik, "(g15.4)", 15));
  return line;
}

}  // namespace

void print_iteration_zero(float loglik) {
  print_line_as_title(iteration_line("Q-N", 0, loglik));
}

void print_iteration_line(int iteration, Method method, float step_length,
                          float scaled_step, float loglik) {
  std::string line = iteration_line(
      method == Method::kNewtonRaphson ? "N-R" : "Q-N", iteration, loglik);
  // Fills the gap left by iteration_line: a step length of 1 becomes "1.0000" at offsets 20 to 25,
  // and the scaled step takes 27 to 41.
  line.replace(20, 6, field(step_length, "(f6.4)", 6));
  line.replace(27, 15, field(scaled_step, "(g15.4)", 15));
  print_line_as_title(line);
}

}  // namespace cox
}  // namespace coxpct
