/*
 * Numbers a column's distinct values as they are met, then turns the used ones into ordered levels
 * with a reference. Ids follow first meeting, level indices follow value order, and index_of_id
 * leads from one to the other. Coding needs a used_by_id entry for every id in the table.
 */
#include "dataset/levels.h"

#include <algorithm>

namespace coxpct::dataset {

int LevelTable::id_of(std::string_view field) {
  std::string spelling(field);
  const auto known = by_spelling_.find(spelling);
  if (known != by_spelling_.end()) return known->second;
  Value value(field);
  // size() is the next free id, taken only by a new value: after "1", the spelling "1.0" gets id 0
  // too.
  const auto [entry, added] = by_value_.emplace(value, size());
  if (added) values_.push_back(std::move(value));
  by_spelling_.emplace(std::move(spelling), entry->second);
  return entry->second;
}

std::optional<LevelCoding> code_levels(const LevelTable& table, const std::vector<bool>& used_by_id,
                                       const std::optional<std::string>& reference) {
  std::vector<int> used;
  for (int id = 0; id < table.size(); ++id) {
    if (used_by_id[static_cast<std::size_t>(id)]) used.push_back(id);
  }
  std::sort(used.begin(), used.end(), [&table](int a, int b) { return table.value(a) < table.value(b); });
  LevelCoding coding;
  // Values 3, 1, 2 with ids 0, 1, 2 and id 2 unused give levels 1, 3 and index_of_id 1, 0, -1.
  coding.index_of_id.assign(static_cast<std::size_t>(table.size()), -1);
  for (std::size_t k = 0; k < used.size(); ++k) {
    coding.index_of_id[static_cast<std::size_t>(used[k])] = static_cast<int>(k);
    coding.levels.push_back(table.value(used[k]).spelling());
  }
  // The reference stays 0 here, even when no level is used.
  if (!reference) return coding;
  const Value wanted(*reference);
  const auto found = std::find_if(used.begin(), used.end(), [&](int id) { return table.value(id) == wanted; });
  if (found == used.end()) return std::nullopt;
  coding.reference = static_cast<int>(found - used.begin());
  return coding;
}

std::string regressor_name(const std::string& covariate, const std::string& level) {
  return covariate + "=" + level;
}

}  // namespace coxpct::dataset
