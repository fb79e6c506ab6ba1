// Texts between the system's UTF-16 strings and GTK's UTF-8, and positions
// between UTF-16 units (the system's) and characters (GTK's).
#pragma once

#include <string>

#include "core/UniString.h"

// UTF-8 bytes of a text (SystemText.h); a lone surrogate becomes U+FFFD, a 0
// unit a blank.
std::string DWGtkUTF8(const UniString& text);
// A text from UTF-8 bytes (SystemText.h): a negative length reads up to the
// first 0 byte, a null pointer gives an empty text.
UniString DWGtkFromUTF8(const char* bytes, int length = -1);

// The number of characters (code points) in the first `units` UTF-16 units.
int DWGtkCharsOfUnits(const UniString& text, int units);
// The number of UTF-16 units in the first `chars` characters.
int DWGtkUnitsOfChars(const UniString& text, int chars);
