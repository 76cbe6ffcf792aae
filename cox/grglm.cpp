// GRGLM: the regressors of one observation, generated effect by effect.
// An effect without class variables is one regressor, the product of its
// variables; each class variable multiplies the effect's block by its
// number of values less one, the last value being the reference level.
#include <cmath>

#include "cox/engine.h"
#include "errors/errors.h"
#include "numeric/single.h"

namespace coxpct {
namespace cox {
namespace {

// Where a class variable's values start in CLVAL, and how many there are.
struct ClassValues {
  const float* values = nullptr;
  int count = 0;
};

// The class values of column col, or none when col is continuous.
ClassValues class_values_of(const FitArguments& a, int col) {
  int first = 0;
  for (int i = 1; i <= a.nclvar; ++i) {
    if (a.indcl[i - 1] == col) {
      return {a.clval + first, a.nclval[i - 1]};
    }
    first += a.nclval[i - 1];
  }
  return {};
}

// 1-based position of value among the class values; 0 when absent.
int level_of(float value, const ClassValues& c) {
  for (int k = 1; k <= c.count; ++k) {
    if (c.values[k - 1] == value) {
      return k;
    }
  }
  return 0;
}

int block_size(const FitArguments& a, const int* columns, int nvariables) {
  int size = 1;
  for (int v = 0; v < nvariables; ++v) {
    const ClassValues c = class_values_of(a, columns[v]);
    if (c.values != nullptr) {
      size *= c.count - 1;
    }
  }
  return size;
}

// Fills the block of one effect (already zero); false when a value is
// missing or a class value is unknown.
bool fill_block(const FitArguments& a, const float* row, const int* columns,
                int nvariables, float* block) {
  double product = 1.0;
  int position = 1;
  int stride = 1;
  bool at_reference = false;
  bool missing = false;
  for (int v = 0; v < nvariables; ++v) {
    const float value = row[columns[v] - 1];
    if (std::isnan(value)) {
      missing = true;
      continue;
    }
    const ClassValues c = class_values_of(a, columns[v]);
    if (c.values == nullptr) {
      product *= value;
      continue;
    }
    const int level = level_of(value, c);
    if (level == 0) {
      missing = true;
      continue;
    }
    if (level == c.count) {
      at_reference = true;
    }
    position += (level - 1) * stride;
    stride *= c.count - 1;
  }
  if (!missing && !at_reference) {
    block[position - 1] = f32(product);
  }
  return !missing;
}

void grglm_body(int idummy, const float* row, const FitArguments& a,
                int& nreg, float* regressors, bool& missing) {
  nreg = 0;
  missing = false;
  const int* columns = a.indef;
  for (int k = 0; k < a.nef; ++k) {
    const int nvariables = a.nvef[k];
    const int size = block_size(a, columns, nvariables);
    if (idummy != -2) {
      float* block = regressors + nreg;
      for (int j = 0; j < size; ++j) {
        block[j] = 0.0f;
      }
      if (!fill_block(a, row, columns, nvariables, block)) {
        missing = true;
      }
    }
    nreg += size;
    columns += nvariables;
  }
}

}  // namespace

void GRGLM(int idummy, const float* row, const FitArguments& a, int& nreg,
           float* regressors, bool& missing) {
  const ErrorScope scope("GRGLM ");
  grglm_body(idummy, row, a, nreg, regressors, missing);
}

}  // namespace cox
}  // namespace coxpct
