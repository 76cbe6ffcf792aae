// The figures R's survival package computed for the tests, and the models
// they belong to, read without R: tests/reference/make-figures.R wrote them
// once into tests/reference/figures/, from the data of tests/reference/data/
// (the README of each folder gives every file's columns).
//
//   const FigureTable fits("fits");
//   const double loglik =
//       fits.row({{"model", "veteran"}, {"ties", "breslow"}, {"group", "1"},
//                 {"quantity", "loglik"}}).number("value");
//   const ReferenceModel model = reference_model("veteran");
//
// A file, column or row that is not there is a std::runtime_error, so that
// a test asking for a figure R did not write fails saying which.
#pragma once

#include <charconv>
#include <cstddef>
#include <fstream>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "dataset/records.h"

namespace coxpct::testing {

inline std::string reference_data_path(const std::string& file) {
  return std::string(COXPCT_SOURCE_DIR) + "/tests/reference/data/" + file;
}

inline std::string reference_figures_path(const std::string& name) {
  return std::string(COXPCT_SOURCE_DIR) + "/tests/reference/figures/" + name + ".csv";
}

// "a,b,c" into its parts; an empty text has none.
inline std::vector<std::string> split_list(const std::string& text, char separator = ',') {
  std::vector<std::string> parts;
  if (text.empty()) return parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

// One figures file: its header's names and every row's fields as text.
class FigureTable {
 public:
  using Filter = std::map<std::string, std::string>;

  class Row {
   public:
    Row(const FigureTable& table, std::size_t index) : table_(&table), index_(index) {}

    const std::string& text(const std::string& column) const {
      return table_->rows_[index_][table_->column(column)];
    }

    // The field as a number; an empty field (no value) is an error.
    double number(const std::string& column) const {
      const std::optional<double> value = optional_number(column);
      if (!value) {
        throw std::runtime_error(table_->name_ + ": no value in column " + column);
      }
      return *value;
    }

    // None for an empty field.
    std::optional<double> optional_number(const std::string& column) const {
      const std::string& field = text(column);
      if (field.empty()) return std::nullopt;
      double value = 0.0;
      const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
      if (error != std::errc() || end != field.data() + field.size()) {
        throw std::runtime_error(table_->name_ + ": " + column + " holds " + field +
                                 ", not a number");
      }
      return value;
    }

   private:
    const FigureTable* table_;
    std::size_t index_;
  };

  // figures/NAME.csv.
  explicit FigureTable(const std::string& name)
      : FigureTable(reference_figures_path(name), name + ".csv") {}

  // Any CSV file with a header line (a data fixture), named in messages by
  // `name`.
  FigureTable(const std::string& path, const std::string& name) : name_(name) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    dataset::for_each_record(in, path, ',', [this](const dataset::Record& record) {
      std::vector<std::string> fields(record.fields.begin(), record.fields.end());
      if (header_.empty()) {
        header_ = std::move(fields);
        return;
      }
      if (fields.size() != header_.size()) {
        throw std::runtime_error(name_ + " line " + std::to_string(record.line) + " has " +
                                 std::to_string(fields.size()) + " fields, not " +
                                 std::to_string(header_.size()));
      }
      rows_.push_back(std::move(fields));
    });
  }

  // The rows whose fields equal every value of `where`, in file order.
  std::vector<Row> rows(const Filter& where) const {
    std::vector<std::pair<std::size_t, const std::string*>> wanted;
    for (const auto& [column, value] : where) wanted.emplace_back(column_index(column), &value);
    std::vector<Row> found;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
      bool matches = true;
      for (const auto& [j, value] : wanted) matches = matches && rows_[i][j] == *value;
      if (matches) found.emplace_back(*this, i);
    }
    return found;
  }

  // The one row that matches.
  Row row(const Filter& where) const {
    const std::vector<Row> found = rows(where);
    if (found.size() != 1) {
      std::string what;
      for (const auto& [column, value] : where) what += " " + column + "=" + value;
      throw std::runtime_error(name_ + ": " + std::to_string(found.size()) +
                               " rows match" + what);
    }
    return found.front();
  }

 private:
  std::size_t column(const std::string& name) const { return column_index(name); }

  std::size_t column_index(const std::string& name) const {
    for (std::size_t j = 0; j < header_.size(); ++j) {
      if (header_[j] == name) return j;
    }
    throw std::runtime_error(name_ + " has no column " + name);
  }

  std::string name_;
  std::vector<std::string> header_;
  std::vector<std::vector<std::string>> rows_;
};

// One row of models.csv: what was fitted, by column name.
struct ReferenceModel {
  std::string id;
  std::string data;   // the file under tests/reference/data/
  std::string group;  // the group column
  std::vector<std::string> groups;
  std::string time;
  std::string status;
  std::vector<std::string> censored;  // the status codes of a censored time
  std::vector<std::string> event;     // and of an event
  std::vector<std::string> covariates;
  std::vector<std::string> factors;      // numeric columns taken as categorical
  std::vector<std::string> categorical;  // every categorical covariate
  std::map<std::string, std::string> reference;  // its reference level
  std::vector<std::string> strata;
  std::string weights;  // empty: none
  std::vector<std::string> ties;
};

inline ReferenceModel reference_model(const std::string& id) {
  const FigureTable models("models");
  const FigureTable::Row row = models.row({{"model", id}});
  ReferenceModel m;
  m.id = id;
  m.data = row.text("data");
  m.group = row.text("group");
  m.groups = split_list(row.text("groups"));
  m.time = row.text("time");
  m.status = row.text("status");
  m.censored = split_list(row.text("censored"), ':');
  m.event = split_list(row.text("event"), ':');
  m.covariates = split_list(row.text("covariates"));
  m.factors = split_list(row.text("factors"));
  m.categorical = split_list(row.text("categorical"));
  for (const std::string& entry : split_list(row.text("reference"))) {
    const std::size_t equals = entry.find('=');
    m.reference[entry.substr(0, equals)] = entry.substr(equals + 1);
  }
  m.strata = split_list(row.text("strata"));
  m.weights = row.text("weights");
  m.ties = split_list(row.text("ties"));
  return m;
}

// One covariate point of a model: a value for every covariate and stratum
// column, as text (a number, or a level of a categorical covariate).
struct ReferencePoint {
  std::string id;  // P1, P2, ...
  std::map<std::string, std::string> covariates;
  std::map<std::string, std::string> strata;
};

inline std::vector<ReferencePoint> reference_points(const std::string& model) {
  const FigureTable points("points");
  std::vector<ReferencePoint> out;
  for (const FigureTable::Row& row : points.rows({{"model", model}})) {
    if (out.empty() || out.back().id != row.text("point")) out.push_back({row.text("point"), {}, {}});
    if (row.text("name").empty()) continue;  // a point of a model without covariates
    auto& values = row.text("role") == "stratum" ? out.back().strata : out.back().covariates;
    values[row.text("name")] = row.text("value");
  }
  return out;
}

}  // namespace coxpct::testing
