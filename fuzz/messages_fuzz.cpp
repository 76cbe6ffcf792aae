// The error layer driven by a fuzzed sequence of its operations: pushes and
// pops of any names, parameters of every kind at any index, messages of any
// type and code with any text (parameter references, "%/" breaks, long
// words), the tables, the queries and the shared argument check. A stop
// ends the sequence; everything printed is checked line by line.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "errors/argument_checks.h"
#include "errors/errors.h"
#include "fuzz/fuzz_support.h"

namespace coxpct::fuzzing {
namespace {

int index_of(FuzzedDataProvider& in) {
  return in.ConsumeBool() ? in.ConsumeIntegralInRange(-11, 11) : in.ConsumeIntegral<int>();
}

float any_float(FuzzedDataProvider& in) {
  const std::uint32_t bits = in.ConsumeIntegral<std::uint32_t>();
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// Message texts mostly made of the pieces the layer interprets.
std::string message_text(FuzzedDataProvider& in) {
  static const char* const kPieces[] = {"%(I1)", "%(I9)", "%(R2)", "%(L1)", "%(L3)", "%/",
                                        "%(", "%(I", "%(X1)", "%", " ", "  ", "word ",
                                        "NOBS1", ".  ", "averyveryveryveryverylongword"};
  std::string text;
  const int pieces = in.ConsumeIntegralInRange(0, 40);
  for (int k = 0; k < pieces; ++k) {
    if (in.ConsumeBool()) {
      text += kPieces[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kPieces) - 1)];
    } else {
      text += one_line(in.ConsumeRandomLengthString(90));
    }
  }
  return text;
}

void one_operation(FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange(0, 11)) {
    case 0:
      E1PSH(one_line(in.ConsumeRandomLengthString(40)));
      break;
    case 1:
      E1POP(one_line(in.ConsumeRandomLengthString(40)));
      break;
    case 2:
      E1PRMI(index_of(in), in.ConsumeIntegral<int>());
      break;
    case 3:
      E1PRMR(index_of(in), any_float(in));
      break;
    case 4:
      E1PRML(index_of(in), one_line(in.ConsumeRandomLengthString(300)));
      break;
    case 5:
      E1MES(static_cast<ErrorType>(in.ConsumeIntegralInRange(-2, 8)),
            in.ConsumeIntegralInRange(-2, 1000), message_text(in));
      break;
    case 6:
      (void)N1RTY(in.ConsumeIntegralInRange(-1, 2));
      break;
    case 7:
      (void)N1RCD(in.ConsumeIntegralInRange(-1, 2));
      break;
    case 8: {
      int ipatt = in.ConsumeIntegralInRange(-2, 3);
      int isatt = in.ConsumeIntegralInRange(-2, 3);
      E1ATTR(in.ConsumeIntegralInRange(-8, 8), ipatt, isatt);
      break;
    }
    case 9: {
      int unit = in.ConsumeIntegralInRange(0, 9);
      UMACH(in.ConsumeIntegralInRange(-4, 4), unit);
      break;
    }
    case 10:
      E1SHOW();
      break;
    default: {
      ArgumentChecks checks(in.ConsumeBool() ? AfterFailure::kCheckTheRest : AfterFailure::kSkipTheRest,
                            in.ConsumeIntegralInRange(0, 20));
      const std::string name = one_line(in.ConsumeRandomLengthString(20));
      const int value = in.ConsumeIntegral<int>();
      const int lower = in.ConsumeIntegral<int>();
      checks.in_range(name, value, lower, in.ConsumeIntegral<int>()).at_least(name, value, lower);
      break;
    }
  }
}

}  // namespace
}  // namespace coxpct::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace coxpct::fuzzing;
  FuzzedDataProvider in(data, size);
  FuzzSession session;
  try {
    for (int k = 0; k < 200 && in.remaining_bytes() > 0; ++k) one_operation(in);
  } catch (const coxpct::Stop&) {
  }
  require_records_start_with_blank(session.text());
  return 0;
}
