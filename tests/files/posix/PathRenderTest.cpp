// Path rendering in styles 0, 1, 2 and 4, fresh and from the cache.
#include <gtest/gtest.h>

#include "files/XFileSpec.h"
#include "tests/files/posix/LocationTestSupport.h"

using zqvtest::Parsed;
using zqvtest::ScopedVolumes;
using zqvtest::Utf8;

namespace {

// The root volume "Macintosh HD" is mounted at "/", "Backup" at "/Volumes/Backup", and the home
// folder is "/Users/x".
class PathRender : public ::testing::Test {
 protected:
  PathRender() { m_volumes.SetHome("/Users/x"); }
  ScopedVolumes m_volumes{{{"Macintosh HD", "/"}, {"Backup", "/Volumes/Backup"}}};
};

// Each style array holds the full rendering first and the parent second, matching GetPath with
// true and then false.
struct stcRenderCase {
  const char* path;  // parsed into the location
  const char* style0[2];  // full, parent
  const char* style1[2];
  const char* style2[2];
  const char* style4[2];
};

// Style 1 resolves "~" to the home and folds "..", giving "/Users/x/a.txt", while style 2 keeps
// ".." and drops the "~"; the unmounted "Gone" renders relative in style 1; the parent of "~" is
// "~" and of "/Volumes" is "/"; "%5C" is shown as a backslash in styles 1 and 4, and "%2F" as ":"
// only in style 1.
const stcRenderCase kRenderCases[] = {
    {"/Users/x",
     {"/Volumes/Macintosh HD/Users/x", "/Volumes/Macintosh HD/Users"},
     {"/Users/x", "/Users"},
     {"Macintosh HD:Users:x", "Macintosh HD:Users"},
     {"/Macintosh HD/Users/x", "/Macintosh HD/Users"}},
    {"/Backup/a",
     {"/Volumes/Backup/a", "/Volumes/Backup"},
     {"/Volumes/Backup/a", "/Volumes/Backup"},
     {"Backup:a", "Backup"},
     {"/Volumes/Backup/a", "/Volumes/Backup"}},
    {"/Volumes/Gone/a",
     {"/Volumes/Gone/a", "/Volumes/Gone"},
     {"Gone/a", "Gone"},
     {"Gone:a", "Gone"},
     {"/Gone/a", "/Gone"}},
    {"~/Documents/../a.txt",
     {"~/Documents/../a.txt", "~/Documents/.."},
     {"/Users/x/a.txt", "/Users/x"},
     {"Documents:..:a.txt", "Documents:.."},
     {"/Macintosh HD/Users/x/a.txt", "/Macintosh HD/Users/x"}},
    {"~/..", {"~/..", "~"}, {"/Users", "/"}, {"..", ".."}, {"/Macintosh HD/Users", "/Macintosh HD"}},
    {"~", {"~", "~"}, {"/Users/x", "/Users"}, {"", ""}, {"/Macintosh HD/Users/x", "/Macintosh HD/Users"}},
    {"//srv/share/d",
     {"/Network/srv/share/d", "/Network/srv/share"},
     {"/srv/share/d", "/srv/share"},
     {"srv:share:d", "srv:share"},
     {"/srv/share/d", "/srv/share"}},
    {"//srv", {"/Network/srv", "/Network"}, {"/srv", "/"}, {"srv", "srv"}, {"/srv", "/"}},
    {"/Volumes", {"/", "/"}, {"/", "/"}, {"", ""}, {"/", "/"}},
    {"/", {"/Volumes/Macintosh HD", "/Volumes"}, {"/", "/"}, {"Macintosh HD", "Macintosh HD"},
     {"/Macintosh HD", "/"}},
    {"/a%2Fb/c%5Cd",
     {"/Volumes/Macintosh HD/a%2Fb/c%5Cd", "/Volumes/Macintosh HD/a%2Fb"},
     {"/a:b/c\\d", "/a:b"},
     {"Macintosh HD:a%2Fb:c%5Cd", "Macintosh HD:a%2Fb"},
     {"/Macintosh HD/a%2Fb/c\\d", "/Macintosh HD/a%2Fb"}},
};

TEST_F(PathRender, StylesFullAndParentFreshAndFromTheCache) {
  for (const stcRenderCase& c : kRenderCases) {
    // Indexed by style number; slot 3 is null because the loop below never visits style 3.
    const char* const* expected[] = {c.style0, c.style1, c.style2, nullptr, c.style4};
    // Each style is run on two new specs, parent first and full first, so a cache filled by either
    // call must give the same answers.
    for (int style : {0, 1, 2, 4}) {
      const auto s = static_cast<enumPathStyle>(style);
      // Fresh parent first (it fills the cache with the full rendering), then
      // the full path and the parent again from the cache.
      XFileSpec parentFirst = Parsed(c.path);
      EXPECT_EQ(Utf8(parentFirst.GetPath(s, false)), expected[style][1]) << c.path << " style " << style;
      EXPECT_EQ(Utf8(parentFirst.GetPath(s, true)), expected[style][0]) << c.path << " style " << style;
      XFileSpec fullFirst = Parsed(c.path);
      EXPECT_EQ(Utf8(fullFirst.GetPath(s, true)), expected[style][0]) << c.path << " style " << style;
      EXPECT_EQ(Utf8(fullFirst.GetPath(s, false)), expected[style][1])
          << c.path << " style " << style << " (cached)";
      EXPECT_EQ(Utf8(fullFirst.ErrorString()), "") << c.path << " style " << style;
    }
  }
}

// psWindows sets an error text, but an unknown style such as 5 returns an empty path with no
// error, so an empty result alone does not mean ErrorString is set.
TEST_F(PathRender, StylesThatCannotBeRendered) {
  XFileSpec spec = Parsed("/Users/x");
  EXPECT_EQ(Utf8(spec.GetPath(psWindows, true)), "");
  EXPECT_EQ(Utf8(spec.ErrorString()), "Cannot return Windows style paths on Mac.");
  EXPECT_EQ(Utf8(spec.GetPath(static_cast<enumPathStyle>(5), true)), "");
  EXPECT_EQ(Utf8(spec.ErrorString()), "");

  // A default-constructed spec has no location, so even the internal form is refused.
  XFileSpec none;
  EXPECT_EQ(Utf8(none.GetPath(psInternal, true)), "");
  EXPECT_EQ(Utf8(none.ErrorString()), "A Path has not been defined.");
}

// The first rendering is kept: changing the mount point and calling Advance(15) does not change
// it, but AddFileOrDirName changes the location, and the next rendering picks up the new mount
// point.
TEST_F(PathRender, CachedRenderingOutlivesAMountChangeUntilTheLocationChanges) {
  XFileSpec spec = Parsed("/Backup/a");
  EXPECT_EQ(Utf8(spec.GetPath(psPosix, true)), "/Volumes/Backup/a");
  m_volumes.Volumes()[1].mountPoint = "/Volumes/Backup 2";
  m_volumes.Advance(15);
  EXPECT_EQ(Utf8(spec.GetPath(psPosix, true)), "/Volumes/Backup/a");
  spec.AddFileOrDirName(UniString("b"));
  EXPECT_EQ(Utf8(spec.GetPath(psPosix, true)), "/Volumes/Backup 2/a/b");
}

// The internal form keeps "~" unresolved, so it renders without a home; the POSIX and host forms
// need the home and fail, as does IsValid.
TEST_F(PathRender, HomeThatCannotBeFoundIsNoPath) {
  m_volumes.SetHome("");
  XFileSpec spec = Parsed("~/Documents");
  EXPECT_EQ(Utf8(spec.GetPath(psInternal, true)), "~/Documents");
  for (enumPathStyle style : {psPosix, psHost}) {
    EXPECT_EQ(Utf8(spec.GetPath(style, true)), "");
    EXPECT_EQ(Utf8(spec.ErrorString()), "Could not get User Folder.");
    EXPECT_EQ(Utf8(spec.GetPath(style, false)), "");
  }
  EXPECT_FALSE(spec.IsValid(nullptr, nullptr, false));
  EXPECT_EQ(Utf8(spec.ErrorString()), "Could not get User Folder.");

  // Once the home folder is found again, the location renders (nothing stale
  // was cached).
  m_volumes.SetHome("/Users/x");
  // The failed renderings stored nothing, so the restored home is used at once.
  EXPECT_EQ(Utf8(spec.GetPath(psPosix, true)), "/Users/x/Documents");
}

}  // namespace
