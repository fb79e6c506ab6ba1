// XFileSpec::FindUniqueFileName: counters before the extension, widths, and
// the answers for free names and missing folders.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "files/XFileSpec.h"
#include "files/posix/PosixPath.h"
#include "tests/files/posix/LocationTestSupport.h"
#include "tests/support/TestEnv.h"

namespace fs = std::filesystem;
using zqvtest::Utf8;

namespace {

// Builds an XFileSpec for a native folder path by way of an FSRef, the same route the platform
// references take.
XFileSpec Folder(const std::string& native) {
  XFileSpec spec;
  FSRef ref{native};
  spec.Set(&ref);
  return spec;
}

TEST(FindUniqueFileNameTest, CountersAndWidths) {
  // Each case gives what the folder holds, the wanted name, the counter width and the expected
  // answer. A '/' in a name comes back escaped as %2F. The counter goes before the last dot, even
  // for ".profile". With a width of 1 and the counters 1 to 9 all taken, no name is left, so the
  // answer is empty.
  const struct {
    std::vector<const char*> present;  // files ("name") and folders ("name/")
    const char* name;
    int digits;
    const char* answer;
  } cases[] = {
      {{}, "report.txt", 0, "report.txt"},
      {{}, "a/b.txt", 0, "a%2Fb.txt"},
      {{"report.txt"}, "report.txt", 0, "report1.txt"},
      {{"report.txt", "report1.txt"}, "report.txt", 0, "report2.txt"},
      {{"report.txt"}, "report.txt", 3, "report001.txt"},
      {{"report.txt", "report001.txt"}, "report.txt", 3, "report002.txt"},
      {{"report.txt", "report1.txt", "report2.txt", "report3.txt", "report4.txt", "report5.txt",
        "report6.txt", "report7.txt", "report8.txt", "report9.txt"},
       "report.txt", 1, ""},
      {{"notes", "notes1"}, "notes", 0, "notes2"},
      {{".profile"}, ".profile", 0, "1.profile"},
      {{"data/"}, "data", 0, "data1"},              // a folder takes the name too
      {{"x.txt", "x1.txt/"}, "x.txt", 0, "x2.txt"},  // ... and a counter
      {{"a:b.txt"}, "a/b.txt", 0, "a%2Fb1.txt"},     // the escaped name is the one looked at
  };
  int round = 0;
  for (const auto& c : cases) {
    // Each case gets its own folder, named with a running counter, so the entries of one case
    // never count in another.
    const std::string dir = zqvtest::MakeTempDir("unique" + std::to_string(round++));
    for (const char* entry : c.present) {
      const std::string text = entry;
      // A trailing slash makes a folder; any other entry becomes a one-byte file.
      if (text.back() == '/')
        fs::create_directory(dir + "/" + text);
      else
        std::ofstream(dir + "/" + text) << "x";
    }
    XFileSpec folder = Folder(dir);
    // The folder's path is taken before the lookup and compared after it, so the lookup must leave
    // the spec unchanged.
    const UniString before = folder.GetPath(psInternal, true);
    EXPECT_EQ(Utf8(folder.FindUniqueFileName(UniString(c.name), c.digits)), c.answer) << c.name;
    EXPECT_EQ(folder.GetPath(psInternal, true), before);
  }
}

TEST(FindUniqueFileNameTest, MissingFolderAnswersTheName) {
  const std::string dir = zqvtest::MakeTempDir("unique-missing");
  // Neither level of this folder exists, so no name can be taken and the name comes back as given.
  XFileSpec folder = Folder(dir + "/gone/deeper");
  EXPECT_EQ(Utf8(folder.FindUniqueFileName(UniString("report.txt"), 0)), "report.txt");
  // A spec with no location also answers the plain name, even with a width of 2.
  XFileSpec none;
  EXPECT_EQ(Utf8(none.FindUniqueFileName(UniString("report.txt"), 2)), "report.txt");
}

}  // namespace
