// The cache's file layer is registered in the list of SQLite's file layers,
// which the whole process shares with every other user of the system's
// SQLite. Once the module is unloaded, that list must not lead into its
// memory: a later search for any layer walks the whole list.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "tests/e2e/PluginHost.h"

namespace {

using tFindLayer = void* (*)(const char*);

class CacheLayer : public e2e::PluginHost {};

TEST_F(CacheLayer, LeavesSQLitesListWhenTheModuleIsUnloaded) {
  // The system's SQLite, held here so that it outlives the module.
  void* sqlite = dlopen("libsqlite3.so.0", RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(sqlite, nullptr) << dlerror();
  const auto find = reinterpret_cast<tFindLayer>(dlsym(sqlite, "sqlite3_vfs_find"));
  ASSERT_NE(find, nullptr);

  ASSERT_EQ(LoadAndInit(), 52);
  // The cache opens, through its layer.
  EXPECT_NE(Eval("ZQVAudit_StartupFile").find(" loaded."), std::string::npos);
  EXPECT_NE(find("zqv-cache"), nullptr);

  // A new copy replaces the module: the old one is shut down and unloaded.
  ASSERT_EQ(LoadAndInit(), 52);
  EXPECT_EQ(find("zqv-cache"), nullptr);
  EXPECT_EQ(find("no such layer"), nullptr);  // the whole list, walked
  EXPECT_NE(find(nullptr), nullptr);          // the system's own is still there

  // The new copy registers its own.
  EXPECT_NE(Eval("ZQVAudit_StartupFile").find(" loaded."), std::string::npos);
  EXPECT_NE(find("zqv-cache"), nullptr);
  dlclose(sqlite);
}

}  // namespace
