#include "hostdata/HostVersion.h"

#include "core/HostCall.h"

bool RunningUnderFM_11_0_Plus() noexcept { return g_fshtFMAPIVersion > 51; }
