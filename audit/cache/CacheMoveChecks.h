// The checks the cache mover makes of an entry before it writes it: small
// functions of their own, so that each can be followed (and tested) apart
// from the move.
#pragma once

#include <cstdint>

#include "audit/structure/PluginVars.h"
#include "core/NamedValues.h"
#include "core/UniString.h"
#include "sdk/FMXExprEnv.h"

struct sqlite3;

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

// Whether the write a change was captured for reached the record, judged by
// evidence no clock can fake: the capture IDs that the host writes with the
// record (its trigger text's capture line, CaptureLine.h) and that the cache
// rows keep. It rests on one assumption: the host writes or refuses a record
// before the process that captured it handles its next idle message (or its
// next function call). So a change of the mover's own run, or of a run that
// has ended, has had its write settled; a change of another run that still
// lives may be on its way, and waits for that run (the mover does not judge
// it until then).
//
// The record's trigger is read once per capture. The capture was
// - written when the trigger holds its ID, or a later capture names it as
//   the one before it (the trigger's line, or any row of the cache: a
//   capture finds only what the record holds);
// - never written (the write was refused, or the process died first) when
//   nothing names it and the trigger still holds what it found there: the ID
//   before it, or, when it found no ID, that same text (a trigger without an
//   ID that differs decides nothing: an error answer of a later call, say);
// - replaced (never written) when another capture of the record made from
//   the same state (the same "before" ID, never an empty one) reached it;
// - undecided otherwise (the record is gone, the trigger cannot be read, a
//   look-up failed, ...): the change moves as captured.
// Only the two "never written" answers keep a change out of the log.
enum enumCaptureVerdict : int { cvWritten = 1, cvNeverWritten = 2, cvReplaced = 3, cvUndecided = 4 };

// What a capture left, as its cache row carries it.
struct stcCaptureJudged {
  UniString id, before, found;
  bool hasFound = false;
  std::int64_t recordID = 0;
  UniString fileName;  // of the queue: the rows of another capture of the record
};

// The verdict for the capture, and, when it keeps the change out, why (for
// the debug log). The verdict of the last capture judged is kept in *last.
enumCaptureVerdict JudgeCapture(const fmx::ExprEnv& environment, sqlite3* cache, const UniString& occurrence,
                                const stcCaptureJudged& capture, stcKeptCheck* last, UniString* why);
