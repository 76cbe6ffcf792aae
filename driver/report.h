// The driver's own lines of a pass: the covariate line, the percentile
// lines, the difference and interval lines, and the messages that end a pass
// early. The fixed-layout lines are composed as strings first, so that their
// layout can be checked without a console.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace coxpct::driver {

// A blank line of free-form output (two blanks) and an empty line (one).
void write_blank_line();
void write_empty_line();

// "COVARIATES VALUES:" and ZCOV(1..nef), free-form.
void write_covariate_line(const float* zcov, int nef);

// "Enter the suitable value of p or covariates" and an empty line.
void write_range_message();

// L1 to L4: a blank line, the heading with 100 (1 - p), both times, a blank
// line.
void write_percentile_lines(float p, float tp1, float tp2);

// L3, L5 and L8 as records.
std::string percentile_times_record(float tp1, float tp2);
std::string difference_record(float difference);
std::string limits_record(float lower95, float upper95, float lower90,
                          float upper90);

// L5 to L9.
void write_interval_report(float difference, float lower95, float upper95,
                           float lower90, float upper90);

// Why a pass whose grid would be too large is refused, and an empty line.
void write_grid_too_wide_message(std::int64_t candidates,
                                 std::int64_t largest);

// The plain line said before the run ends at an empty accepted list;
// level_name is "95%" or "90%".
void write_nothing_accepted_line(std::string_view level_name);

}  // namespace coxpct::driver
