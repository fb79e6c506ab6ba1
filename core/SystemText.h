// Strict UTF-8 for the platform boundaries (GTK texts, Linux file names).
//
// The charset-1 conversions of UniString keep every unit as it is (a character
// outside the Basic Multilingual Plane becomes two three-byte sequences), which
// is right for the bytes the system stores itself but not what other programs
// accept. These helpers speak standard UTF-8 through the strict codec
// (UTF8Codec.h): a surrogate pair is one four-byte sequence, and what cannot be
// represented becomes U+FFFD.
#pragma once

#include <cstddef>
#include <string>

#include "core/UniString.h"

// Standard UTF-8 of the units; an unpaired surrogate becomes U+FFFD (EF BF BD).
std::string UniStringToUTF8(UniString const& text);

// Decodes standard UTF-8; a negative length means up to the first 0 byte and a
// null pointer gives an empty string. Each maximal ill-formed part (an overlong
// form, an encoded surrogate, a value past U+10FFFF, a cut-short sequence, a
// stray byte) becomes one U+FFFD.
UniString UTF8ToUniString(char const* bytes, int length = -1);
UniString UTF8ToUniString(std::string const& bytes);

// True when the bytes are well-formed standard UTF-8.
bool IsValidUTF8(char const* bytes, size_t length);
