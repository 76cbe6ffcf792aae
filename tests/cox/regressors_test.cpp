// The fit forms each row's regressors without GRGLM's level of the error
// stack, and without class variables by a shorter path; both must give
// GRGLM's regressors bit for bit, missing values and interactions included.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "cox/engine.h"
#include "numeric/matrix_view.h"

namespace coxpct::cox {
namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();

struct Model {
  std::vector<int> nvef;
  std::vector<int> indef;
  std::vector<int> indcl;
  std::vector<int> nclval;
  std::vector<float> clval;
};

std::vector<std::uint32_t> bits(const std::vector<float>& v) {
  std::vector<std::uint32_t> b(v.size());
  std::memcpy(b.data(), v.data(), v.size() * sizeof(float));
  return b;
}

TEST(Regressors, RowPathGivesGrglmsRegressors) {
  const Model models[] = {
      {{1, 1, 1}, {3, 4, 5}, {}, {}, {}},           // one variable an effect
      {{1, 2, 3}, {3, 4, 5, 3, 4, 5}, {}, {}, {}},  // interactions
      {{1, 2}, {5, 4, 5}, {4}, {3}, {3, 1, 2}},     // a class variable
  };
  const std::vector<std::vector<float>> rows = {
      {1, 0, 0.1f, -2.5f, 3.0f},   {2, 1, 1.0e-20f, 7.0f, -0.0f},
      {3, 0, kNaN, 1.0f, 2.0f},    {4, 0, 0.3f, 2.0f, kNaN},
      {5, 1, 1.0e20f, 3.0f, 1.0e20f}, {6, 0, 0.7f, 5.0f, 0.5f},
  };
  for (const Model& m : models) {
    ModelDescription<float> a;
    a.ncol = 5;
    a.nef = static_cast<int>(m.nvef.size());
    a.nvef = m.nvef.data();
    a.indef = m.indef.data();
    a.nclvar = static_cast<int>(m.indcl.size());
    a.indcl = m.indcl.data();
    std::vector<int> nclval = m.nclval;
    std::vector<float> clval = m.clval;
    FitOutputs<float> classes;
    classes.nclval = nclval.data();
    classes.clval = clval.data();
    int nreg = 0;
    bool missing = false;
    GRGLM<float>(-2, {nullptr, 0}, a, classes, nreg, {nullptr, 0}, missing);
    for (const std::vector<float>& row : rows) {
      std::vector<float> expected(static_cast<std::size_t>(nreg), 99.0f);
      std::vector<float> got(static_cast<std::size_t>(nreg), 99.0f);
      GRGLM<float>(2, vec1(row), a, classes, nreg, vec1(expected), missing);
      const bool complete = generate_row_regressors<float>(vec1(row), a, classes, vec1(got));
      EXPECT_EQ(bits(got), bits(expected)) << "row " << row[0];
      EXPECT_EQ(complete, !missing) << "row " << row[0];
    }
  }
}

}  // namespace
}  // namespace coxpct::cox
