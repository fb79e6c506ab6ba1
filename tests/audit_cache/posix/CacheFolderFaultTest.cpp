// A preferences folder the system refuses to make (through the POSIX file
// layer's fault seam).
#include <cerrno>
#include <filesystem>

#include "audit/cache/CachePlatform.h"
#include "files/posix/FileCalls.h"
#include "tests/audit_cache/CacheTestSupport.h"
#include "tests/support/ShowUniString.h"

using namespace cachetest;
using zqvtest::Utf8;
namespace fs = std::filesystem;

TEST_F(CacheTest, AFolderThatCannotBeMadeIsReportedAndTriedAgain) {
  struct XInjector {
    ~XInjector() { FileCalls::SetFaultInjector({}); }
  } removeInjector;
  for (const char* folder : {"ZQV", "ZQV Audit"}) {
    SCOPED_TRACE(folder);
    vars.reset(new clsPluginVars());
    fs::remove_all(Config() + "/ZQV");
    const std::string refused = Config() + (std::string(folder) == "ZQV" ? "/ZQV" : "/ZQV/ZQV Audit");
    FileCalls::SetFaultInjector([refused](FileCalls::enumFileCall call, const std::string& path) {
      return call == FileCalls::fcMkdir && path == refused ? EACCES : 0;
    });
    EXPECT_EQ(Utf8(vars->SetupCacheDB()), std::string("Could not create ") + folder + " folder in Preferences folder.");
    EXPECT_EQ(vars->m_udtCacheDB, nullptr);
    FileCalls::SetFaultInjector({});
    EXPECT_EQ(Utf8(vars->SetupCacheDB()), "");
    EXPECT_TRUE(FileExists(CachePath()));
  }
}

// The platform's folder sync: fsync of the folder itself, through the file
// layer's seam; a folder that is not there cannot be synced.
TEST_F(CacheTest, AFolderIsSyncedByItsOwnFsync) {
  MakeFolder();
  std::vector<std::string> synced;
  FileCalls::SetFaultInjector([&synced](FileCalls::enumFileCall call, const std::string& path) {
    if (call == FileCalls::fcSync) synced.push_back(path);
    return 0;
  });
  EXPECT_TRUE(SyncCacheFolder(Folder()));
  EXPECT_FALSE(SyncCacheFolder(Folder() + "/missing"));
  FileCalls::SetFaultInjector({});
  EXPECT_EQ(synced, std::vector<std::string>{Folder()});
}
