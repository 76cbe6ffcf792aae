// Format analysis and value rendering on any format text a caller might
// pass: the real and the integer analysis (inside a printer routine's level,
// as the printer calls them), the column descriptors of a clean format,
// FMTVAL and the integer rendering under those descriptors and under the
// raw text, and the automatic formats FMTX and FMTRR on any 32-bit values,
// not-a-number and the infinities included. Every rendered field is 40
// characters.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "errors/errors.h"
#include "fuzz/fuzz_support.h"
#include "printer/formats.h"
#include "printer/printer.h"

namespace coxpct::fuzzing {
namespace {

float any_float(FuzzedDataProvider& in) {
  const std::uint32_t bits = in.ConsumeIntegral<std::uint32_t>();
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

int small_or_any(FuzzedDataProvider& in, int lo, int hi) {
  return in.ConsumeBool() ? in.ConsumeIntegralInRange(lo, hi) : in.ConsumeIntegral<int>();
}

void require_field(const std::string& field) {
  require(field.size() == 40, "a rendered field that is not 40 characters");
}

void render_everywhere(const std::string& descriptor, float value, int integer) {
  std::string field;
  FMTVAL(field, value, descriptor);
  require_field(field);
  require_field(printer::render_integer(integer, descriptor));
  (void)printer::descriptor_field_width(descriptor);
}

// The analysis as W2RRL and WRIRL run it: inside their level, so that a
// faulty item stops the program when the routine returns.
bool analysis_is_clean(const std::string& fmt, bool integer_format) {
  const ErrorScope scope("W2RRL ");
  int fw_max = 0;
  bool single_auto = false;
  if (integer_format) {
    printer::analyse_integer_format(fmt, fw_max);
  } else {
    printer::analyse_real_format(fmt, fw_max, single_auto);
  }
  return N1RTY(0) == 0;
}

void analyse_and_render(const std::string& fmt, bool integer_format, float value,
                        int integer) {
  if (!analysis_is_clean(fmt, integer_format)) return;
  for (int j = 1; j <= 5; ++j) {
    const std::string descriptor = printer::column_descriptor(fmt, j);
    require(descriptor.size() <= 20, "a column descriptor longer than 20 characters");
    render_everywhere(descriptor, value, integer);
  }
}

void automatic_formats(FuzzedDataProvider& in) {
  const int nra = in.ConsumeIntegralInRange(0, 4);
  const int nca = in.ConsumeIntegralInRange(0, 4);
  const int lda = nra + in.ConsumeIntegralInRange(0, 1);
  const int itring = in.ConsumeIntegralInRange(-3, 3);
  const int nwidth = small_or_any(in, -42, 42);
  const int nsig = small_or_any(in, -12, 12);
  std::vector<float> a(static_cast<std::size_t>(lda * nca) + 1);
  for (float& x : a) x = any_float(in);

  std::string chosen;
  if (in.ConsumeBool()) {
    FMTX(chosen, a[0], nwidth, nsig);
  } else {
    FMTRR(chosen, nra, nca, a.data(), lda > 0 ? lda : 1, itring, nwidth, nsig);
  }
  if (chosen.empty()) return;
  for (float x : a) {
    std::string field;
    FMTVAL(field, x, chosen);
    require_field(field);
  }
}

}  // namespace
}  // namespace coxpct::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace coxpct::fuzzing;
  FuzzedDataProvider in(data, size);
  FuzzSession session;
  try {
    coxpct::printer::set_current_option(coxpct::printer::PrinterOption::kNonFiniteForm,
                                        in.ConsumeIntegralInRange(0, 2));
    const int mode = in.ConsumeIntegralInRange(0, 3);
    const float value = any_float(in);
    const int integer = in.ConsumeIntegral<int>();
    if (mode == 3) {
      automatic_formats(in);
    } else {
      const std::string fmt = one_line(in.ConsumeRemainingBytesAsString());
      if (mode == 2) {
        render_everywhere(fmt, value, integer);
      } else {
        analyse_and_render(fmt, mode == 1, value, integer);
      }
    }
  } catch (const coxpct::Stop&) {
  }
  require_records_start_with_blank(session.text());
  return 0;
}
