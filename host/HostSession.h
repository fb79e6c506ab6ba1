// One run of the emulated host: its settings, the plug-in functions, the open
// files with their windows, the calculation engine and SQL joined to them,
// and at most one plug-in module.
//
// What a user does goes through here, so that the host's own calculations run
// where the host runs them:
//   - opening a file brings its window to the front and runs the file's
//     OnOpen calculation there;
//   - closing a file runs its OnClose calculation in its window first;
//   - editing or creating a record writes through the record pipeline from
//     the window's layout and the occurrence edited through (a portal row's
//     occurrence, or the layout's own), which runs the auto-enter
//     calculations;
//   - deleting a record runs its table's before-delete calculation in the
//     record's window and deletes only when that allows it.
// Shutdown closes every file (each OnClose first), then shuts the plug-in
// down; the destructor does so when nobody did, so a run that stops at an
// error still lets the plug-in finish its files.
//
// Only one session exists at a time: its wiring installs process-wide
// call-backs of the SDK layer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/FunctionRegistry.h"
#include "host/HostBridge.h"
#include "host/HostCalc.h"
#include "host/HostSettings.h"
#include "host/MessageDriver.h"
#include "host/OpenFiles.h"
#include "host/SqlWiring.h"

namespace zqvhost {

// Field values by field name, as a user types them.
using tNamedValues = std::vector<std::pair<std::string, clsHostValue>>;

class clsHostSession {
 public:
  clsHostSession();
  ~clsHostSession();
  clsHostSession(const clsHostSession&) = delete;
  clsHostSession& operator=(const clsHostSession&) = delete;

  // Loads a plug-in module and sends it Init; an error text when it cannot be
  // loaded or refuses to run.
  std::string LoadPlugin(const std::string& path);
  bool HasPlugin() const { return m_driver != nullptr; }
  // The plug-in turned off, as a user turns it off in the host's
  // preferences: its Shutdown message, and the module unloaded, while every
  // file stays open (nothing is closed or written out).
  std::string PluginOff();
  // The plug-in turned on again: the module loaded again from its path and
  // its Init sent, the files still open.
  std::string PluginOn();
  // Both, one after the other.
  std::string ReloadPlugin();
  clsMessageDriver* Driver() { return m_driver.get(); }

  // Opens a file (or takes one made elsewhere) and runs its OnOpen
  // calculation in the new front window; `answer` gets what that answered
  // (see RunFileCalculation; empty when the file has none).
  std::string Open(const std::string& path, std::string* answer = nullptr);
  std::string Adopt(std::unique_ptr<clsDatabaseFile> file, std::string* answer = nullptr);
  // Runs the file's OnClose calculation in its window, then closes it.
  std::string Close(const std::string& name, std::string* answer = nullptr);
  // Closes every file, the front one first; the OnClose answers go to
  // `answers` as "NAME: answer" when there are any.
  void CloseAll(std::vector<std::string>* answers = nullptr);
  // Closes every file, then shuts the plug-in down and unloads it. Answers
  // the plug-in's shutdown error; does nothing the second time.
  std::string Shutdown(std::vector<std::string>* answers = nullptr);

  // The front file; null when none is open.
  clsDatabaseFile* Front() const { return files.Front(); }

  // A user's edit in the front window: record `recordId` of the occurrence
  // (empty: the layout's own), the values converted to the field types. A
  // record of the layout's table becomes the window's current record first.
  std::string Edit(const std::string& occurrence, int64_t recordId, const tNamedValues& values);
  // A new record, likewise; one of the layout's table becomes current.
  std::string New(const std::string& occurrence, const tNamedValues& values, int64_t* recordId);
  // Deletes a record of the front window's layout table (0: the current one)
  // when its table's before-delete calculation allows it; the window then
  // shows the next record. `deleted` tells which happened, `answer` what the
  // calculation answered.
  std::string Delete(int64_t recordId, bool* deleted, std::string* answer);

  // SQL on the front file, from its window's layout.
  stcSqlError Sql(const std::string& statement, stcSqlResult* result);

  // Sends idle messages; answers the first error.
  std::string Idle(int count, fmx::uint8 level = 0);
  // Sends idle messages until `quiet` in a row have written nothing into any
  // open file and sent the host no SQL, at most `limit` in all; false when
  // that did not happen.
  bool Settle(std::string* error, int quiet = 10, int limit = 10000);

  // Evaluates a calculation in a window; the result's text, or "? error N:
  // text" when it fails (empty calculation: empty answer; see CalcFailureLine).
  std::string RunFileCalculation(const std::string& calculation, const stcWindow& window);

  // The functions a file's calculations call (opening and closing, before a
  // deletion, auto-enter and calculation fields) that no loaded plug-in
  // registered, each once, in the order met.
  std::vector<std::string> MissingFunctions(clsDatabaseFile& file);
  // A note for the user when the front file calls such functions: which ones,
  // and that --plugin PATH loads the plug-in. Empty when none are missing.
  std::string MissingPluginNote();

  clsHostSettings settings;
  clsFunctionRegistry registry;
  clsHostBridge bridge{registry};
  clsOpenFiles files;
  clsHostCalcWiring calc{bridge, settings, registry, files};
  clsHostSqlWiring sql{bridge, calc, files};

 private:
  std::string AfterOpen(clsDatabaseFile* file, std::string* answer);
  // The front window's file, layout occurrence and the occurrence named (or
  // the layout's); an error text when there is none.
  std::string Target(const std::string& occurrence, const stcWindow** window, const stcOccurrence** layoutOccurrence,
                     const stcOccurrence** target);
  std::string FieldValues(const stcOccurrence& occurrence, const tNamedValues& values, tFieldValues* out);
  int64_t TotalChanges() const;

  std::unique_ptr<clsMessageDriver> m_driver;
  std::string m_pluginPath;  // the module LoadPlugin loaded
  bool m_shutDown = false;
};

}  // namespace zqvhost
