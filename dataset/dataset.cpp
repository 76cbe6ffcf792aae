#include "dataset/dataset.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <string_view>

#include "console/text.h"
#include "dataset/cells.h"
#include "dataset/records.h"
#include "numeric/matrix_view.h"

namespace coxpct::dataset {
namespace {

// Values of the group column beyond the two groups are remembered up to
// this many, for the messages that list them.
constexpr std::size_t kRememberedValues = 1000;
constexpr std::size_t kListedValues = 10;
// A categorical covariate of more levels is refused: a regressor a level,
// its fit would cost (levels)^2 a row and iteration, and a column of so
// many texts is an identifier far more often than a factor.
constexpr std::size_t kMostLevels = 1000;

// A value or a name in a message, cut short: a field of any length gives
// a message of a line or two.
std::string shown(std::string_view text) { return text::shortened(text); }

std::string in_quotes(std::string_view text) { return "\"" + shown(text) + "\""; }

// A header's names for a message; a file of thousands of columns is not
// listed whole.
std::string joined_names(const std::vector<std::string>& names) {
  constexpr std::size_t kListedNames = 40;
  std::string text;
  for (std::size_t k = 0; k < names.size() && k < kListedNames; ++k) text += (k == 0 ? "" : ", ") + in_quotes(names[k]);
  if (names.size() > kListedNames) text += ", and " + std::to_string(names.size() - kListedNames) + " more";
  return text;
}

std::string listed_values(const std::set<Value>& values, bool more_not_kept) {
  std::string text;
  std::size_t listed = 0;
  for (const Value& value : values) {
    if (listed == kListedValues) break;
    text += (listed++ == 0 ? "" : ", ") + shown(value.spelling());
  }
  if (values.size() > listed || more_not_kept) {
    text += more_not_kept ? ", and more" : ", and " + std::to_string(values.size() - listed) + " more";
  }
  return text;
}

std::string plural(long long count, const std::string& one, const std::string& many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// What each column of the file is read as.
struct ColumnPlan {
  int time = -1;
  int event = -1;
  int group = -1;
  int weights = -1;
  std::vector<int> covariates;
  std::vector<int> strata;
};

// The columns of the roles, found in the header; check_read_options has
// made sure that no name is chosen twice.
class ColumnPlanner {
 public:
  ColumnPlanner(const std::vector<std::string>& header, const std::string& file)
      : header_(header), file_(file) {}

  ColumnPlan plan(const ReadOptions& options) const {
    ColumnPlan plan;
    plan.time = find(options.time);
    plan.event = find(options.event);
    plan.group = find(options.group);
    if (!options.weights.empty()) plan.weights = find(options.weights);
    for (const std::string& name : options.covariates) plan.covariates.push_back(find(name));
    for (const std::string& name : options.strata) plan.strata.push_back(find(name));
    return plan;
  }

 private:
  int find(const std::string& name) const {
    const auto first = std::find(header_.begin(), header_.end(), name);
    if (first == header_.end()) {
      throw DataError(file_ + " has no column " + in_quotes(name) + "; its columns are " + joined_names(header_));
    }
    const auto second = std::find(first + 1, header_.end(), name);
    if (second != header_.end()) {
      throw DataError(file_ + " has two columns named " + in_quotes(name) + " (columns " +
                      std::to_string(first - header_.begin() + 1) + " and " +
                      std::to_string(second - header_.begin() + 1) + ")");
    }
    return static_cast<int>(first - header_.begin());
  }

  const std::vector<std::string>& header_;
  const std::string& file_;
};

// Each column's role by name, and the first name given a second role.
void check_roles_are_distinct(const ReadOptions& options) {
  std::vector<std::pair<const std::string*, std::string>> chosen{
      {&options.time, "the time"}, {&options.event, "the event"}, {&options.group, "the group"}};
  if (!options.weights.empty()) chosen.emplace_back(&options.weights, "the weights");
  for (const std::string& name : options.covariates) chosen.emplace_back(&name, "a covariate");
  for (const std::string& name : options.strata) chosen.emplace_back(&name, "a stratum");
  for (std::size_t k = 0; k < chosen.size(); ++k) {
    const std::string& name = *chosen[k].first;
    if (name.empty()) throw DataError("the name of " + chosen[k].second + " column is empty");
    for (std::size_t e = 0; e < k; ++e) {
      if (*chosen[e].first != name) continue;
      const std::string& earlier = chosen[e].second;
      const std::string& role = chosen[k].second;
      throw DataError("column " + in_quotes(name) + " is chosen twice" +
                      (earlier == role ? " as " + role : ": as " + earlier + " and as " + role));
    }
  }
}

// One column of a group as it is read, stored as parsed in blocks that
// double from 8 KiB to 2 MiB: growing never copies what is held, and the
// matrix takes the values block by block, each block freed once it is
// taken, so that the values are never held twice. The large blocks are
// pages of their own, which the system takes back when they are freed; the
// small ones hold 248 KiB of a column at most.
class BlockColumn {
 public:
  void push_back(double value) {
    if (blocks_.empty() || filled_ == block_size(blocks_.size() - 1)) {
      // Not value-initialised: a page of a block takes memory once a value
      // is written to it.
      blocks_.emplace_back(new double[block_size(blocks_.size())]);
      filled_ = 0;
    }
    blocks_.back()[filled_++] = value;
  }

  // Every value onto the end of x, in the order read; the column is empty
  // afterwards.
  void move_to(std::vector<double>& x) {
    for (std::size_t b = 0; b < blocks_.size(); ++b) {
      const std::size_t size = b + 1 == blocks_.size() ? filled_ : block_size(b);
      x.insert(x.end(), blocks_[b].get(), blocks_[b].get() + size);
      blocks_[b].reset();
    }
    blocks_.clear();
    filled_ = 0;
  }

  // Calls f(value) for every value in the order read.
  template <class F>
  void for_each(F f) const {
    for (std::size_t b = 0; b < blocks_.size(); ++b) {
      const std::size_t size = b + 1 == blocks_.size() ? filled_ : block_size(b);
      for (std::size_t i = 0; i < size; ++i) f(blocks_[b][i]);
    }
  }

  bool empty() const { return blocks_.empty(); }

 private:
  static constexpr std::size_t kFirstBlock = 1024;
  static constexpr std::size_t kLargestBlock = std::size_t{1} << 18;
  static std::size_t block_size(std::size_t index) {
    return index >= 8 ? kLargestBlock : kFirstBlock << index;
  }

  std::vector<std::unique_ptr<double[]>> blocks_;
  std::size_t filled_ = 0;
};

// How one covariate column is read: as numbers, or, when it holds text or
// is named among the factors, as the ids of its levels in a LevelTable
// (held as doubles until the matrices are made). A column not named among
// the factors holds one kind of value: a text among numbers is more often a
// typing error than a level, and a number among texts a code.
struct CovariateColumn {
  enum class Kind { kUnseen, kNumbers, kTexts };
  int column = -1;
  bool factor = false;
  Kind kind = Kind::kUnseen;
  long long first_line = 0;
  std::string first_value;
  LevelTable levels;

  bool categorical() const { return factor || kind == Kind::kTexts; }
};

std::string group_label(const std::string& column, const GroupCounts& counts, std::size_t g) {
  return "group " + std::to_string(g + 1) + " (" + column + " = " + counts.value + ")";
}

// The rows of one group value as they are read, a column each.
struct GroupBin {
  explicit GroupBin(const Value& v, std::size_t ncov) : value(v), covariates(ncov) {}
  Value value;
  GroupCounts counts;
  BlockColumn time;
  BlockColumn code;
  BlockColumn weight;
  BlockColumn stratum;  // the id of the row's combination
  std::vector<BlockColumn> covariates;
};

class DatasetBuilder {
 public:
  DatasetBuilder(const std::string& file, const ReadOptions& options)
      : file_(file),
        options_(options),
        censored_(values_of(options.event_codes.censored)),
        event_(values_of(options.event_codes.event)) {
    if (options.groups) {
      bins_.emplace_back(Value(options.groups->first), options.covariates.size());
      bins_.emplace_back(Value(options.groups->second), options.covariates.size());
    }
  }

  void take(const Record& record) {
    if (!header_seen_) {
      take_header(record);
    } else {
      take_row(record);
    }
  }

  Dataset finish(char separator) {
    if (!header_seen_) throw DataError(file_ + " is empty: it needs a header line naming its columns, then the data rows");
    if (data_.rows == 0) throw DataError(file_ + " has a header line but no data rows");
    check_group_values();
    if (!options_.groups && bins_[1].value < bins_[0].value) std::swap(bins_[0], bins_[1]);
    data_.separator = separator;
    code_covariates();
    code_strata();
    for (std::size_t g = 0; g < 2; ++g) data_.groups[g] = assemble(bins_[g]);
    return std::move(data_);
  }

 private:
  void take_header(const Record& record) {
    header_seen_ = true;
    for (const std::string_view name : record.fields) data_.header.emplace_back(name);
    plan_ = ColumnPlanner(data_.header, file_).plan(options_);
    for (const std::string& name : options_.factors) covariate_named(name, "--factors " + name);
    for (std::size_t k = 0; k < plan_.covariates.size(); ++k) {
      CovariateColumn column;
      column.column = plan_.covariates[k];
      const std::vector<std::string>& factors = options_.factors;
      column.factor = std::find(factors.begin(), factors.end(), options_.covariates[k]) != factors.end();
      columns_.push_back(std::move(column));
    }
    row_covariates_.resize(plan_.covariates.size());
    stratum_levels_.resize(plan_.strata.size());
    row_stratum_.resize(plan_.strata.size());
  }

  void take_row(const Record& record) {
    ++data_.rows;
    if (record.fields.size() != data_.header.size()) {
      throw DataError(file_ + ", line " + std::to_string(record.line) + ": " +
                      plural(static_cast<long long>(record.fields.size()), "field", "fields") + " where the header has " +
                      std::to_string(data_.header.size()));
    }
    const std::string_view group = record.fields[static_cast<std::size_t>(plan_.group)];
    if (is_missing(group)) {
      ++data_.missing_group_rows;
      return;
    }
    GroupBin* bin = bin_for(group);
    if (bin == nullptr) {
      ++data_.other_group_rows;
      return;
    }
    if (bin->counts.rows++ == 0) bin->counts.value = std::string(group);

    const std::optional<double> time = number_at(record, plan_.time);
    const std::optional<double> code = censoring_code_at(record);
    const double weight = plan_.weights < 0 ? 1.0 : weight_at(record);
    bool covariate_missing = false;
    for (std::size_t k = 0; k < plan_.covariates.size(); ++k) {
      row_covariates_[k] = covariate_at(record, columns_[k]);
      covariate_missing = covariate_missing || !row_covariates_[k];
    }
    const std::optional<int> stratum = stratum_at(record);
    if (!time) {
      ++bin->counts.missing_time;
    } else if (!code) {
      ++bin->counts.missing_event;
    } else if (covariate_missing) {
      ++bin->counts.missing_covariate;
    } else if (!stratum) {
      ++bin->counts.missing_stratum;
    } else if (weight == 0.0) {
      ++bin->counts.zero_weight;
    } else {
      keep_row(*bin, *time, *code, weight, record);
      if (!plan_.strata.empty()) bin->stratum.push_back(*stratum);
    }
  }

  // The id of the row's combination of stratum values; nullopt when one
  // is missing. Without stratum columns every row is in stratum 0.
  std::optional<int> stratum_at(const Record& record) {
    if (plan_.strata.empty()) return 0;
    for (std::size_t k = 0; k < plan_.strata.size(); ++k) {
      const std::string_view field = record.fields[static_cast<std::size_t>(plan_.strata[k])];
      if (is_missing(field)) return std::nullopt;
      row_stratum_[k] = stratum_levels_[k].id_of(field);
    }
    const auto [entry, added] = combinations_.emplace(row_stratum_, static_cast<int>(combinations_.size()));
    return entry->second;
  }

  // The bin of a group value, or null for a value of neither group. Without
  // a chosen pair the first two values met make the bins; a third means the
  // read must fail, so from then on only the values are gathered.
  GroupBin* bin_for(std::string_view group) {
    for (GroupBin& bin : bins_) {
      if (field_is(group, bin.value)) return too_many_groups() ? nullptr : &bin;
    }
    if (!options_.groups && bins_.size() < 2) {
      bins_.emplace_back(Value(group), plan_.covariates.size());
      return &bins_.back();
    }
    remember_other_value(group);
    return nullptr;
  }

  bool too_many_groups() const { return !options_.groups && !other_values_.empty(); }

  void remember_other_value(std::string_view group) {
    if (other_values_.size() < kRememberedValues) {
      other_values_.emplace(group);
    } else if (other_values_.count(Value(group)) == 0) {
      more_values_not_kept_ = true;
    }
  }

  void keep_row(GroupBin& bin, double time, double code, double weight, const Record& record) {
    if (bin.counts.used == INT_MAX) {
      throw DataError(file_ + ", line " + std::to_string(record.line) + ": group " + shown(bin.counts.value) +
                      " has more rows than one group can hold (" + std::to_string(INT_MAX) + ")");
    }
    ++bin.counts.used;
    bin.counts.events += code == 0.0;
    bin.time.push_back(time);
    bin.code.push_back(code);
    if (plan_.weights >= 0) {
      bin.weight.push_back(weight);
      bin.counts.weight_sum = bin.counts.weight_sum.value_or(0.0) + weight;
    }
    for (std::size_t k = 0; k < row_covariates_.size(); ++k) bin.covariates[k].push_back(*row_covariates_[k]);
  }

  std::optional<double> number_at(const Record& record, int column) const {
    const std::string_view field = record.fields[static_cast<std::size_t>(column)];
    const Cell cell = read_cell(field);
    switch (cell.kind) {
      case Cell::Kind::kNumber: return cell.value;
      case Cell::Kind::kMissing: return std::nullopt;
      case Cell::Kind::kOutOfRange:
        throw value_error(record, column, "is not a finite number within the range of doubles");
      case Cell::Kind::kText: break;
    }
    throw value_error(record, column, "is not a number" + decimal_comma_hint(field));
  }

  // Every row of the two groups has its weight: one that is missing or
  // negative is an error of the file, not a row to pass over.
  double weight_at(const Record& record) const {
    const Cell cell = read_cell(record.fields[static_cast<std::size_t>(plan_.weights)]);
    if (cell.kind == Cell::Kind::kNumber && cell.value >= 0.0) return cell.value;
    if (cell.kind == Cell::Kind::kOutOfRange) {
      throw value_error(record, plan_.weights, "is not a finite number within the range of doubles");
    }
    throw value_error(record, plan_.weights, "is not a weight: a weight is a positive number, or 0 to leave the row out");
  }

  // A covariate's number, or its level's id; nullopt when missing.
  std::optional<double> covariate_at(const Record& record, CovariateColumn& c) {
    const std::string_view field = record.fields[static_cast<std::size_t>(c.column)];
    if (is_missing(field)) return std::nullopt;
    if (c.factor) return c.levels.id_of(field);
    const Cell cell = read_cell(field);
    if (cell.kind == Cell::Kind::kNumber) {
      note_kind(record, c, CovariateColumn::Kind::kNumbers);
      return cell.value;
    }
    if (cell.kind == Cell::Kind::kOutOfRange) {
      throw value_error(record, c.column, "is not a finite number within the range of doubles");
    }
    const std::string hint = decimal_comma_hint(field);
    if (!hint.empty()) throw value_error(record, c.column, "is not a number" + hint);
    note_kind(record, c, CovariateColumn::Kind::kTexts);
    return c.levels.id_of(field);
  }

  void note_kind(const Record& record, CovariateColumn& c, CovariateColumn::Kind kind) const {
    if (c.kind == kind) return;
    const std::string_view field = record.fields[static_cast<std::size_t>(c.column)];
    if (c.kind == CovariateColumn::Kind::kUnseen) {
      c.kind = kind;
      c.first_line = record.line;
      c.first_value = std::string(field);
      return;
    }
    const std::string above = "(line " + std::to_string(c.first_line) + ": " + in_quotes(c.first_value) + ")";
    const bool text = kind == CovariateColumn::Kind::kTexts;
    throw value_error(record, c.column,
                      (text ? "is not a number, but the values above it are " : "is a number, but the values above it are texts ") +
                          above + "; --factors " + data_.header[static_cast<std::size_t>(c.column)] +
                          " takes every value as a level");
  }

  // 0 for an event, 1 for a censored time: the fit's censoring code.
  std::optional<double> censoring_code_at(const Record& record) const {
    const std::string_view field = record.fields[static_cast<std::size_t>(plan_.event)];
    const auto is = [field](const Value& code) { return field_is(field, code); };
    if (std::any_of(event_.begin(), event_.end(), is)) return 0.0;
    if (std::any_of(censored_.begin(), censored_.end(), is)) return 1.0;
    if (is_missing(field)) return std::nullopt;
    throw value_error(record, plan_.event,
                      "is neither " + codes_text(censored_, "the censored code ", "a censored code (") + " nor " +
                          codes_text(event_, "the event code ", "an event code ("));
  }

  static std::vector<Value> values_of(const std::vector<std::string>& codes) {
    return {codes.begin(), codes.end()};
  }

  static std::string codes_text(const std::vector<Value>& codes, const std::string& one, const std::string& many) {
    if (codes.size() == 1) return one + in_quotes(codes[0].spelling());
    std::string text;
    for (const Value& code : codes) text += (text.empty() ? "" : ", ") + in_quotes(code.spelling());
    return many + text + ")";
  }

  static std::string decimal_comma_hint(std::string_view field) {
    std::string with_point(field);
    std::replace(with_point.begin(), with_point.end(), ',', '.');
    const bool would_read = with_point != field && read_cell(with_point).kind == Cell::Kind::kNumber;
    return would_read ? " (the decimal separator is a point)" : "";
  }

  DataError value_error(const Record& record, int column, const std::string& what) const {
    const std::string& name = data_.header[static_cast<std::size_t>(column)];
    return DataError(file_ + ", line " + std::to_string(record.line) + ", column " + in_quotes(name) + ": " +
                     in_quotes(record.fields[static_cast<std::size_t>(column)]) + " " + what);
  }

  void check_group_values() const {
    const std::string column = "column " + in_quotes(options_.group) + " of " + file_;
    if (too_many_groups()) {
      std::set<Value> all(other_values_);
      for (const GroupBin& bin : bins_) all.insert(bin.value);
      const std::string count = more_values_not_kept_ ? "more than " + std::to_string(all.size()) : std::to_string(all.size());
      throw DataError(column + " holds " + count + " values (" + listed_values(all, more_values_not_kept_) +
                      "): choose the two groups to compare (--groups A,B)");
    }
    if (bins_.empty()) throw DataError(column + " holds no values: every row's group is missing");
    if (bins_.size() == 1) {
      throw DataError(column + " holds one value (" + shown(bins_[0].value.spelling()) + "): two groups are needed");
    }
    for (std::size_t g = 0; g < 2; ++g) {
      if (bins_[g].counts.rows > 0) continue;
      std::set<Value> present(other_values_);
      if (bins_[1 - g].counts.rows > 0) present.insert(bins_[1 - g].value);
      const std::string holds = present.empty() ? "holds no values" : "holds " + listed_values(present, more_values_not_kept_);
      throw DataError("group " + std::to_string(g + 1) + " (" + shown(bins_[g].value.spelling()) + ") does not occur in " +
                      column + ", which " + holds);
    }
  }

  // The covariates as named and the regressors they become, each
  // categorical one's levels coded over the used rows of both groups.
  void code_covariates() {
    for (const auto& [name, level] : options_.references) {
      const std::string option = "--reference " + name + "=" + level;
      if (!columns_[covariate_named(name, option)].categorical()) {
        throw OptionValueError(option + ": " + in_quotes(name) + " is a numeric covariate; --factors " + name +
                               " takes its values as levels");
      }
    }
    codings_.resize(columns_.size());
    for (std::size_t k = 0; k < columns_.size(); ++k) {
      Covariate covariate;
      covariate.name = options_.covariates[k];
      covariate.categorical = columns_[k].categorical();
      covariate.first_regressor = static_cast<int>(data_.regressors.size());
      if (covariate.categorical) {
        codings_[k] = code_column(k);
        covariate.levels = codings_[k]->levels;
        covariate.reference = codings_[k]->reference;
        for (std::size_t i = 0; i < covariate.levels.size(); ++i) {
          if (static_cast<int>(i) != covariate.reference) {
            data_.regressors.push_back(regressor_name(covariate.name, covariate.levels[i]));
          }
        }
      } else {
        data_.regressors.push_back(covariate.name);
      }
      data_.covariates.push_back(std::move(covariate));
    }
  }

  // The combinations the used rows hold, ordered column by column as group
  // values are; each id becomes the combination's index.
  void code_strata() {
    if (plan_.strata.empty()) return;
    data_.strata_columns = options_.strata;
    std::vector<const std::vector<int>*> used;
    std::vector<bool> occurs(combinations_.size(), false);
    for (const GroupBin& bin : bins_) {
      bin.stratum.for_each([&occurs](double id) { occurs[static_cast<std::size_t>(id)] = true; });
    }
    std::vector<const std::vector<int>*> by_id(combinations_.size());
    for (const auto& [key, id] : combinations_) by_id[static_cast<std::size_t>(id)] = &key;
    for (std::size_t id = 0; id < by_id.size(); ++id) {
      if (occurs[id]) used.push_back(by_id[id]);
    }
    const auto before = [this](const std::vector<int>* a, const std::vector<int>* b) {
      for (std::size_t k = 0; k < a->size(); ++k) {
        const Value& x = stratum_levels_[k].value((*a)[k]);
        const Value& y = stratum_levels_[k].value((*b)[k]);
        if (x != y) return x < y;
      }
      return false;
    };
    std::sort(used.begin(), used.end(), before);
    stratum_index_.assign(combinations_.size(), -1);
    for (std::size_t s = 0; s < used.size(); ++s) {
      stratum_index_[static_cast<std::size_t>(combinations_.at(*used[s]))] = static_cast<int>(s);
      std::vector<std::string> values;
      for (std::size_t k = 0; k < used[s]->size(); ++k) {
        values.push_back(stratum_levels_[k].value((*used[s])[k]).spelling());
      }
      data_.strata.push_back(std::move(values));
    }
  }

  std::size_t covariate_named(const std::string& name, const std::string& option) const {
    const std::vector<std::string>& names = options_.covariates;
    const auto found = std::find(names.begin(), names.end(), name);
    if (found == names.end()) throw OptionValueError(option + ": " + in_quotes(name) + " is not one of the covariates");
    return static_cast<std::size_t>(found - names.begin());
  }

  // The levels of covariate k that the used rows hold; each must occur in
  // both groups, or its indicator would be a column of zeros there.
  LevelCoding code_column(std::size_t k) const {
    const std::string& name = options_.covariates[k];
    const LevelTable& table = columns_[k].levels;
    std::array<std::vector<bool>, 2> present;
    std::vector<bool> used(static_cast<std::size_t>(table.size()), false);
    for (std::size_t g = 0; g < 2; ++g) {
      present[g].assign(used.size(), false);
      std::vector<bool>& in_group = present[g];
      bins_[g].covariates[k].for_each([&in_group](double id) { in_group[static_cast<std::size_t>(id)] = true; });
      for (std::size_t id = 0; id < used.size(); ++id) used[id] = used[id] || present[g][id];
    }
    const auto reference = options_.references.find(name);
    const std::optional<std::string> asked =
        reference == options_.references.end() ? std::nullopt : std::optional<std::string>(reference->second);
    const std::optional<LevelCoding> coding = code_levels(table, used, asked);
    if (!coding) {
      throw OptionValueError("--reference " + name + "=" + *asked + ": " + in_quotes(*asked) + " is not a level of " +
                             in_quotes(name) + ", whose levels are " + quoted_list(levels_of(table, used)));
    }
    const std::string column = "column " + in_quotes(name) + " of " + file_;
    if (coding->levels.size() > kMostLevels) {
      throw DataError(column + " holds " + std::to_string(coding->levels.size()) + " levels in the used rows, " +
                      "more than a categorical covariate may have (" + std::to_string(kMostLevels) +
                      "): is it an identifier, or numbers written as text?");
    }
    if (coding->levels.size() < 2) {
      throw DataError(column + " holds " + (coding->levels.empty() ? "no level" : "one level, " + in_quotes(coding->levels[0])) +
                      ", in the used rows: a categorical covariate needs two or more");
    }
    // The reference first: choosing another is the remedy for either.
    for (const bool reference_only : {true, false}) {
      for (std::size_t g = 0; g < 2; ++g) check_levels_present(*coding, present[g], name, g, reference_only);
    }
    return *coding;
  }

  void check_levels_present(const LevelCoding& coding, const std::vector<bool>& present, const std::string& name,
                            std::size_t g, bool reference_only) const {
    for (std::size_t id = 0; id < present.size(); ++id) {
      const int index = coding.index_of_id[id];
      if (index < 0 || present[id] || (reference_only && index != coding.reference)) continue;
      const std::string level = in_quotes(coding.levels[static_cast<std::size_t>(index)]);
      const std::string where = " does not occur in the used rows of " + group_label(options_.group, bins_[g].counts, g);
      if (index == coding.reference) {
        throw DataError("the reference level " + level + " of " + in_quotes(name) + where + "; choose another with --reference " +
                        name + "=LEVEL");
      }
      throw DataError("level " + level + " of " + in_quotes(name) + where + ": its coefficient cannot be estimated there");
    }
  }

  static std::vector<std::string> levels_of(const LevelTable& table, const std::vector<bool>& used) {
    const std::optional<LevelCoding> coding = code_levels(table, used, std::nullopt);
    return coding->levels;
  }

  static std::string quoted_list(const std::vector<std::string>& texts) {
    std::string text;
    for (std::size_t k = 0; k < texts.size() && k < kListedValues; ++k) text += (k == 0 ? "" : ", ") + in_quotes(texts[k]);
    if (texts.size() > kListedValues) text += ", and " + std::to_string(texts.size() - kListedValues) + " more";
    return text;
  }

  // The columns in the console's layout, column by column in storage
  // order. The matrix's room is reserved, not written, so that it takes
  // memory only as the blocks give their values up: the peak of reading is
  // the matrix itself and a few blocks.
  GroupData assemble(GroupBin& bin) const {
    GroupData group;
    group.counts = bin.counts;
    group.nobs = static_cast<int>(bin.counts.used);
    const bool stratified = !plan_.strata.empty();
    group.ncol = curves::GroupMatrix::columns_for(static_cast<int>(data_.regressors.size()) + (stratified ? 1 : 0));
    std::vector<double>& x = group.x;
    x.reserve(static_cast<std::size_t>(group.nobs) * static_cast<std::size_t>(group.ncol));
    bin.time.move_to(x);
    bin.code.move_to(x);
    if (bin.weight.empty()) {
      x.resize(x.size() + static_cast<std::size_t>(group.nobs), 0.0);
    } else {
      bin.weight.move_to(x);
    }
    for (std::size_t k = 0; k < data_.covariates.size(); ++k) {
      if (codings_[k]) {
        append_indicators(bin.covariates[k], *codings_[k], data_.covariates[k], x);
      } else {
        bin.covariates[k].move_to(x);
      }
    }
    if (stratified) append_strata(bin, group);
    return group;
  }

  void append_strata(GroupBin& bin, GroupData& group) const {
    group.stratum_rows.assign(data_.strata.size(), 0);
    bin.stratum.for_each([&](double id) {
      const int s = stratum_index_[static_cast<std::size_t>(id)];
      group.x.push_back(s);
      ++group.stratum_rows[static_cast<std::size_t>(s)];
    });
    bin.stratum = BlockColumn();
  }

  // Each indicator column in turn, 1 on the rows of its level; then the
  // ids are freed.
  static void append_indicators(BlockColumn& ids, const LevelCoding& coding, const Covariate& covariate,
                                std::vector<double>& x) {
    for (int r = 0; r < covariate.regressors(); ++r) {
      const int regressor = covariate.first_regressor + r;
      ids.for_each([&](double id) {
        const int level = coding.index_of_id[static_cast<std::size_t>(id)];
        x.push_back(covariate.regressor_of_level(level) == regressor ? 1.0 : 0.0);
      });
    }
    ids = BlockColumn();
  }

  const std::string& file_;
  const ReadOptions& options_;
  const std::vector<Value> censored_;
  const std::vector<Value> event_;
  bool header_seen_ = false;
  ColumnPlan plan_;
  std::vector<GroupBin> bins_;
  std::set<Value> other_values_;
  bool more_values_not_kept_ = false;
  std::vector<CovariateColumn> columns_;
  std::vector<std::optional<LevelCoding>> codings_;
  std::vector<std::optional<double>> row_covariates_;
  std::vector<LevelTable> stratum_levels_;
  std::vector<int> row_stratum_;
  std::map<std::vector<int>, int> combinations_;
  std::vector<int> stratum_index_;  // by combination id: its index in data_.strata
  Dataset data_;
};

}  // namespace

void check_read_options(const ReadOptions& options) {
  if (options.separator && std::find(std::begin(kSeparators), std::end(kSeparators), *options.separator) == std::end(kSeparators)) {
    throw DataError("the separator " + in_quotes(std::string(1, *options.separator)) + " is not one of \",\", \";\" and \"tab\"");
  }
  check_roles_are_distinct(options);
  for (const std::string& censored : options.event_codes.censored) {
    const Value code(censored);
    for (const std::string& event : options.event_codes.event) {
      if (code == Value(event)) {
        throw OptionValueError("--event-codes: " + shown(code.spelling()) + " is both a censored code and an event code");
      }
    }
  }
  if (options.groups) {
    const Value first(options.groups->first);
    if (first == Value(options.groups->second)) {
      throw DataError("the two groups are the same value (" + shown(first.spelling()) + ")");
    }
  }
}

Dataset read_dataset(std::istream& in, const std::string& name, const ReadOptions& options) {
  check_read_options(options);
  DatasetBuilder builder(name, options);
  const char used = for_each_record(in, name, options.separator, [&builder](const Record& r) { builder.take(r); });
  Dataset data = builder.finish(used);
  data.file = name;
  data.group_column = options.group;
  data.weights = options.weights;
  return data;
}

Dataset read_dataset(const std::string& path, const ReadOptions& options) {
  std::error_code ignored;
  if (std::filesystem::is_directory(path, ignored)) throw DataError(path + " is a directory, not a data file");
  std::ifstream in(path, std::ios::binary);
  if (!in.is_open()) throw DataError(path + ": cannot be opened (no such file, or no permission to read it)");
  return read_dataset(in, path, options);
}

std::vector<double> regressor_means(const Dataset& data) {
  std::vector<double> sums(data.regressors.size(), 0.0);
  double total = 0.0;
  const bool weighted = !data.weights.empty();
  for (const GroupData& group : data.groups) {
    const curves::GroupMatrixOf<const double> x = group.matrix();
    const Vec1<const double> weight = x.weights();
    for (std::size_t k = 0; k < sums.size(); ++k) {
      const Vec1<const double> values = x.covariate_values(static_cast<int>(k) + 1);
      for (int i = 1; i <= x.rows(); ++i) sums[k] += weighted ? weight(i) * values(i) : values(i);
    }
    total += weighted ? group.counts.weight_sum.value_or(0.0) : static_cast<double>(group.nobs);
  }
  for (double& sum : sums) sum = total == 0.0 ? std::nan("") : sum / total;
  // Values near the largest double can overflow their sum while their mean
  // is a number: such a mean is formed again from the values divided by
  // the total first (the plain sum keeps the figures of every other data).
  for (std::size_t k = 0; k < sums.size(); ++k) {
    if (total == 0.0 || !std::isinf(sums[k])) continue;
    double mean = 0.0;
    for (const GroupData& group : data.groups) {
      const curves::GroupMatrixOf<const double> x = group.matrix();
      const Vec1<const double> weight = x.weights();
      const Vec1<const double> values = x.covariate_values(static_cast<int>(k) + 1);
      for (int i = 1; i <= x.rows(); ++i) mean += (weighted ? weight(i) * (values(i) / total) : values(i) / total);
    }
    sums[k] = mean;
  }
  return sums;
}

EventCodes event_codes_of(const std::string& text, const std::string& option) {
  const auto [censored, event] = split_pair(text, option);
  const auto codes = [&](const std::string& side) {
    std::vector<std::string> list;
    std::size_t start = 0;
    for (std::size_t colon = side.find(':');; colon = side.find(':', start)) {
      list.push_back(side.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
      if (list.back().empty()) {
        throw DataError(option + " " + text + ": a side lists its codes joined by \":\", none of them empty");
      }
      if (colon == std::string::npos) return list;
      start = colon + 1;
    }
  };
  return {codes(censored), codes(event)};
}

std::string joined_codes(const std::vector<std::string>& codes) {
  std::string text;
  for (const std::string& code : codes) text += (text.empty() ? "" : ":") + code;
  return text;
}

std::pair<std::string, std::string> split_pair(const std::string& text, const std::string& option) {
  const std::optional<std::vector<std::string>> fields = fields_of_line(text);
  const bool two_values = fields && fields->size() == 2 && !(*fields)[0].empty() && !(*fields)[1].empty();
  if (!two_values) throw DataError(option + " takes two values separated by a comma, not " + in_quotes(text));
  return {(*fields)[0], (*fields)[1]};
}

}  // namespace coxpct::dataset
