#include "core/HostCall.h"

fmx::ExternCallRecord* gFMX_ExternCallPtr = nullptr;
std::int16_t g_fshtFMAPIVersion = 0;
