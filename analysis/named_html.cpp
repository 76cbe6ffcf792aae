/*
 * Builds the body of one HTML page from a ReportInput and lets pictures be added to it afterwards.
 * The constructor renders the data, fits and results sections once, in that order, and holds them
 * as text. Each add_picture call appends a figure to a second string, and text() joins the two
 * inside the page frame, so it has to be called after the last picture. Free text goes through
 * paragraph and heading, which escape it.
 */
#include "analysis/named_html.h"

#include "report/coefficients.h"
#include "report/group_summary.h"
#include "report/html.h"
#include "report/numbers.h"

namespace coxpct::analysis {
namespace {

namespace html = report::html;

// Callers pass plain text, since markup in `text` would be shown literally. The class name goes
// into the attribute unescaped, so it should be a literal.
std::string paragraph(const std::string& text, const char* css_class = nullptr) {
  return std::string(css_class ? "<p class=\"" + std::string(css_class) + "\">" : "<p>") +
         html::escaped(text) + "</p>\n";
}

std::string heading(int level, const std::string& text) {
  const std::string tag = "h" + std::to_string(level);
  return "<" + tag + ">" + html::escaped(text) + "</" + tag + ">\n";
}

// "Standard (trt = 1)", or the label alone where no name was given.
std::string group_title(const ReportInput& input, int g) {
  // Groups count from 1 in the analysis and from 0 in group_names, hence g - 1.
  const std::string& label = input.analysis.summary(g).label;
  const std::string& name = input.group_names[static_cast<std::size_t>(g - 1)];
  return name == label ? label : name + " (" + label + ")";
}

std::string data_section(const ReportInput& input) {
  std::string out = heading(2, "Data");
  out += paragraph(input.data.file + ": " + std::to_string(input.data.rows) +
                   " data rows; groups by " + input.data.group_column);
  for (const std::string& line : report::group_summary_lines(input.data)) out += paragraph(line);
  return out;
}

std::string fits_section(const ReportInput& input) {
  std::string out = heading(2, "Fits");
  for (int g = 1; g <= 2; ++g) {
    const std::string who = "Group " + std::to_string(g) + ": " + group_title(input, g);
    if (!input.analysis.adjusted()) {
      // Without covariates there are no coefficients to tabulate, so a sentence stands in for the
      // table.
      out += heading(3, who) + paragraph("Product-limit (Kaplan\u2013Meier) estimate, no covariates.");
      continue;
    }
    out += heading(3, who) + paragraph("Cox model, log-likelihood " +
                                       report::significant(input.analysis.group(g).fit.ALOGLK, 7));
    out += html::table(report::coefficient_columns(), report::coefficient_cells(coefficients(input, g)));
    for (const std::string& warning : input.analysis.summary(g).warnings) {
      out += paragraph("Warning from the fit: " + warning, "warning");
    }
  }
  return out;
}

// The results table, then each result's warnings under a line that says
// which result they belong to.
std::string results_section(const ReportInput& input) {
  std::string out = heading(2, "Results");
  out += paragraph(std::string("Percentile times of the ") +
                   (input.analysis.adjusted() ? "adjusted" : "unadjusted (product-limit)") +
                   " curves with 95% intervals, and their difference (group 1 \u2212 group 2) "
                   "with 95% and 90% intervals, " +
                   intervals::shown_limits_name(input.limits) + " limits.");
  // A single set is not listed. front() needs at least one set in the input.
  if (!input.sets.front().text.empty() && input.sets.size() > 1) {
    for (std::size_t s = 0; s < input.sets.size(); ++s) {
      out += paragraph("Covariate set " + std::to_string(s + 1) + ": " + input.sets[s].text);
    }
  }
  ResultCells cells = result_cells(input);
  // A column belongs to a group when its heading equals the group's label exactly, so "trt = 1"
  // becomes "Standard (trt = 1)" and other headings stay as they are.
  for (report::TableColumn& column : cells.columns) {
    for (int g = 1; g <= 2; ++g) {
      if (column.heading == input.analysis.summary(g).label) column.heading = group_title(input, g);
    }
  }
  out += html::table(cells.columns, cells.rows);
  for (std::size_t k = 0; k < input.results.size(); ++k) {
    const Comparison& c = input.results[k];
    if (c.figures.warnings.empty()) continue;
    // The number is the position among all results, not among those with warnings: if the first
    // and third warn, the lines read Result 1 and Result 3.
    out += paragraph("Result " + std::to_string(k + 1) + " (p = " + report::significant(c.p, 6) +
                     (input.sets[c.set].text.empty() ? "" : ", " + input.sets[c.set].text) + "):");
    for (const intervals::IntervalWarningOf<double>& w : c.figures.warnings) {
      out += paragraph("Warning: " + intervals::warning_text(w, input.data.regressors) + ".", "warning");
    }
  }
  return out;
}

}  // namespace

HtmlReport::HtmlReport(const ReportInput& input)
    : title_("coxpct: " + input.group_names[0] + " vs " + input.group_names[1]) {
  // The sections are copied into text here, so `input` need not outlive the constructor.
  body_ = heading(1, title_) + data_section(input) + fits_section(input) + results_section(input);
}

void HtmlReport::add_picture(const std::string& heading_text, const std::string& svg) {
  pictures_ += "<figure>\n" + html::svg_image(svg, heading_text) + "\n<figcaption>" +
               html::escaped(heading_text) + "</figcaption>\n</figure>\n";
}

std::string HtmlReport::text() const {
  // The Pictures heading appears only when a picture was added.
  return html::page(title_, body_ + (pictures_.empty() ? "" : heading(2, "Pictures") + pictures_));
}

}  // namespace coxpct::analysis
