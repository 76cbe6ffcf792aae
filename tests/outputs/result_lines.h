// The result file as a reader assembles it: every line one JSON object,
// the first the run's inputs, then the passes in order under "passes".
#pragma once

#include <sstream>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

namespace coxpct::outputs::testing {

inline nlohmann::json document_of(const std::string& text) {
  std::istringstream lines(text);
  std::string line;
  nlohmann::json doc;
  nlohmann::json passes = nlohmann::json::array();
  while (std::getline(lines, line)) {
    nlohmann::json record = nlohmann::json::parse(line);
    if (doc.is_null()) {
      doc = std::move(record);
    } else {
      passes.push_back(std::move(record));
    }
  }
  doc["passes"] = std::move(passes);
  return doc;
}

}  // namespace coxpct::outputs::testing
