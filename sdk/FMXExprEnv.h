// fmx::ExprEnv: the calculation environment. The host attaches it to its
// current state (a file, layout and record) through the call record's
// current-environment call-back, or hands one to an external function's
// callback; calculations and SQL then run in that state. Everything is
// forwarded to the installed HostBridge; without one, or on an environment
// the host never attached, the host decides the answer (kErrNotImplemented
// without a bridge).
#pragma once

#include <memory>

#include "sdk/FMXAutoPtr.h"
#include "sdk/FMXBinaryData.h"
#include "sdk/FMXData.h"
#include "sdk/FMXExport.h"
#include "sdk/FMXHostBridge.h"
#include "sdk/FMXText.h"
#include "sdk/FMXTypes.h"

namespace fmx {

class FMX_API ExprEnv {
 public:
  // Flags of RegisterExternalFunction: where the host offers the function.
  enum : uint32 {
    kMayEvaluateOnServer = 0x00000001,
    kDisplayInAllDialogs = 0x0000FF00,
  };

  ExprEnv();
  ExprEnv(const ExprEnv& other);
  ExprEnv& operator=(const ExprEnv& other);
  ~ExprEnv();

  errcode Evaluate(const Text& expression, Data& result) const;
  errcode ExecuteSQL(const Text& expression, Data& result, uint16 columnSeparator,
                     uint16 rowSeparator) const;
  errcode ExecuteFileSQL(const Text& expression, const Text& fileName,
                         const DataVect& parameters, RowVect& result) const;

  static errcode RegisterExternalFunction(const QuadChar& pluginId, int16 functionId,
                                          const Text& functionName,
                                          const Text& functionPrototype, int16 minArgs,
                                          int16 maxArgs, uint32 compatibleFlags,
                                          ExtPluginType callback);
  static errcode UnRegisterExternalFunction(const QuadChar& pluginId, int16 functionId);

  // Host side: the state this environment is attached to (null: none).
  void SetHostContext(std::shared_ptr<HostContext> context);
  const std::shared_ptr<HostContext>& GetHostContext() const;

 private:
  std::shared_ptr<HostContext> m_context;
};

typedef AutoPtr<ExprEnv> ExprEnvAutoPtr;

}  // namespace fmx
