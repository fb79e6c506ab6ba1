#include "core/Startup.h"

#include "core/DebugLog.h"
#include "core/ParameterExtractor.h"
#include "core/UniConverter.h"

namespace {

// CleanUpXFileSpec of the file layer, once handed in.
ShutdownStepProc m_udtFileLayerShutdownStep = nullptr;

}  // namespace

void SetFileLayerShutdownStep(ShutdownStepProc step) noexcept { m_udtFileLayerShutdownStep = step; }

void StartupCommon() noexcept {}

void ShutdownCommon() noexcept {
  DestroyParameterExtractor();
  if (m_udtFileLayerShutdownStep != nullptr) {
    try {
      m_udtFileLayerShutdownStep();
    } catch (...) {
      // The cache stays; the steps after it still run.
    }
  }
  FreeUniConverters();
  ShutdownDebug();
}
