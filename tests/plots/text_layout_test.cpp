#include "plots/text_layout.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "plots/svg.h"
#include "tests/support/png_image.h"
#include "tests/support/temporary_directory.h"

namespace coxpct::plots::text {
namespace {

// Advance widths of DejaVu Sans in units of 2048 per em, as its hmtx table
// gives them: M 1767, i 569, space 651, the minus sign 1716; bold M 2038.
TEST(TextWidth, AddsTheFontsAdvanceWidths) {
  EXPECT_DOUBLE_EQ(width("M", Font{2048.0}), 1767.0);
  EXPECT_DOUBLE_EQ(width("Mi M", Font{2048.0}), 1767.0 + 569.0 + 651.0 + 1767.0);
  EXPECT_DOUBLE_EQ(width("\u2212", Font{2048.0}), 1716.0);
  EXPECT_DOUBLE_EQ(width("M", Font{2048.0, true}), 2038.0);
  EXPECT_DOUBLE_EQ(width("M", Font{13.0}), 1767.0 * 13.0 / 2048.0);
  EXPECT_DOUBLE_EQ(width("", Font{13.0}), 0.0);
  // A character the tables do not hold, and a byte that starts none, count
  // one em each.
  EXPECT_DOUBLE_EQ(width("\u65e5", Font{10.0}), 10.0);
  EXPECT_DOUBLE_EQ(width("\xff", Font{10.0}), 10.0);
  EXPECT_EQ(code_points("a\u00e4\u2026\xff"), (std::u32string{U'a', 0xE4, 0x2026, 0xFFFD}));
  EXPECT_GT(ascent(Font{13.0}), 0.9 * 13.0);
  EXPECT_GT(descent(Font{13.0}), 0.2 * 13.0);
}

TEST(TextWrap, BreaksBetweenWordsAndSplitsOnlyAWordTooWideForALine) {
  const Font font{13.0};
  const std::string text = "one two three four five six seven eight nine ten";
  for (double room : {60.0, 120.0, 200.0, 1000.0}) {
    SCOPED_TRACE(room);
    const std::vector<std::string> lines = wrap(text, font, room);
    std::string joined;
    for (const std::string& line : lines) {
      EXPECT_LE(width(line, font), room) << line;
      EXPECT_FALSE(line.empty());
      joined += (joined.empty() ? "" : " ") + line;
    }
    EXPECT_EQ(joined, text);
  }
  EXPECT_EQ(wrap(text, font, 1000.0).size(), 1u);
  const std::vector<std::string> split = wrap("a\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4b", font, 30.0);
  ASSERT_GT(split.size(), 1u);
  std::string joined;
  for (const std::string& line : split) {
    EXPECT_LE(width(line, font), 30.0);
    joined += line;
  }
  EXPECT_EQ(joined, "a\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4b");  // no character cut
  EXPECT_EQ(wrap("", font, 100.0), (std::vector<std::string>{""}));
}

TEST(ShortenedApart, KeepsLabelsThatARowNeedsToBeToldApart) {
  const Font font{12.0};
  struct Case {
    std::vector<std::string> labels;
    double room;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      // Both fit: as they are.
      {{"Standard", "Test"}, 100.0, {"Standard", "Test"}},
      // They differ early: cut at the end.
      {{"alpha group of the trial", "beta group of the trial"}, 80.0, {}},
      // They differ at the end only: cut at the start.
      {{"treatment_arm_of_the_trial = A", "treatment_arm_of_the_trial = B"}, 80.0, {}},
      // They differ in the middle: a window around the difference.
      {{"a very long shared beginning X and a long shared end",
        "a very long shared beginning Y and a long shared end"},
       120.0,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.labels[0]);
    const std::vector<std::string> shown = shortened_apart(c.labels, font, c.room);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_NE(shown[0], shown[1]);
    for (const std::string& s : shown) EXPECT_LE(width(s, font), c.room) << s;
    if (!c.shown.empty()) {
      EXPECT_EQ(shown, c.shown);
    }
  }
  // Cut at the end, at the start and around the difference, in that order
  // of preference.
  EXPECT_EQ(shortened_apart({"alpha group of the trial", "beta group of the trial"}, font, 80.0)[0]
                .substr(0, 5),
            "alpha");
  EXPECT_EQ(shortened_apart({"treatment_arm_of_the_trial = A", "treatment_arm_of_the_trial = B"},
                            font, 80.0)[1]
                .substr(0, 3),
            "\u2026");
  EXPECT_NE(shortened_apart({"a very long shared beginning X and a long shared end",
                             "a very long shared beginning Y and a long shared end"},
                            font, 120.0)[0]
                .find("X"),
            std::string::npos);
  // Labels that no cut keeps apart are left whole.
  EXPECT_EQ(shortened_apart({"same", "same"}, font, 10.0), (std::vector<std::string>{"same", "same"}));
  EXPECT_EQ(shortened("Gruppe \u00e4\u00e4\u00e4", font, width("Gruppe \u2026", font)),
            "Gruppe \u2026");
}

// The tables are those of the font the renderer draws with: a line of text
// rendered by rsvg-convert in DejaVu Sans covers as many pixels across as
// its measured width, less the side bearings of its first and last letters
// and less its kerning.
TEST(TextWidth, MatchesTheWidthTheRendererDraws) {
  if (!testing::have_rsvg_convert()) GTEST_SKIP() << "rsvg-convert is not installed";
  if (std::system("fc-list 2>/dev/null | grep -q DejaVuSans.ttf") != 0) {
    GTEST_SKIP() << "DejaVu Sans is not installed";
  }
  testing::TemporaryDirectory dir;
  ASSERT_FALSE(dir.path().empty());
  const std::vector<std::pair<std::string, bool>> texts = {
      {"Number at risk: 12345 subjects, 0.5 level", false},
      {"treatment arm A: standard care \u2212 \u00e4\u00f6\u00fc", false},
      {"Standard vs Test: adjusted survival", true},
  };
  for (const auto& [content, bold] : texts) {
    SCOPED_TRACE(content);
    const Font font{18.0, bold};
    const double measured = width(content, font);
    const std::string svg_path = dir.path() + "/text.svg";
    std::ofstream(svg_path) << svg::document_head(900, 40, "t")
                            << "<text x=\"10\" y=\"28\" font-size=\"18\""
                            << (bold ? " font-weight=\"bold\"" : "") << ">"
                            << svg::xml_escape(content) << "</text></svg>\n";
    const std::string png = dir.path() + "/text.png";
    ASSERT_TRUE(testing::render_png(svg_path, png));
    const testing::RgbImage image = testing::read_png(png);
    ASSERT_FALSE(image.empty());
    int first = image.width, last = -1;
    for (int y = 0; y < image.height; ++y) {
      for (int x = 0; x < image.width; ++x) {
        const std::size_t at = 3 * (static_cast<std::size_t>(y) * image.width + x);
        if (image.rgb[at] < 160) {
          first = std::min(first, x);
          last = std::max(last, x);
        }
      }
    }
    ASSERT_GE(last, first);
    const double inked = last - first + 1;
    // Side bearings and kerning take at most a fraction of an em.
    EXPECT_LE(inked, measured + 1.0);
    EXPECT_GE(inked, measured - 0.5 * font.size);
  }
}

}  // namespace
}  // namespace coxpct::plots::text
