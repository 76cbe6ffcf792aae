#include "analysis/named_files.h"

#include <exception>
#include <limits>
#include <sstream>

#include <nlohmann/json.hpp>

#include "outputs/file_names.h"
#include "outputs/file_write.h"
#include "outputs/output_paths.h"
#include "outputs/result_file.h"
#include "plots/difference_plot.h"
#include "plots/plot.h"
#include "report/csv_writer.h"
#include "session/output_files.h"

namespace coxpct::analysis {
namespace {

using Json = nlohmann::ordered_json;

std::string limits_name(LimitsKind limits) {
  return limits == LimitsKind::kExact ? "exact" : "grid";
}

Json header_object(const NamedOptions& options, const ReportInput& input) {
  Json groups = Json::array();
  for (const dataset::GroupData& g : input.data.groups) {
    groups.push_back({{"value", g.counts.value},
                      {"rows", g.counts.rows},
                      {"used", g.counts.used},
                      {"events", g.counts.events}});
  }
  return {{"program", "coxpct"},
          {"format_version", outputs::kResultFormatVersion},
          {"mode", "named"},
          {"inputs",
           {{"data_file", input.data.file},
            {"time", options.read.time},
            {"event", options.read.event},
            {"event_codes", {options.read.event_codes.first, options.read.event_codes.second}},
            {"group", input.data.group_column},
            {"groups", std::move(groups)},
            {"covariates", input.data.covariates},
            {"limits", limits_name(options.limits)}}}};
}

// A group's object of the console's line, led by its value.
Json named_group(const Json& group, const std::string& value) {
  if (group.is_null()) return group;
  Json named = {{"value", value}};
  for (const auto& item : group.items()) named[item.key()] = item.value();
  return named;
}

// The console mode's pass line with the names put in.
Json comparison_object(const ReportInput& input, const Comparison& c) {
  const Json pass = Json::parse(outputs::pass_line(*c.record));
  Json covariates = Json::object();
  for (std::size_t k = 0; k < input.data.covariates.size(); ++k) {
    covariates[input.data.covariates[k]] = pass["covariates"][k];
  }
  Json named;
  for (const auto& item : pass.items()) {
    if (item.key() == "covariates") {
      named["covariate_set"] = c.set + 1;
      named["covariates"] = covariates;
    } else if (item.key() == "group1" || item.key() == "group2") {
      const std::size_t g = item.key() == "group1" ? 0 : 1;
      named[item.key()] = named_group(item.value(), input.data.groups[g].counts.value);
    } else {
      named[item.key()] = item.value();
    }
  }
  named["note"] = c.reason;
  return named;
}

std::string json_line(const Json& record) {
  return record.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

std::string table_text(const ReportInput& input) {
  std::ostringstream out;
  report::write_csv(out, csv_header(input), csv_rows(input));
  return out.str();
}

plots::PlotLabels plot_labels(const NamedOptions& options, const ReportInput& input) {
  plots::PlotLabels labels;
  labels.groups = {input.analysis.summary(1).label, input.analysis.summary(2).label};
  labels.covariates = input.data.covariates;
  labels.time_unit = options.time_unit;
  return labels;
}

// A limit as the difference plot takes it: an open side is infinite.
float plotted_limit(double limit, bool open, float infinity) {
  return open ? infinity : static_cast<float>(limit);
}

// The points of one covariate set's difference against p: every p that
// gave a difference, with the shown 95% limits (NaN where there are none).
std::vector<plots::DifferencePoint> difference_points(const ReportInput& input, std::size_t set) {
  constexpr float kNone = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInfinity = std::numeric_limits<float>::infinity();
  std::vector<plots::DifferencePoint> points;
  for (const Comparison& c : input.results) {
    if (c.set != set || !c.difference) continue;
    plots::DifferencePoint point{c.p, *c.difference, kNone, kNone};
    const auto take = [&](double lower, double upper, intervals::OpenEnds open) {
      point.lower = plotted_limit(lower, open.lower, -kInfinity);
      point.upper = plotted_limit(upper, open.upper, kInfinity);
    };
    if (input.limits == LimitsKind::kExact && c.exact.ci95) {
      take(c.exact.ci95->lower, c.exact.ci95->upper, c.exact.ci95->open);
    } else if (input.limits == LimitsKind::kGrid && c.grid.ci95) {
      take(c.grid.ci95->lower, c.grid.ci95->upper, c.grid.ci95->open);
    }
    points.push_back(point);
  }
  return points;
}

class FileWriter {
 public:
  explicit FileWriter(const NamedOptions& options)
      : paths_(options.plot, options.json, options.data_path, options.table) {}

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
  const plots::PlotLabels labels = plot_labels(options, input);
  for (const Comparison& c : input.results) {
    if (!c.record || !session::pass_gets_plot(c.record->end)) continue;
    const outputs::PassRecord& record = *c.record;
    files.write(outputs::plot_file_name(options.plot, record.number),
                [&] { return plots::render_svg(record, labels); });
  }
  if (options.p.size() < 2) return;
  for (std::size_t set = 0; set < input.sets.size(); ++set) {
    const std::string path =
        input.sets.size() == 1
            ? outputs::difference_plot_file_name(options.plot)
            : outputs::suffixed_file_name(options.plot, "difference-" + std::to_string(set + 1));
    const std::vector<plots::DifferencePoint> points = difference_points(input, set);
    files.write(path, [&] { return plots::render_difference_svg(points, labels); });
  }
}

}  // namespace

std::string result_file_text(const NamedOptions& options, const ReportInput& input) {
  std::string text = json_line(header_object(options, input));
  for (const Comparison& c : input.results) {
    if (c.record) text += json_line(comparison_object(input, c));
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
