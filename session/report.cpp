#include "session/report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <limits>

#include "console/console.h"
#include "console/decimal.h"
#include "console/freeform.h"
#include "console/text.h"
#include "curves/level.h"
#include "numeric/single.h"

namespace coxpct::session {
namespace {

using console::ListItem;

// The report lines keep their width: a value too wide shows as asterisks.
std::string stars(int w) { return std::string(static_cast<std::size_t>(std::max(w, 0)), '*'); }

// A field that does not show its value: one too narrow for it (all
// asterisks), or one that shows as zero a value that is not zero beside the
// largest value of its line (a time of 3e-06 in four decimals is 0.0000).
// A value within the rounding of single precision of that largest value,
// 2^-20 of it, is zero as far as the line goes: a limit of 1.5e-08 beside
// one of 0.9 is a grid point at 0.
bool field_hides_value(double value, int w, int d, double line_scale) {
  const std::string field = fixed_field(value, w, d);
  if (field.find('*') != std::string::npos) return true;
  const bool shown_as_zero = field.find_first_of("123456789") == std::string::npos;
  return shown_as_zero && std::isfinite(value) && std::fabs(value) > 0x1p-20 * line_scale;
}

double largest_magnitude(std::initializer_list<double> values) {
  double largest = 0.0;
  for (const double v : values) {
    if (std::isfinite(v)) largest = std::max(largest, std::fabs(v));
  }
  return largest;
}

// The fixed-layout line, and after it the same values in full when one of
// its fields does not show its value: the line keeps its layout, and the
// reader still gets every figure.
void write_fixed_line(const std::string& record, const std::string& in_full, bool hides) {
  console::write_record(record);
  if (hides) console::write_record(in_full);
}

// A limit with the six decimals of the limits line, without its padding;
// wide enough for every single-precision value.
std::string limit_text(float limit) {
  return std::string(text::without_surrounding_blanks(fixed_field(limit, 48, 6)));
}

}  // namespace

std::string fixed_field(double value, int w, int d) {
  using text::Overflow;
  if (auto shown = console::non_finite_text(value)) {
    return static_cast<int>(shown->size()) <= w ? text::right_aligned(*shown, w, Overflow::kKeepWhole)
                                                : stars(w);
  }
  const bool negative = std::signbit(value) && value != 0.0;
  auto [integer, fraction] = console::fixed_digits(std::fabs(value), d);
  std::string field = (negative ? "-" : "") + integer + "." + fraction;
  if (integer.empty() && static_cast<int>(field.size()) < w) {
    field.insert(negative ? 1 : 0, "0");
  }
  if (static_cast<int>(field.size()) > w) return stars(w);
  return text::right_aligned(field, w, Overflow::kKeepWhole);
}

std::string value_in_full(float value) {
  return std::string(text::without_surrounding_blanks(console::real_field(value)));
}

std::string percentile_times_in_full(float tp1, float tp2) {
  return " In full: group1 " + value_in_full(tp1) + ", group2 " + value_in_full(tp2);
}

std::string difference_in_full(float difference) {
  return " In full: difference " + value_in_full(difference);
}

// The limits are shown as the reals they round to, as the fields above show
// them.
std::string limits_in_full(double lower95, double upper95, double lower90,
                           double upper90) {
  return " In full: 95% (" + value_in_full(f32(lower95)) + ", " + value_in_full(f32(upper95)) +
         "), 90% (" + value_in_full(f32(lower90)) + ", " + value_in_full(f32(upper90)) + ")";
}

void write_blank_line() { console::write_list({ListItem::Text(" ")}); }

void write_empty_line() { console::write_record(" "); }

void write_covariate_line(const float* zcov, int nef) {
  std::vector<ListItem> items{ListItem::Text("COVARIATES VALUES:")};
  for (int k = 0; k < nef; ++k) items.push_back(ListItem::Real(zcov[k]));
  console::write_list(items);
}

void write_range_message() {
  console::write_record(" Enter the suitable value of p or covariates");
  write_empty_line();
}

std::string percentile_times_record(float tp1, float tp2) {
  return " " + fixed_field(tp1, 10, 4) + "   ," + "  " + fixed_field(tp2, 10, 4);
}

std::string difference_record(float difference) {
  return "  " + text::right_aligned("difference (group1- group2)=", 30, text::Overflow::kKeepWhole) + "  " +
         fixed_field(difference, 12, 6);
}

std::string limits_record(double lower95, double upper95, double lower90,
                          double upper90) {
  return " (" + fixed_field(lower95, 10, 6) + "," + fixed_field(upper95, 10, 6) +
         ")" + "," + "(" + fixed_field(lower90, 10, 6) + "," +
         fixed_field(upper90, 10, 6) + ")";
}

void write_percentile_lines(float p, float tp1, float tp2) {
  // The level is shown, not p: p = 0.1 shows 90.00000.
  const float percent = f32(100.0 * curves::level_in_double(p));
  write_blank_line();
  console::write_list(
      {ListItem::Text("The"), ListItem::Real(percent),
       ListItem::Text("th percentile survival times for group1 and group2 are")});
  const double scale = largest_magnitude({tp1, tp2});
  write_fixed_line(percentile_times_record(tp1, tp2), percentile_times_in_full(tp1, tp2),
                   field_hides_value(tp1, 10, 4, scale) || field_hides_value(tp2, 10, 4, scale));
  write_blank_line();
}

void write_interval_report(float difference, double lower95, double upper95,
                           double lower90, double upper90) {
  write_fixed_line(difference_record(difference), difference_in_full(difference),
                   field_hides_value(difference, 12, 6, largest_magnitude({difference})));
  write_blank_line();
  console::write_list({ListItem::Text("      95% (LCI, UCI)"),
                       ListItem::Text(",         "),
                       ListItem::Text("90% (LCI, UCI)")});
  const double scale = largest_magnitude({lower95, upper95, lower90, upper90});
  const bool hides = field_hides_value(lower95, 10, 6, scale) || field_hides_value(upper95, 10, 6, scale) ||
                     field_hides_value(lower90, 10, 6, scale) || field_hides_value(upper90, 10, 6, scale);
  write_fixed_line(limits_record(lower95, upper95, lower90, upper90),
                   limits_in_full(lower95, upper95, lower90, upper90), hides);
  write_blank_line();
}

std::string candidate_count_text(double candidates) {
  // Whole numbers of up to twelve digits are exact in double and fit the
  // line; beyond them only the size matters.
  if (candidates < 1.0e12) {
    return std::to_string(static_cast<std::int64_t>(candidates));
  }
  // The widest range of single-precision times needs at most this many.
  const double widest = std::numeric_limits<float>::max() / 0.1;
  const bool counted = std::isfinite(candidates) && candidates <= widest;
  char text[32];
  std::snprintf(text, sizeof text, "%s %.1E", counted ? "about" : "over",
                counted ? candidates : widest);
  return text;
}

void write_grid_too_wide_message(double candidates, std::int64_t largest) {
  console::write_record(" The interval search would need " +
                        candidate_count_text(candidates) +
                        " candidate differences (one every");
  console::write_record(
      " 0.1 time units); its grid grows as needed, but only up to " +
      std::to_string(largest) + ". To obtain");
  console::write_record(
      " intervals, run again with the times in a coarser unit (months, not "
      "days).");
  write_empty_line();
}

void write_difference_not_representable_message() {
  console::write_record(" The difference of the percentile times, or a limit of its interval, lies");
  console::write_record(" beyond the range of single precision. To obtain intervals, run again with");
  console::write_record(" the times in a coarser unit or measured from an origin nearer to them.");
  write_empty_line();
}

void write_covariates_too_far_message(int group) {
  console::write_record(" The covariate values lie too far from group " +
                        std::to_string(group) +
                        "'s data for its survival curve");
  console::write_record(
      " to be computed in single precision. Enter values closer to the data.");
  write_empty_line();
}

void write_variance_not_representable_message(int group) {
  console::write_record(" The variance of group " + std::to_string(group) +
                        "'s survival curve cannot be represented in single");
  console::write_record(
      " precision at these covariate values. Enter values closer to the "
      "data.");
  write_empty_line();
}

void write_relative_risks_overflow_message(int group) {
  console::write_record(" Group " + std::to_string(group) +
                        "'s relative risks exp(linear predictor) overflow "
                        "single precision, so");
  console::write_record(
      " its survival curve cannot be computed; check its covariates in the "
      "data file.");
}

void write_risk_set_means_overflow_message(int group) {
  console::write_record(" Group " + std::to_string(group) +
                        "'s risk-set means of the covariates overflow single "
                        "precision, so the");
  console::write_record(
      " variance of its survival curve cannot be computed; check the data "
      "file.");
}

void write_nothing_accepted_line(std::string_view level_name) {
  console::write_record(" No difference on the grid was accepted at the " +
                        std::string(level_name) + " level.");
}

void write_nothing_accepted_exactly_line(std::string_view level_name) {
  console::write_record(" No difference was accepted at the " + std::string(level_name) +
                        " level.");
}

namespace {

std::string the_95_limits_are(float lower95, float upper95) {
  return "; at the 95% level the limits are (" + limit_text(lower95) + ", " + limit_text(upper95) +
         ").";
}

}  // namespace

std::string nothing_accepted_at_90_record(float lower95, float upper95) {
  return " No difference on the grid was accepted at the 90% level" +
         the_95_limits_are(lower95, upper95);
}

void write_nothing_accepted_at_90_line(float lower95, float upper95) {
  console::write_record(nothing_accepted_at_90_record(lower95, upper95));
}

std::string nothing_accepted_exactly_at_90_record(double lower95, double upper95) {
  // Shown as the reals they round to, as the limits line shows them.
  return " No difference was accepted at the 90% level" +
         the_95_limits_are(f32(lower95), f32(upper95));
}

void write_nothing_accepted_exactly_at_90_line(double lower95, double upper95) {
  console::write_record(nothing_accepted_exactly_at_90_record(lower95, upper95));
}

}  // namespace coxpct::session
