// The hottest loops of the sums run on 256-bit vectors where the processor
// has them (AVX2) and on 128-bit ones otherwise. Both widths do the same
// IEEE operations in the same order on each element, and neither fuses a
// multiply with an add (the whole program is built without contraction),
// so the results are the same bits; only the number of elements per
// instruction changes.
//
// A kernel is written once, as an always-inlined loop, and compiled in both
// widths by wrapping it in a function marked COXPCT_WIDE_TARGET; the caller
// asks wide_vectors_available() which of the two to run.
#pragma once

#include <cstdlib>
#include <string_view>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define COXPCT_WIDE_VECTORS 1
#define COXPCT_WIDE_TARGET __attribute__((target("avx2")))
#else
#define COXPCT_WIDE_VECTORS 0
#define COXPCT_WIDE_TARGET
#endif

namespace coxpct {

// Whether the wide variants can run on this processor (asked once).
// COXPCT_NARROW_VECTORS=1 in the environment keeps to the narrow ones, so
// that the tests can hold both widths to the same expected bits on one
// machine.
inline bool wide_vectors_available() {
#if COXPCT_WIDE_VECTORS
  static const bool available = [] {
    const char* narrow = std::getenv("COXPCT_NARROW_VECTORS");
    return !(narrow != nullptr && std::string_view(narrow) == "1") &&
           __builtin_cpu_supports("avx2");
  }();
  return available;
#else
  return false;
#endif
}

}  // namespace coxpct
