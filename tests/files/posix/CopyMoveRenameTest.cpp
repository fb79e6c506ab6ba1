// XFileSpec::XCopyFile, XMoveFile and XRenameFile: every case of source and
// destination with its text, what travels with a copy, moves across file
// systems, and the failures that must leave nothing half done.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/DebugLog.h"
#include "files/XFileSpec.h"
#include "files/posix/FileCalls.h"
#include "files/posix/PosixPath.h"
#include "tests/files/posix/LocationTestSupport.h"
#include "tests/support/ScopedDebugLevel.h"
#include "tests/support/TestEnv.h"

namespace fs = std::filesystem;
using zqvtest::Utf8;

namespace {

// A fixed access and modification time given to each written file, so a copy's modification time
// can be checked against it.
constexpr time_t kStamp = 1000000000;

// An empty path gives an XFileSpec that was never set, which is where the "A Path has not been
// defined." errors come from.
XFileSpec At(const std::string& native) {
  XFileSpec spec;
  if (!native.empty()) {
    FSRef ref{native};
    spec.Set(&ref);
  }
  return spec;
}

// Reads the whole file as bytes; a file that cannot be opened gives an empty string.
std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// chmod after writing sets the exact mode, whatever umask applied when the file was created, and
// both times are then set to kStamp.
void Write(const std::string& path, const std::string& text, mode_t mode = 0644) {
  std::ofstream(path, std::ios::binary) << text;
  chmod(path.c_str(), mode);
  const struct timespec times[2] = {{kStamp, 0}, {kStamp, 0}};
  utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// Removes the fault injector when the test ends.
struct ScopedInjector {
  // Installs the injector for the object's lifetime; the destructor clears it so no later case or
  // test sees it.
  explicit ScopedInjector(FileCalls::FaultInjector injector) { FileCalls::SetFaultInjector(std::move(injector)); }
  ~ScopedInjector() { FileCalls::SetFaultInjector(nullptr); }
};

// A fresh tree per case:
//   src/a.txt ("alpha", mode 0640)  src/sub/
//   dst/existing.txt  dst/inner/  dst/clash/a.txt/ (a folder named like the file)
struct stcTree {
  // Each stcTree is a new temporary folder, so a case can change it freely without touching the
  // next one.
  stcTree() : dir(zqvtest::MakeTempDir("transfer")) {
    fs::create_directories(dir + "/src/sub");
    fs::create_directories(dir + "/dst/inner");
    // A folder named a.txt under clash gives the case where the destination name is already taken
    // by a folder.
    fs::create_directories(dir + "/dst/clash/a.txt");
    Write(dir + "/src/a.txt", "alpha", 0640);
    Write(dir + "/dst/existing.txt", "old");
  }

  // A copy of src/a.txt: its contents, mode and modification time.
  void ExpectCopyOf(const std::string& copy) const {
    EXPECT_EQ(Read(copy), "alpha") << copy;
    struct stat st;
    ASSERT_EQ(stat(copy.c_str(), &st), 0) << copy;
    // Only the permission bits are compared, so the file-type bits of st_mode play no part.
    EXPECT_EQ(st.st_mode & 07777, 0640u) << copy;
    // Only whole seconds are compared.
    EXPECT_EQ(st.st_mtim.tv_sec, kStamp) << copy;
  }

  // An empty relative path stays empty rather than becoming the test folder itself, so At() makes
  // an unset location from it.
  std::string P(const std::string& relative) const { return relative.empty() ? "" : dir + "/" + relative; }

  std::string dir;
};

class TransferTest : public ::testing::Test {
 protected:
  void ExpectCopyOf(const std::string& copy) const { m_tree.ExpectCopyOf(copy); }
  std::string P(const std::string& relative) const { return m_tree.P(relative); }

  // m_tree is declared before m_dir, so the tree is built before the reference to its folder name
  // is bound.
  stcTree m_tree;
  const std::string& m_dir = m_tree.dir;
};

// An empty sourceName means the source location is the file itself; an empty destName keeps the
// source's name; a destination inside an existing folder that does not exist yet names the new
// file; and a destName naming a folder puts the file into it.
struct stcTransferCase {
  const char* source;      // relative to the test folder; "" for a location without a path
  const char* sourceName;
  const char* dest;
  const char* destName;
  const char* error;       // "" for success
  const char* result;      // where the file then is (success only)
};

// Cases whose outcome is the same for a copy and a move.
const stcTransferCase kTransferCases[] = {
    {"src", "a.txt", "dst", "", "", "dst/a.txt"},
    {"src", "a.txt", "dst", "b.txt", "", "dst/b.txt"},
    {"src", "a.txt", "dst", "inner", "", "dst/inner/a.txt"},
    {"src", "a.txt", "dst/new.txt", "", "", "dst/new.txt"},
    {"src/a.txt", "", "dst", "", "", "dst/a.txt"},
    {"src/a.txt", "", "dst", "c.txt", "", "dst/c.txt"},
    {"src/a.txt", "", "dst/new.txt", "", "", "dst/new.txt"},
    {"src/a.txt", "", "dst/inner", "", "", "dst/inner/a.txt"},
    {"src", "a.txt", "dst", "existing.txt", "Destination File already exists: existing.txt", ""},
    {"src", "a.txt", "dst/clash", "", "Destination File Name conflicts with an existing Folder Name: a.txt", ""},
    {"src", "a.txt", "dst", "clash", "Destination File Name conflicts with an existing Folder Name: a.txt", ""},
    {"src", "a.txt", "src", "", "Destination File already exists: a.txt", ""},
    {"src", "", "dst", "", "Source File is not a File (it's a Folder): src", ""},
    {"src", "sub", "dst", "", "Source File is not a File (it's a Folder): sub", ""},
    {"src", "missing.txt", "dst", "", "Source File does not exist: missing.txt", ""},
    {"src/a.txt", "x", "dst", "", "Source Parent Folder is not a Folder (it's a File): a.txt", ""},
    {"src/none.txt", "", "dst", "", "Source File does not exist: none.txt", ""},
    {"src/none", "x.txt", "dst", "", "Source Parent Folder does not exist: none", ""},
    {"src", "a.txt", "dst/existing.txt", "", "Destination File already exists: existing.txt", ""},
    {"src", "a.txt", "dst/existing.txt", "n.txt",
     "Destination Parent Folder is not a Folder (it's a File): existing.txt", ""},
    {"src", "a.txt", "dst/absent", "n.txt", "Destination Parent Folder does not exist: absent", ""},
    {"src", "a.txt", "dst/gone/deeper/x", "",
     "File Destination is invalid: One of the Parent Folders does not exist: gone", ""},
    {"", "a.txt", "dst", "", "A Path has not been defined.", ""},
    {"src", "a.txt", "", "", "File Destination is invalid: A Path has not been defined.", ""},
    {"src", "a.txt", "dst", "..", "Invalid File or Folder Name: ..; MacError: -50 (Parameter Error)", ""},
    {"src", "a/b", "dst", "", "Source File does not exist: a%2Fb", ""},
};

// The fixture's own tree is unused here: each case builds a fresh one, since a successful copy
// would change what later cases find.
TEST_F(TransferTest, CopyCases) {
  for (const stcTransferCase& c : kTransferCases) {
    stcTree fresh;
    XFileSpec source = At(fresh.P(c.source));
    XFileSpec dest = At(fresh.P(c.dest));
    // The source location must name the same path after the call as before.
    const UniString before = source.GetPath(psInternal, true);
    const bool ok = source.XCopyFile(dest, UniString(c.sourceName), UniString(c.destName));
    const std::string label = std::string(c.source) + " " + c.sourceName + " -> " + c.dest + " " + c.destName;
    EXPECT_EQ(Utf8(source.ErrorString()), c.error) << label;
    // A case succeeds exactly when its expected error text is empty.
    EXPECT_EQ(ok, *c.error == 0) << label;
    EXPECT_EQ(source.GetPath(psInternal, true), before) << label;
    if (ok) {
      fresh.ExpectCopyOf(fresh.P(c.result));
      // A copy leaves the source file with its contents.
      EXPECT_EQ(Read(fresh.P("src/a.txt")), "alpha") << label;
    }
    // In every case, failing ones included, dst/existing.txt keeps its old contents.
    EXPECT_EQ(Read(fresh.P("dst/existing.txt")), "old") << label;
  }
}

TEST_F(TransferTest, MoveCases) {
  for (const stcTransferCase& c : kTransferCases) {
    stcTree fresh;
    XFileSpec source = At(fresh.P(c.source));
    XFileSpec dest = At(fresh.P(c.dest));
    const UniString before = source.GetPath(psInternal, true);
    const bool ok = source.XMoveFile(dest, UniString(c.sourceName), UniString(c.destName));
    const std::string label = std::string(c.source) + " " + c.sourceName + " -> " + c.dest + " " + c.destName;
    EXPECT_EQ(Utf8(source.ErrorString()), c.error) << label;
    EXPECT_EQ(ok, *c.error == 0) << label;
    EXPECT_EQ(source.GetPath(psInternal, true), before) << label;  // still names the old place
    // After a move the source file is gone exactly when the move succeeded.
    EXPECT_EQ(fs::exists(fresh.P("src/a.txt")), !ok) << label;
    if (ok) fresh.ExpectCopyOf(fresh.P(c.result));
    EXPECT_EQ(Read(fresh.P("dst/existing.txt")), "old") << label;
  }
}

// A second file system: /dev/shm is a tmpfs, apart from the test folder.
class OtherDeviceTest : public TransferTest {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so pattern then holds the new folder's name.
    char pattern[] = "/dev/shm/zqv-test-XXXXXX";
    if (!mkdtemp(pattern)) GTEST_SKIP() << "no /dev/shm";
    m_other = pattern;
    struct stat here, there;
    // Equal st_dev values mean both folders are on one device, and these tests need two, so such
    // runs are skipped.
    if (stat(m_dir.c_str(), &here) != 0 || stat(m_other.c_str(), &there) != 0 || here.st_dev == there.st_dev)
      GTEST_SKIP() << "the test folder and /dev/shm share a file system";
  }
  // TearDown also runs after a skip in SetUp; m_other is empty only when mkdtemp failed.
  void TearDown() override {
    if (!m_other.empty()) fs::remove_all(m_other);
  }
  std::string m_other;
};

TEST_F(OtherDeviceTest, MoveCopiesThenDeletes) {
  XFileSpec source = At(P("src"));
  XFileSpec there = At(m_other);
  // First the folder as the location, with a source name and the name kept.
  ASSERT_TRUE(source.XMoveFile(there, UniString("a.txt"), UniString())) << Utf8(source.ErrorString());
  ExpectCopyOf(m_other + "/a.txt");
  EXPECT_FALSE(fs::exists(P("src/a.txt")));

  // Named, back again.
  XFileSpec back = At(m_other + "/a.txt");
  XFileSpec home = At(P("dst"));
  // Then the file itself as the location, given a new name in dst.
  ASSERT_TRUE(back.XMoveFile(home, UniString(), UniString("back.txt"))) << Utf8(back.ErrorString());
  ExpectCopyOf(P("dst/back.txt"));
  EXPECT_FALSE(fs::exists(m_other + "/a.txt"));
}

TEST_F(OtherDeviceTest, SourceThatCannotBeDeletedStays) {
  const std::string from = P("src/a.txt");
  // Only the unlink of the source fails, so the copy to the other file system has already
  // completed.
  ScopedInjector injector([&](FileCalls::enumFileCall call, const std::string& path) {
    return call == FileCalls::fcUnlink && path == from ? EACCES : 0;
  });
  // Warnings are captured at this level into the sink, which is where the failed delete is
  // reported.
  zqvtest::ScopedDebugLevel debugLevel(dlWarning);
  InitDebug();
  XDebugCaptureSink sink;
  XFileSpec source = At(P("src"));
  XFileSpec there = At(m_other);
  // The move still counts as a success with no error text: the copy exists and the source stays in
  // place, both with their contents, mode and time.
  EXPECT_TRUE(source.XMoveFile(there, UniString("a.txt"), UniString()));
  EXPECT_EQ(Utf8(source.ErrorString()), "");
  ExpectCopyOf(m_other + "/a.txt");
  ExpectCopyOf(from);
  std::string all;
  for (const UniString& line : sink.Lines()) all += Utf8(line) + "\n";
  EXPECT_NE(all.find("XFileSpec::XMoveFile: Deleting File after Copy failed: a.txt; MacError: -54 (Permission Error)"),
            std::string::npos)
      << all;
}

TEST_F(OtherDeviceTest, FailedCopyLeavesNothingAndKeepsTheSource) {
  const std::string target = m_other + "/a.txt";
  // Every write under the other folder fails as a full disk.
  ScopedInjector injector([&](FileCalls::enumFileCall call, const std::string& path) {
    return call == FileCalls::fcWrite && path.compare(0, m_other.size(), m_other) == 0 ? ENOSPC : 0;
  });
  XFileSpec source = At(P("src"));
  XFileSpec there = At(m_other);
  EXPECT_FALSE(source.XMoveFile(there, UniString("a.txt"), UniString()));
  // The failed copy is reported as a failed move, and no partial file stays behind.
  EXPECT_EQ(Utf8(source.ErrorString()), "Could not move File: a.txt; MacError: -34 (Disk Full)");
  EXPECT_FALSE(fs::exists(target));
  ExpectCopyOf(P("src/a.txt"));

  // With a destination name the message also names it, and that file is not left either.
  EXPECT_FALSE(source.XMoveFile(there, UniString("a.txt"), UniString("named.txt")));
  EXPECT_EQ(Utf8(source.ErrorString()), "Could not move File: a.txt to: named.txt; MacError: -34 (Disk Full)");
  EXPECT_FALSE(fs::exists(m_other + "/named.txt"));
  ExpectCopyOf(P("src/a.txt"));
}

TEST_F(TransferTest, FailedCopyStepsLeaveNothing) {
  const struct {
    FileCalls::enumFileCall call;
    int err;
    const char* destName;
    const char* error;
  } cases[] = {
      {FileCalls::fcWrite, ENOSPC, "", "Could not copy File: a.txt; MacError: -34 (Disk Full)"},
      {FileCalls::fcWrite, EIO, "b.txt", "Could not copy File: a.txt to: b.txt; MacError: -36"},
      {FileCalls::fcClose, EIO, "b.txt", "Could not copy File: a.txt to: b.txt; MacError: -36"},
      {FileCalls::fcRead, EIO, "b.txt", "Could not copy File: a.txt to: b.txt; MacError: -36"},
  };
  for (const auto& c : cases) {
    stcTree fresh;
    // The target is dst/a.txt when no destination name is given.
    const std::string target = fresh.P(*c.destName ? std::string("dst/") + c.destName : "dst/a.txt");
    const std::string from = fresh.P("src/a.txt");
    // The injected call fails on either the source or the target path, so a read failure hits the
    // source, and a write or close failure hits the target.
    ScopedInjector injector([&](FileCalls::enumFileCall call, const std::string& path) {
      return call == c.call && (path == target || path == from) ? c.err : 0;
    });
    XFileSpec source = At(fresh.P("src"));
    XFileSpec dest = At(fresh.P("dst"));
    EXPECT_FALSE(source.XCopyFile(dest, UniString("a.txt"), UniString(c.destName)));
    // Only as much of the message as the expected text holds is compared, so anything added after
    // it does not count.
    EXPECT_EQ(Utf8(source.ErrorString()).substr(0, std::string(c.error).size()), c.error);
    // No copy is left at the target after any failed step.
    EXPECT_FALSE(fs::exists(target)) << c.error;
  }
  // The source cannot be opened: the first step fails.
  const std::string from = P("src/a.txt");
  // This injector is installed only after each loop injector was removed at the end of its
  // iteration.
  ScopedInjector injector([&](FileCalls::enumFileCall call, const std::string& path) {
    return call == FileCalls::fcOpen && path == from ? EACCES : 0;
  });
  XFileSpec source = At(P("src"));
  XFileSpec dest = At(P("dst"));
  EXPECT_FALSE(source.XCopyFile(dest, UniString("a.txt"), UniString("b.txt")));
  // A source that cannot be opened fails before anything is created, and the error marks it with
  // "Preflight".
  EXPECT_EQ(Utf8(source.ErrorString()), "Could not copy File (Preflight): a.txt to: b.txt; MacError: -54 (Permission Error)");
}

// A target that appears between the check and the act is never replaced.
TEST_F(TransferTest, RaceAgainstANewTarget) {
  const struct {
    int operation;  // 0 rename, 1 move, 2 copy
    FileCalls::enumFileCall call;
    const char* error;
  } cases[] = {
      {0, FileCalls::fcRename, "Could not rename File: a.txt to: b.txt; MacError: -48 (Duplicate Filename)"},
      {1, FileCalls::fcRename, "Could not move File: a.txt to: b.txt; MacError: -48 (Duplicate Filename)"},
      {2, FileCalls::fcOpen, "Could not copy File: a.txt to: b.txt; MacError: -48 (Duplicate Filename)"},
  };
  for (const auto& c : cases) {
    stcTree fresh;
    const std::string target = fresh.P("src/b.txt");
    // The target appears only once, at the first watched call: the rename, or for a copy the open
    // of the target itself, so the source's own open is not disturbed; by then the name checks
    // have already passed.
    ScopedInjector injector([&](FileCalls::enumFileCall call, const std::string& path) {
      if (call == c.call && !fs::exists(target) && (call != FileCalls::fcOpen || path == target))
        std::ofstream(target) << "raced";
      return 0;
    });
    XFileSpec source = At(fresh.P("src"));
    bool ok;
    if (c.operation == 0) {
      ok = source.XRenameFile(UniString("b.txt"), UniString("a.txt"));
    } else {
      XFileSpec dest = At(fresh.P("src"));
      ok = c.operation == 1 ? source.XMoveFile(dest, UniString("a.txt"), UniString("b.txt"))
                            : source.XCopyFile(dest, UniString("a.txt"), UniString("b.txt"));
    }
    EXPECT_FALSE(ok) << c.error;
    EXPECT_EQ(Utf8(source.ErrorString()), c.error);
    // The raced file keeps its text and the source keeps its own.
    EXPECT_EQ(Read(target), "raced") << c.error;
    EXPECT_EQ(Read(fresh.P("src/a.txt")), "alpha") << c.error;
  }
}

// File systems whose rename cannot refuse an existing target (renameat2
// answers EINVAL) rename through a hard link; those without hard links make a
// move copy.
TEST_F(TransferTest, FileSystemsWithoutNoReplaceRename) {
  const struct {
    int operation;        // 0 rename, 1 move
    bool race;            // a target appears before the rename
    int linkErr;          // injected into the link, 0 none
    const char* error;
  } cases[] = {
      {0, false, 0, ""},
      {1, false, 0, ""},
      {0, true, 0, "Could not rename File: a.txt to: b.txt; MacError: -48 (Duplicate Filename)"},
      {1, true, 0, "Could not move File: a.txt to: b.txt; MacError: -48 (Duplicate Filename)"},
      {1, false, EPERM, ""},  // copied, then the source deleted
  };
  for (const auto& c : cases) {
    stcTree fresh;
    const std::string target = fresh.P("src/b.txt");
    // Every rename answers EINVAL, and with race the target is created at that moment; each link
    // answers linkErr.
    ScopedInjector injector([&](FileCalls::enumFileCall call, const std::string&) {
      if (call == FileCalls::fcRename) {
        if (c.race) std::ofstream(target) << "raced";
        return EINVAL;
      }
      return call == FileCalls::fcLink ? c.linkErr : 0;
    });
    XFileSpec source = At(fresh.P("src"));
    XFileSpec dest = At(fresh.P("src"));
    // Both operations stay within src, from a.txt to b.txt.
    const bool ok = c.operation == 0 ? source.XRenameFile(UniString("b.txt"), UniString("a.txt"))
                                     : source.XMoveFile(dest, UniString("a.txt"), UniString("b.txt"));
    EXPECT_EQ(Utf8(source.ErrorString()), c.error);
    EXPECT_EQ(ok, *c.error == 0) << c.error;
    if (ok) {
      // On success b.txt holds the source's contents, mode and time and a.txt is gone, whichever
      // way the rename was done.
      fresh.ExpectCopyOf(target);
      EXPECT_FALSE(fs::exists(fresh.P("src/a.txt")));
    } else {
      EXPECT_EQ(Read(target), "raced");
      EXPECT_EQ(Read(fresh.P("src/a.txt")), "alpha");
    }
  }
}

TEST_F(TransferTest, RenameCases) {
  // An empty sourceName means the location is the file to rename; a slash in the new name is
  // stored as a colon, so "x/y.txt" needs no folder x.
  const struct {
    const char* location;
    const char* newName;
    const char* sourceName;
    const char* error;
    const char* result;
  } cases[] = {
      {"src", "b.txt", "a.txt", "", "src/b.txt"},
      {"src/a.txt", "b.txt", "", "", "src/b.txt"},
      {"src", "x/y.txt", "a.txt", "", "src/x:y.txt"},
      {"src", "", "a.txt", "You must specify a New Name for the File.", ""},
      {"src", "sub", "a.txt", "A Folder with that name already exists: sub", ""},
      {"src/a.txt", "a.txt", "", "A File with that name already exists: a.txt", ""},
      {"src", "b.txt", "", "File is not a File (it's a Folder): src", ""},
      {"src", "b.txt", "sub", "File is not a File (it's a Folder): sub", ""},
      {"src", "b.txt", "nope", "File does not exist: nope", ""},
      {"src/a.txt", "b.txt", "x", "Parent Folder is not a Folder (it's a File): a.txt", ""},
      {"src/none", "b.txt", "", "File does not exist: none", ""},
      {"src/none", "b.txt", "x", "Parent Folder does not exist: none", ""},
      {"src", "..", "a.txt", "Invalid File or Folder Name: ..; MacError: -50 (Parameter Error)", ""},
      {"", "b.txt", "a.txt", "A Path has not been defined.", ""},
  };
  for (const auto& c : cases) {
    stcTree fresh;
    XFileSpec spec = At(fresh.P(c.location));
    const UniString before = spec.GetPath(psInternal, true);
    const bool ok = spec.XRenameFile(UniString(c.newName), UniString(c.sourceName));
    const std::string label = std::string(c.location) + " " + c.sourceName + " -> " + c.newName;
    EXPECT_EQ(Utf8(spec.ErrorString()), c.error) << label;
    EXPECT_EQ(ok, *c.error == 0) << label;
    if (ok) {
      fresh.ExpectCopyOf(fresh.P(c.result));
      EXPECT_FALSE(fs::exists(fresh.P("src/a.txt"))) << label;
      // The location keeps naming the file when the file was the location.
      if (*c.sourceName == 0) {
        EXPECT_EQ(Utf8(spec.GetPath(psPosix, true)), fresh.P(c.result)) << label;
      } else {
        // When the file was named within a folder location, that location stays as it was.
        EXPECT_EQ(spec.GetPath(psInternal, true), before) << label;
      }
    } else {
      // Any failure leaves src/a.txt with its contents.
      EXPECT_EQ(Read(fresh.P("src/a.txt")), "alpha") << label;
    }
  }
}

// A link is an entry of its own to rename, move and remove, whatever it points
// to; a copy reads through it and never writes through one.
TEST_F(TransferTest, LinksAreActedOnThemselves) {
  // Three links: to a folder, to a file, and one whose target does not exist.
  fs::create_directory_symlink(P("src/sub"), P("src/to-folder"));
  fs::create_symlink(P("src/a.txt"), P("src/to-file"));
  fs::create_symlink(P("src/nowhere"), P("src/dangling"));
  for (const char* link : {"to-folder", "to-file", "dangling"}) {
    SCOPED_TRACE(link);
    // The link's target text, compared after each step to show the link itself was acted on.
    const fs::path target = fs::read_symlink(P(std::string("src/") + link));
    XFileSpec folder = At(P("src"));
    // XLinkExists answers true for every kind of link, the dangling one included.
    EXPECT_TRUE(folder.XLinkExists(UniString(link)));
    ASSERT_TRUE(folder.XRenameFile(UniString("renamed"), UniString(link))) << Utf8(folder.ErrorString());
    EXPECT_EQ(fs::read_symlink(P("src/renamed")), target);
    XFileSpec renamed = At(P("src/renamed"));
    XFileSpec dest = At(P("dst"));
    ASSERT_TRUE(renamed.XMoveFile(dest, UniString(), UniString())) << Utf8(renamed.ErrorString());
    EXPECT_EQ(fs::read_symlink(P("dst/renamed")), target);
    XFileSpec moved = At(P("dst/renamed"));
    ASSERT_TRUE(moved.XRemoveFile(UniString())) << Utf8(moved.ErrorString());
    // symlink_status looks at the entry itself; fs::exists alone would follow the link and report
    // a dangling one as missing.
    EXPECT_FALSE(fs::exists(fs::symlink_status(P("dst/renamed"))));
  }
  // The link targets were never touched.
  EXPECT_EQ(Read(P("src/a.txt")), "alpha");
  EXPECT_TRUE(fs::is_directory(P("src/sub")));
  XFileSpec plain = At(P("src/a.txt"));
  // A plain file is not a link: the answer is false, with an error naming the file.
  EXPECT_FALSE(plain.XLinkExists(UniString()));
  EXPECT_EQ(Utf8(plain.ErrorString()), "Link does not exist: a.txt");

  // A copy onto a link, or a rename or move onto one, is refused.
  fs::create_symlink(P("dst/existing.txt"), P("dst/to-existing"));
  fs::create_symlink(P("dst/none"), P("dst/dangling"));
  // Both a link to a file and a dangling link count as an existing destination.
  for (const char* link : {"to-existing", "dangling"}) {
    SCOPED_TRACE(link);
    XFileSpec source = At(P("src/a.txt"));
    XFileSpec onto = At(P(std::string("dst/") + link));
    EXPECT_FALSE(source.XCopyFile(onto, UniString(), UniString()));
    EXPECT_EQ(Utf8(source.ErrorString()), std::string("Destination File already exists: ") + link);
    XFileSpec folder = At(P("dst"));
    EXPECT_FALSE(source.XMoveFile(folder, UniString(), UniString(link)));
    EXPECT_EQ(Utf8(source.ErrorString()), std::string("Destination File already exists: ") + link);
    XFileSpec existing = At(P("dst/existing.txt"));
    EXPECT_FALSE(existing.XRenameFile(UniString(link), UniString()));
    EXPECT_EQ(Utf8(existing.ErrorString()), std::string("A File with that name already exists: ") + link);
  }
  EXPECT_EQ(Read(P("dst/existing.txt")), "old");
  // Nothing was written through the dangling link: its target still does not exist.
  EXPECT_FALSE(fs::exists(P("dst/none")));
  EXPECT_EQ(Read(P("src/a.txt")), "alpha");
}

TEST_F(OtherDeviceTest, ALinkMovesAsALink) {
  // A relative target that does not exist, so the link can only be moved as a link.
  fs::create_symlink("relative/target", P("src/link"));
  XFileSpec link = At(P("src/link"));
  XFileSpec there = At(m_other);
  ASSERT_TRUE(link.XMoveFile(there, UniString(), UniString())) << Utf8(link.ErrorString());
  // On the other file system the link holds the same target text.
  EXPECT_EQ(fs::read_symlink(m_other + "/link"), "relative/target");
  EXPECT_FALSE(fs::exists(fs::symlink_status(P("src/link"))));
  // Never over an entry of the name.
  fs::create_symlink("other", P("src/link"));
  // A new link of the same name is refused, and the earlier moved link stays as it was.
  XFileSpec again = At(P("src/link"));
  EXPECT_FALSE(again.XMoveFile(there, UniString(), UniString()));
  EXPECT_EQ(Utf8(again.ErrorString()), "Destination File already exists: link");
  EXPECT_EQ(fs::read_symlink(m_other + "/link"), "relative/target");
}

}  // namespace
