/*
 * Keeps the one installed bridge in a file-level pointer and gives each HostBridge virtual a
 * default body answering kErrNotImplemented, so a derived bridge overrides only the calls it
 * supports.
 */
#include "sdk/FMXHostBridge.h"

namespace fmx {

namespace {
// Not owned: SetHostBridge only stores the pointer, so the host must keep the bridge alive while
// it is installed.
HostBridge* m_udtHostBridge = nullptr;
}  // namespace

HostContext::~HostContext() = default;

HostBridge::~HostBridge() = default;

errcode HostBridge::Evaluate(const ExprEnv&, const Text&, Data&) { return kErrNotImplemented; }

errcode HostBridge::ExecuteSQL(const ExprEnv&, const Text&, Data&, uint16, uint16) {
  return kErrNotImplemented;
}

errcode HostBridge::ExecuteFileSQL(const ExprEnv&, const Text&, const Text&, const DataVect&,
                                   RowVect&) {
  return kErrNotImplemented;
}

errcode HostBridge::RegisterExternalFunction(const QuadChar&, int16, const Text&, const Text&,
                                             int16, int16, uint32, ExtPluginType) {
  return kErrNotImplemented;
}

errcode HostBridge::UnRegisterExternalFunction(const QuadChar&, int16) {
  return kErrNotImplemented;
}

void SetHostBridge(HostBridge* bridge) { m_udtHostBridge = bridge; }

HostBridge* GetHostBridge() { return m_udtHostBridge; }

}  // namespace fmx
