// Texts of the host's error codes.
#pragma once

#include "core/UniString.h"

// The English message of a host error code from the host's error list, then
// " (", the code in decimal and ")": 102 gives "Field is missing (102)". A code
// the list does not hold (negative, a gap such as 305, above 1507) gives
// "Unknown Error" with the same suffix. Keeps no state; cannot fail but for
// memory.
UniString FMError(long code);
