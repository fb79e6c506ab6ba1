// Entries of a file captured at another path: taken over by the file opened
// here only when no file is at their path and its folder can be read; else
// they wait, and StartupFile's lines say for what.
#include <filesystem>
#include <functional>
#include <memory>

#include "tests/audit_cache/CacheTestSupport.h"
#include "tests/support/ShowUniString.h"

using namespace cachetest;
using zqvtest::Utf8;
namespace fs = std::filesystem;

namespace {

UniString U(const std::string& text) { return UniString(text.c_str(), 1, int(text.size())); }

}  // namespace

// "Shop" (identity X) had two entries captured at A/Shop.zqvdb and is opened
// now at B/Shop.zqvdb.
TEST_F(CacheTest, AFileTakesItsEntriesFromAPathOnlyWhenItIsKnownToBeGoneFromThere) {
  const std::string files = zqvtest::MakeTempDir("files");
  const std::string a = zqvtest::NativeJoin(files, "A"), b = zqvtest::NativeJoin(files, "B");
  const std::string pathA = HostFilePath(zqvtest::NativeJoin(a, "Shop.zqvdb"));
  const std::string pathB = HostFilePath(zqvtest::NativeJoin(b, "Shop.zqvdb"));
  const auto withFile = [a] {
    fs::create_directories(a);
    WriteFile(zqvtest::NativeJoin(a, "Shop.zqvdb"), "a file");
  };
  const std::string waitsForFolder =
      "2 cached entries of this file wait for the file at " + pathA +
      ": its folder is missing or cannot be read. They move when the file is opened there again, or into this file "
      "when it is opened again once that folder can be reached.";
  const struct {
    const char* name;
    std::function<void()> arrange;
    std::string taken, waiting;
  } cases[] = {
      {"moved away from a folder that is there", [a] { fs::create_directories(a); },
       "2 cached entries of this file, captured at " + pathA +
           " (the file was moved or renamed since), move into it here.",
       ""},
      {"a file still at their path (this one may be a copy)", withFile, "",
       "2 cached entries wait for the file at " + pathA + "; they move when that file is opened there."},
      {"their folder missing (a volume not mounted, a folder renamed)", [] {}, "", waitsForFolder},
      {"their folder cannot be read", [a] { fs::create_directories(a); }, "", waitsForFolder},
      {"a file of another identity at their path",
       [&] {
         withFile();
         // StartupFile met the file there: it holds the identity Y.
         vars->TakeEntriesOfMovedFile(U("Shop"), U(pathA), U("Y"));
       },
       "",
       "2 cached entries of this file were captured at " + pathA +
           ", where a file of another identity stands now; they move into this file when it is moved back there, "
           "or when it is opened again once no file is left at that path."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(files);
    fs::create_directories(b);
    Restart();
    fs::remove_all(Folder());
    ASSERT_EQ(Utf8(vars->SetupCacheDB()), "");
    {
      XInspect db(vars->m_udtCacheDB);
      const std::string row = "INSERT INTO \"ZQV Access Log\" (\"File Name\", \"File Path\", \"File ID\") VALUES "
                              "('Shop', '" + pathA + "', 'X');";
      ASSERT_EQ(db.Exec(row + row), SQLITE_OK);
    }
    c.arrange();
    std::unique_ptr<XScopedRefusedFolder> refused;
    if (std::string(c.name) == "their folder cannot be read") refused.reset(new XScopedRefusedFolder(a));

    EXPECT_EQ(Utf8(vars->TakeEntriesOfMovedFile(U("Shop"), U(pathB), U("X"))), c.taken);
    EXPECT_EQ(Utf8(vars->DescribeWaitingEntries(U("Shop"), U(pathB), U("X"))), c.waiting);
    XInspect db(vars->m_udtCacheDB);
    EXPECT_EQ(db.One("SELECT group_concat(\"File Path\") FROM \"ZQV Access Log\""),
              c.taken.empty() ? pathA + "," + pathA : pathB + "," + pathB);
  }

  // The folder reachable again, and empty: the file opened again takes them.
  fs::remove_all(files);
  fs::create_directories(b);
  fs::create_directories(a);
  EXPECT_EQ(Utf8(vars->TakeEntriesOfMovedFile(U("Shop"), U(pathB), U("X"))),
            "2 cached entries of this file, captured at " + pathA +
                " (the file was moved or renamed since), move into it here.");
}
