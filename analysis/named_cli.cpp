/*
 * Defines the command-line options of the mode that reads data by column names, and turns the
 * parsed texts into one NamedOptions. Control passes through three calls in order: the options are
 * registered on the CLI::App, the app parses, then named_mode_asked tells whether the mode was
 * chosen and named_options converts and cross-checks the values. Options that need no
 * interpretation are bound straight to the NamedOptions inside the NamedCommandLine; the others
 * are held there as text until named_options reads them. Refusals raised here are UsageErrors
 * whose text names the option, and errors from the dataset layer's pair, event-code and
 * read-option checks are rethrown as that type.
 */
#include "analysis/named_cli.h"

#include "console/exit_status.h"
#include "console/text.h"
#include "dataset/cells.h"
#include "dataset/records.h"

namespace coxpct::analysis {
namespace {

constexpr const char* kGroupName = "Named-column mode (chosen by naming the columns)";

// The options only this mode has; any one of them chooses it.
const std::vector<std::string> kOwnOptions{
    "--time",   "--event",     "--event-codes",    "--group", "--groups", "--covariates",
    "--at",     "--p",         "--limits",         "--inversion",         "--group-interval",
    "--difference-scale",      "--ties",           "--sep",   "--table",  "--fits",
    "--report", "--curves",    "--factors",        "--reference",         "--weights",
    "--strata"};
// The options it needs, and the console's options it has no use for.
const std::vector<std::string> kNeeded{"--data", "--time", "--event", "--group"};
// Giving one of these does not choose the mode, since they are not among kOwnOptions;
// named_options refuses them once another option has chosen it.
const std::vector<std::string> kConsoleOnly{"--covariate-names", "--exact-limits"};

// The lines are broken by hand because the text goes into the footer as it stands; only the exit
// status summary after it is wrapped by code.
constexpr const char* kExample =
    "Named-column mode: a CSV (or semicolon or tab separated) file with a header\n"
    "line, read by the names of its columns; the whole analysis comes from the\n"
    "command line and the report goes to standard output:\n"
    "\n"
    "  coxpct --data lung.csv --time time --event status --event-codes 1,2 \\\n"
    "         --group sex --groups 1,2 --covariates age,ph.ecog \\\n"
    "         --at age=60,ph.ecog=1 --at age=70,ph.ecog=2 --p 0.25,0.5,0.75 \\\n"
    "         [--table results.csv] [--fits fits.csv] [--json results.json]\n"
    "         [--plot curves.svg] [--report report.html]\n"
    "\n"
    "Unlike the console, which is fixed to single precision, the mode computes\n"
    "in double precision from the file's decimal text to the printed figure,\n"
    "and --table and --json write each number in shortest round-trip form (the\n"
    "shortest decimal that reads back to the same double).\n"
    "Each group is fitted once; a numeric covariate that --at leaves out takes\n"
    "its mean over both groups' used rows, a categorical one (text, or named in\n"
    "--factors) its reference level. Without --covariates each curve is the\n"
    "group's product-limit estimate. Limits are exact unless --limits grid is\n"
    "given. A limit that does not exist (a curve that ends with its band still\n"
    "holding the level) is printed as \"not reached\", with a warning.";

// The width of the lines of the text above.
constexpr std::size_t kFooterWidth = 76;

// Reads the text with the same cell reader the dataset layer provides, so a percentile is a number
// under that reader's rules. Only the kind of cell is tested here, not whether the value lies
// between 0 and 1.
double percentile(const std::string& text) {
  const dataset::Cell cell = dataset::read_cell(text);
  if (cell.kind != dataset::Cell::Kind::kNumber) {
    throw UsageError("--p: \"" + text::shortened(text) + "\" is not a number");
  }
  return cell.value;
}

// Takes the character itself or its name; the names spare the user from quoting a semicolon or a
// tab for the shell. It runs only when --sep was given, so an empty text is refused and does not
// mean detection from the header.
char separator(const std::string& text) {
  if (text == "," || text == "comma") return ',';
  if (text == ";" || text == "semicolon") return ';';
  if (text == "\t" || text == "tab") return '\t';
  throw UsageError("--sep \"" + text::shortened(text) + "\": the separator is comma, semicolon or tab");
}

// named_options calls this whether or not --limits was given, so the command line's field must
// start out holding one of the two words: an empty text is refused.
intervals::ShownLimits limits(const std::string& text) {
  if (text == "exact") return intervals::ShownLimits::kExact;
  if (text == "grid") return intervals::ShownLimits::kGrid;
  throw UsageError("--limits \"" + text::shortened(text) + "\": the limits are exact or grid");
}

// An empty text means the option was not given, and the default then follows the limits shown:
// steps for the grid, interpolated for exact limits. The limits must therefore be read before this
// is called.
intervals::Inversion inversion(const std::string& text, intervals::ShownLimits shown) {
  const bool grid = shown == intervals::ShownLimits::kGrid;
  if (text.empty()) return grid ? intervals::Inversion::kSteps : intervals::Inversion::kInterpolated;
  if (text == "steps") return intervals::Inversion::kSteps;
  if (text != "interpolated") {
    throw UsageError("--inversion \"" + text::shortened(text) + "\": the inversions are interpolated or steps");
  }
  // Of the four explicit pairs only this one is refused: steps may be given with either kind of
  // limits, interpolated only with exact ones.
  if (grid) {
    throw UsageError("--limits grid samples the test on the curves' steps; it cannot be given "
                     "with --inversion interpolated");
  }
  return intervals::Inversion::kInterpolated;
}

// A scale among the ones an option allows, named as distance_scale.h names
// them.
intervals::DistanceScale scale(const std::string& option, const std::string& text,
                               const std::vector<intervals::DistanceScale>& allowed) {
  // Collects the names passed over so far, so the list is complete only when no scale matched,
  // which is when the message needs it.
  std::string names;
  for (std::size_t k = 0; k < allowed.size(); ++k) {
    if (text == intervals::scale_name(allowed[k])) return allowed[k];
    const bool last = k + 1 == allowed.size();
    // The separator goes before each name: three scales A, B and C give "", ", " and " or " in
    // turn, so "A, B or C", and two give "A or B".
    names += std::string(k == 0 ? "" : last ? " or " : ", ") + intervals::scale_name(allowed[k]);
  }
  throw UsageError(option + " \"" + text::shortened(text) + "\": the scales are " + names);
}

// Like the limits, this is read on every run of the mode, so the field needs a valid word even
// when --ties is left out.
TieMethod ties(const std::string& text) {
  if (text == "breslow") return TieMethod::kBreslow;
  if (text == "efron") return TieMethod::kEfron;
  throw UsageError("--ties \"" + text::shortened(text) + "\": the tie methods are breslow or efron");
}

// A pair option read by the data layer's reader of pairs, whose message
// names the option.
std::pair<std::string, std::string> pair_of(const std::string& text, const std::string& option) {
  // The pair reader's exception is turned into a UsageError with its message unchanged, so a bad
  // pair is reported as a mistake on the command line and not as one in the data.
  try {
    return dataset::split_pair(text, option);
  } catch (const std::exception& e) {
    throw UsageError(e.what());
  }
}

// A covariate holding text is categorical without being named; these
// options make numbers levels and choose the reference.
void describe_categorical_options(CLI::App& app, NamedCommandLine& line) {
  app.add_option("--factors", line.factors,
                 "covariates whose numbers are levels (a stage coded 1-4); a covariate "
                 "holding text is categorical anyway. Each level past the reference is "
                 "one regressor, NAME=LEVEL")
      ->option_text("NAME,...")->group(kGroupName);
  // expected(1) makes each occurrence take a single argument, where a vector option would
  // otherwise go on taking the arguments after it; TakeAll then keeps the values of repeated
  // occurrences instead of refusing the repeat.
  app.add_option("--reference", line.references,
                 "the reference level of a categorical covariate (default: its first "
                 "level, numbers in ascending order before texts in byte order); may be "
                 "repeated")
      ->option_text("NAME=LEVEL,...")->expected(1)->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->group(kGroupName);
}

// Kept apart from pair_of because a side may hold several codes: 0:1,2 has two censored codes and
// one event code, which a plain pair of texts would not separate.
dataset::EventCodes event_codes(const std::string& text) {
  try {
    return dataset::event_codes_of(text, "--event-codes");
  } catch (const std::exception& e) {
    throw UsageError(e.what());
  }
}

}  // namespace

// The app keeps references to the fields bound here and writes to them while parsing, so `line`
// must outlive the parse and must not be moved or copied in place of the original before it.
void describe_named_options(CLI::App& app, NamedCommandLine& line) {
  NamedOptions& o = line.options;
  dataset::ReadOptions& read = o.read;
  app.add_option("--time", read.time, "the column of the survival times")
      ->option_text("NAME")->group(kGroupName);
  app.add_option("--event", read.event, "the column of the event indicator")
      ->option_text("NAME")->group(kGroupName);
  // Bound to a text, not to the codes themselves; named_options converts it only if the option was
  // counted, so the default codes in the read options survive otherwise.
  app.add_option("--event-codes", line.event_codes,
                 "the event column's codes for a censored time and for an event "
                 "(default: 0,1); 1,2 or alive,dead for example; several on a side "
                 "joined by \":\" (0:1,2: 0 and 1 censored, 2 an event)")
      ->option_text("CENSORED,EVENT")->group(kGroupName);
  app.add_option("--group", read.group, "the column that tells the two groups apart")
      ->option_text("NAME")->group(kGroupName);
  app.add_option("--strata", line.strata,
                 "columns whose values (or combinations of values) are strata: each "
                 "group's model has a baseline hazard per stratum and shared "
                 "coefficients, and each --at names its stratum (a column of one value "
                 "may be left out); rows with a missing stratum are left out and counted")
      ->option_text("NAME,...")->group(kGroupName);
  app.add_option("--weights", read.weights,
                 "the column of case weights: positive numbers, a row of weight 2 counting "
                 "as two rows in the fit and the curves; 0 leaves a row out, a missing or "
                 "negative weight is an error")
      ->option_text("NAME")->group(kGroupName);
  app.add_option("--groups", line.groups,
                 "the two values of the group column to compare, group 1 first; rows "
                 "of other values are left out and counted (needed when the column "
                 "holds more than two values; default: its two values in ascending order)")
      ->option_text("A,B")->group(kGroupName);
  app.add_option("--covariates", line.covariates,
                 "the covariate columns (none: an unadjusted comparison of the "
                 "product-limit curves); a name holding a comma is quoted as in "
                 "CSV: '\"a,b\",c'")
      ->option_text("NAME,...")->group(kGroupName);
  describe_categorical_options(app, line);
  // One argument per occurrence, as for --reference, so that each --at stays one covariate set;
  // the texts are not split into names and values here.
  app.add_option("--at", o.at,
                 "the covariate values of one comparison, by name; may be repeated; "
                 "a numeric covariate left out takes its mean over both groups, a "
                 "categorical one its reference level (default: every covariate so)")
      ->option_text("NAME=VALUE,...")->expected(1)->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->group(kGroupName);
  // Bound as texts and not as doubles, so that the numbers go through the dataset's cell reader
  // and a bad one is refused in this mode's own words.
  app.add_option("--p", line.p,
                 "the percentiles p, survival falling to 1 - p, each strictly between 0 "
                 "and 1 with 1 - p below 1 in double precision (default: 0.5)")
      ->option_text("P,...")->group(kGroupName);
  app.add_option("--limits", line.limits,
                 "exact: the limits of the difference from the event times "
                 "themselves (default); grid: the console's grid of 0.1 time units")
      ->option_text("exact|grid")->group(kGroupName);
  app.add_option("--inversion", line.inversion,
                 "interpolated: each test on the straight lines between the curve's event "
                 "times, the curve the percentile time is read from (default); steps: on "
                 "the curve's steps, the console's (the default with --limits grid)")
      ->option_text("interpolated|steps")->group(kGroupName);
  app.add_option("--group-interval", line.group_interval,
                 "the scale of each group's interval for its percentile time: loglog "
                 "(default), plain (the console's) or logit")
      ->option_text("loglog|plain|logit")->group(kGroupName);
  app.add_option("--difference-scale", line.difference_scale,
                 "the scale of each group's distance in the difference's test: plain "
                 "(default, the console's) or loglog")
      ->option_text("plain|loglog")->group(kGroupName);
  app.add_option("--ties", line.ties,
                 "tied event times in the fits and their curves: breslow (default, the "
                 "console's) or efron")
      ->option_text("breslow|efron")->group(kGroupName);
  app.add_option("--sep", line.separator,
                 "the data file's separator, comma, semicolon or tab (default: "
                 "found from the header line)")
      ->option_text("SEP")->group(kGroupName);
  app.add_option("--table", o.table,
                 "write the result table as CSV, a row per covariate set and p, "
                 "numbers in shortest round-trip form; a limit that does not exist is an empty field, "
                 "named in the column open_limits; the row's warnings in the last")
      ->option_text("FILE.csv")->group(kGroupName);
  app.add_option("--fits", o.fits,
                 "write each group's coefficient table as CSV, a row per coefficient: coef, "
                 "se, z, p, exp(coef) and its 95% interval, the log-likelihood, the rows used "
                 "and the events, numbers in full")
      ->option_text("FILE.csv")->group(kGroupName);
  app.add_option("--report", o.report,
                 "write one self-contained HTML page with the fits, the results and their "
                 "warnings, and every picture, for a browser or for print")
      ->option_text("FILE.html")->group(kGroupName);
  app.add_option("--curves", line.curves,
                 "the curves in the result file: thinned (default; at most 2000 points a "
                 "group, with the event times around each percentile time) or full (every "
                 "event time)")
      ->option_text("thinned|full")->group(kGroupName);
  app.footer(std::string(kExample) + "\n" + text::wrapped(exit_status_summary(), kFooterWidth));
}

// Call it after parsing, and after describe_named_options: CLI11's count throws for a name that
// was never registered. A new option of this mode must also be added to kOwnOptions, or giving it
// alone will not choose the mode.
bool named_mode_asked(const CLI::App& app) {
  for (const std::string& name : kOwnOptions) {
    if (app.count(name) > 0) return true;
  }
  return false;
}

// Reads each text as a line of CSV and appends its fields to one list, in the order given. So
// '"a,b",c' followed by d gives three items: a,b then c then d. No texts give an empty list, which
// is how an option left out comes through.
std::vector<std::string> list_items(const std::vector<std::string>& texts, const std::string& option) {
  std::vector<std::string> items;
  for (const std::string& text : texts) {
    const std::optional<std::vector<std::string>> fields = dataset::fields_of_line(text);
    if (!fields) {
      throw UsageError(option + " " + text::shortened(text) + ": a quoted item is not closed, or a line "
                       "ends outside quotes (an item holding a comma is enclosed in quotes, its own "
                       "quotes doubled)");
    }
    for (std::size_t k = 0; k < fields->size(); ++k) {
      // The position counts within its own text, from 1: in "age,,sex" item 2 is the empty one.
      // Refusing it here keeps an empty column name or percentile from going further.
      if ((*fields)[k].empty()) {
        throw UsageError(option + " \"" + text::shortened(text) + "\": item " + std::to_string(k + 1) + " is empty");
      }
      items.push_back((*fields)[k]);
    }
  }
  return items;
}

// Presence is tested by the app's counts, not by empty fields, so the app must be the one that
// filled `line`. --data and the console's options must be registered on it too, though
// describe_named_options does not do so, because count throws on an unknown name.
NamedOptions named_options(const CLI::App& app, const NamedCommandLine& line) {
  for (const std::string& name : kNeeded) {
    if (app.count(name) == 0) throw UsageError("the named-column mode needs " + name);
  }
  for (const std::string& name : kConsoleOnly) {
    if (app.count(name) > 0) {
      throw UsageError(name + " belongs to the console mode; the named-column mode names "
                       "the covariates from the data and gives exact limits unless "
                       "--limits grid is given");
    }
  }
  // Works on a copy that already holds the directly bound values; the steps below fill in the
  // rest, and `line` is left unchanged.
  NamedOptions o = line.options;
  o.read.covariates = list_items(line.covariates, "--covariates");
  // The percentiles given replace the default ones, hence the clear; without it they would be
  // added to them. Order and duplicates are kept as typed.
  if (!line.p.empty()) {
    o.p.clear();
    for (const std::string& text : list_items(line.p, "--p")) o.p.push_back(percentile(text));
  }
  // This and the next two are set only when given, so that an absent option leaves the read
  // options' own default in place and its empty text is never parsed.
  if (app.count("--groups") > 0) o.read.groups = pair_of(line.groups, "--groups");
  if (app.count("--event-codes") > 0) o.read.event_codes = event_codes(line.event_codes);
  if (app.count("--sep") > 0) o.read.separator = separator(line.separator);
  // Must come before the inversion, whose default and whose one refusal depend on it.
  o.limits = limits(line.limits);
  o.read.factors = list_items(line.factors, "--factors");
  o.read.strata = list_items(line.strata, "--strata");
  o.methods.inversion = inversion(line.inversion, o.limits);
  o.methods.group_interval =
      scale("--group-interval", line.group_interval,
            {intervals::DistanceScale::kLogLog, intervals::DistanceScale::kPlain,
             intervals::DistanceScale::kLogit});
  // The logit scale is open to a group's own interval but not to the difference's test, so it is
  // left off this list and refused with a message naming the two others.
  o.methods.difference_scale =
      scale("--difference-scale", line.difference_scale,
            {intervals::DistanceScale::kPlain, intervals::DistanceScale::kLogLog});
  o.methods.ties = ties(line.ties);
  try {
    // Runs once the columns, groups, codes, separator, factors and strata are all in place, since
    // it looks at them together. A DataError here stems from the options, before a data file is
    // read by this function, so it becomes a UsageError.
    dataset::check_read_options(o.read);
  } catch (const dataset::DataError& e) {
    throw UsageError(e.what());
  }
  // The word is checked before it is reduced to a flag; otherwise a misspelt "full" would quietly
  // give the thinned curves.
  if (line.curves != "thinned" && line.curves != "full") {
    throw UsageError("--curves \"" + line.curves + "\": the curves are thinned or full");
  }
  o.full_curves = line.curves == "full";
  // Strata alone are enough to allow --at, because it also names the stratum of a comparison; it
  // is refused only when there is neither a covariate nor a stratum for it to name.
  if (!o.at.empty() && o.read.covariates.empty() && o.read.strata.empty()) {
    throw UsageError("--at gives covariate values, but no --covariates were given");
  }
  // The factors and the reference levels are both read against the covariate list, so these two
  // steps come after that list has been parsed and checked.
  check_factors(o.read.factors, o.read.covariates);
  o.read.references = reference_levels(line.references, o.read.covariates);
  return o;
}

}  // namespace coxpct::analysis
