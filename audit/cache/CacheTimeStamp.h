// Time stamps of the audit cache.
//
// The capture operations receive the local and the host time of an action as
// texts "M/D/YYYY H:MM:SS" (month, day and hour of one or two digits) in local
// time, and store them as whole seconds in the platform's seconds form
// (clsDateTime::GetAsSeconds: seconds since 1970-01-01 00:00:00 UTC here), an
// unsigned 32-bit number kept in a 64-bit column. Older writers kept the same
// 32 bits as a signed number, so a negative stored value means value + 2^32.
#pragma once

#include <cstdint>

#include "core/AnsiString.h"

// Reads a time-stamp text as local time. True with the seconds when the text
// holds a valid date and time; false, with *seconds untouched, otherwise.
bool CacheTimeStampToSeconds(const AnsiString& text, unsigned long* seconds);

// The seconds that a stored "Local Timestamp" or "Host Timestamp" value means:
// a negative value from an older writer reads as value + 2^32; what still lies
// outside 0..4294967295 is cut to that range.
unsigned long CacheSecondsFromStored(std::int64_t stored);
