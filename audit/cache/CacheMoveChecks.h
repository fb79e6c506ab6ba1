// The checks the cache mover makes of an entry before it writes it: small
// functions of their own, so that each can be followed (and tested) apart
// from the move.
#pragma once

#include <cstdint>
#include <string>

#include "audit/cache/CacheSchema.h"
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
// The cache is asked only about the captures of the queue the capture moves
// in: the rows the mover reads for its file (the file's name, and its path
// and identity where a row knows them). A copy of the file (the same name
// and identity, another folder) holds records of the same IDs whose captures
// say nothing of this file's records.
//
// The record's trigger is read once per capture. The capture was
// - written when the trigger holds its ID, or a later capture names it as
//   the one before it (the trigger's line, or any row of the queue: a
//   capture finds only what the record holds);
// - never written (the write was refused, or the process died first) when
//   nothing names it and the trigger still holds what it found there: the ID
//   before it, or, when it found no ID, that same text (a trigger without an
//   ID that differs decides nothing: an error answer of a later call, say);
// - replaced (never written) when another capture of the record made from
//   the same state (the same "before" ID) reached it. An empty trigger is a
//   state too: it is a new record's, and no record of one ID is made twice
//   (record IDs are never given again to another record; a new record whose
//   creation was never saved leaves its ID to the next one). So a capture
//   that found the trigger empty is replaced when another capture that found
//   it empty (or Init's, which is made only for a record whose trigger is
//   empty) reached the record: this one was made for a record of the same ID
//   that never came to be. Any other text without an ID is no state: a
//   client without the plug-in writes "?" at every edit;
// - undecided otherwise (the record is gone, the trigger cannot be read, a
//   look-up failed, ...): the change moves as captured. A new record whose
//   creation was never saved, and whose ID no later record has taken yet,
//   is such a case: nothing tells it from a record made and then deleted
//   where no deletion is captured.
// Only the two "never written" answers keep a change out of the log. Both
// rest on the trigger field being written by the capture alone: a script or
// an import that writes it (an empty text, or an older capture's text) can
// make a written change look never written.
enum enumCaptureVerdict : int { cvWritten = 1, cvNeverWritten = 2, cvReplaced = 3, cvUndecided = 4 };

// What a capture left, as its cache row carries it.
struct stcCaptureJudged {
  UniString id, before, found;
  bool hasFound = false;
  std::int64_t recordID = 0;
  long tableID = 0;  // the occurrence it was captured through
  // The queue the capture moves in, bound as the mover binds it: the file's
  // name, and the path and identity (UTF-8) that its rows may carry.
  UniString fileName;
  std::string filePath, fileID;
};

// The statements of the judgement's look-ups in a capture's queue (?1 to ?3,
// kCacheQueueRows): whether a capture names the one at ?4 as before it; the
// other captures (not ?5) of the record ?6 made from the state ?4; the other
// captures (not ?6) of the record ?4 through the occurrence ?5 made from its
// empty trigger. Each reads the index of the captures by the capture
// before, record and occurrence (kCacheCaptureIndex): the captures that name
// one capture, or those of one record, never the rows of the whole queue.
enum class enumCaptureLook { namedAsBefore, sameBefore, sameEmptyState };
std::string CaptureLookSQL(enumCaptureLook look);

// The verdict for the capture, and, when it keeps the change out, why (for
// the debug log). The verdict of the last capture judged is kept in *last.
enumCaptureVerdict JudgeCapture(const fmx::ExprEnv& environment, sqlite3* cache, const UniString& occurrence,
                                const stcCaptureJudged& capture, stcKeptCheck* last, UniString* why);

// Whether a cached change's write reached its record, as its capture tells,
// for its queue (the file's name, and the path and identity, UTF-8, as the
// mover binds them): the occurrence it is judged in, and why it did not
// where it did not. Init's entries are not judged (they log what the record
// holds), nor rows that carry no capture ID (cached by an older version):
// they move as captured (undecided). The mover judges every change so, and
// so does every look that asks whether a kept row will be added again.
enumCaptureVerdict JudgeCachedChange(clsPluginVars& vars, const fmx::ExprEnv& environment, const UniString& fileName,
                                     const std::string& filePath, const std::string& fileID,
                                     const stcCacheEntry& item, stcKeptCheck* last, UniString* occurrence,
                                     UniString* why);
// A verdict that the change never reached its record (never written, or
// replaced): it is never logged.
inline bool CaptureNeverReached(enumCaptureVerdict verdict) {
  return verdict == cvNeverWritten || verdict == cvReplaced;
}
