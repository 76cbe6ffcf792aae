/*
 * Composes and prints the driver's own lines of a pass. Fixed-layout lines are built as strings by
 * the functions ending in _record or _text and go to console::write_record, while free-form lines
 * go to console::write_list as lists of items. The functions share no state, so the lines appear
 * in the order of the calls, and the blank or empty line that separates two blocks is written by
 * the block itself.
 */
#include "driver/report.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "numeric/console.h"
#include "numeric/freeform.h"
#include "numeric/single.h"

namespace coxpct::driver {
namespace {

using console::fixed_field;
using console::ListItem;

// Text that is already width characters or longer is returned whole, never cut, so the columns
// after it would shift to the right.
std::string right_aligned(std::string_view text, std::size_t width) {
  std::string field;
  if (text.size() < width) field.assign(width - text.size(), ' ');
  field += text;
  return field;
}

// A limit with the six decimals of the limits line, without its padding;
// wide enough for every single-precision value.
std::string limit_text(float limit) {
  // The largest float has 39 digits before the point. With a sign, the point and six decimals that
  // makes 47 characters, so a field of 48 holds any finite limit.
  const std::string field = fixed_field(limit, 48, 6);
  return field.substr(field.find_first_not_of(' '));
}

}  // namespace

void write_blank_line() { console::write_list({ListItem::Text(" ")}); }

void write_empty_line() { console::write_record(" "); }

// Reads zcov[0] to zcov[nef - 1]. With nef = 0 the heading is printed alone.
void write_covariate_line(const float* zcov, int nef) {
  std::vector<ListItem> items{ListItem::Text("COVARIATES VALUES:")};
  for (int k = 0; k < nef; ++k) items.push_back(ListItem::Real(zcov[k]));
  console::write_list(items);
}

void write_range_message() {
  console::write_record(" Enter the suitable value of p or covariates");
  write_empty_line();
}

// When both times fit their ten columns, the record is 27 characters long: 1 + 10 + 4 + 2 + 10.
std::string percentile_times_record(float tp1, float tp2) {
  return " " + fixed_field(tp1, 10, 4) + "   ," + "  " + fixed_field(tp2, 10, 4);
}

// The label has 28 characters, so the width of 30 puts two blanks before it, after the two the
// record starts with.
std::string difference_record(float difference) {
  return "  " + right_aligned("difference (group1- group2)=", 30) + "  " +
         fixed_field(difference, 12, 6);
}

// The 95% pair comes first, as in the heading that write_interval_report prints above this record;
// swapping the pairs here would put the limits under the wrong level.
std::string limits_record(float lower95, float upper95, float lower90,
                          float upper90) {
  return " (" + fixed_field(lower95, 10, 6) + "," + fixed_field(upper95, 10, 6) +
         ")" + "," + "(" + fixed_field(lower90, 10, 6) + "," +
         fixed_field(upper90, 10, 6) + ")";
}

// The percentage is worked out in double and narrowed to float once, at the end, so the
// subtraction and the product add no single-precision rounding of their own.
void write_percentile_lines(float p, float tp1, float tp2) {
  // The level is shown, not p: p = 0.1 shows 90.00000.
  const float percent = f32(100.0 * (1.0 - static_cast<double>(p)));
  write_blank_line();
  console::write_list(
      {ListItem::Text("The"), ListItem::Real(percent),
       ListItem::Text("th percentile survival times for group1 and group2 are")});
  console::write_record(percentile_times_record(tp1, tp2));
  write_blank_line();
}

void write_interval_report(float difference, float lower95, float upper95,
                           float lower90, float upper90) {
  console::write_record(difference_record(difference));
  write_blank_line();
  console::write_list({ListItem::Text("      95% (LCI, UCI)"),
                       ListItem::Text(",         "),
                       ListItem::Text("90% (LCI, UCI)")});
  console::write_record(limits_record(lower95, upper95, lower90, upper90));
  write_blank_line();
}

// Takes the count as a double, so that a count beyond the range of a 64-bit integer can still be
// described. For example, 12345 gives "12345", 2.5e12 gives "about 2.5E+12" and infinity gives
// "over 3.4E+39".
std::string candidate_count_text(double candidates) {
  // Whole numbers of up to twelve digits are exact in double and fit the
  // line; beyond them only the size matters.
  if (candidates < 1.0e12) {
    // The bound tested above keeps the value well inside the range of int64_t, which the cast
    // needs; a NaN fails that test and never gets here.
    return std::to_string(static_cast<std::int64_t>(candidates));
  }
  // The widest range of single-precision times needs at most this many.
  const double widest = std::numeric_limits<float>::max() / 0.1;
  // An infinite, NaN or larger count has no figure worth printing, so the text then says "over"
  // with the widest count instead.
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

// No empty line follows this message or the ones below, whereas the grid, covariate and variance
// messages above each end with one.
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

// The limits are set inside a sentence, so they go through limit_text: a padded field would leave
// a run of blanks after the bracket.
std::string nothing_accepted_at_90_record(float lower95, float upper95) {
  return " No difference on the grid was accepted at the 90% level; at the 95% level"
         " the limits are (" + limit_text(lower95) + ", " + limit_text(upper95) + ").";
}

void write_nothing_accepted_at_90_line(float lower95, float upper95) {
  console::write_record(nothing_accepted_at_90_record(lower95, upper95));
}

}  // namespace coxpct::driver
