// The platform's 8-bit encoding on POSIX is UTF-8.
#include "core/PlatformCharset.h"

#include "core/UniString.h"

void DecodePlatformText(char const* bytes, UniString* text) { *text = UniString(bytes, 1, -1); }

AnsiString EncodePlatformText(UniString const& text) { return text.GetAnsiString(1); }
