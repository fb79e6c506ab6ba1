// The beginning that Record, RecordDelete and AccessLog share: the call
// context read from the host in one calculation, the full-access rule and
// the suspension of a file, the file's model, the layout's related table
// occurrences, the search for the occurrence that holds the record, and the
// record's table entry with its preferences.
//
// Occurrence search: a "New Portal Record" trigger text is looked for in the
// trigger field of the record's occurrence and the related ones (one SQL
// statement); any other trigger text names the occurrence on its "Table ID"
// line (settled at once when that is the layout's own, else through the
// related occurrences and the occurrence's siblings); then the record's time
// stamp is looked for the same way in the time stamp field, together with the
// trigger text the record holds: a record of another table with the same ID
// and second does not hold it. Every statement asks the layout's own
// occurrence last when the search left it: a record copied or imported with
// its trigger text names the table it came from, which does not hold it. When
// records of two base tables still match, the call fails and captures
// nothing, so that Init can take the record up.
// Names and values reach the statements only as quoted names and texts.
//
// The tree is never held across a host call: a calculation or a statement may
// call the plug-in again, and that call may rebuild the file's branch. What the
// capture needs of the table entry is copied out when the entry is reached.
//
// A record that a roll-back is writing is not searched for: the roll-back
// names its occurrence (audit/structure/CaptureNotes.h).
//
// An occurrence whose name begins or ends with a blank cannot be read by its
// name, and is not audited (the file's model names it). Record's edit of the
// layout's own record through such an occurrence captures nothing and
// answers the trigger text as the record held it, capture line and all.
#pragma once

#include <cstdint>
#include <vector>

#include "core/DateTime.h"
#include "core/NamedValues.h"
#include "core/UniString.h"
#include "core/UniStringList.h"
#include "sdk/FMXExprEnv.h"

class clsPluginVars;

enum enumCaptureFunction : int { cfRecord = 0, cfRecordDelete = 1, cfAccessLog = 2 };

// How the common beginning ended.
enum enumCaptureStart : int {
  csError = 0,     // Error() holds the text; nothing is captured
  csAnswered = 1,  // full access, suspension, an occurrence not audited: Answer() is the answer; nothing is captured
  csNotFound = 2,  // no occurrence found: the record's occurrence is the one the search ended with
  csFound = 3,     // the occurrence is found and its table entry and preferences reached
};

// What the context calculation answered.
struct stcCallContext {
  UniString ustrLocalTimestamp;  // M/D/YYYY H:MM:SS, month and day with two digits
  UniString ustrHostTimestamp;
  UniString ustrUserName;
  UniString ustrAccountName;
  UniString ustrPrivilegeSet;
  UniString ustrLayoutTableName;
  UniString ustrLayoutName;
  UniString ustrFileName;
  std::int64_t intRecordID = 0;
  // The file's path in the form FilePathCalculation gives; empty when the
  // host could not say.
  UniString ustrFilePath;
  // The record's time stamp: Record's first argument, or the record's field
  // (RecordDelete, AccessLog); none when the field is empty or unreadable.
  bool bolHasRecordTime = false;
  clsDateTime udtRecordTime;
  // The record's trigger text with real line breaks; a text that begins
  // "ERROR:" or "Error:" (a failed capture's) counts as empty for the search.
  UniString ustrTriggerText;
  UniStringList ulstLayoutFields;
};

// Whether a record whose occurrence no search found is a new portal row, by
// the trigger text it held: none yet, or a "New Portal Record" text (the row
// is not yet where the host's SQL reads). Any other record was captured, or
// written by the host, before: not finding it is a failed capture.
bool IsNewPortalRow(const UniString& trigger);

// Whether a trigger text is what a failed capture answered ("ERROR:" from its
// own steps, "Error:" from its time stamp query): the change it was called
// for was lost. The text a roll-back leaves in a record it makes anew is
// none.
bool IsFailedCaptureText(const UniString& trigger);

// The entry that tells of such a lost change, made by the next capture of the
// record: its action, and the value it logs on the trigger field, the
// failure's error text (without the failed capture's own capture line) and,
// on a line of its own, when that capture found it. Its action is
// kChangeLost (OwnNames.h).
UniString LostChangeValue(const UniString& failureText, const UniString& localTimestamp);

class clsCaptureCall {
 public:
  clsCaptureCall(enumCaptureFunction function, const fmx::ExprEnv& environment);
  clsCaptureCall(const clsCaptureCall&) = delete;
  clsCaptureCall& operator=(const clsCaptureCall&) = delete;

  // Record's two arguments, before Start.
  void SetRecordArguments(const clsDateTime& recordTime, const UniString& triggerText);

  // Runs the common beginning.
  enumCaptureStart Start();
  // For a call that goes no further (Record's arguments were refused): the
  // context calculation alone, so that Context() names the file and the
  // layout's occurrence (both empty when the host could not say). Loads
  // nothing and asks the host nothing else.
  void ReadPlace();

  // "ERROR: " + function + ": " + reason.
  UniString Fail(const UniString& reason) const;
  const UniString& Error() const { return m_ustrError; }
  const UniString& Answer() const { return m_ustrAnswer; }
  const char* FunctionName() const;

  const stcCallContext& Context() const { return m_udtContext; }
  // Record's second argument as given: the text the record's trigger held.
  const UniString& TriggerArgument() const { return m_ustrTriggerArgument; }
  clsPluginVars& Vars() const { return *m_pVars; }
  const fmx::ExprEnv& Environment() const { return m_udtEnvironment; }
  long LayoutID() const { return m_intLayoutID; }
  // The record's occurrence and its ID, as the search left them.
  const UniString& Occurrence() const { return m_ustrOccurrence; }
  long OccurrenceID() const { return m_intOccurrenceID; }

  // Copies of the table entry, made when it was reached (csFound): "FieldIDs"
  // and "FieldTypes" (Record only) and the preferences' "Custom Fields".
  UniStringList& FieldIDs() { return m_ulstFieldIDs; }
  UniStringList& FieldTypes() { return m_ulstFieldTypes; }
  const UniStringList& CustomFields() const { return m_ulstCustomFields; }

 private:
  UniString ReadContext(bool layoutFields);
  bool FullAccessRule();
  bool Suspended(clsMultiVar& fileBranch);
  UniString ReadIDs(clsMultiVar& fileBranch);
  void FindRelatedOccurrences();
  UniString Search(bool* found);
  UniString SearchTriggerTextLine(bool* found);
  // Which candidate wins when several show the wanted values: the first in
  // candidate order, or the only one (candidates of two base tables: error).
  enum enumCandidateChoice { ccFirstMatch, ccOnlyMatch };
  UniString QueryCandidates(const std::vector<UniString>& fields, const std::vector<UniString>& wanted,
                            enumCandidateChoice choice, bool* found, UniString* hostError);
  UniString CheckOneTable(const std::vector<UniString>& candidates, const std::vector<size_t>& matches) const;
  UniString ReachTable();
  bool IsRelated(const UniString& name) const;
  bool LayoutOccurrenceHasBlankEdge() const;
  long OccurrenceIDOf(const UniString& name) const;
  UniString OccurrenceNamed(long id) const;

  enumCaptureFunction m_intFunction;
  const fmx::ExprEnv& m_udtEnvironment;
  clsPluginVars* m_pVars = nullptr;
  stcCallContext m_udtContext;
  UniString m_ustrTriggerArgument;  // Record: the second argument as given
  UniString m_ustrTriggerAsHeld;    // the record's trigger text before a failure text counts as empty
  UniString m_ustrError;
  UniString m_ustrAnswer;
  UniStringList m_ulstTableIDs;   // the file's "TableIDs", copied
  UniStringList m_ulstRelated;    // related occurrences, in layout order
  long m_intLayoutOccurrenceID = 0;
  long m_intLayoutID = 0;
  UniString m_ustrOccurrence;
  long m_intOccurrenceID = 0;
  UniStringList m_ulstFieldIDs;
  UniStringList m_ulstFieldTypes;
  UniStringList m_ulstCustomFields;
};
