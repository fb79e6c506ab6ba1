/*
 * Implements the expression environment handed to plug-in functions. Every evaluation, SQL and
 * registration call forwards to the object GetHostBridge returns, and answers kErrNotImplemented
 * when there is none. The environment itself holds only a shared host context, so copies share the
 * same context object.
 */
#include "sdk/FMXExprEnv.h"

#include <utility>

namespace fmx {

ExprEnv::ExprEnv() = default;
ExprEnv::ExprEnv(const ExprEnv& other) = default;
ExprEnv& ExprEnv::operator=(const ExprEnv& other) = default;
ExprEnv::~ExprEnv() = default;

errcode ExprEnv::Evaluate(const Text& expression, Data& result) const {
  HostBridge* bridge = GetHostBridge();
  // The environment passes itself so the bridge can reach its host context.
  return bridge ? bridge->Evaluate(*this, expression, result) : kErrNotImplemented;
}

errcode ExprEnv::ExecuteSQL(const Text& expression, Data& result, uint16 columnSeparator,
                            uint16 rowSeparator) const {
  HostBridge* bridge = GetHostBridge();
  return bridge ? bridge->ExecuteSQL(*this, expression, result, columnSeparator, rowSeparator)
                : kErrNotImplemented;
}

errcode ExprEnv::ExecuteFileSQL(const Text& expression, const Text& fileName,
                                const DataVect& parameters, RowVect& result) const {
  HostBridge* bridge = GetHostBridge();
  return bridge ? bridge->ExecuteFileSQL(*this, expression, fileName, parameters, result)
                : kErrNotImplemented;
}

errcode ExprEnv::RegisterExternalFunction(const QuadChar& pluginId, int16 functionId,
                                          const Text& functionName,
                                          const Text& functionPrototype, int16 minArgs,
                                          int16 maxArgs, uint32 compatibleFlags,
                                          ExtPluginType callback) {
  // Registration and unregistration pass no environment to the bridge; they work from the plug-in
  // id and function id alone.
  HostBridge* bridge = GetHostBridge();
  return bridge ? bridge->RegisterExternalFunction(pluginId, functionId, functionName,
                                                   functionPrototype, minArgs, maxArgs,
                                                   compatibleFlags, callback)
                : kErrNotImplemented;
}

errcode ExprEnv::UnRegisterExternalFunction(const QuadChar& pluginId, int16 functionId) {
  HostBridge* bridge = GetHostBridge();
  return bridge ? bridge->UnRegisterExternalFunction(pluginId, functionId) : kErrNotImplemented;
}

void ExprEnv::SetHostContext(std::shared_ptr<HostContext> context) {
  // The context is shared, not copied, and passing null drops this environment's share.
  m_context = std::move(context);
}

const std::shared_ptr<HostContext>& ExprEnv::GetHostContext() const { return m_context; }

}  // namespace fmx
