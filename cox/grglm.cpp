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

// The class values found for the classification variables, each
// variable's values after the earlier ones' in CLVAL.
struct ClassTable {
  const ModelDescription& model;
  const FitOutputs& classes;

  // The class values of column col, or none when col is continuous.
  ClassValues of(int col) const {
    const Vec1<int> counts = classes.class_counts(model);
    int first = 0;
    for (int i = 1; i <= model.nclvar; ++i) {
      if (model.class_columns()(i) == col) {
        return {classes.clval + first, counts(i)};
      }
      first += counts(i);
    }
    return {};
  }
};

// 1-based position of value among the class values; 0 when absent.
int level_of(float value, const ClassValues& c) {
  const Vec1<const float> values{c.values, c.count};
  for (int k = 1; k <= c.count; ++k) {
    if (values(k) == value) {
      return k;
    }
  }
  return 0;
}

int block_size(const ClassTable& table, Vec1<const int> columns) {
  int size = 1;
  for (int v = 1; v <= columns.size(); ++v) {
    const ClassValues c = table.of(columns(v));
    if (c.values != nullptr) {
      size *= c.count - 1;
    }
  }
  return size;
}

// Fills the block of one effect (already zero); false when a value is
// missing or a class value is unknown.
bool fill_block(const ClassTable& table, Vec1<const float> row,
                Vec1<const int> columns, Vec1<float> block) {
  double product = 1.0;
  int position = 1;
  int stride = 1;
  bool at_reference = false;
  bool missing = false;
  for (int v = 1; v <= columns.size(); ++v) {
    const float value = row(columns(v));
    if (std::isnan(value)) {
      missing = true;
      continue;
    }
    const ClassValues c = table.of(columns(v));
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
    block(position) = f32(product);
  }
  return !missing;
}

void grglm_body(int idummy, Vec1<const float> row, const ClassTable& table,
                int& nreg, Vec1<float> regressors, bool& missing) {
  nreg = 0;
  missing = false;
  const ModelDescription& a = table.model;
  const int* first = a.indef;  // the effect's first variable in INDEF
  for (int k = 1; k <= a.nef; ++k) {
    const Vec1<const int> columns{first, a.effect_sizes()(k)};
    const int size = block_size(table, columns);
    if (idummy != -2) {
      const Vec1<float> block = regressors.segment(nreg + 1, size);
      for (int j = 1; j <= size; ++j) {
        block(j) = 0.0f;
      }
      if (!fill_block(table, row, columns, block)) {
        missing = true;
      }
    }
    nreg += size;
    first += columns.size();
  }
}

// Without classification variables every effect is one regressor, the
// product of its variables, as fill_block forms it; 0 when one of them is
// missing. False when one is.
bool fill_continuous_effects(Vec1<const float> row, const ModelDescription& a,
                             Vec1<float> regressors) {
  bool missing = false;
  const int* first = a.indef;
  for (int k = 1; k <= a.nef; ++k) {
    const Vec1<const int> columns{first, a.effect_sizes()(k)};
    double product = 1.0;
    bool effect_missing = false;
    for (int v = 1; v <= columns.size(); ++v) {
      const float value = row(columns(v));
      if (std::isnan(value)) {
        effect_missing = true;
      } else {
        product *= value;
      }
    }
    regressors(k) = effect_missing ? 0.0f : f32(product);
    missing = missing || effect_missing;
    first += columns.size();
  }
  return !missing;
}

}  // namespace

bool generate_row_regressors(Vec1<const float> row, const ModelDescription& a,
                             const FitOutputs& classes, Vec1<float> regressors) {
  if (a.nclvar == 0) {
    return fill_continuous_effects(row, a, regressors);
  }
  int nreg = 0;
  bool missing = false;
  grglm_body(2, row, ClassTable{a, classes}, nreg, regressors, missing);
  return !missing;
}

void GRGLM(int idummy, Vec1<const float> row, const ModelDescription& a,
           const FitOutputs& classes, int& nreg, Vec1<float> regressors,
           bool& missing) {
  const ErrorScope scope("GRGLM ");
  grglm_body(idummy, row, ClassTable{a, classes}, nreg, regressors, missing);
}

}  // namespace cox
}  // namespace coxpct
