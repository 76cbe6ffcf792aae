// Categorical covariates: the values of a column read as levels, and the
// indicator regressors a fit sees for them.
//
// A covariate column holding text is categorical, and so is a numeric one
// named in ReadOptions::factors. Its levels are the values of the used rows
// of both groups, ordered as group values are (numbers by value, then texts
// in byte order); the first is the reference unless ReadOptions::references
// names another. Each other level is one regressor, NAME=LEVEL, 1 on the
// rows of that level and 0 elsewhere: treatment contrasts, the coding of R's
// factor().
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "dataset/cells.h"

namespace coxpct::dataset {

// The distinct values of one column as they are met: each gets a number,
// 0, 1, ... in the order first met, and values that are equal as Value
// compares them (1, 1.0 and +1) share one, spelled as first written.
class LevelTable {
 public:
  int id_of(std::string_view field);
  const Value& value(int id) const { return values_[static_cast<std::size_t>(id)]; }
  int size() const { return static_cast<int>(values_.size()); }

 private:
  // Most rows repeat a spelling already met: that look-up is one hash.
  std::unordered_map<std::string, int> by_spelling_;
  std::map<Value, int> by_value_;
  std::vector<Value> values_;
};

// How a categorical covariate's levels become its regressors.
struct LevelCoding {
  std::vector<std::string> levels;  // the used levels in order, as first written
  int reference = 0;                // its index in levels
  // By the table's id: the level's index in `levels`, -1 for a level no
  // used row holds.
  std::vector<int> index_of_id;
};

// The levels of `table` that `used_by_id` marks, in order, and the
// reference: `reference`'s level when given (matched as Value compares),
// else the first. nullopt when `reference` names no used level.
std::optional<LevelCoding> code_levels(const LevelTable& table, const std::vector<bool>& used_by_id,
                                       const std::optional<std::string>& reference);

// "NAME=LEVEL", the name of a level's regressor in every output.
std::string regressor_name(const std::string& covariate, const std::string& level);

}  // namespace coxpct::dataset
