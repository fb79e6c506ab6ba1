// Platform seam: the platform's own 8-bit encoding, charset -1 of the string
// layer: UTF-8 on POSIX, the system's ANSI code page on Windows. Texts that
// are stored or exchanged (preferences, logs, the host's texts) never use it:
// they use UTF-8, charset 1, on every platform; charset -1 is for the
// platform's own 8-bit interfaces.
#pragma once

#include "core/AnsiString.h"

class UniString;

// The zero-terminated bytes decoded from the platform's encoding into *text.
void DecodePlatformText(char const* bytes, UniString* text);
// The text encoded in the platform's encoding; a character the encoding lacks
// becomes its default character ("?" on Windows).
AnsiString EncodePlatformText(UniString const& text);
