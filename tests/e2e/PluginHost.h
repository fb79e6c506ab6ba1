// The e2e fixture: an emulated host with a one-table database file open in
// front, and a fresh copy of the plug-in module in a folder of its own for
// every load, so that no load sees another's state or preferences. The
// user's preferences folder (on Windows the desktop too) is the test's own,
// and no display is there: dialogs cannot open.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "host/FunctionRegistry.h"
#include "host/HostBridge.h"
#include "host/HostCalc.h"
#include "host/HostSettings.h"
#include "host/MessageDriver.h"
#include "host/OpenFiles.h"
#include "host/SqlWiring.h"
#include "tests/support/TestEnv.h"

namespace e2e {

// The line ends the plug-in writes on this platform: inside the help texts of
// its functions ("\r"; Windows "\r\n") and in its preferences files ("\n";
// Windows "\r\n").
extern const char kHelpLineEnd[];
extern const char kPrefsLineEnd[];

// Points the user's folders, as the plug-in finds them, at the test's own
// for the object's life: the preferences folder at `config` (posix/:
// XDG_CONFIG_HOME; win/: the user's local application data folder) and the
// desktop, where the logs go, at `desktop` (posix/: XDG_DESKTOP_DIR). On
// Windows both are settings of the user in the registry, which every process
// of the user shares: the Windows tests run one at a time.
class XScopedUserFolders {
 public:
  XScopedUserFolders(const std::string& config, const std::string& desktop);
  ~XScopedUserFolders();
  XScopedUserFolders(const XScopedUserFolders&) = delete;
  XScopedUserFolders& operator=(const XScopedUserFolders&) = delete;

 private:
  std::string m_previous[2];
  bool m_hadPrevious[2] = {false, false};
};

class PluginHost : public ::testing::Test {
 protected:
  PluginHost();
  ~PluginHost() override;

  // Loads a new copy of the module; Init answers (0 when Init was not sent).
  void Load();
  int LoadAndInit();
  // The same with the test build of the plug-in (ZQV_Audit_Test.so), which
  // adds the functions "ZQVTest_*".
  void LoadTestBuild();
  int LoadTestBuildAndInit();
  // The host turns its plug-in off and on without quitting: Shutdown, the
  // same copy of the module unloaded and loaded again, Init; the files stay
  // open. (A fresh copy, as every load above makes, stands for a new start
  // of the host: the test build tells host processes apart by its path.)
  int ReloadPlugin();

  // From now on the plug-in's windows can open (on the test's display), for a
  // test that plays the user of a real window.
  void AllowWindows() { m_noDisplay.reset(); }

  // The test's own folder, where fixture files may be made.
  const std::string& Folder() const { return m_root; }

  // Evaluates a calculation in the front window: its text, or "? error N".
  std::string Eval(const std::string& calculation);
  // Calls a function directly with text arguments: its result's text.
  std::string Call(const std::string& name, const std::vector<std::string>& arguments);

  // The user's preferences file and a list file beside it.
  std::string SystemPrefsFolder() const { return m_config + "/ZQV/ZQV Audit/1.0"; }
  std::string SystemPrefsFile() const { return SystemPrefsFolder() + "/ZQV Audit Prefs"; }
  void WriteSystemPrefs(const std::vector<std::string>& lines);
  // The folder that holds the loaded module copy.
  const std::string& ModuleFolder() const { return m_moduleFolder; }
  static std::string ReadFile(const std::string& path);
  static bool Exists(const std::string& path);

  zqvhost::clsHostSettings settings;
  zqvhost::clsFunctionRegistry registry;
  zqvhost::clsHostBridge bridge{registry};
  zqvhost::clsOpenFiles files;
  zqvhost::clsHostCalcWiring calc{bridge, settings, registry, files};
  zqvhost::clsHostSqlWiring sql{bridge, calc, files};
  zqvhost::clsMessageDriver driver{settings, registry};

 private:
  std::string m_root;
  std::string m_config;
  std::string m_moduleFolder;
  std::string m_modulePath;
  XScopedUserFolders m_userFolders;
  std::optional<zqvtest::ScopedNoDisplay> m_noDisplay;
  int m_loads = 0;

  void LoadCopy(const std::string& module, const std::string& name);
};

}  // namespace e2e
