// The console's own lines of a pass: the covariate line, the percentile
// lines, the difference and interval lines, and the messages that end a pass
// early. The fixed-layout lines are composed as strings first, so that their
// layout can be checked without a console.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace coxpct::session {

// A fixed-point field of width w with d decimals (the Fw.d layout of the
// report lines): halves rounded away from zero, a leading zero when there is
// room for it, and w asterisks when the value does not fit.
std::string fixed_field(double value, int w, int d);

// A blank line of free-form output (two blanks) and an empty line (one).
void write_blank_line();
void write_empty_line();

// "COVARIATES VALUES:" and ZCOV(1..nef), free-form.
void write_covariate_line(const float* zcov, int nef);

// "Enter the suitable value of p or covariates" and an empty line.
void write_range_message();

// L1 to L4: a blank line, the heading with 100 (1 - p), both times, a blank
// line. When a time is too wide for its field (asterisks), L3 is followed by
// its "In full" line.
void write_percentile_lines(float p, float tp1, float tp2);

// L3, L5 and L8 as records.
std::string percentile_times_record(float tp1, float tp2);
std::string difference_record(float difference);
// The limits are the grid's candidates or the exact limits, formed in
// double; either is shown in the same fields.
std::string limits_record(double lower95, double upper95, double lower90,
                          double upper90);

// The values of L3, L5 and L8 in full, for a line whose field overflowed:
// " In full: group1 123456.8, group2 1.979400", " In full: difference
// -1234.568" and " In full: 95% (-253.0000, -41.09999), 90% (-230.0000,
// -52.59999)". Each value as free-form output writes a real (seven
// significant digits), without the field's padding.
std::string percentile_times_in_full(float tp1, float tp2);
std::string difference_in_full(float difference);
std::string limits_in_full(double lower95, double upper95, double lower90,
                           double upper90);
std::string value_in_full(float value);

// L5 to L9; L5 and L8 each followed by their "In full" line when one of
// their fields overflowed.
void write_interval_report(float difference, double lower95, double upper95,
                           double lower90, double upper90);

// Why a pass whose grid would be too large is refused, and an empty line.
// candidates is the count the range needs, counted in double (infinite when
// the range itself overflows).
void write_grid_too_wide_message(double candidates, std::int64_t largest);

// Why a pass whose difference, or a limit of its interval, lies beyond
// single precision gives no interval, and an empty line.
void write_difference_not_representable_message();

// A count of candidates as the message shows it: the whole number up to
// twelve digits, then "about 3.4E+39", and "over 3.4E+39" for a count
// beyond every range of single-precision times.
std::string candidate_count_text(double candidates);

// The covariate values give group `group` an exp(XB) of 0 or infinity in
// single precision; then an empty line.
void write_covariates_too_far_message(int group);

// The variance of group `group`'s curve overflows single precision at the
// covariate values; then an empty line.
void write_variance_not_representable_message(int group);

// The relative risks exp(W) of group `group`'s data overflow single
// precision; the run ends after it.
void write_relative_risks_overflow_message(int group);

// The risk-set means ZB of group `group`'s covariates overflow single
// precision; the run ends after it.
void write_risk_set_means_overflow_message(int group);

// The plain line said before the run ends at an empty accepted list;
// level_name is "95%" or "90%".
void write_nothing_accepted_line(std::string_view level_name);

// The same for the exact limits: no pair of curve points was within the
// level's quantile.
void write_nothing_accepted_exactly_line(std::string_view level_name);
// The plain line said before the run ends at an empty 90% list when the 95%
// list was not empty: it gives the 95% limits, which exist, and the record
// it writes.
void write_nothing_accepted_at_90_line(float lower95, float upper95);
std::string nothing_accepted_at_90_record(float lower95, float upper95);

// The same for the exact limits: " No difference was accepted at the 90%
// level; at the 95% level the limits are (3.750000, 5.000000)."
void write_nothing_accepted_exactly_at_90_line(double lower95, double upper95);
std::string nothing_accepted_exactly_at_90_record(double lower95, double upper95);

}  // namespace coxpct::session
