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
  std::vector<int> covariates;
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
    for (const std::string& name : options.covariates) plan.covariates.push_back(find(name));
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
  for (const std::string& name : options.covariates) chosen.emplace_back(&name, "a covariate");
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

 private:
  static constexpr std::size_t kFirstBlock = 1024;
  static constexpr std::size_t kLargestBlock = std::size_t{1} << 18;
  static std::size_t block_size(std::size_t index) {
    return index >= 8 ? kLargestBlock : kFirstBlock << index;
  }

  std::vector<std::unique_ptr<double[]>> blocks_;
  std::size_t filled_ = 0;
};

// The rows of one group value as they are read, a column each.
struct GroupBin {
  explicit GroupBin(const Value& v, std::size_t ncov) : value(v), covariates(ncov) {}
  Value value;
  GroupCounts counts;
  BlockColumn time;
  BlockColumn code;
  std::vector<BlockColumn> covariates;

  // The column that goes to column j of the group's matrix; none for a
  // column the fit is not told of.
  BlockColumn* column_at(int j) {
    using curves::GroupMatrix;
    if (j == GroupMatrix::kTimeColumn) return &time;
    if (j == GroupMatrix::kCensoringColumn) return &code;
    for (std::size_t k = 0; k < covariates.size(); ++k) {
      if (j == GroupMatrix::covariate_column(static_cast<int>(k) + 1)) return &covariates[k];
    }
    return nullptr;
  }
};

class DatasetBuilder {
 public:
  DatasetBuilder(const std::string& file, const ReadOptions& options)
      : file_(file),
        options_(options),
        censored_(options.event_codes.first),
        event_(options.event_codes.second) {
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
    for (std::size_t g = 0; g < 2; ++g) data_.groups[g] = assemble(bins_[g]);
    return std::move(data_);
  }

 private:
  void take_header(const Record& record) {
    header_seen_ = true;
    for (const std::string_view name : record.fields) data_.header.emplace_back(name);
    plan_ = ColumnPlanner(data_.header, file_).plan(options_);
    data_.covariates = options_.covariates;
    row_covariates_.resize(plan_.covariates.size());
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
    bool covariate_missing = false;
    for (std::size_t k = 0; k < plan_.covariates.size(); ++k) {
      row_covariates_[k] = number_at(record, plan_.covariates[k]);
      covariate_missing = covariate_missing || !row_covariates_[k];
    }
    if (!time) {
      ++bin->counts.missing_time;
    } else if (!code) {
      ++bin->counts.missing_event;
    } else if (covariate_missing) {
      ++bin->counts.missing_covariate;
    } else {
      keep_row(*bin, *time, *code, record);
    }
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

  void keep_row(GroupBin& bin, double time, double code, const Record& record) {
    if (bin.counts.used == INT_MAX) {
      throw DataError(file_ + ", line " + std::to_string(record.line) + ": group " + shown(bin.counts.value) +
                      " has more rows than one group can hold (" + std::to_string(INT_MAX) + ")");
    }
    ++bin.counts.used;
    bin.counts.events += code == 0.0;
    bin.time.push_back(time);
    bin.code.push_back(code);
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

  // 0 for an event, 1 for a censored time: the fit's censoring code.
  std::optional<double> censoring_code_at(const Record& record) const {
    const std::string_view field = record.fields[static_cast<std::size_t>(plan_.event)];
    if (field_is(field, event_)) return 0.0;
    if (field_is(field, censored_)) return 1.0;
    if (is_missing(field)) return std::nullopt;
    throw value_error(record, plan_.event,
                      "is neither the censored code " + in_quotes(censored_.spelling()) + " nor the event code " +
                          in_quotes(event_.spelling()));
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

  // The columns in the console's layout. The matrix's room is reserved, not
  // written, so that it takes memory only as the blocks give their values
  // up: the peak of reading is the matrix itself and a few blocks.
  static GroupData assemble(GroupBin& bin) {
    GroupData group;
    group.counts = bin.counts;
    group.nobs = static_cast<int>(bin.counts.used);
    const int covariates = static_cast<int>(bin.covariates.size());
    group.ncol = curves::GroupMatrix::columns_for(covariates);
    group.x.reserve(static_cast<std::size_t>(group.nobs) * static_cast<std::size_t>(group.ncol));
    // Column by column in storage order, each taken from its blocks; a
    // column the fit is not told of holds zeros.
    for (int j = 1; j <= group.ncol; ++j) {
      if (BlockColumn* column = bin.column_at(j)) {
        column->move_to(group.x);
      } else {
        group.x.resize(group.x.size() + static_cast<std::size_t>(group.nobs), 0.0);
      }
    }
    return group;
  }

  const std::string& file_;
  const ReadOptions& options_;
  const Value censored_;
  const Value event_;
  bool header_seen_ = false;
  ColumnPlan plan_;
  std::vector<GroupBin> bins_;
  std::set<Value> other_values_;
  bool more_values_not_kept_ = false;
  std::vector<std::optional<double>> row_covariates_;
  Dataset data_;
};

}  // namespace

void check_read_options(const ReadOptions& options) {
  if (options.separator && std::find(std::begin(kSeparators), std::end(kSeparators), *options.separator) == std::end(kSeparators)) {
    throw DataError("the separator " + in_quotes(std::string(1, *options.separator)) + " is not one of \",\", \";\" and \"tab\"");
  }
  check_roles_are_distinct(options);
  const Value censored(options.event_codes.first);
  if (censored == Value(options.event_codes.second)) {
    throw DataError("the censored code and the event code are the same value (" + shown(censored.spelling()) + ")");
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
  return data;
}

Dataset read_dataset(const std::string& path, const ReadOptions& options) {
  std::error_code ignored;
  if (std::filesystem::is_directory(path, ignored)) throw DataError(path + " is a directory, not a data file");
  std::ifstream in(path, std::ios::binary);
  if (!in.is_open()) throw DataError(path + ": cannot be opened (no such file, or no permission to read it)");
  return read_dataset(in, path, options);
}

std::vector<double> covariate_means(const Dataset& data) {
  std::vector<double> sums(data.covariates.size(), 0.0);
  long long rows = 0;
  for (const GroupData& group : data.groups) {
    const curves::GroupMatrixOf<const double> x = group.matrix();
    for (std::size_t k = 0; k < sums.size(); ++k) {
      for (const double value : x.covariate_values(static_cast<int>(k) + 1)) sums[k] += value;
    }
    rows += group.nobs;
  }
  for (double& sum : sums) sum = rows == 0 ? std::nan("") : sum / static_cast<double>(rows);
  // Values near the largest double can overflow their sum while their mean
  // is a number: such a mean is formed again from the values divided by
  // the rows first (the plain sum keeps the figures of every other data).
  for (std::size_t k = 0; k < sums.size(); ++k) {
    if (rows == 0 || !std::isinf(sums[k])) continue;
    double mean = 0.0;
    for (const GroupData& group : data.groups) {
      const curves::GroupMatrixOf<const double> x = group.matrix();
      for (const double value : x.covariate_values(static_cast<int>(k) + 1)) {
        mean += value / static_cast<double>(rows);
      }
    }
    sums[k] = mean;
  }
  return sums;
}

std::pair<std::string, std::string> split_pair(const std::string& text, const std::string& option) {
  const std::optional<std::vector<std::string>> fields = fields_of_line(text);
  const bool two_values = fields && fields->size() == 2 && !(*fields)[0].empty() && !(*fields)[1].empty();
  if (!two_values) throw DataError(option + " takes two values separated by a comma, not " + in_quotes(text));
  return {(*fields)[0], (*fields)[1]};
}

}  // namespace coxpct::dataset
