// What both platforms' folder listings (XFileSpec::XListFiles) do alike.
#pragma once

#include "core/DebugLog.h"
#include "core/UniString.h"
#include "files/XFileSpec.h"

namespace Listing {

// The location a listing reads must be an existing folder; false with the
// reason in *errorText.
bool CheckFolder(XFileSpec* spec, UniString* errorText);

// The listing's last trace line: its error, or how many entries it found
// (`items`: the form with attributes, which counts the first folder alone).
void TraceEnd(clsFuncDebug& trace, const UniString& error, unsigned long count, bool items);

}  // namespace Listing
