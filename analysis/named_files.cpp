#include "analysis/named_files.h"

#include <exception>
#include <limits>
#include <sstream>

#include "analysis/named_html.h"
#include "outputs/file_names.h"
#include "outputs/file_write.h"
#include "outputs/output_paths.h"
#include "outputs/result_file.h"
#include "plots/difference_plot.h"
#include "plots/plot.h"
#include "report/csv_writer.h"
#include "report/numbers.h"

namespace coxpct::analysis {
namespace {

outputs::NamedInputs named_inputs(const NamedOptions& options, const ReportInput& input) {
  outputs::NamedInputs inputs;
  inputs.data_file = input.data.file;
  inputs.time = options.read.time;
  inputs.event = options.read.event;
  inputs.event_codes = {dataset::joined_codes(options.read.event_codes.censored),
                        dataset::joined_codes(options.read.event_codes.event)};
  inputs.group = input.data.group_column;
  inputs.weights = input.data.weights;
  inputs.strata = input.data.strata_columns;
  for (std::size_t g = 0; g < inputs.groups.size(); ++g) {
    const dataset::GroupCounts& counts = input.data.groups[g].counts;
    inputs.groups[g] = {counts.value, counts.rows, counts.used, counts.events, counts.weight_sum};
  }
  for (const dataset::Covariate& c : input.data.covariates) {
    inputs.covariates.push_back(c.name);
    if (c.categorical) {
      inputs.factors.push_back({c.name, c.levels, c.levels[static_cast<std::size_t>(c.reference)]});
    }
  }
  inputs.limits = intervals::shown_limits_name(options.limits);
  return inputs;
}

// What the line of one comparison adds to a pass's line: the names.
outputs::NamedPass named_pass(const NamedOptions& options, const ReportInput& input,
                              const Comparison& c) {
  outputs::NamedPass named;
  named.covariate_set = c.set + 1;
  for (const Setting& s : input.sets[c.set].settings) named.covariates.push_back({s.name, s.value, s.level});
  named.regressors = input.data.regressors;
  named.group_values = {input.data.groups[0].counts.value, input.data.groups[1].counts.value};
  named.note = c.reason;
  named.full_curves = options.full_curves;
  return named;
}

std::string table_text(const ReportInput& input) {
  std::ostringstream out;
  report::write_csv(out, csv_header(input), csv_rows(input));
  return out.str();
}

std::string fits_text(const ReportInput& input) {
  std::ostringstream out;
  report::write_csv(out, fits_csv_header(input), fits_csv_rows(input));
  return out.str();
}

plots::PlotLabels plot_labels(const NamedOptions& options, const ReportInput& input) {
  plots::PlotLabels labels;
  labels.groups = input.group_names;
  labels.covariates = input.data.regressors;
  labels.time_unit = options.time_unit;
  return labels;
}

bool any_categorical(const dataset::Dataset& data) {
  for (const dataset::Covariate& c : data.covariates) {
    if (c.categorical) return true;
  }
  return false;
}

// A categorical covariate is shown by its level, a stratum by its values,
// and then every covariate by its setting.
std::vector<std::string> caption_settings(const ReportInput& input, const CovariateSet& set) {
  std::vector<std::string> settings;
  if (!any_categorical(input.data) && input.data.strata_columns.empty()) return settings;
  for (const Setting& s : set.settings) {
    settings.push_back(s.name + "\u00a0=\u00a0" + (s.level.empty() ? report::significant(s.value, 6) : s.level));
  }
  return settings;
}

// A limit as the difference plot takes it: an open side is infinite.
double plotted_limit(double limit, bool open, double infinity) { return open ? infinity : limit; }

// The points of one covariate set's difference against p: every p that
// gave a difference, with the shown 95% limits (NaN where there are none).
std::vector<plots::DifferencePoint> difference_points(const ReportInput& input, std::size_t set) {
  constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  std::vector<plots::DifferencePoint> points;
  for (const Comparison& c : input.results) {
    if (c.set != set || !c.figures.difference) continue;
    plots::DifferencePoint point{c.p, *c.figures.difference, kNone, kNone};
    if (const std::optional<intervals::Limits<double>> ci95 = c.figures.shown_limits().ci95) {
      point.lower = plotted_limit(ci95->lower, ci95->open.lower, -kInfinity);
      point.upper = plotted_limit(ci95->upper, ci95->open.upper, kInfinity);
    }
    points.push_back(point);
  }
  return points;
}

class FileWriter {
 public:
  explicit FileWriter(const NamedOptions& options) : paths_(output_paths(options)) {}

  // Writes `render()` to `path` unless the path may not be written now.
  template <class Render>
  void write(const std::string& path, Render render) {
    if (const std::optional<std::string> refused = paths_.refusal_to_write(path)) {
      writes_.push_back(outputs::failed_write(path, *refused, 0));
      return;
    }
    writes_.push_back(outputs::write_rendered(path, render));
  }

  std::vector<outputs::FileWrite> writes() const { return writes_; }

 private:
  outputs::OutputPaths paths_;
  std::vector<outputs::FileWrite> writes_;
};

// The decimals of the data's times, from the times of every row used (the
// same for every result): the pictures show their times to that precision.
std::optional<int> data_time_decimals(const ReportInput& input) {
  for (const Comparison& c : input.results) {
    if (!c.record || !c.record->has_a_curve()) continue;
    int decimals = 0;
    for (const outputs::GroupRecordOf<double>& g : c.record->groups) {
      decimals = plots::time_decimals_of(g.follow_up_times, decimals);
    }
    return decimals;
  }
  return std::nullopt;
}

// The covariate values of a set as the pictures show them.
const std::vector<double>& set_values(const ReportInput& input, std::size_t set) {
  return input.sets[set].values;
}

// Every picture: the curves of each result with a curve (also where a
// group's curve misses the level: the curves are then the most useful
// thing to look at), and with several p the difference against p of each
// covariate set. Each is drawn once, written to its file with --plot and
// put in the HTML report with --report, and dropped.
void draw_pictures(FileWriter& files, const NamedOptions& options, const ReportInput& input,
                   HtmlReport* html) {
  plots::PlotLabels labels = plot_labels(options, input);
  labels.time_decimals = data_time_decimals(input);
  const auto show = [&](const std::string& path, const std::string& heading, const std::string& svg) {
    if (!options.plot.empty() && !path.empty()) files.write(path, [&] { return svg; });
    if (html != nullptr) html->add_picture(heading, svg);
  };
  for (const Comparison& c : input.results) {
    if (!c.record || !c.record->has_a_curve()) continue;
    const outputs::PassRecordOf<double>& record = *c.record;
    const std::string set = input.sets[c.set].text.empty() ? "" : ", " + input.sets[c.set].text;
    labels.settings = caption_settings(input, input.sets[c.set]);
    show(outputs::plot_file_name(options.plot, record.number),
         "Result " + std::to_string(record.number) + ": p = " + report::significant(c.p, 6) + set,
         plots::render_svg(record, labels));
  }
  if (options.p.size() < 2) return;
  const std::vector<std::string> names = difference_picture_names(options);
  for (std::size_t set = 0; set < input.sets.size(); ++set) {
    const std::string path = set < names.size() ? names[set] : std::string();
    const std::string heading =
        "The difference against p" +
        (input.sets[set].text.empty() ? "" : ", covariate set " + std::to_string(set + 1));
    labels.settings = caption_settings(input, input.sets[set]);
    show(path, heading,
         plots::render_difference_svg(difference_points(input, set), labels, set_values(input, set)));
  }
}

}  // namespace

std::vector<std::string> difference_picture_names(const NamedOptions& options) {
  if (options.plot.empty() || options.p.size() < 2) return {};
  // One set without --at, else one a set.
  const std::size_t sets = options.at.empty() ? 1 : options.at.size();
  if (sets == 1) return {outputs::difference_plot_file_name(options.plot)};
  std::vector<std::string> names;
  for (std::size_t set = 1; set <= sets; ++set) {
    names.push_back(outputs::suffixed_file_name(options.plot, "difference-" + std::to_string(set)));
  }
  return names;
}

outputs::OutputPaths output_paths(const NamedOptions& options) {
  outputs::OutputPaths paths(options.plot, options.json, options.data_path, options.single_files());
  paths.also_writes(difference_picture_names(options));
  paths.replace_read_only_files(options.force);
  return paths;
}

std::string result_file_text(const NamedOptions& options, const ReportInput& input) {
  std::string text = outputs::named_header_line(named_inputs(options, input));
  for (const Comparison& c : input.results) {
    if (c.record) text += outputs::pass_line(*c.record, named_pass(options, input, c));
  }
  return text;
}

std::vector<outputs::FileWrite> write_named_files(const NamedOptions& options,
                                                 const ReportInput& input) {
  FileWriter files(options);
  if (!options.table.empty()) files.write(options.table, [&] { return table_text(input); });
  if (!options.fits.empty()) files.write(options.fits, [&] { return fits_text(input); });
  if (!options.json.empty()) {
    files.write(options.json, [&] { return result_file_text(options, input); });
  }
  if (options.report.empty()) {
    if (!options.plot.empty()) draw_pictures(files, options, input, nullptr);
    return files.writes();
  }
  HtmlReport html(input);
  draw_pictures(files, options, input, &html);
  files.write(options.report, [&] { return html.text(); });
  return files.writes();
}

}  // namespace coxpct::analysis
