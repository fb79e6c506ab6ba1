// Path parsing: every accepted form, against the volumes of the examples.
#include <gtest/gtest.h>

#include "files/XFileSpec.h"
#include "tests/files/posix/LocationTestSupport.h"

using zqvtest::ScopedVolumes;
using zqvtest::Utf8;

namespace {

// Each test runs against the volume list from MacVolumes, held in m_volumes for the test's whole
// life.
class PathParse : public ::testing::Test {
 protected:
  ScopedVolumes m_volumes{zqvtest::MacVolumes()};
};

// The elements are checked through the internal form (style 0), which writes
// them as stored: "/" + each element, "~" first for a home location, "/" for
// the empty list.
TEST_F(PathParse, AcceptedFormsGiveTheirElements) {
  // Each case gives a path, its expected internal rendering and the expected protocol; "/a/b/../c"
  // folds to "a/c", ".." at the volume root is dropped for "/../a" but "/a/../.." climbs to the
  // empty list, while under "~" the ".." is kept unfolded, and "~abc" is a plain name, not a home.
  const struct {
    const char* path;
    const char* elements;
    const char* protocol;
  } cases[] = {
      // host references
      {"FileMac:/Macintosh HD/Users/x/db.fp7", "/Volumes/Macintosh HD/Users/x/db.fp7", "FileMac"},
      {"file:/Macintosh HD/Users/x", "/Volumes/Macintosh HD/Users/x", "file"},
      {"MOVIEWIN:/Backup/m.mov", "/Volumes/Backup/m.mov", "MOVIEWIN"},
      // absolute, on the root volume or a named volume
      {"/Users/x", "/Volumes/Macintosh HD/Users/x", ""},
      {"/Backup/x", "/Volumes/Backup/x", ""},
      {"/Volumes/Backup 1/x", "/Volumes/Backup/x", ""},
      {"/Volumes/Backup/x", "/Volumes/Backup/x", ""},
      {"/volumes/macintosh hd/x", "/Volumes/macintosh hd/x", ""},
      {"/Volumes", "/", ""},
      {"/", "/Volumes/Macintosh HD", ""},
      {"/a/./b//c/", "/Volumes/Macintosh HD/a/b/c", ""},
      {"/a/b/../c", "/Volumes/Macintosh HD/a/c", ""},
      {"/../a", "/Volumes/Macintosh HD/a", ""},
      {"/a/../..", "/", ""},
      // a volume that is not mounted stays a volume (and is refused later)
      {"/Volumes/NotMounted/x", "/Volumes/NotMounted/x", ""},
      // home
      {"~", "~", ""},
      {"~/", "~", ""},
      {"~/Documents/a.txt", "~/Documents/a.txt", ""},
      {"~/a/../b", "~/a/../b", ""},
      {"~/./a//b/", "~/a/b", ""},
      {"~abc", "/Volumes/Macintosh HD/~abc", ""},
      // servers
      {"//srv", "/Network/srv", ""},
      {"//srv/share/dir/", "/Network/srv/share/dir", ""},
      {"/network/srv/share", "/Network/srv/share", ""},
      {"/Network/srv/a/../b", "/Network/srv/b", ""},
      {"\\\\srv\\share\\d", "/Network/srv/share/d", ""},
      // Mac OS 9 and Windows forms
      {"Macintosh HD:Users:x", "/Volumes/Macintosh HD/Users/x", ""},
      {"Backup:a/b:c", "/Volumes/Backup/a%2Fb/c", ""},
      {":rel:x", "/Volumes/Macintosh HD/rel/x", ""},
      {"C:\\dir\\a.txt", "/Volumes/Macintosh HD/C/dir/a.txt", ""},
      {"C:/dir/a.txt", "/Volumes/Macintosh HD/C/dir/a.txt", ""},
      {"/C:/x", "/Volumes/Macintosh HD/C/x", ""},
      {"/a:b/c", "/Volumes/Macintosh HD/ab/c", ""},
      {"/ab:c/d", "/Volumes/Macintosh HD/ab%2Fc/d", ""},
      {"dir\\a/b.txt", "/Volumes/Macintosh HD/dir/a%2Fb.txt", ""},
      // escapes
      {"/50%", "/Volumes/Macintosh HD/50%25", ""},
      {"/a%2fb", "/Volumes/Macintosh HD/a%2Fb", ""},
      {"/a\\b", "/Volumes/Macintosh HD/a%5Cb", ""},
      {"/x**PERCENT**2F", "/Volumes/Macintosh HD/x**PERCENT**2F", ""},
      // relative without a host prefix: below the root
      {"a.txt", "/Volumes/Macintosh HD/a.txt", ""},
      {"sub/a.txt", "/Volumes/Macintosh HD/sub/a.txt", ""},
  };
  // The escape cases show the rules: a literal "%" becomes "%25", an existing "%2f" is uppercased,
  // a backslash inside a POSIX element becomes "%5C", and "**PERCENT**" stays literal; a colon
  // after a single letter is dropped ("/a:b" gives "ab"), other colons become "%2F".
  for (const auto& c : cases) {
    XFileSpec spec;
    // Streaming ErrorString into the failure message shows the parser's reason when a form is
    // rejected.
    EXPECT_TRUE(spec.Set(UniString(c.path))) << c.path << ": " << Utf8(spec.ErrorString());
    EXPECT_EQ(Utf8(spec.GetPath(psInternal, true)), c.elements) << c.path;
    EXPECT_EQ(Utf8(spec.GetProtocol()), c.protocol) << c.path;
    // A successful Set leaves no error text behind.
    EXPECT_EQ(Utf8(spec.ErrorString()), "") << c.path;
  }
}

// Every case first sets a valid location, so the checks below show that a failed parse discards it
// instead of leaving the old one in place.
TEST_F(PathParse, FailuresLeaveNoLocation) {
  const struct {
    const char* path;
    const char* error;
  } cases[] = {
      {"", "No path or file name was specified."},
      {"file:", "No path or file name was specified."},
      {"//", "UNC Path does not appear to be complete (missing server name and share name)."},
      {"\\\\", "UNC Path does not appear to be complete (missing server name and share name)."},
      // judged after "." and ".." are folded away
      {"//..", "UNC Path does not appear to be complete (missing server name and share name)."},
      {"//./", "UNC Path does not appear to be complete (missing server name and share name)."},
      {"//srv/..", "UNC Path does not appear to be complete (missing server name and share name)."},
      {"/Network/..", "UNC Path does not appear to be complete (missing server name and share name)."},
  };
  for (const auto& c : cases) {
    XFileSpec spec;
    spec.Set(UniString("/Users/x"));
    EXPECT_FALSE(spec.Set(UniString(c.path))) << c.path;
    EXPECT_EQ(Utf8(spec.ErrorString()), c.error) << c.path;
    // Nothing acts on "/" or on the previous location after a failed parse.
    EXPECT_EQ(Utf8(spec.GetPath(psPosix, true)), "") << c.path;
    EXPECT_EQ(Utf8(spec.ErrorString()), "A Path has not been defined.") << c.path;
    EXPECT_FALSE(spec.IsValid(nullptr, nullptr, false)) << c.path;
  }
}

// A failed Set with an empty path keeps the protocol from the last good parse; a new path without
// a prefix clears it.
TEST_F(PathParse, ProtocolSurvivesAnEmptyPathOnly) {
  XFileSpec spec;
  spec.Set(UniString("imagemac:/Backup/a.png"));
  EXPECT_EQ(Utf8(spec.GetProtocol()), "imagemac");
  spec.Set(UniString(""));
  EXPECT_EQ(Utf8(spec.GetProtocol()), "imagemac");
  spec.Set(UniString("/Backup/a.png"));
  EXPECT_EQ(Utf8(spec.GetProtocol()), "");
}

// Separators become "/", a colon inside an element becomes "%2F", a literal "%" becomes "%25",
// existing escapes are uppercased and a drive letter loses its colon; "HD:" gives "HD/" and a
// leading "/" or "\" is kept as "/".
TEST_F(PathParse, NormalizePathDelimiters) {
  const struct {
    const char* path;
    const char* normalized;
  } cases[] = {
      {"/ab:c/d%e", "/ab%2Fc/d%25e"},      {"HD:a/b:c", "HD/a%2Fb/c"},      {"C:\\x/y\\z", "C/x%2Fy/z"},
      {"C:/x:y", "C/x%2Fy"},            {"/C:/x", "/C/x"},                {"a%2fb%5c", "a%2Fb%5C"},
      {"name", "name"},                 {"50%", "50%25"},                 {"HD:", "HD/"},
      {"\\a\\b", "/a/b"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Utf8(XFileSpec::NormalizePathDelimiters(UniString(c.path))), c.normalized) << c.path;
}

// A volume named "A=B" mounted at "/mnt/x=y": parsing by name renders its mount point in POSIX and
// host style, and parsing by mount point renders the volume name in internal style, so "=" in
// either is kept as an ordinary character.
TEST_F(PathParse, VolumeNamesAndMountPointsHoldingEquals) {
  m_volumes.Volumes().push_back({"A=B", "/mnt/x=y"});
  EXPECT_EQ(Utf8(zqvtest::Parsed("/A=B/f").GetPath(psPosix, true)), "/mnt/x=y/f");
  EXPECT_EQ(Utf8(zqvtest::Parsed("/Volumes/x=y/f").GetPath(psInternal, true)), "/Volumes/A=B/f");
  EXPECT_EQ(Utf8(zqvtest::Parsed("/Volumes/A=B/f").GetPath(psHost, true)), "/mnt/x=y/f");
}

}  // namespace
