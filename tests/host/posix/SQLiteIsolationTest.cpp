// The host's own SQLite is a separate instance from the one the plug-in
// links: the plug-in's sqlite3_shutdown does not reach the host's open
// connections.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

#include "host/FunctionRegistry.h"
#include "host/HostBridge.h"
#include "host/HostSettings.h"
#include "host/MessageDriver.h"
#include "tests/support/TestEnv.h"

namespace {

using namespace zqvhost;

TEST(SQLiteIsolation, PlugInShutdownLeavesTheHostConnectionWorking) {
  // The host's copy is linked in and hidden: nothing of it is visible to a
  // module loaded later.
  EXPECT_EQ(dlsym(RTLD_DEFAULT, "sqlite3_open_v2"), nullptr);

  const std::string path = zqvtest::MakeTempDir("sqlite") + "/host.sqlite";
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "create table t(v); insert into t values (1),(2),(3);", nullptr,
                         nullptr, nullptr),
            SQLITE_OK);
  sqlite3_stmt* stmt = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "select sum(v) from t", -1, &stmt, nullptr), SQLITE_OK);

  clsHostSettings settings;
  clsFunctionRegistry registry;
  clsHostBridge bridge(registry);
  clsMessageDriver driver(settings, registry);
  ASSERT_EQ(driver.Load(ZQV_FIXTURE_PLUGIN), "");
  // The plug-in's SQLite is the shared library, a different instance.
  void* shared = dlopen("libsqlite3.so.0", RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(shared, nullptr);
  EXPECT_NE(dlsym(shared, "sqlite3_shutdown"), reinterpret_cast<void*>(&sqlite3_shutdown));
  dlclose(shared);

  fmx::int32 answer = 0;
  ASSERT_EQ(driver.Init(&answer), "");  // the fixture calls sqlite3_initialize
  ASSERT_EQ(answer, fmx::kInitLoaded);
  ASSERT_EQ(driver.Shutdown(), "");     // and sqlite3_shutdown

  ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(stmt, 0), 6);
  sqlite3_finalize(stmt);
  EXPECT_EQ(sqlite3_exec(db, "insert into t values (4)", nullptr, nullptr, nullptr), SQLITE_OK);
  EXPECT_EQ(sqlite3_close(db), SQLITE_OK);
}

}  // namespace
