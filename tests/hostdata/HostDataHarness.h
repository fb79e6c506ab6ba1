// The emulated host for the host-data tests: real database files opened in
// the host, its calculation engine and SQL joined to the SDK layer, and the
// plug-in's host facts set from one of the host's profiles.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/DebugLog.h"
#include "core/HostCall.h"
#include "core/UniString.h"
#include "core/UniStringList.h"
#include "host/Fixtures.h"
#include "host/HostCallbacks.h"
#include "host/SqlWiring.h"
#include "hostdata/FMWrapperEntryPoints.h"
#include "hostdata/HostSQL.h"
#include "tests/support/TestEnv.h"

// The host's names (fixtures, files, wiring) read bare in every host-data test.
using namespace zqvhost;

namespace hostdatatest {

// UTF-8 as the host writes it (a surrogate pair as one four-byte character).
inline std::string U8(const UniString& text) {
  fmx::Text host;
  if (text.IsNotEmpty()) host.AssignUnicode(text.GetBytes(), static_cast<fmx::uint32>(text.Length()));
  return host.GetUTF8();
}

inline UniString U(const std::string& utf8) { return UniString(utf8.c_str(), 1, static_cast<int>(utf8.size())); }

inline std::vector<std::string> Items(const UniStringList& list) {
  std::vector<std::string> items;
  for (const UniString& item : list) items.push_back(U8(item));
  return items;
}

inline UniStringList ListOf(const std::vector<std::string>& items) {
  UniStringList list;
  for (const std::string& item : items) list.Add(U(item));
  return list;
}

// The debug log at a level, its lines kept in memory, for one scope.
class XDebugCapture {
 public:
  explicit XDebugCapture(int level) : m_intLevel(g_intDebugLevel) {
    g_intDebugLevel = level;
    InitDebug();
    m_sink.Clear();
  }
  ~XDebugCapture() { g_intDebugLevel = m_intLevel; }
  XDebugCapture(const XDebugCapture&) = delete;
  XDebugCapture& operator=(const XDebugCapture&) = delete;

  // Every line written so far, one per line.
  std::string Text() const {
    std::string all;
    for (const UniString& line : m_sink.Lines()) all += U8(line) + "\n";
    return all;
  }
  size_t Count() const { return m_sink.Lines().size(); }
  void Clear() { m_sink.Clear(); }

 private:
  int m_intLevel;
  XDebugCaptureSink m_sink;
};

class XHostDataTest : public ::testing::Test {
 protected:
  XHostDataTest()
      : bridge(registry), calc(bridge, settings, registry, files), sql(bridge, calc, files),
        m_shtApi(g_fshtFMAPIVersion), m_udtProduct(g_fudtFMProduct), m_ustrVersion(g_ustrFMVersionStr) {
    settings.SetClock(1718460309);  // 2024-06-15 14:05:09 UTC
    // The plug-in's start-up binds the host's file-SQL entry points first.
    InitFMWrapperEntryPoints();
    m_strFolder = zqvtest::MakeTempDir("hostdata");
    UseProfile("11");
  }

  ~XHostDataTest() override {
    CleanUpSQLQueue();
    g_fshtFMAPIVersion = m_shtApi;
    g_fudtFMProduct = m_udtProduct;
    g_ustrFMVersionStr = m_ustrVersion;
  }

  // Takes on a host profile ("8.0", "8.5", "10", "11", "12"): the host's
  // settings and the facts the plug-in's start-up stores from them.
  void UseProfile(const std::string& name) {
    ASSERT_EQ("", settings.ApplyProfile(name));
    InitGlobals(settings.apiVersion, settings.appType, U(settings.versionText));
  }

  // A fixture file called `name`, opened in front; env is attached to it.
  void Open(enumFixture fixture, const std::string& name) {
    std::unique_ptr<clsDatabaseFile> file;
    ASSERT_EQ("", CreateFixture(fixture, m_strFolder + "/" + name + ".zqvdb", &file));
    ASSERT_EQ("", files.Adopt(std::move(file)));
    AttachFront();
  }

  // A file built by the test, opened in front.
  void Open(std::unique_ptr<clsDatabaseFile> file) {
    ASSERT_EQ("", files.Adopt(std::move(file)));
    AttachFront();
  }

  std::string PathOf(const std::string& name) const { return m_strFolder + "/" + name + ".zqvdb"; }

  // Brings an open file to the front and attaches env to it, as the idle
  // step attaches its environment to the front window.
  void Front(const std::string& name) {
    ASSERT_EQ("", files.BringToFront(name));
    AttachFront();
  }

  void AttachFront() { ASSERT_EQ(0, zqvhost::clsHostCallbacks::AttachCurrentEnvironment(env)); }

  zqvhost::clsHostSettings settings;
  zqvhost::clsFunctionRegistry registry;
  zqvhost::clsHostBridge bridge;
  clsOpenFiles files;
  clsHostCalcWiring calc;
  clsHostSqlWiring sql;
  fmx::ExprEnv env;

 private:
  std::string m_strFolder;
  std::int16_t m_shtApi;
  std::uint8_t m_udtProduct;
  UniString m_ustrVersion;
};

// The profiles of the emulated host, oldest first.
inline std::vector<std::string> AllProfiles() { return {"8.0", "8.5", "10", "11", "12"}; }

}  // namespace hostdatatest
