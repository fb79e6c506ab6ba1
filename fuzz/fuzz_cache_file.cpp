// The audit cache file: any bytes as "cache.db" (a damaged, cut or bit-flipped
// cache), opened by the test build of the plug-in in the emulated host and
// drained into a fixture file. Whatever the bytes, StartupFile answers its
// first line, idle messages and a drain end, and a second drain finds nothing
// left to move.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "host/Fixtures.h"
#include "host/FunctionRegistry.h"
#include "host/HostBridge.h"
#include "host/HostCalc.h"
#include "host/HostSettings.h"
#include "host/MessageDriver.h"
#include "host/OpenFiles.h"
#include "host/SqlWiring.h"

using namespace zqvhost;
using zqvfuzz::Fail;
namespace fs = std::filesystem;

namespace {

// The emulated host with the test build loaded and the fixture "Contacts"
// open in front, for one input.
struct stcHost {
  clsHostSettings settings;
  clsFunctionRegistry registry;
  clsHostBridge bridge{registry};
  clsOpenFiles files;
  clsHostCalcWiring calc{bridge, settings, registry, files};
  clsHostSqlWiring sql{bridge, calc, files};
  clsMessageDriver driver{settings, registry};

  std::string Eval(const std::string& calculation) {
    clsHostValue result;
    const int code = calc.EvaluateInFront(calculation, &result);
    return code ? "? error " + std::to_string(code) : result.AsText();
  }
};

const std::string& Module() {
  static const std::string copy = [] {
    const std::string path = zqvfuzz::PrivateFolder() + "/plugin/ZQV_Audit_Test.so";
    fs::create_directories(fs::path(path).parent_path());
    fs::copy_file(ZQV_AUDIT_TEST_MODULE, path, fs::copy_options::overwrite_existing);
    return path;
  }();
  return copy;
}

}  // namespace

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

  stcHost host;
  std::unique_ptr<clsDatabaseFile> file;
  std::string error = CreateFixture(kFixtureOneTable, fixture, &file);
  if (error.empty()) error = host.files.Adopt(std::move(file));
  if (error.empty()) error = host.driver.Load(Module());
  fmx::int32 answer = 0;
  if (error.empty()) error = host.driver.Init(&answer);
  if (!error.empty()) Fail("cannot start the host: " + error);

  const std::string loaded = host.Eval("ZQVAudit_StartupFile");
  if (loaded.substr(0, loaded.find('\r')) != "Contacts loaded.") Fail("StartupFile answered: " + loaded);
  // Idle time makes the log tables and moves entries; the drain moves the rest.
  for (int i = 0; i < 4; ++i) {
    error = host.driver.Idle(0);
    if (!error.empty()) Fail("an idle message failed: " + error);
  }
  const std::string drained = host.Eval("ZQVTest_Drain");
  if (drained.rfind("? error", 0) == 0) Fail("the drain failed: " + drained);
  const std::string again = host.Eval("ZQVTest_Move(1)");
  if (again.rfind("0;", 0) != 0) Fail("entries left after the drain: " + again);
  error = host.driver.Shutdown();
  if (!error.empty()) Fail("shutdown failed: " + error);
  return 0;
}
