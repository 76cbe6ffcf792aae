// Automatic formats: the format a blank FMT stands for (option 6), FMTRR
// for a whole matrix or one column, FMTX for one value, the trimming of
// decimals under W, the shrinking of widths, and the automatic integer width
// of the integer printer.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "errors/argument_checks.h"
#include "errors/errors.h"
#include "numeric/matrix_view.h"
#include "numeric/numeric.h"
#include "numeric/single.h"
#include "printer/descriptor_syntax.h"
#include "printer/formats.h"
#include "printer/printer.h"

namespace coxpct {
namespace printer {
namespace {

constexpr double kLargestInteger = 2147483647.0;

// The most significant digits a format may ask for in single precision.
int max_significant() { return static_cast<int>(0.05 - std::log10(static_cast<double>(AMACH(4)))); }

// A number written as two characters, right-aligned.
std::string two_places(int n) {
  std::string text = std::to_string(n);
  return text.size() >= 2 ? text : std::string(2 - text.size(), ' ') + text;
}

std::string integer_form(int width) { return "(I" + two_places(width) + ")     "; }
std::string fixed_form(int width, int decimals) {
  return "(0PF" + two_places(width) + "." + two_places(decimals) + ")";
}
std::string exponent_form(int width, int decimals) {
  return "(1PE" + two_places(width) + "." + two_places(decimals) + ")";
}

double power_of_ten(int n) { return std::pow(10.0, n); }

// Steps of FMTX after its checks: fixed-point when the value's digits fit
// the width, the exponent form otherwise (a narrow width gives up decimals
// and then integer digits instead).
std::string pick_value_format(float value, int width, int nsig) {
  const int s = std::min(nsig, max_significant());
  const bool narrow = width < 7;
  auto exponent = [&] { return exponent_form(width, std::min(s - 1, width - 7)); };
  if (std::isnan(value)) return narrow ? fixed_form(width, 0) : exponent();

  const double a = std::fabs(static_cast<double>(value));
  if (!narrow && ((a > 0.0 && a < 0.001) || a >= 1.0e7)) return exponent();
  if (a == 0.0) return fixed_form(width, s);
  if (std::isinf(a)) return fixed_form(width, 0);  // narrow: no digits to count

  int n = 1;
  int d = 0;
  if (a < 1.0) {
    const double down = -std::log10(a);
    const int k = static_cast<int>(down);
    d = s + k;
    if (down == k) {
      --d;  // a power of ten
    } else {
      const double t = std::log10(a + 0.5 * power_of_ten(-d));
      if (t > 0.0) {
        --d;  // rounding reaches 1
      } else if (static_cast<int>(-t) < k) {
        --d;  // rounding moves a to the next decade
      }
    }
  } else {
    const int k = static_cast<int>(std::log10(a));
    n = k + 1;
    d = s - n;
    if (d > 0 && static_cast<int>(std::log10(a + 0.5 * power_of_ten(-d))) > k) {
      ++n;  // rounding adds an integer digit
      --d;
    }
  }
  d = std::max(d, 0);
  if (d == 0 && n + 2 < width) d = 1;
  while (n + d + 2 > width) {
    if (!narrow) return exponent();
    if (d > 0) {
      --d;
    } else {
      --n;
    }
  }
  return fixed_form(width, d);
}

void fmtx_body(std::string& fmt, float value, int nwidth, int nsig) {
  ArgumentChecks checks;
  checks.in_range("NWIDTH", nwidth, 3, 40).at_least("NSIG", nsig, 1);
  if (!checks.passed()) return;
  checks.not_above("NSIG", nsig, "NWIDTH-2", nwidth - 2);
  if (!checks.passed()) return;
  fmt = pick_value_format(value, nwidth, nsig);
}

// The elements of a matrix that its triangle option prints.
class TriangleScan {
 public:
  TriangleScan(const float* a, int nra, int nca, int lda, int itring)
      : x_(a, nra, nca, lda), itring_(itring) {}

  // Calls visit(value) for every element that is not not-a-number, column
  // by column, until visit returns false.
  template <class Visit>
  void for_each_value(Visit&& visit) const {
    for (int j = 1; j <= x_.cols(); ++j) {
      int lo = 0;
      int hi = 0;
      triangle_rows(itring_, j, 1, x_.rows(), lo, hi);
      for (int i = lo; i <= hi; ++i) {
        const float v = x_(i, j);
        if (std::isnan(v)) continue;
        if (!visit(v)) return;
      }
    }
  }

 private:
  ColMajor<const float> x_;
  int itring_;
};

bool has_value(const TriangleScan& scan) {
  bool found = false;
  scan.for_each_value([&](float) {
    found = true;
    return false;
  });
  return found;
}

// Whole numbers that an integer field of the width can hold.
bool is_integral(const TriangleScan& scan, int width) {
  const bool bounded = width < std::log10(static_cast<double>(AMACH(2)));
  bool integral = true;
  scan.for_each_value([&](float v) {
    const double x = v;
    integral = x == std::nearbyint(x) && std::fabs(x) <= kLargestInteger &&
               (!bounded || (-power_of_ten(width - 1) < x && x < power_of_ten(width)));
    return integral;
  });
  return integral;
}

float largest_magnitude(const TriangleScan& scan) {
  float m = 0.0f;
  scan.for_each_value([&](float v) {
    m = std::max(m, std::fabs(v));
    return true;
  });
  return m;
}

// The fewest decimals (of d) that show every element exactly as d decimals
// would, or d itself when some element needs them all.
int trimmed_decimals(const TriangleScan& scan, int d) {
  int needed = 0;
  const double scale = power_of_ten(d);
  scan.for_each_value([&](float x) {
    const double scaled = static_cast<double>(x) * scale;
    if (std::fabs(scaled) > kLargestInteger) {
      needed = d;
      return false;
    }
    float v = f32(x < 0.0f ? scaled - 0.5 : scaled + 0.5);
    int k = d;
    while (static_cast<int>(std::fmod(v, 10.0f)) == 0 && k > 0) {
      v = f32(static_cast<double>(v) / 10.0);
      --k;
    }
    needed = std::max(needed, k);
    return needed < d;
  });
  return needed;
}

// The width that d decimals of magnitudes up to m need, never more than
// `width`. An infinite m has no digits to count: the field keeps its width.
int shrunk_width(float m, int d, int width) {
  const double big = m;
  if (!std::isfinite(big)) return width;
  if (big <= 1.0) return std::min(width, d + 3);
  const double needed = d + std::log10(big + 0.51 * power_of_ten(-d)) + 3;
  return needed >= width ? width : static_cast<int>(needed);
}

void fmtrr_body(std::string& fmt, int nra, int nca, const float* a, int lda, int itring,
                int nwidth, int nsig) {
  const int w = clamped_magnitude(nwidth);
  const int s = clamped_magnitude(nsig);
  ArgumentChecks checks;
  checks.at_least("NRA", nra, 0).at_least("LDA", lda, 1);
  if (nca != 0 && lda >= 1) {
    checks.not_above("NRA", nra, "LDA", lda);
  } else {
    checks.skip();
  }
  checks.at_least("NCA", nca, 0).in_range("NWIDTH", w, 3, 40).not_above("NSIG-2", s - 2, "NWIDTH", w);
  if (!checks.passed()) return;

  const TriangleScan scan(a, nra, nca, lda, itring);
  if (!has_value(scan)) {
    FMTX(fmt, AMACH(6), w, s);
    return;
  }
  const bool integral = nsig >= 0 && is_integral(scan, w);
  if (integral && nwidth > 0) {
    fmt = integer_form(w);
    return;
  }
  const float m = largest_magnitude(scan);
  if (integral) {
    fmt = integer_form(std::max(2, static_cast<int>(std::log10(m + 0.51) + 2)));
    return;
  }
  std::string chosen;
  FMTX(chosen, m, w, s);
  if (N1RTY(1) != 0) return;
  const std::optional<detail::Descriptor> f = detail::read_descriptor(chosen);
  if (f && f->letter == 'F') {
    int width = f->width;
    int decimals = f->digits;
    if (nsig > 0 && decimals >= 2) decimals = trimmed_decimals(scan, decimals);
    if (nwidth < 0) width = shrunk_width(m, decimals, width);
    chosen = fixed_form(width, decimals);
  }
  fmt = chosen;
}

// Width and signed digit count that FMTRR takes for a W or V descriptor.
bool automatic_arguments(std::string_view automatic, int& nwidth, int& nsig) {
  const std::optional<detail::Descriptor> d = detail::read_descriptor(automatic);
  if (!d || (d->letter != 'W' && d->letter != 'V')) return false;
  nwidth = d->width;
  const int s = d->digits < 0 ? 0 : d->digits;
  nsig = d->letter == 'W' ? s : -s;
  return true;
}

}  // namespace

void choose_blank_format(std::string& chosen, int nra, int nca, const float* a, int lda,
                         int itring) {
  switch (current_option(PrinterOption::kAutomaticFormat)) {
    case 0:
      FMTRR(chosen, nra, nca, a, lda, itring, 10, 4);
      return;
    case 1:
      FMTRR(chosen, nra, nca, a, lda, itring, 12, 6);
      return;
    case 2:
      chosen = "(1PE12.5)";
      return;
    case 4:
      FMTRR(chosen, nra, nca, a, lda, itring, -12, -6);
      return;
    case 5: {
      const int e = std::min(33, max_significant() - 1);
      chosen = exponent_form(e + 7, e);
      return;
    }
    default:
      FMTRR(chosen, nra, nca, a, lda, itring, -10, -4);
      return;
  }
}

void choose_matrix_format(std::string& chosen, std::string_view automatic, int nra, int nca,
                          const float* a, int lda, int itring) {
  int nwidth = 0;
  int nsig = 0;
  if (!automatic_arguments(automatic, nwidth, nsig)) return;
  FMTRR(chosen, nra, nca, a, lda, itring, nwidth, nsig);
}

bool choose_column_format(std::string& cwork_element, std::string_view automatic,
                          const float* a, int lda, int j, int first_row, int last_row,
                          int itring) {
  int lo = 0;
  int hi = 0;
  triangle_rows(itring, j, first_row, last_row, lo, hi);
  if (lo > hi) return false;
  int nwidth = 0;
  int nsig = 0;
  if (!automatic_arguments(automatic, nwidth, nsig)) return false;
  const ColMajor<const float> x(a, last_row, j, lda);
  FMTRR(cwork_element, hi - lo + 1, 1, &x(lo, j), lda, 0, nwidth, nsig);
  return true;
}

std::string automatic_integer_format(int nrmat, int ncmat, const int* mat, int ldmat,
                                     int itring) {
  double m = 1.0;
  if (nrmat > 0 && ncmat > 0) {
    const ColMajor<const int> x(mat, nrmat, ncmat, ldmat);
    for (int j = 1; j <= ncmat; ++j) {
      int lo = 0;
      int hi = 0;
      triangle_rows(itring, j, 1, nrmat, lo, hi);
      for (int i = lo; i <= hi; ++i) m = std::max(m, std::fabs(static_cast<double>(x(i, j))));
    }
  }
  return "(I" + two_places(static_cast<int>(std::log10(m) + 2)) + ")";
}

}  // namespace printer

void FMTRR(std::string& fmt, int nra, int nca, const float* a, int lda, int itring,
           int nwidth, int nsig) {
  const ErrorScope scope("FMTRR ");
  printer::fmtrr_body(fmt, nra, nca, a, lda, itring, nwidth, nsig);
}

void FMTX(std::string& fmt, float value, int nwidth, int nsig) {
  const ErrorScope scope("FMTX ");
  printer::fmtx_body(fmt, value, nwidth, nsig);
}

}  // namespace coxpct
