#include "audit/functions/CaptureCall.h"

#include <string>
#include <vector>

#include "audit/cache/CaptureLine.h"
#include "audit/structure/FileModel.h"
#include "audit/structure/ModelTree.h"
#include "audit/structure/OwnNames.h"
#include "audit/structure/PluginVars.h"
#include "core/DebugLog.h"
#include "hostdata/Calculations.h"
#include "hostdata/HostSQL.h"
#include "hostdata/HostVersion.h"
#include "hostdata/Quoting.h"
#include "hostdata/SQLLiterals.h"
#include "prefs/Prefs.h"
#include "sdk/Calendar.h"

namespace {

const unsigned short kColon = ':';
const unsigned short kReturn = 13;
const unsigned short kComma = 44;
// The candidate query's separators: control characters, which the host
// refuses in names and the plug-in never writes into a trigger text.
const unsigned short kValueSeparator = 0x1F;
const unsigned short kRowSeparator = 0x1E;

const char kNewPortalRecord[] = "New Portal Record";

// A time stamp as M/D/YYYY H:MM:SS text, of the Let variable t.
#define ZQV_STAMP_OF_T                                                                                        \
  "Right(\"00\"&Month(t),2)&\"/\"&Right(\"00\"&Day(t),2)&\"/\"&Year(t)&\" \"&Hour(t)&\":\"&Right(\"00\"&" \
  "Minute(t),2)&\":\"&Right(\"00\"&Seconds(t),2)"

// Lines 1 to 9 of every context calculation. The two time stamps come as
// the host's numbers (seconds since 1/1/0001 00:00:00), made into texts here
// (StampText): the host evaluates a shorter calculation.
const char kContextStart[] =
    "GetAsNumber(Get(CurrentTimeStamp))&<PM>&GetAsNumber(Get(CurrentHostTimeStamp))"
    "&<PM>&Get(UserName)&<PM>&Get(AccountName)&<PM>&Get(PrivilegeSetName)&<PM>&Get(LayoutTableName)&<PM>&"
    "Get(LayoutName)&<PM>&Get(FileName)&<PM>&Get(RecordID)&<PM>&";

// Lines 10 and 11 of RecordDelete: the record's time stamp and trigger text.
const char kRecordDeleteLines[] =
    "Let(t=Evaluate(\"ZQV Audit Timestamp\");If(t=\"?\";\"?\";" ZQV_STAMP_OF_T
    "))&<PM>&Substitute(Evaluate(\"ZQV Audit Trigger\"), \"<PM>\", \"<CR>\")&<PM>&";

// The same for AccessLog, "?" where the record lacks the field.
const char kAccessLogLines[] =
    "Let(t=If(EvaluationError(Evaluate(\"ZQV Audit Timestamp\"))=0;Evaluate(\"ZQV Audit Timestamp\");\"?\");"
    "If(t=\"?\";\"?\";" ZQV_STAMP_OF_T
    "))&<PM>&Substitute(if(EvaluationError(Evaluate(\"ZQV Audit Trigger\"))=0;Evaluate(\"ZQV Audit Trigger\");"
    "\"?\"), \"<PM>\", \"<CR>\")&<PM>&";

const char kLayoutFieldNames[] = "FieldNames(Get(FileName);Get(LayoutName))";

#undef ZQV_STAMP_OF_T

// The context calculation of a capture function: the same text for every
// call of the function under hosts of one kind, so it is put together once.
// Its last line is the file's path (where the capture happened, kept with
// every cache row), read in the same calculation so that a capture asks the
// host once. It ends with a line break where the layout's field names
// follow: they are asked for once per layout (kLayoutFieldNames) and then
// kept.
const UniString& ContextCalculation(enumCaptureFunction function, bool currentPrivilegeSet) {
  static const auto make = [](enumCaptureFunction kind, bool current) {
    UniString calculation(kContextStart);
    if (kind == cfRecordDelete) calculation += UniString(kRecordDeleteLines);
    if (kind == cfAccessLog) calculation += UniString(kAccessLogLines);
    calculation += FilePathCalculation() + UniString("&<PM>&");
    // The lines end "&<PM>&": the last "&" goes, the line break stays.
    calculation = calculation.Left(calculation.Length() - 1);
    calculation = calculation.StrSub(UniString("<PM>"), UniString(kPilcrow));
    if (current)
      calculation = calculation.StrSub(UniString("Get(PrivilegeSetName)"), UniString("Get(CurrentPrivilegeSetName)"));
    return calculation;
  };
  static const UniString texts[3][2] = {
      {make(cfRecord, false), make(cfRecord, true)},
      {make(cfRecordDelete, false), make(cfRecordDelete, true)},
      {make(cfAccessLog, false), make(cfAccessLog, true)},
  };
  const int row = function == cfRecordDelete ? 1 : function == cfAccessLog ? 2 : 0;
  return texts[row][currentPrivilegeSet ? 1 : 0];
}

UniString DecimalText(std::int64_t number) { return UniString(std::to_string(number).c_str()); }

// A time stamp's number of the host (seconds since 1/1/0001 00:00:00, a
// fraction dropped) as the text "MM/DD/YYYY H:MM:SS" that the calculation
// gave before: month, day, minutes and seconds with two digits, the year and
// the hour without leading zeros. Any other line is kept as it stands.
UniString StampText(const UniString& line) {
  const UniString trimmed = line.Trim();
  const unsigned short* units = trimmed.GetBytes();
  const int length = trimmed.Length();
  std::int64_t seconds = 0;
  int at = 0;
  for (; at < length && units[at] >= '0' && units[at] <= '9'; ++at) {
    if (seconds > (std::int64_t(1) << 40)) return line;  // beyond 12/31/9999
    seconds = seconds * 10 + (units[at] - '0');
  }
  if (at == 0) return line;
  if (at < length && units[at] == '.') {
    for (++at; at < length && units[at] >= '0' && units[at] <= '9';) ++at;
  }
  if (at != length) return line;
  // The day counts from 1/1/0001 (proleptic Gregorian), the calendar's from
  // 1/1/1970.
  std::int64_t year = 0, month = 0, dayOfMonth = 0;
  Calendar::CivilFromDays(seconds / 86400 + Calendar::DaysFromCivil(1, 1, 1), &year, &month, &dayOfMonth);
  const std::int64_t time = seconds % 86400;
  std::string text;
  const auto twoDigits = [&text](std::int64_t number) {
    text += char('0' + number / 10);
    text += char('0' + number % 10);
  };
  twoDigits(month);
  text += '/';
  twoDigits(dayOfMonth);
  text += '/';
  text += std::to_string(year);
  text += ' ';
  text += std::to_string(time / 3600);
  text += ':';
  twoDigits(time / 60 % 60);
  text += ':';
  twoDigits(time % 60);
  return UniString(text.c_str());
}

bool BeginsWith(const UniString& text, const char* start) {
  const UniString head(start);
  return text.Left(head.Length()) == head;
}

// A trigger text left by a failed capture: "ERROR:" from the capture's own
// steps, "Error:" from its time stamp query.
bool IsFailureText(const UniString& text) { return BeginsWith(text, "ERROR:") || BeginsWith(text, "Error:"); }

// What a roll-back puts into the trigger field of a record it makes anew,
// until the record has its values.
const char kUndeletedRecord[] = "ERROR: Undeleted Record.";

// The pieces of one row of the candidate query's answer, empty ones kept.
std::vector<UniString> SplitValues(const UniString& row) {
  std::vector<UniString> pieces;
  const unsigned short* units = row.GetBytes();
  int start = 0;  // 0-based index of the piece's first unit
  for (int i = 0; i < row.Length(); ++i) {
    if (units[i] != kValueSeparator) continue;
    pieces.push_back(row.SubString(start + 1, i - start));
    start = i + 1;
  }
  pieces.push_back(start < row.Length() ? row.SubString(start + 1, -1) : UniString());
  return pieces;
}

// Whether a record time stamp text from the context calculation names a
// date: an empty field gives zeros and separators but no year.
bool HasYear(const UniString& text) {
  const UniString trimmed = text.Trim();
  const int first = trimmed.Pos(static_cast<unsigned short>('/'));
  const int second = first > 0 ? trimmed.Pos(static_cast<unsigned short>('/'), false, first + 1) : 0;
  if (second == 0) return false;
  const unsigned short* units = trimmed.GetBytes();
  for (int i = second; i < trimmed.Length() && !UniString::IsBlank(units[i]); ++i) {
    if (units[i] >= '0' && units[i] <= '9') return true;
  }
  return false;
}

}  // namespace

bool IsNewPortalRow(const UniString& trigger) {
  return trigger.Trim().IsEmpty() || BeginsWith(trigger, kNewPortalRecord);
}

bool IsFailedCaptureText(const UniString& trigger) {
  return IsFailureText(trigger) && !BeginsWith(trigger, kUndeletedRecord);
}

UniString LostChangeValue(const UniString& failureText, const UniString& localTimestamp) {
  return WithoutCaptureLine(failureText) + UniString(kReturn) + UniString("(noticed ") + localTimestamp +
         UniString(")");
}

clsCaptureCall::clsCaptureCall(enumCaptureFunction function, const fmx::ExprEnv& environment)
    : m_intFunction(function), m_udtEnvironment(environment) {}

const char* clsCaptureCall::FunctionName() const {
  switch (m_intFunction) {
    case cfRecordDelete:
      return "RecordDelete";
    case cfAccessLog:
      return "AccessLog";
    case cfRecord:
      break;
  }
  return "Record";
}

UniString clsCaptureCall::Fail(const UniString& reason) const {
  return UniString("ERROR: ") + UniString(FunctionName()) + UniString(": ") + reason;
}

void clsCaptureCall::SetRecordArguments(const clsDateTime& recordTime, const UniString& triggerText) {
  m_udtContext.bolHasRecordTime = true;
  m_udtContext.udtRecordTime = recordTime;
  m_ustrTriggerArgument = triggerText;
}

enumCaptureStart clsCaptureCall::Start() {
  m_pVars = m_udtPluginVars;
  if (!m_pVars) {
    m_ustrError = Fail(UniString("Plug-in Variables Class is NULL."));
    return csError;
  }
  m_ustrError = ReadContext(true);
  if (m_ustrError.IsNotEmpty()) return csError;
  if (FullAccessRule()) return csAnswered;

  const stcCallContext& context = m_udtContext;
  m_ustrOccurrence = context.ustrLayoutTableName;
  if (context.ustrLayoutTableName.IsEmpty()) {
    m_ustrError = Fail(UniString("Could not get Table Name."));
    return csError;
  }
  if (context.ustrFileName.IsEmpty()) {
    m_ustrError = Fail(UniString("Could not get File Name."));
    return csError;
  }

  UniString error = m_pVars->LoadCurrentFile(m_udtEnvironment, context.ustrFileName, false);
  if (error.IsNotEmpty()) {
    m_ustrError = Fail(error);
    return csError;
  }
  clsMultiVar* branch = nullptr;
  switch (FindArray(m_pVars->m_udtVars, context.ustrFileName, &branch)) {
    case tlMissing:
      m_ustrError = Fail(UniString("Could not load File Variable."));
      return csError;
    case tlInvalid:
      m_ustrError = Fail(UniString("File Variable is invalid."));
      return csError;
    case tlFound:
      break;
  }
  if (Suspended(*branch)) return csAnswered;
  error = ReadIDs(*branch);
  if (error.IsNotEmpty()) {
    m_ustrError = Fail(error);
    return csError;
  }
  FindRelatedOccurrences();

  // The trigger text as the record holds it, for the time stamp query; a
  // failed capture's text counts as empty for everything else.
  m_ustrTriggerAsHeld = m_udtContext.ustrTriggerText;
  if (IsFailureText(m_udtContext.ustrTriggerText)) m_udtContext.ustrTriggerText.Clear();
  bool found = false;
  // A record a roll-back writes is in the occurrence the roll-back names:
  // the layout in front may be one of another table, which neither shows
  // the record nor relates to it.
  const stcRollBackWrite* rollBack =
      m_intFunction == cfRecord
          ? m_pVars->m_udtCaptureNotes.RollBackWriteOf(context.ustrFileName, context.intRecordID)
          : nullptr;
  if (rollBack) {
    m_ustrOccurrence = rollBack->ustrOccurrence;
    m_intOccurrenceID = rollBack->intOccurrenceID;
    found = true;
  } else {
    m_ustrError = Search(&found);
  }
  if (m_ustrError.IsNotEmpty()) return csError;
  // The layout's own record, shown through an occurrence that is not
  // audited (a record in a portal is not the layout's; a new portal row
  // keeps its answer).
  if (!rollBack && m_intFunction == cfRecord && LayoutOccurrenceHasBlankEdge() &&
      (found ? !IsRelated(m_ustrOccurrence) : !IsNewPortalRow(m_ustrTriggerArgument))) {
    DebugOutput(dlInfo, UniString("Record: the table occurrence of the layout \"") + context.ustrLayoutName +
                            UniString("\" is not audited (its name begins or ends with a blank); nothing was "
                                      "captured."));
    m_ustrAnswer = m_ustrTriggerArgument;
    return csAnswered;
  }
  if (!found) return csNotFound;
  DebugOutput(dlInfo, UniString(FunctionName()) + UniString(": the record is in the table occurrence \"") +
                          m_ustrOccurrence + UniString("\" (") + DecimalText(m_intOccurrenceID) + UniString(")."));
  error = ReachTable();
  if (error.IsNotEmpty()) {
    m_ustrError = Fail(error);
    return csError;
  }
  return csFound;
}

void clsCaptureCall::ReadPlace() {
  m_pVars = m_udtPluginVars;
  if (m_pVars && ReadContext(false).IsNotEmpty()) m_udtContext = stcCallContext();
}

// The context calculation, and its lines taken apart. The layout's field
// names end the context: the first call on a layout asks the host for them,
// later ones take the lines kept then, until the file's model is loaded
// again. Put after the context's last line break they give the lines that
// one calculation of both would give. Without layoutFields they are not
// asked for.
UniString clsCaptureCall::ReadContext(bool layoutFields) {
  UniString answer;
  UniString error =
      DoEvaluate(m_udtEnvironment, ContextCalculation(m_intFunction, RunningUnderFM_11_0_Plus()), &answer, false);
  if (error.IsNotEmpty()) return Fail(UniString("Could not get user/db information; ") + error);
  UniStringList lines;
  lines.AddText(&answer);
  if (lines.Count() <= 8) return Fail(UniString("User/db information is blank!"));
  // The context's own lines end with the one its last line break began,
  // which the layout's first field name joins.
  const unsigned int namesLine = lines.Count() - 1;

  const UniString fileName = lines.At(7);
  const std::string key = std::string("layout fields\r") + lines.At(6).GetAnsiString(1).c_str();
  const UniStringList* names = layoutFields ? m_pVars->KeptList(fileName, key) : nullptr;
  if (!names && layoutFields) {
    UniString text;
    error = DoEvaluate(m_udtEnvironment, UniString(kLayoutFieldNames), &text, false);
    if (error.IsNotEmpty()) return Fail(UniString("Could not get user/db information; ") + error);
    UniStringList asked;
    asked.AddText(&text);
    m_pVars->KeepList(fileName, key, asked);
    names = m_pVars->KeptList(fileName, key);
  }
  // The names follow the context's last line break, the first on the line
  // it began (which is empty).
  UniStringList& fields = m_udtContext.ulstLayoutFields;
  if (names) fields.Assign(names);
  const UniString tail = lines.At(namesLine);
  if (tail.IsNotEmpty()) {
    if (fields.IsEmpty()) {
      fields.Add(tail);
    } else {
      UniString& first = *fields.IterAt(0);
      first = tail + first;
    }
  }

  stcCallContext& context = m_udtContext;
  unsigned int at = 0;
  context.ustrLocalTimestamp = StampText(lines.At(at++));
  context.ustrHostTimestamp = StampText(lines.At(at++));
  context.ustrUserName = lines.At(at++);
  context.ustrAccountName = lines.At(at++);
  context.ustrPrivilegeSet = lines.At(at++);
  context.ustrLayoutTableName = lines.At(at++);
  context.ustrLayoutName = lines.At(at++);
  context.ustrFileName = lines.At(at++);
  // The host's record IDs pass what 32 bits hold: read in 64 bits (0 when
  // the line is no whole number).
  context.intRecordID = 0;
  ParseRecordID(lines.At(at++), &context.intRecordID);
  if (m_intFunction == cfRecord) {
    context.ustrTriggerText = m_ustrTriggerArgument;
  } else {
    const UniString question("?");
    const UniString stamp = at < namesLine ? lines.At(at) : UniString();
    ++at;
    const UniString trigger = at < namesLine ? lines.At(at) : UniString();
    ++at;
    // A time stamp without a year is an empty field: nothing to search for.
    if (stamp != question && HasYear(stamp)) {
      context.udtRecordTime.SetAsString(stamp.GetAnsiString(1), AnsiString());
      context.bolHasRecordTime = true;
    }
    if (trigger != question) context.ustrTriggerText = trigger.StrSub(UniString("<CR>"), UniString(kReturn));
  }
  // The path is the last line before the names; a line feed in it (a
  // carriage return came as "<CR>") made more lines of it.
  for (unsigned int first = at; at < namesLine; ++at) {
    if (at > first) context.ustrFilePath += UniString(static_cast<unsigned short>(10));
    context.ustrFilePath += lines.At(at);
  }
  return UniString();
}

// A Full Access user is not audited when the preference says so.
bool clsCaptureCall::FullAccessRule() {
  if (m_udtContext.ustrPrivilegeSet.Trim().UpperCase() != UniString("[FULL ACCESS]")) return false;
  if (!g_udtPrefs.GetBooleanPref(UniString("NoFullAccessAudit"), false)) return false;
  switch (m_intFunction) {
    case cfRecord:
      m_ustrAnswer = m_ustrTriggerArgument;
      if (m_ustrAnswer.Pos(UniString("[Full Access]")) == 0)
        m_ustrAnswer += UniString(kReturn) + UniString("Edited by [Full Access] user with no Audit.");
      break;
    case cfRecordDelete:
      break;
    case cfAccessLog:
      m_ustrAnswer = UniString("Access Log run by [Full Access] user with no Logging.");
      break;
  }
  return true;
}

// The file's suspension flags. RecordDelete follows Record's flag: while the
// changes of a file are not audited, neither are its deletions.
bool clsCaptureCall::Suspended(clsMultiVar& fileBranch) {
  long flag = 0;
  const bool accessLog = m_intFunction == cfAccessLog;
  if (FindInteger(fileBranch, UniString(accessLog ? "SuspendAccessLog" : "SuspendRecord"), &flag) != tlFound)
    return false;
  switch (m_intFunction) {
    case cfRecord:
      if (flag == 1) {
        m_ustrAnswer = m_ustrTriggerArgument;
        if (m_ustrAnswer.Pos(UniString("Suspended")) == 0)
          m_ustrAnswer += UniString(kReturn) + UniString("Edited while Auditing was Suspended.");
        return true;
      }
      if (flag == 2) {
        m_ustrAnswer = m_ustrTriggerArgument;
        return true;
      }
      return false;
    case cfRecordDelete:
      return flag >= 1;
    case cfAccessLog:
      if (flag <= 0) return false;
      m_ustrAnswer = UniString("Access Log run while Suspended.");
      return true;
  }
  return false;
}

UniString clsCaptureCall::ReadIDs(clsMultiVar& fileBranch) {
  UniStringList* tableIDs = nullptr;
  switch (FindList(fileBranch, UniString("TableIDs"), &tableIDs)) {
    case tlMissing:
      return UniString("Could not load TableIDs Variable.");
    case tlInvalid:
      return UniString("TableIDs Variable is invalid.");
    case tlFound:
      break;
  }
  // Kept for the search, which asks the host between its look-ups.
  m_ulstTableIDs.Assign(tableIDs);
  m_intLayoutOccurrenceID = OccurrenceIDOf(m_udtContext.ustrLayoutTableName);
  m_intOccurrenceID = m_intLayoutOccurrenceID;

  UniStringList* layoutIDs = nullptr;
  switch (FindList(fileBranch, UniString("LayoutIDs"), &layoutIDs)) {
    case tlMissing:
      return UniString("Could not load LayoutIDs Variable.");
    case tlInvalid:
      return UniString("LayoutIDs Variable is invalid.");
    case tlFound:
      break;
  }
  m_intLayoutID = ModelValueOf(*layoutIDs, m_udtContext.ustrLayoutName).ToInt();
  return UniString();
}

// The occurrences whose fields the layout shows as "Occurrence::Field", each
// once, in the order of their first field; the plug-in's own tables left out.
void clsCaptureCall::FindRelatedOccurrences() {
  const UniString separator("::");
  for (const UniString& name : m_udtContext.ulstLayoutFields) {
    const int at = name.Pos(separator);
    if (at == 0) continue;
    const UniString prefix = name.Left(at - 1);
    if (!IsOwnTable(prefix) && m_ulstRelated.IndexOf(prefix, false) < 0) m_ulstRelated.Add(prefix);
  }
}

bool clsCaptureCall::IsRelated(const UniString& name) const {
  return name.IsNotEmpty() && m_ulstRelated.IndexOf(name, false) >= 0;
}

// Whether the layout's occurrence is one whose name begins or ends with a
// blank: as the host names it in the context, or, where that came trimmed,
// every occurrence of that trimmed name in "TableIDs" (which keeps the
// host's names as they are).
bool clsCaptureCall::LayoutOccurrenceHasBlankEdge() const {
  const UniString& name = m_udtContext.ustrLayoutTableName;
  if (name.IsEmpty()) return false;
  if (name.Trim().Length() != name.Length()) return true;
  const UniString wanted = name.UpperCase();
  bool seen = false;
  for (const UniString& line : m_ulstTableIDs) {
    int equals = 0;
    for (int at = line.Pos(UniString("=")); at > 0; at = line.Pos(UniString("="), false, at + 1)) equals = at;
    const UniString listed = equals > 0 ? line.Left(equals - 1) : UniString();
    if (listed.Trim().UpperCase() != wanted) continue;
    if (listed.Trim().Length() == listed.Length()) return false;
    seen = true;
  }
  return seen;
}

long clsCaptureCall::OccurrenceIDOf(const UniString& name) const {
  return ModelValueOf(m_ulstTableIDs, name).ToInt();
}

UniString clsCaptureCall::OccurrenceNamed(long id) const {
  return ModelNameOf(m_ulstTableIDs, DecimalText(id));
}

UniString clsCaptureCall::Search(bool* found) {
  *found = false;
  const UniString& trigger = m_udtContext.ustrTriggerText;
  UniString hostError;
  if (BeginsWith(trigger, kNewPortalRecord)) {
    const UniString error =
        QueryCandidates({UniString(kTriggerField)}, {trigger}, ccFirstMatch, found, &hostError);
    if (error.IsNotEmpty()) return error;
    if (hostError.IsNotEmpty())
      return Fail(UniString("Could not query related tables for trigger fields: ") + hostError);
    if (*found) return UniString();
  } else if (trigger.IsNotEmpty()) {
    const UniString error = SearchTriggerTextLine(found);
    if (error.IsNotEmpty() || *found) return error;
  }

  // The record's time stamp, together with its trigger text: a record of
  // another table with the same ID, changed in the same second, shows the
  // stamp too, but not the trigger text this call was given.
  if (!m_udtContext.bolHasRecordTime) return UniString();
  const UniString stamp = GetSQLDateTimeString(m_udtContext.udtRecordTime, sdfTimestamp, false);
  const UniString error = QueryCandidates({UniString(kTimestampField), UniString(kTriggerField)},
                                          {stamp, m_ustrTriggerAsHeld}, ccOnlyMatch, found, &hostError);
  if (error.IsNotEmpty()) return error;
  if (hostError.IsNotEmpty()) {
    return UniString("Error: ") + UniString(FunctionName()) +
           UniString(": Could not query related tables for timestamp fields: ") + hostError;
  }
  return UniString();
}

// The "Table ID" line of a trigger text that an earlier capture answered.
UniString clsCaptureCall::SearchTriggerTextLine(bool* found) {
  UniStringList lines;
  lines.AddText(&m_udtContext.ustrTriggerText);
  UniString taken;
  for (const UniString& line : lines) {
    if (line.GetName(kColon).UpperCase() == UniString("TABLE ID")) {
      taken = line.GetValue(kColon).Trim();
      break;
    }
  }
  if (taken.IsEmpty()) return UniString();
  const long id = taken.ToInt();
  if (id == m_intLayoutOccurrenceID) {
    *found = true;
    return UniString();
  }
  const UniString name = OccurrenceNamed(id);
  // An ID the file does not know (the occurrence is gone): the time stamp
  // is looked for from the layout's occurrence.
  if (name.IsEmpty()) return UniString();
  m_ustrOccurrence = name;
  m_intOccurrenceID = id;
  if (IsRelated(name)) return UniString();

  // Neither the layout's nor related: another occurrence of its table may be
  // related. Only one that the record shows to be the same table counts (its
  // record of this ID read through both): a copy of the table with records of
  // its own would show another record under the same ID.
  clsMultiVar* tables = nullptr;
  clsMultiVar* table = nullptr;
  UniString error = FindTables(m_pVars->m_udtVars, m_udtContext.ustrFileName, nullptr, &tables);
  if (error.IsEmpty()) error = ResolveTable(*tables, name, &table);
  if (error.IsNotEmpty()) return Fail(UniString("Error getting SiblingIDs: ") + error);
  UniStringList siblings;
  m_pVars->OneTableWith(m_udtEnvironment, m_udtContext.ustrFileName, *table, DecimalText(id),
                        m_udtContext.intRecordID, &siblings);
  for (const UniString& sibling : siblings) {
    m_intOccurrenceID = sibling.Trim().ToInt();
    m_ustrOccurrence = OccurrenceNamed(m_intOccurrenceID);
    if (IsRelated(m_ustrOccurrence)) {
      *found = true;
      return UniString();
    }
  }
  return UniString();
}

// One statement over the record's occurrence and the related ones that have
// the first field: for each, its record's value of every field (an empty
// text for a further field the occurrence lacks), one column each. A
// candidate holds the record when every value is the wanted one (trimmed,
// ASCII case-insensitive). The answer carries no names, and its separators
// are characters no name can hold. A host error, or an answer that does not
// hold one value per column, goes to *hostError.
UniString clsCaptureCall::QueryCandidates(const std::vector<UniString>& fields, const std::vector<UniString>& wanted,
                                          enumCandidateChoice choice, bool* found, UniString* hostError) {
  *found = false;
  hostError->Clear();
  UniStringList candidates;
  candidates.Add(m_ustrOccurrence);
  for (const UniString& related : m_ulstRelated) {
    if (candidates.IndexOf(related, false) < 0) candidates.Add(related);
  }
  // The layout's own occurrence last, when the search left it: a record
  // copied or imported from another table with its trigger text names that
  // table, yet it is the layout's own record.
  if (candidates.IndexOf(m_udtContext.ustrLayoutTableName, false) < 0)
    candidates.Add(m_udtContext.ustrLayoutTableName);
  const UniString& fileName = m_udtContext.ustrFileName;
  const UniString recordID = DecimalText(m_udtContext.intRecordID);
  std::vector<UniString> taking;
  UniString columns;
  for (const UniString& candidate : candidates) {
    if (!m_pVars->CheckForField(fileName, candidate, fields[0])) continue;
    taking.push_back(candidate);
    for (const UniString& field : fields) {
      if (columns.IsNotEmpty()) columns += UniString(", ");
      if (&field != &fields[0] && !m_pVars->CheckForField(fileName, candidate, field)) {
        columns += UniString("''");
        continue;
      }
      columns += UniString("''+(select ") + SQLName(field) + UniString(" from ") + SQLName(candidate) +
                 UniString(" where rowid=") + recordID + UniString(")");
    }
  }
  if (taking.empty()) return UniString();
  // Every column is a sub-select of its own, the same on every row: one row
  // is enough. The statement reads the file's identity table, which holds a
  // record, rather than every record of the occurrence (a first capture on
  // a large table would read it whole); without that table, or when it
  // answers nothing, it reads the occurrence. A select never waits in the
  // schema queue.
  const UniString select = UniString("select distinct ") + columns + UniString(" from ");
  UniString answer;
  if (m_pVars->CheckForTable(fileName, UniString(kFileIDTable))) {
    const UniString error = DoSQL(m_udtEnvironment, select + SQLName(UniString(kFileIDTable)), &answer,
                                  kValueSeparator, kRowSeparator, /*immediate=*/true, /*forceQueue=*/false);
    if (error.IsNotEmpty()) answer.Clear();
  }
  if (answer.IsEmpty()) {
    *hostError = DoSQL(m_udtEnvironment, select + SQLName(m_ustrOccurrence), &answer, kValueSeparator,
                       kRowSeparator, /*immediate=*/true, /*forceQueue=*/false);
  }
  if (hostError->IsNotEmpty() || answer.IsEmpty()) return UniString();

  const int rowEnd = answer.Pos(kRowSeparator);
  const std::vector<UniString> values = SplitValues(rowEnd > 0 ? answer.Left(rowEnd - 1) : answer);
  if (values.size() != taking.size() * fields.size()) {
    *hostError = UniString("The answer holds ") + DecimalText(static_cast<std::int64_t>(values.size())) +
                 UniString(" values where ") +
                 DecimalText(static_cast<std::int64_t>(taking.size() * fields.size())) +
                 UniString(" were expected.");
    return UniString();
  }
  std::vector<UniString> wantedKeys;
  for (const UniString& value : wanted) wantedKeys.push_back(value.Trim().UpperCase());
  std::vector<size_t> matches;
  for (size_t i = 0; i < taking.size(); ++i) {
    bool match = true;
    for (size_t f = 0; f < fields.size() && match; ++f)
      match = values[i * fields.size() + f].Trim().UpperCase() == wantedKeys[f];
    if (match) matches.push_back(i);
  }
  if (matches.empty()) return UniString();
  if (choice == ccOnlyMatch) {
    const UniString error = CheckOneTable(taking, matches);
    if (error.IsNotEmpty()) return error;
  }
  m_ustrOccurrence = taking[matches.front()];
  m_intOccurrenceID = OccurrenceIDOf(m_ustrOccurrence);
  *found = true;
  return UniString();
}

// Candidates that show the record's values in occurrences of one base table
// show one record; in two base tables the record cannot be told apart, and
// nothing is filed rather than something filed under the wrong table.
UniString clsCaptureCall::CheckOneTable(const std::vector<UniString>& candidates,
                                        const std::vector<size_t>& matches) const {
  clsMultiVar* branch = nullptr;
  clsMultiVar* tables = nullptr;
  const bool haveTables = FindTables(m_pVars->m_udtVars, m_udtContext.ustrFileName, &branch, &tables).IsEmpty();
  const auto baseOf = [&](const UniString& name) -> const void* {
    clsMultiVar* table = nullptr;
    if (haveTables && ResolveTable(*tables, name, &table).IsEmpty()) return table;
    return nullptr;
  };
  const void* first = baseOf(candidates[matches.front()]);
  UniString names = UniString("\"") + candidates[matches.front()] + UniString("\"");
  bool apart = false;
  for (size_t k = 1; k < matches.size(); ++k) {
    const UniString& name = candidates[matches[k]];
    const void* base = baseOf(name);
    if (base && base == first) continue;
    apart = true;
    names += UniString(", \"") + name + UniString("\"");
  }
  if (!apart) return UniString();
  return Fail(UniString("Could not tell which table holds the record: the occurrences ") + names +
              UniString(" each show a record with its ID, time stamp and trigger text. Nothing was captured."));
}

// The record's table entry and its preferences, copied out for the capture.
UniString clsCaptureCall::ReachTable() {
  const UniString& fileName = m_udtContext.ustrFileName;
  UniString error = m_pVars->LoadTablePrefs(m_udtEnvironment, fileName, m_ustrOccurrence);
  if (error.IsNotEmpty()) return UniString("Could not load prefs: ") + error;
  clsMultiVar* branch = nullptr;
  clsMultiVar* tables = nullptr;
  error = FindTables(m_pVars->m_udtVars, fileName, &branch, &tables);
  if (error.IsNotEmpty()) return error;
  clsMultiVar* table = nullptr;
  error = ResolveTable(*tables, m_ustrOccurrence, &table);
  if (error.IsNotEmpty()) return error;
  clsMultiVar* prefs = nullptr;
  switch (FindArray(*table, UniString("Prefs"), &prefs)) {
    case tlMissing:
      return UniString("Could not load Prefs Variable.");
    case tlInvalid:
      return UniString("Prefs Variable is invalid.");
    case tlFound:
      break;
  }
  if (m_intFunction == cfRecord) {
    UniStringList* list = nullptr;
    switch (FindList(*table, UniString("FieldIDs"), &list)) {
      case tlMissing:
        return UniString("Could not load FieldIDs Variable.");
      case tlInvalid:
        return UniString("FieldIDs Variable is invalid.");
      case tlFound:
        m_ulstFieldIDs.Assign(list);
        break;
    }
    switch (FindList(*table, UniString("FieldTypes"), &list)) {
      case tlMissing:
        return UniString("Could not load FieldTypes Variable.");
      case tlInvalid:
        return UniString("FieldTypes Variable is invalid.");
      case tlFound:
        m_ulstFieldTypes.Assign(list);
        break;
    }
  }
  UniStringList* custom = nullptr;
  if (FindList(*prefs, UniString("Custom Fields"), &custom) == tlFound) m_ulstCustomFields.Assign(custom);
  return UniString();
}
