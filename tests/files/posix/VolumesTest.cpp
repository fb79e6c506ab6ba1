// Volumes, the root volume, system folders, the home folder, platform
// references, Mac error texts and the locations of plug-in and application.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "core/DebugLog.h"
#include "files/XFileSpec.h"
#include "files/posix/FilePlatform.h"
#include "files/posix/PosixPath.h"
#include "tests/files/posix/LocationTestSupport.h"
#include "tests/support/ScopedDebugLevel.h"
#include "tests/support/TestEnv.h"

namespace fs = std::filesystem;
using zqvtest::ScopedEnv;
using zqvtest::ScopedVolumes;
using zqvtest::Utf8;

namespace {

// Turns each item into UTF-8, so whole lists compare and print in failure messages.
std::vector<std::string> Items(const UniStringList& list) {
  std::vector<std::string> items;
  for (const UniString& item : list) items.push_back(Utf8(item));
  return items;
}

TEST(Volumes, CacheListsTheRootFirstAndLivesFifteenSeconds) {
  // The scoped volume list comes with a clock that the test moves by hand through Advance.
  ScopedVolumes volumes(zqvtest::MacVolumes());
  UniStringList list;
  // The count includes the root twice: once first and once in its own place. Each item reads
  // "name=path", and the root's path is empty.
  EXPECT_EQ(XFileSpec::GetVolumeNames(&list), 3);
  EXPECT_EQ(Items(list), (std::vector<std::string>{"Macintosh HD=", "Macintosh HD=", "Backup=/Volumes/Backup 1"}));
  // Enumerations counts how often the volume list was read, so an unchanged count shows that the
  // cache answered.
  const int asked = volumes.Enumerations();

  volumes.Volumes().push_back({"Stick", "/media/stick/"});
  // Fourteen seconds in, the cache still answers the old three volumes, although a fourth has been
  // added.
  volumes.Advance(14);
  EXPECT_EQ(XFileSpec::GetVolumeNames(&list), 3);
  EXPECT_EQ(volumes.Enumerations(), asked);

  // At fifteen seconds the cache has expired. The list is read again, and the new volume appears
  // with its trailing slash dropped.
  volumes.Advance(1);
  EXPECT_EQ(XFileSpec::GetVolumeNames(&list), 4);
  EXPECT_GT(volumes.Enumerations(), asked);
  EXPECT_EQ(Utf8(list.At(3)), "Stick=/media/stick");
  // A null list is allowed and still answers the count.
  EXPECT_EQ(XFileSpec::GetVolumeNames(nullptr), 4);

  // The shutdown step frees the cache; the next use makes it again.
  const int before = volumes.Enumerations();
  // Calling the file layer's clean-up directly must free the cache even though it has not expired.
  CleanUpXFileSpec();
  EXPECT_EQ(XFileSpec::GetVolumeNames(&list), 4);
  EXPECT_GT(volumes.Enumerations(), before);
}

TEST(Volumes, RootVolumeNameIsCachedToo) {
  ScopedVolumes volumes(zqvtest::MacVolumes());
  // The root name is served from the same cache, so the rename shows only once fifteen seconds
  // have passed.
  EXPECT_EQ(Utf8(XFileSpec::GetRootVolumeName()), "Macintosh HD");
  volumes.Volumes()[0].name = "Renamed HD";
  volumes.Advance(14);
  EXPECT_EQ(Utf8(XFileSpec::GetRootVolumeName()), "Macintosh HD");
  volumes.Advance(1);
  EXPECT_EQ(Utf8(XFileSpec::GetRootVolumeName()), "Renamed HD");
}

TEST(Volumes, TheRealListHoldsTheRootVolumeOnly) {
  UniStringList list;
  // Without a scoped list, only the root, named "Linux HD", is listed, first and again in its own
  // place.
  EXPECT_EQ(XFileSpec::GetVolumeNames(&list), 2);
  EXPECT_EQ(Items(list), (std::vector<std::string>{"Linux HD=", "Linux HD="}));
  EXPECT_EQ(Utf8(XFileSpec::GetRootVolumeName()), "Linux HD");
  // Linux mounts are folders of the root volume, whatever their names.
  EXPECT_EQ(Utf8(zqvtest::Parsed("/boot/efi/x").GetPath(psInternal, true)), "/Volumes/Linux HD/boot/efi/x");
  EXPECT_EQ(Utf8(zqvtest::Parsed("/home/u").GetPath(psHost, true)), "/Linux HD/home/u");
}

TEST(Volumes, MacErrorTexts) {
  const struct {
    long err;
    const char* text;
  } cases[] = {
      {0, "0 (No Error)"},           {-33, "-33 (Directory Full)"},       {-34, "-34 (Disk Full)"},
      {-35, "-35 (No Such Volume)"}, {-42, "-42 (Too Many Files Open)"},  {-43, "-43 (File Not Found)"},
      {-44, "-44 (Disk is Write Protected)"}, {-45, "-45 (File is Locked)"}, {-46, "-46 (Volume is Locked)"},
      {-47, "-47 (File/Folder is in use)"},   {-48, "-48 (Duplicate Filename)"},
      {-50, "-50 (Parameter Error)"},         {-53, "-53 (Volume was Ejected)"},
      {-54, "-54 (Permission Error)"},        {-56, "-56 (No Such Drive)"},
      {-61, "-61 (Write Permission Error)"},  {-120, "-120 (Folder Not Found)"},
      {-124, "-124 (Volume was Disconnected)"}, {-36, "-36"}, {-37, "-37"}, {-1303, "-1303"}, {7, "7"},
  };
  // Known codes get their name in parentheses. The others, such as -36, -37, -1303 and the
  // positive 7, are answered as the bare number.
  for (const auto& c : cases) EXPECT_EQ(Utf8(XFileSpec::GetMacError(c.err)), c.text) << c.err;
}

TEST(Volumes, OperatingSystemErrorsMapToMacErrors) {
  const struct {
    int err;
    long mac;
  } cases[] = {
      {ENOENT, -43},  {ENOTDIR, -120}, {EEXIST, -48},  {ENOTEMPTY, -47},     {EBUSY, -47},
      {EROFS, -44},   {ENOSPC, -34},   {EDQUOT, -34},  {EMFILE, -42},        {ENAMETOOLONG, -37},
      {EINVAL, -50},  {EISDIR, -50},   {ELOOP, -50},   {ENODEV, -35},        {ENXIO, -35},
      {EXDEV, -1303}, {EACCES, -54},   {EPERM, -54},   {EIO, -36},           {0, -36},
  };
  // Several errnos share one code: ENOSPC and EDQUOT both give -34. Errno 0 gives the same -36 as
  // EIO.
  for (const auto& c : cases) EXPECT_EQ(FilePlatform::MacErrorFromErrno(c.err), c.mac) << c.err;
}

// ------------------------------------------------------------------ system folders

std::string Native(XFileSpec& spec) { return Utf8(spec.GetPath(psPosix, true)); }

// True only for an existing folder; a failed stat, as for a missing path, answers false.
bool IsFolder(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

class SystemFolders : public ::testing::Test {
 protected:
  // m_root is declared before the ScopedEnv members, so it is built first and can be used to make
  // their values, all of which point into the test's own folder.
  SystemFolders()
      : m_root(zqvtest::MakeTempDir("sysfolders")),
        m_home("HOME", (m_root + "/home").c_str()),
        m_config("XDG_CONFIG_HOME", (m_root + "/config").c_str()),
        m_data("XDG_DATA_HOME", (m_root + "/data").c_str()),
        m_temp("TMPDIR", (m_root + "/tmp").c_str()) {
    // Only the home folder is made here; config, data and tmp are left missing so that the lookups
    // must make them.
    fs::create_directories(m_root + "/home");
  }

  // Takes an int so tests can also pass values outside the enum, such as 10 and -1.
  bool Find(int folder, XFileSpec* spec) { return spec->FindSysFolder(static_cast<enumSysFolder>(folder)); }

  std::string m_root;
  ScopedEnv m_home, m_config, m_data, m_temp;
};

TEST_F(SystemFolders, EachFolderUnderTheTestHome) {
  // Each case pairs a folder number with the path expected under the fixture's variables; numbers
  // 2 and 7 are tested separately.
  const struct {
    int folder;
    std::string path;
  } cases[] = {
      {0, "/usr"},
      {1, m_root + "/home/Desktop"},
      {3, m_root + "/data/Trash/files"},
      {4, m_root + "/config/autostart"},
      {5, m_root + "/config"},
      {6, m_root + "/tmp"},
      {8, m_root + "/home/Documents"},
      {9, m_root + "/tmp"},
  };
  for (const auto& c : cases) {
    XFileSpec spec;
    EXPECT_TRUE(Find(c.folder, &spec)) << c.folder << ": " << Utf8(spec.ErrorString());
    EXPECT_EQ(Native(spec), c.path) << c.folder;
    EXPECT_TRUE(IsFolder(c.path)) << c.folder;  // made when missing
  }
  struct stat st;
  ASSERT_EQ(stat((m_root + "/config").c_str(), &st), 0);
  // The config folder that the lookup made must be private to its owner: 0700 once the type bits
  // are masked off.
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  XFileSpec spec;
  EXPECT_TRUE(Find(0, &spec));
  // /usr lies on the root volume, so its element path is /Volumes/Linux HD/usr.
  EXPECT_EQ(Utf8(spec.GetPath(psInternal, true)), "/Volumes/Linux HD/usr");
}

TEST_F(SystemFolders, ApplicationsFolderIsNeverMade) {
  XFileSpec spec;
  // The answer depends on the machine. If /opt exists it is answered; otherwise the lookup fails
  // with -43 and must not create it.
  if (IsFolder("/opt")) {
    EXPECT_TRUE(Find(7, &spec));
    EXPECT_EQ(Native(spec), "/opt");
  } else {
    EXPECT_FALSE(Find(7, &spec));
    EXPECT_EQ(Utf8(spec.ErrorString()), "Error getting System Folder: -43 (File Not Found)");
    EXPECT_FALSE(IsFolder("/opt"));
  }
}

TEST_F(SystemFolders, FailuresKeepTheLocationAndAreLogged) {
  XFileSpec spec = zqvtest::Parsed("/usr");
  // A failed lookup must leave the spec's earlier location, here /usr, untouched.
  EXPECT_FALSE(Find(2, &spec));
  EXPECT_EQ(Utf8(spec.ErrorString()), "Error getting System Folder: -43 (File Not Found)");
  EXPECT_EQ(Native(spec), "/usr");

  // The debug level is set to errors for this scope, and debugging is started so that the failures
  // below are logged.
  zqvtest::ScopedDebugLevel debugLevel(dlError);
  InitDebug();
  {
    // The sink captures log lines only while it lives inside this block.
    XDebugCaptureSink sink;
    EXPECT_FALSE(Find(10, &spec));
    EXPECT_EQ(Utf8(spec.ErrorString()), "Unknown System Folder Type.");
    EXPECT_FALSE(Find(-1, &spec));
    // Only the first captured line is inspected; it must carry the error marker and the function
    // name followed by the text.
    ASSERT_FALSE(sink.Lines().empty());
    const std::string line = Utf8(sink.Lines().front());
    EXPECT_NE(line.find("Err : "), std::string::npos) << line;
    EXPECT_NE(line.find("XFileSpec::FindSysFolder: Unknown System Folder Type."), std::string::npos) << line;
  }
}

TEST_F(SystemFolders, XdgSettingsAndTheirFallbacks) {
  // User folders from "user-dirs.dirs", "$HOME/..." or absolute.
  fs::create_directories(m_root + "/config");
  // The file gives one folder relative to $HOME and one as an absolute path; its comment line must
  // be skipped.
  std::ofstream(m_root + "/config/user-dirs.dirs")
      << "# written by a test\n"
      << "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
      << "XDG_DOCUMENTS_DIR=\"" << m_root << "/docs\"\n";
  XFileSpec spec;
  EXPECT_TRUE(Find(1, &spec));
  EXPECT_EQ(Native(spec), m_root + "/home/Schreibtisch");
  EXPECT_TRUE(Find(8, &spec));
  EXPECT_EQ(Native(spec), m_root + "/docs");
  {
    // An XDG_DESKTOP_DIR variable outranks the file's entry for the Desktop.
    ScopedEnv desktop("XDG_DESKTOP_DIR", (m_root + "/desk").c_str());
    EXPECT_TRUE(Find(1, &spec));
    EXPECT_EQ(Native(spec), m_root + "/desk");
  }

  // XDG variables count only when absolute.
  {
    // Relative and empty values are ignored. Config and data fall back to folders under $HOME, and
    // a relative TMPDIR falls back to /tmp.
    ScopedEnv config("XDG_CONFIG_HOME", "relative/config");
    ScopedEnv data("XDG_DATA_HOME", "");
    ScopedEnv temp("TMPDIR", "tmp");
    EXPECT_TRUE(Find(5, &spec));
    EXPECT_EQ(Native(spec), m_root + "/home/.config");
    EXPECT_TRUE(Find(3, &spec));
    EXPECT_EQ(Native(spec), m_root + "/home/.local/share/Trash/files");
    EXPECT_TRUE(Find(6, &spec));
    EXPECT_EQ(Native(spec), "/tmp");
  }
}

TEST_F(SystemFolders, HomeFolderAndItsFailure) {
  XFileSpec spec;
  UniStringList home;
  spec.GetUserPath(&home);
  EXPECT_EQ(Utf8(spec.ErrorString()), "");
  // ~ expands to $HOME, and any .. after it is resolved, so ~/a/../b ends in /home/b.
  EXPECT_EQ(Utf8(zqvtest::Parsed("~").GetPath(psPosix, true)), m_root + "/home");
  EXPECT_EQ(Utf8(zqvtest::Parsed("~/a/../b").GetPath(psPosix, true)), m_root + "/home/b");
  // More than two elements means the path goes past "Volumes" and the volume name into the home
  // folder.
  ASSERT_GT(home.Count(), 2u);
  EXPECT_EQ(Utf8(home.At(0)), "Volumes");
  EXPECT_EQ(Utf8(home.At(1)), "Linux HD");

  ScopedVolumes volumes(zqvtest::VolumeList{{"Linux HD", "/"}});
  // An empty home leaves no user folder: the list is emptied and the error text is set.
  volumes.SetHome("");
  spec.GetUserPath(&home);
  EXPECT_EQ(home.Count(), 0u);
  EXPECT_EQ(Utf8(spec.ErrorString()), "Could not get User Folder.");
}

// ------------------------------------------------------------------ references

TEST(PlatformReferences, NativePathsBecomeElements) {
  const std::string stick = zqvtest::MakeTempDir("stick");
  ScopedVolumes volumes(zqvtest::VolumeList{{"Linux HD", "/"}, {"Stick", stick}, {"Backup", "/Volumes/Backup 1"}});
  // Native paths become /Volumes/<name>/... elements. ':' becomes %2F, '%' becomes %25 and '\'
  // becomes %5C. A volume matches only on a whole folder name, so the stick's path with "x"
  // appended stays on the root. A folder under /Volumes that is not a listed volume also stays on
  // the root.
  const struct {
    std::string native;
    std::string elements;
  } cases[] = {
      {"/", "/Volumes/Linux HD"},
      {"/Users/x/", "/Volumes/Linux HD/Users/x"},
      {"/tmp/a:b", "/Volumes/Linux HD/tmp/a%2Fb"},
      {"/tmp/50%/c\\d", "/Volumes/Linux HD/tmp/50%25/c%5Cd"},
      {stick, "/Volumes/Stick"},
      {stick + "/f.txt", "/Volumes/Stick/f.txt"},
      {stick + "x/f.txt", "/Volumes/Linux HD" + stick + "x/f.txt"},
      {"/Volumes/Backup 1/a", "/Volumes/Backup/a"},
      {"/Volumes/Elsewhere/a", "/Volumes/Linux HD/Volumes/Elsewhere/a"},
  };
  for (const auto& c : cases) {
    XFileSpec spec;
    FSRef ref{c.native};
    EXPECT_TRUE(spec.Set(&ref)) << c.native;
    EXPECT_EQ(Utf8(spec.GetPath(psInternal, true)), c.elements) << c.native;
  }

  XFileSpec spec = zqvtest::Parsed("/Users/x");
  // Three references are refused: an empty path, a relative path, and a path with a byte that is
  // not valid UTF-8.
  for (const char* bad : {"", "relative/x", "/bad\xff"}) {
    FSRef ref{bad};
    EXPECT_FALSE(spec.Set(&ref)) << bad;
    EXPECT_EQ(Utf8(spec.ErrorString()), "Could not create URL from FSRef.") << bad;
    // A refused reference clears the earlier location instead of keeping /Users/x.
    EXPECT_EQ(Utf8(spec.GetPath(psInternal, true)), "") << bad;  // no location left
  }
}

TEST(PlatformReferences, GetFSRefOfExistingEntriesOnly) {
  const std::string dir = zqvtest::MakeTempDir("fsref");
  std::ofstream(dir + "/f.txt") << "x";
  FSRef ref{dir + "/f.txt"};
  XFileSpec file;
  ASSERT_TRUE(file.Set(&ref));
  FSRef out;
  // With true the reference is to the file itself; with false it is to the folder that holds the
  // file.
  EXPECT_TRUE(file.GetFSRef(&out, true));
  EXPECT_EQ(out.path, dir + "/f.txt");
  EXPECT_TRUE(file.GetFSRef(&out, false));
  EXPECT_EQ(out.path, dir);

  file.RemoveFileOrDirName();
  file.AddFileOrDirName(UniString("missing.txt"));
  // The entry itself must exist; an existing parent is not enough for either form.
  EXPECT_FALSE(file.GetFSRef(&out, false));  // although its folder exists
  EXPECT_FALSE(file.GetFSRef(&out, true));
}

TEST(PlatformReferences, PluginAndApplicationLocations) {
  XFileSpec plugin, app;
  ASSERT_TRUE(My_GetPluginLocationX(&plugin));
  ASSERT_TRUE(My_GetAppLocationX(&app));
  // canonical resolves the link to this process's executable, so fully resolved paths are
  // compared.
  const std::string exe = fs::canonical("/proc/self/exe").string();
  EXPECT_EQ(Utf8(app.GetPath(psPosix, true)), exe);
  // The file layer is linked into this test program: the same file.
  EXPECT_EQ(Utf8(plugin.GetPath(psPosix, true)), exe);
  bool isFile = false;
  EXPECT_TRUE(app.IsValid(nullptr, &isFile, true));
  EXPECT_TRUE(isFile);
  // Both calls refuse a null spec.
  EXPECT_FALSE(My_GetAppLocationX(nullptr));
  EXPECT_FALSE(My_GetPluginLocationX(nullptr));
}

}  // namespace
