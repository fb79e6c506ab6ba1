// The checks the cache mover makes of an entry before it writes it: small
// functions of their own, so that each can be followed (and tested) apart
// from the move.
#pragma once

#include <cstdint>

#include "audit/structure/PluginVars.h"
#include "core/NamedValues.h"
#include "core/UniString.h"
#include "sdk/FMXExprEnv.h"

// The environment's "Get(FilePath)" in the form the captures keep it
// (FilePathCalculation); empty when the host cannot say.
UniString CurrentFilePath(const fmx::ExprEnv& environment);

// The occurrence's current name by its ID from the file's model (a renamed
// occurrence keeps its ID); the cached name when the model does not know it.
UniString CurrentOccurrenceName(clsMultiVar& tree, const UniString& fileName, long tableID,
                                const UniString& cachedName);

// Reads a record's time-stamp text as the host's SQL answers it,
// "M/D/YYYY H:MM:SS" or "YYYY-MM-DD HH:MM:SS" (a fraction of a second is
// dropped), into clsDateTime seconds. False when it is neither.
bool ReadRecordStamp(const UniString& text, unsigned long* seconds);

// Whether the host kept the write a change was captured for. Record runs
// before the host writes the record; when that write fails (a full disk) or
// the process dies first, the record still holds an older "ZQV Audit
// Timestamp" than the one the capture saw. Only that case answers false: an
// equal or newer stamp, a record that is gone (its deletion follows), a stamp
// that cannot be read or a failed query all answer true, and the change moves
// as it always did. The answer for one capture (occurrence, record and stamp)
// is kept in *last, so the record is read once for all its fields.
bool ChangeWasKept(const fmx::ExprEnv& environment, const UniString& occurrence, std::int64_t entryID,
                   std::int64_t recordID, unsigned long captureStamp, stcKeptCheck* last);
