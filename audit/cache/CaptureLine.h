// The capture line of a trigger text: the evidence, written by the host with
// the record itself, of which capture's answer the record holds.
//
// Every capture of Record and Init gets an ID of its own, unique across runs
// and machines (the run's 128 random bits and the capture's number in the
// run). The answer Record gives, which the host stores in the record's
// trigger field with the record, carries it on a line of its own after the
// five lines of the report, together with the ID the trigger held before,
// the capture whose answer the record held when this one was made:
//
//   Capture: <ID>                  (the trigger held no ID)
//   Capture: <ID> after <before>
//
// Init's text carries the same line, and so does the answer of a failed
// capture, after its error text: the record's next captures are then made
// after it, as after any other (two of them made from that state cannot both
// have reached the record), and a failure that recurs differs by its ID.
//
//   ERROR: Record: Error adding field values to audit cache.
//   Capture: <ID> after <before>
//
// The label is the plug-in's own: "ID: " belongs to the "New Portal Record"
// answer, "UniqueID: " to the marker of a record a roll-back makes anew.
#pragma once

#include "core/UniString.h"

inline constexpr char kCaptureLabel[] = "Capture: ";
inline constexpr char kCaptureAfter[] = " after ";

// "Capture: " + own, and " after " + before when there is one.
UniString CaptureLineText(const UniString& own, const UniString& before);

// What a trigger text's capture line says; found is false when the text has
// none (the first line that begins with the label counts; an ID holds no
// blank).
struct stcCaptureLine {
  bool found = false;
  UniString own;
  UniString before;  // empty when the line names none
};
stcCaptureLine ReadCaptureLine(const UniString& trigger);

// The trigger text without its capture line (the one ReadCaptureLine reads)
// and the line break before it: what a failed capture answered, its error
// text alone.
UniString WithoutCaptureLine(const UniString& trigger);

// Two trigger texts are the same when they hold the same characters, a line
// break in any of its forms (CR, LF, CR LF) counting as one.
bool SameTriggerText(const UniString& a, const UniString& b);
