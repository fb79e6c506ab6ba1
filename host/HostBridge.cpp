/*
 * Adapts the SDK's fmx::HostBridge interface to this host. The constructor installs this object as
 * the process-wide bridge. Registration calls become stcRegisteredFunction entries for the shared
 * clsFunctionRegistry, and evaluation and SQL requests go to optional handlers. A request without
 * a handler answers fmx::kErrNotImplemented. The registry is held by reference, so it must outlive
 * the bridge.
 */
#include "host/HostBridge.h"

namespace zqvhost {

clsHostBridge::clsHostBridge(clsFunctionRegistry& registry) : m_registry(registry) {
  fmx::SetHostBridge(this);
}

clsHostBridge::~clsHostBridge() {
  // The bridge clears the pointer only when it is still the installed bridge. Destroying an older
  // bridge after a newer one was installed therefore leaves the newer one in place.
  if (fmx::GetHostBridge() == this) fmx::SetHostBridge(nullptr);
}

fmx::errcode clsHostBridge::Evaluate(const fmx::ExprEnv& environment, const fmx::Text& expression,
                                     fmx::Data& result) {
  return m_evaluate ? m_evaluate(environment, expression, result) : fmx::kErrNotImplemented;
}

fmx::errcode clsHostBridge::ExecuteSQL(const fmx::ExprEnv& environment,
                                       const fmx::Text& expression, fmx::Data& result,
                                       fmx::uint16 columnSeparator, fmx::uint16 rowSeparator) {
  return m_sql ? m_sql(environment, expression, result, columnSeparator, rowSeparator)
               : fmx::kErrNotImplemented;
}

fmx::errcode clsHostBridge::ExecuteFileSQL(const fmx::ExprEnv& environment,
                                           const fmx::Text& expression,
                                           const fmx::Text& fileName,
                                           const fmx::DataVect& parameters,
                                           fmx::RowVect& result) {
  return m_fileSql ? m_fileSql(environment, expression, fileName, parameters, result)
                   : fmx::kErrNotImplemented;
}

fmx::errcode clsHostBridge::RegisterExternalFunction(
    const fmx::QuadChar& pluginId, fmx::int16 functionId, const fmx::Text& functionName,
    const fmx::Text& functionPrototype, fmx::int16 minArgs, fmx::int16 maxArgs,
    fmx::uint32 compatibleFlags, fmx::ExtPluginType callback) {
  // The bridge copies the fields as given; all validation (bounds, duplicates, the refusal hook)
  // happens in Register.
  stcRegisteredFunction entry;
  entry.pluginId = pluginId;
  entry.functionId = functionId;
  entry.name = functionName;
  entry.prototype = functionPrototype;
  entry.minArgs = minArgs;
  entry.maxArgs = maxArgs;
  entry.flags = compatibleFlags;
  entry.callback = callback;
  return m_registry.Register(entry);
}

fmx::errcode clsHostBridge::UnRegisterExternalFunction(const fmx::QuadChar& pluginId,
                                                       fmx::int16 functionId) {
  return m_registry.Unregister(pluginId, functionId);
}

}  // namespace zqvhost
