// GRGLM: the regressors of one observation, generated effect by effect.
// An effect without class variables is one regressor, the product of its
// variables; each class variable multiplies the effect's block by its
// number of values less one, the last value being the reference level.
#include <cmath>

#include "cox/engine.h"
#include "errors/errors.h"
#include "numeric/real.h"

namespace coxpct {
namespace cox {
namespace {

// Where a class variable's values start in CLVAL, and how many there are.
template <class Real>
struct ClassValues {
  const Real* values = nullptr;
  int count = 0;
};

// The class values found for the classification variables, each
// variable's values after the earlier ones' in CLVAL.
template <class Real>
struct ClassTable {
  const ModelDescription<Real>& model;
  const FitOutputs<Real>& classes;

  // The class values of column col, or none when col is continuous.
  ClassValues<Real> of(int col) const {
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
template <class Real>
int level_of(Real value, const ClassValues<Real>& c) {
  const Vec1<const Real> values{c.values, c.count};
  for (int k = 1; k <= c.count; ++k) {
    if (values(k) == value) {
      return k;
    }
  }
  return 0;
}

template <class Real>
int block_size(const ClassTable<Real>& table, Vec1<const int> columns) {
  int size = 1;
  for (int v = 1; v <= columns.size(); ++v) {
    const ClassValues<Real> c = table.of(columns(v));
    if (c.values != nullptr) {
      size *= c.count - 1;
    }
  }
  return size;
}

// Fills the block of one effect (already zero); false when a value is
// missing or a class value is unknown.
template <class Real>
bool fill_block(const ClassTable<Real>& table, Vec1<const Real> row,
                Vec1<const int> columns, Vec1<Real> block) {
  double product = 1.0;
  int position = 1;
  int stride = 1;
  bool at_reference = false;
  bool missing = false;
  for (int v = 1; v <= columns.size(); ++v) {
    const Real value = row(columns(v));
    if (std::isnan(value)) {
      missing = true;
      continue;
    }
    const ClassValues<Real> c = table.of(columns(v));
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
    block(position) = store<Real>(product);
  }
  return !missing;
}

template <class Real>
void grglm_body(int idummy, Vec1<const Real> row, const ClassTable<Real>& table,
                int& nreg, Vec1<Real> regressors, bool& missing) {
  nreg = 0;
  missing = false;
  const ModelDescription<Real>& a = table.model;
  const int* first = a.indef;  // the effect's first variable in INDEF
  for (int k = 1; k <= a.nef; ++k) {
    const Vec1<const int> columns{first, a.effect_sizes()(k)};
    const int size = block_size(table, columns);
    if (idummy != -2) {
      const Vec1<Real> block = regressors.segment(nreg + 1, size);
      for (int j = 1; j <= size; ++j) {
        block(j) = Real(0);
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
template <class Real>
bool fill_continuous_effects(Vec1<const Real> row, const ModelDescription<Real>& a,
                             Vec1<Real> regressors) {
  bool missing = false;
  const int* first = a.indef;
  for (int k = 1; k <= a.nef; ++k) {
    const Vec1<const int> columns{first, a.effect_sizes()(k)};
    double product = 1.0;
    bool effect_missing = false;
    for (int v = 1; v <= columns.size(); ++v) {
      const Real value = row(columns(v));
      if (std::isnan(value)) {
        effect_missing = true;
      } else {
        product *= value;
      }
    }
    regressors(k) = effect_missing ? Real(0) : store<Real>(product);
    missing = missing || effect_missing;
    first += columns.size();
  }
  return !missing;
}

}  // namespace

template <class Real>
bool generate_row_regressors(Vec1<const Real> row, const ModelDescription<Real>& a,
                             const FitOutputs<Real>& classes, Vec1<Real> regressors) {
  if (a.nclvar == 0) {
    return fill_continuous_effects(row, a, regressors);
  }
  int nreg = 0;
  bool missing = false;
  grglm_body(2, row, ClassTable<Real>{a, classes}, nreg, regressors, missing);
  return !missing;
}

template <class Real>
void GRGLM(int idummy, Vec1<const Real> row, const ModelDescription<Real>& a,
           const FitOutputs<Real>& classes, int& nreg, Vec1<Real> regressors,
           bool& missing) {
  const ErrorScope scope("GRGLM ");
  grglm_body(idummy, row, ClassTable<Real>{a, classes}, nreg, regressors, missing);
}

template bool generate_row_regressors(Vec1<const float>, const ModelDescription<float>&,
                                      const FitOutputs<float>&, Vec1<float>);
template bool generate_row_regressors(Vec1<const double>, const ModelDescription<double>&,
                                      const FitOutputs<double>&, Vec1<double>);
template void GRGLM(int, Vec1<const float>, const ModelDescription<float>&,
                    const FitOutputs<float>&, int&, Vec1<float>, bool&);
template void GRGLM(int, Vec1<const double>, const ModelDescription<double>&,
                    const FitOutputs<double>&, int&, Vec1<double>, bool&);

}  // namespace cox
}  // namespace coxpct
