#include "analysis/named_files.h"

#include <exception>
#include <limits>
#include <sstream>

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
outputs::NamedPass named_pass(const ReportInput& input, const Comparison& c) {
  outputs::NamedPass named;
  named.covariate_set = c.set + 1;
  for (const Setting& s : input.sets[c.set].settings) named.covariates.push_back({s.name, s.value, s.level});
  named.group_values = {input.data.groups[0].counts.value, input.data.groups[1].counts.value};
  named.note = c.reason;
  return named;
}

std::string table_text(const ReportInput& input) {
  std::ostringstream out;
  report::write_csv(out, csv_header(input), csv_rows(input));
  return out.str();
}

plots::PlotLabels plot_labels(const NamedOptions& options, const ReportInput& input) {
  plots::PlotLabels labels;
  labels.groups = {input.analysis.summary(1).label, input.analysis.summary(2).label};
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

// A categorical covariate is shown by its level, and then every covariate
// by its setting.
std::vector<std::string> caption_settings(const ReportInput& input, const CovariateSet& set) {
  std::vector<std::string> settings;
  if (!any_categorical(input.data) && input.data.strata_columns.empty()) return settings;
  for (const Setting& s : set.settings) {
    settings.push_back(s.name + " = " + (s.level.empty() ? report::full_precision(s.value) : s.level));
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

void write_plots(FileWriter& files, const NamedOptions& options, const ReportInput& input) {
  plots::PlotLabels labels = plot_labels(options, input);
  for (const Comparison& c : input.results) {
    if (!c.record || !c.record->gets_plot()) continue;
    const outputs::PassRecordOf<double>& record = *c.record;
    labels.settings = caption_settings(input, input.sets[c.set]);
    files.write(outputs::plot_file_name(options.plot, record.number),
                [&] { return plots::render_svg(record, labels); });
  }
  const std::vector<std::string> names = difference_picture_names(options);
  for (std::size_t set = 0; set < names.size() && set < input.sets.size(); ++set) {
    const std::vector<plots::DifferencePoint> points = difference_points(input, set);
    files.write(names[set], [&] { return plots::render_difference_svg(points, labels); });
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
  outputs::OutputPaths paths(options.plot, options.json, options.data_path, options.table);
  paths.also_writes(difference_picture_names(options));
  paths.replace_read_only_files(options.force);
  return paths;
}

std::string result_file_text(const NamedOptions& options, const ReportInput& input) {
  std::string text = outputs::named_header_line(named_inputs(options, input));
  for (const Comparison& c : input.results) {
    if (c.record) text += outputs::pass_line(*c.record, named_pass(input, c));
  }
  return text;
}

std::vector<outputs::FileWrite> write_named_files(const NamedOptions& options,
                                                 const ReportInput& input) {
  FileWriter files(options);
  if (!options.table.empty()) files.write(options.table, [&] { return table_text(input); });
  if (!options.json.empty()) {
    files.write(options.json, [&] { return result_file_text(options, input); });
  }
  if (!options.plot.empty()) write_plots(files, options, input);
  return files.writes();
}

}  // namespace coxpct::analysis
