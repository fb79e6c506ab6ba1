// The calculation engine joined to the rest of the emulated host.
//
// - fmx::ExprEnv::Evaluate reaches the engine through the host bridge, in the
//   state the environment is attached to (a file, layout, occurrence and
//   record);
// - the call record's current-environment call-back attaches an environment
//   to the front file's window (no file open: 100);
// - calculations reach the plug-ins' functions through the function registry:
//   the arguments go over as fmx::Data of their own type (a time-stamp field
//   arrives as a time stamp), the callback gets an environment bound to the
//   calculation's state, and its result comes back as a host value (a result
//   it left untouched is an empty text);
// - Get(UserName) and its siblings, the clock and the network addresses come
//   from the host settings.
#pragma once

#include <memory>
#include <string>

#include "host/CalcEngine.h"
#include "host/FunctionRegistry.h"
#include "host/HostBridge.h"
#include "host/HostSettings.h"
#include "host/OpenFiles.h"
#include "sdk/FMXData.h"
#include "sdk/FMXExprEnv.h"

namespace zqvhost {

// The state an environment is attached to. The file is named, not pointed
// to, so that an environment that outlives its file finds it closed.
class clsCalcHostContext : public fmx::HostContext {
 public:
  clsCalcHostContext(const std::string& fileName, long layoutId, long occurrenceId, int64_t recordId)
      : m_fileName(fileName), m_layoutId(layoutId), m_occurrenceId(occurrenceId), m_recordId(recordId) {}
  static std::shared_ptr<clsCalcHostContext> Of(const stcCalcContext& context);

  // The context again, its file looked up among the open files; false when
  // the file is no longer open.
  bool Resolve(const clsOpenFiles& files, clsCalcServices* services, stcCalcContext* out) const;
  const std::string& FileName() const { return m_fileName; }

 private:
  std::string m_fileName;
  long m_layoutId;
  long m_occurrenceId;
  int64_t m_recordId;
};

// Values between the engine and the SDK layer. A container goes over as a
// binary value whose text part is the container's name and whose "FILE"
// stream holds its bytes.
void HostValueToData(const clsHostValue& value, fmx::Data* out);
// A host text (UTF-8) as an SDK text.
fmx::Text HostFmxText(const std::string& utf8);
clsHostValue DataToHostValue(const fmx::Data& data);

// The engine's services backed by the host settings, the registry and the
// open files.
class clsHostCalcServices : public clsCalcServices {
 public:
  clsHostCalcServices(const clsHostSettings& settings, const clsFunctionRegistry& registry,
                      const clsOpenFiles& files)
      : m_settings(settings), m_registry(registry), m_files(files) {}

  const clsHostSettings& Settings() const { return m_settings; }
  std::string UserName() const override { return m_settings.userName; }
  std::string AccountName() const override { return m_settings.accountName; }
  std::string PrivilegeSetName() const override { return m_settings.privilegeSet; }
  int64_t Now() const override;
  int64_t HostNow() const override;
  std::vector<std::string> NicAddresses() const override { return m_settings.nicAddresses; }
  std::vector<std::string> IpAddresses() const override { return m_settings.ipAddresses; }
  clsDatabaseFile* FindFile(const std::string& name) const override { return m_files.Find(name); }
  bool FindFunction(const std::string& name, stcCalcFunction* out) const override;
  bool HasFunctions() const override;
  std::uint64_t FunctionsStamp() const override { return m_registry.Stamp(); }
  int CallFunction(const stcCalcFunction& function, const stcCalcContext& context,
                   const std::vector<clsHostValue>& arguments, clsHostValue* result) override;

 private:
  const clsHostSettings& m_settings;
  const clsFunctionRegistry& m_registry;
  const clsOpenFiles& m_files;
};

// The line the host prints for a calculation that failed with `code`:
// "? error N: text". A name that is neither a field nor a function the
// plug-ins registered is named, with the likeliest cause: "? error 1208: No
// function named ZQVAudit_Inti: is the plug-in loaded?" for a call with
// arguments, "? error 102: No field or function named ZQVAudit_Inti: is the
// plug-in loaded?" for a bare name (a function without arguments may be
// called so); where plug-in functions are registered, the name is taken as
// mistyped and the question left out. The codes stay the host's.
std::string CalcFailureLine(const std::string& calculation, const stcCalcContext& context, int code);
// The unknown name a calculation that failed with `code` stopped at, and
// whether it is called with "(" (false: the failure is of another kind).
bool CalcUnknownName(const std::string& calculation, const stcCalcContext& context, int code, std::string* name,
                     bool* call);

// Installs the engine as the bridge's evaluator and the front window as the
// current environment for as long as it exists.
class clsHostCalcWiring {
 public:
  clsHostCalcWiring(clsHostBridge& bridge, const clsHostSettings& settings,
                    const clsFunctionRegistry& registry, const clsOpenFiles& files);
  ~clsHostCalcWiring();
  clsHostCalcWiring(const clsHostCalcWiring&) = delete;
  clsHostCalcWiring& operator=(const clsHostCalcWiring&) = delete;

  clsHostCalcServices& Services() { return m_services; }
  // The context of an environment the host attached (false: none, or its
  // file is closed).
  bool ContextOf(const fmx::ExprEnv& environment, stcCalcContext* out);
  // Evaluates in the front window; answers 0 or the error code.
  int EvaluateInFront(const std::string& calculation, clsHostValue* result);
  // The line the host prints for a calculation of the front window that
  // failed with `code` (see CalcFailureLine); with no file open, that a
  // calculation needs one.
  std::string FailureLineInFront(const std::string& calculation, int code);

 private:
  fmx::errcode Evaluate(const fmx::ExprEnv& environment, const fmx::Text& expression, fmx::Data& result);
  fmx::errcode AttachFront(fmx::ExprEnv& environment);

  clsHostBridge& m_bridge;
  const clsOpenFiles& m_files;
  clsHostCalcServices m_services;
};

}  // namespace zqvhost
