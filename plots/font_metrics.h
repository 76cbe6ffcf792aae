// The advance widths of the font the pictures name first, DejaVu Sans (and
// its bold face), as tables generated once from Debian's fonts-dejavu-core
// by scripts/make-font-metrics. Every text of a picture is measured with
// them, so that a label is placed and sized to its text wherever the
// picture is opened: a viewer without DejaVu Sans falls back to Helvetica
// or Arial, whose letters are narrower, so the boxes still hold the text.
// Kerning is left out, which only makes a measured width a little larger.
// plots/text_layout.h measures and wraps texts with them.
#pragma once

#include <cstddef>

namespace coxpct::plots::fonts {

// Consecutive code points first..last, whose widths start at `offset` of
// the face's table.
struct CodeRun {
  char32_t first;
  char32_t last;
  std::size_t offset;
};

struct Face {
  int units_per_em;
  int ascent;   // above the baseline, in font units
  int descent;  // below it
  const CodeRun* runs;
  std::size_t run_count;
  const unsigned short* widths;
};

extern const Face kRegular;
extern const Face kBold;

}  // namespace coxpct::plots::fonts
