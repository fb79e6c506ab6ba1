/*
 * Storage for the current host call record and the host's API version, both empty until the host's
 * first call.
 */
#include "shell/HostFacts.h"

fmx::ExternCallRecord* gFMX_ExternCallPtr = nullptr;
std::int16_t g_fshtFMAPIVersion = 0;
