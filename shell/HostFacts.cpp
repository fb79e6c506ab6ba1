#include "shell/HostFacts.h"

fmx::ExternCallRecord* gFMX_ExternCallPtr = nullptr;
