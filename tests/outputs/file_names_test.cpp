// The names of the files beside the one the user named, and a rendered
// document written under such a name.
#include "outputs/file_names.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <stdexcept>
#include <string>

#include "outputs/file_write.h"
#include "tests/support/svg_reading.h"
#include "tests/support/temporary_directory.h"

namespace coxpct::outputs {
namespace {

using coxpct::testing::read_file;
using coxpct::testing::TemporaryDirectory;

// The number goes before the last dot of the final path component only: "curves.v2.svg" splits at
// its second dot, while the dot in "out.d/curves" belongs to the folder and the number lands at
// the end. A name whose only dot comes first counts as having no extension, so ".svg" gives
// ".svg-1".
TEST(PlotFileName, PutsThePassNumberBeforeTheExtension) {
  struct Case {
    const char* requested;
    int pass;
    const char* expected;
  };
  const Case cases[] = {
      {"curves.svg", 1, "curves-1.svg"},
      {"curves.svg", 2, "curves-2.svg"},
      {"curves", 3, "curves-3"},
      {"out/curves.svg", 12, "out/curves-12.svg"},
      {"out.d/curves", 1, "out.d/curves-1"},
      {"out/curves.v2.svg", 1, "out/curves.v2-1.svg"},
      {".svg", 1, ".svg-1"},
      {"out/.svg", 1, "out/.svg-1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(plot_file_name(c.requested, c.pass), c.expected) << c.requested;
  }
}

TEST(DifferencePlotFileName, CarriesTheWordDifference) {
  EXPECT_EQ(difference_plot_file_name("curves.svg"), "curves-difference.svg");
  EXPECT_EQ(difference_plot_file_name("out.d/curves"), "out.d/curves-difference");
}

// At namespace scope, so the captureless lambdas below can return it.
const char* const kDocument = "<svg xmlns=\"http://www.w3.org/2000/svg\"/>\n";

TEST(RenderedFile, IsWrittenWholeUnderItsNameAndNothingElseIsLeft) {
  TemporaryDirectory dir;
  // With an empty path the names below would start at the root folder, so the test stops here.
  ASSERT_FALSE(dir.path().empty());
  const FileWrite written =
      write_rendered(plot_file_name(dir.path() + "/curves.svg", 3), [] { return kDocument; });
  ASSERT_TRUE(written.ok) << written.error;
  EXPECT_EQ(written.path, dir.path() + "/curves-3.svg");
  EXPECT_EQ(read_file(written.path), kDocument);
  // Counts the folder's entries: a temporary file left beside the result would make it two.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            1);
}

// A folder that does not exist, and a rendering that fails: each is a file
// not written, named in its sentence, and nothing is created.
TEST(RenderedFile, ThatCannotBeWrittenIsReportedByName) {
  TemporaryDirectory dir;
  ASSERT_FALSE(dir.path().empty());
  // The rendering itself succeeds here, so the failure can come only from the absent folder.
  const FileWrite missing = write_rendered(plot_file_name(dir.path() + "/missing/curves.svg", 1),
                                           [] { return kDocument; });
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.path, dir.path() + "/missing/curves-1.svg");
  EXPECT_NE(missing.error.find(missing.path), std::string::npos) << missing.error;

  const std::string path = difference_plot_file_name(dir.path() + "/curves.svg");
  // The return type is spelled out because a body that only throws would be deduced as void. The
  // exception must come back as a FileWrite carrying its what() text; one that escaped would fail
  // the test.
  const FileWrite failed =
      write_rendered(path, []() -> std::string { throw std::runtime_error("no room"); });
  EXPECT_FALSE(failed.ok);
  EXPECT_EQ(failed.error, "cannot write " + path + ": no room");
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace coxpct::outputs
