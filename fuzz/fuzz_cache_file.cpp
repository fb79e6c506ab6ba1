// The audit cache file: any bytes as "cache.db" (a damaged, cut or bit-flipped
// cache), opened by the test build of the plug-in in the emulated host and
// drained into a fixture file. Whatever the bytes, StartupFile answers its
// first line, idle messages and a drain end, and a second drain finds nothing
// left to move. Every input is a new start of the host (PluginStart.h), so
// that the kept rows a cache holds are confirmed before the entries that
// wait move.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "fuzz/PluginStart.h"
#include "host/DatabaseFile.h"
#include "host/Fixtures.h"
#include "host/HostSession.h"

using namespace zqvhost;
using zqvfuzz::Fail;
namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& root = zqvfuzz::PrivateFolder();
  const fs::path folder = fs::path(root) / "home/.config/ZQV/ZQV Audit";
  std::error_code ignored;
  fs::remove_all(folder, ignored);  // the cache and whatever was moved aside
  fs::create_directories(folder);
  std::ofstream(folder / "cache.db", std::ios::binary).write(reinterpret_cast<const char*>(data), std::streamsize(size));
  const std::string fixture = root + "/tmp/Contacts.zqvdb";
  fs::remove(fixture, ignored);
  fs::remove(fixture + "-wal", ignored);
  fs::remove(fixture + "-shm", ignored);

  clsHostSession host;
  std::unique_ptr<clsDatabaseFile> file;
  std::string error = CreateFixture(kFixtureOneTable, fixture, &file);
  if (error.empty()) error = zqvfuzz::LoadPlugin(host);
  if (error.empty()) error = host.Adopt(std::move(file));
  const stcWindow* window = error.empty() ? host.files.Window("Contacts") : nullptr;
  if (!window) Fail("cannot start the host: " + error);

  const std::string loaded = host.RunFileCalculation("ZQVAudit_StartupFile", *window);
  if (loaded.substr(0, loaded.find('\r')) != "Contacts loaded.") Fail("StartupFile answered: " + loaded);
  // Idle time makes the log tables and moves entries; the drain moves the rest.
  error = host.Idle(4);
  if (!error.empty()) Fail("an idle message failed: " + error);
  const std::string drained = host.RunFileCalculation("ZQVTest_Drain", *window);
  if (drained.rfind("? error", 0) == 0) Fail("the drain failed: " + drained);
  const std::string again = host.RunFileCalculation("ZQVTest_Move(1)", *window);
  if (again.rfind("0;", 0) != 0) Fail("entries left after the drain: " + again);
  zqvfuzz::EndHostProcess(host, *window);
  return 0;
}
