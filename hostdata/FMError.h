// Texts of the host's error codes, and what some of its answers mean.
#pragma once

#include "core/UniString.h"

// The English message of a host error code from the host's error list, then
// " (", the code in decimal and ")": 102 gives "Field is missing (102)". A code
// the list does not hold (negative, a gap such as 305, above 1507) gives
// "Unknown Error" with the same suffix. Keeps no state; cannot fail but for
// memory.
UniString FMError(long code);

// The host's answer in an error text that ends as FMError's and the SQL
// calls' do: its words (without the suffix and without a final full stop)
// and its code. False, with the whole trimmed text as the words, when the
// text ends in no code.
bool SplitHostAnswer(const UniString& answer, UniString* words, long* code);

// Whether a code refuses a name itself: the host takes no table or field of
// that name (11 "Name is not valid", 1300 "The specified name can't be
// used"), and asking again with the same name cannot help. Every other
// failure of a schema change (the definition in use by another user, a full
// disk, a lost connection, missing privileges) says nothing about the name.
bool RefusesName(long code);
