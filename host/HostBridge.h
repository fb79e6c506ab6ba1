// The emulated host's side of the SDK layer: the fmx::HostBridge it installs
// for as long as it exists. Registration goes to the function registry;
// calculations and SQL go to the handlers the host's engines set (without a
// handler a request answers 1223, as a host that lacks the call would).
#pragma once

#include <functional>

#include "host/FunctionRegistry.h"
#include "sdk/FMXData.h"
#include "sdk/FMXExprEnv.h"
#include "sdk/FMXHostBridge.h"

namespace zqvhost {

class clsHostBridge : public fmx::HostBridge {
 public:
  typedef std::function<fmx::errcode(const fmx::ExprEnv& environment, const fmx::Text& expression,
                                     fmx::Data& result)>
      EvaluateHandler;
  typedef std::function<fmx::errcode(const fmx::ExprEnv& environment, const fmx::Text& statement,
                                     fmx::Data& result, fmx::uint16 columnSeparator,
                                     fmx::uint16 rowSeparator)>
      SQLHandler;
  typedef std::function<fmx::errcode(const fmx::ExprEnv& environment, const fmx::Text& statement,
                                     const fmx::Text& fileName, const fmx::DataVect& parameters,
                                     fmx::RowVect& result)>
      FileSQLHandler;

  // Installs itself as the process's bridge.
  explicit clsHostBridge(clsFunctionRegistry& registry);
  // Removes itself when it is still the installed bridge.
  ~clsHostBridge() override;
  clsHostBridge(const clsHostBridge&) = delete;
  clsHostBridge& operator=(const clsHostBridge&) = delete;

  void SetEvaluator(EvaluateHandler handler) { m_evaluate = std::move(handler); }
  void SetSQLExecutor(SQLHandler handler) { m_sql = std::move(handler); }
  void SetFileSQLExecutor(FileSQLHandler handler) { m_fileSql = std::move(handler); }

  fmx::errcode Evaluate(const fmx::ExprEnv& environment, const fmx::Text& expression,
                        fmx::Data& result) override;
  fmx::errcode ExecuteSQL(const fmx::ExprEnv& environment, const fmx::Text& expression,
                          fmx::Data& result, fmx::uint16 columnSeparator,
                          fmx::uint16 rowSeparator) override;
  fmx::errcode ExecuteFileSQL(const fmx::ExprEnv& environment, const fmx::Text& expression,
                              const fmx::Text& fileName, const fmx::DataVect& parameters,
                              fmx::RowVect& result) override;
  fmx::errcode RegisterExternalFunction(const fmx::QuadChar& pluginId, fmx::int16 functionId,
                                        const fmx::Text& functionName,
                                        const fmx::Text& functionPrototype, fmx::int16 minArgs,
                                        fmx::int16 maxArgs, fmx::uint32 compatibleFlags,
                                        fmx::ExtPluginType callback) override;
  fmx::errcode UnRegisterExternalFunction(const fmx::QuadChar& pluginId,
                                          fmx::int16 functionId) override;

 private:
  clsFunctionRegistry& m_registry;
  EvaluateHandler m_evaluate;
  SQLHandler m_sql;
  FileSQLHandler m_fileSql;
};

}  // namespace zqvhost
