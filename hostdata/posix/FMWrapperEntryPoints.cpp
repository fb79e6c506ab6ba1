// The plug-in links the host's file-SQL entry points directly here: nothing
// to bind.
#include "hostdata/FMWrapperEntryPoints.h"

void InitFMWrapperEntryPoints() {}

void BindFMWrapperEntryPoints(void*) {}
