/*
 * Runs SQL statements for the host's calculations, either through the environment's own SQL call
 * (DoSQL) or through the host's file-SQL entry points (DoFileSQL, whose rows XFileSQLRows holds
 * and JoinRows flattens into one text). Schema changes that may be deferred go through Defer into
 * a process-wide deque, and each one takes the next number from m_intLastQueued. ProcessSQLQueue
 * removes one entry per call, runs it with immediate set, and records its error text by number in
 * a map trimmed to the newest kQueuedSQLOutcomesKept. CleanUpSQLQueue drops the queue and the
 * outcomes but leaves the counter, so numbers stay unique for the process.
 */
#include "hostdata/HostSQL.h"

#include <deque>
#include <limits>
#include <map>
#include <memory>
#include <new>
#include <vector>

#include "core/DebugLog.h"
#include "core/HostText.h"
#include "hostdata/Calculations.h"
#include "hostdata/FMError.h"
#include "hostdata/HostDataSupport.h"
#include "hostdata/HostVersion.h"
#include "sdk/FMXFileSql.h"

namespace {

// One deferred statement and the file it is meant for (its name as the host's
// Get(FileName) gives it, or as the caller named it).
struct stcQueuedSQL {
  // Never empty once queued: Defer fills an empty name from the environment's Get(FileName) before
  // it pushes the entry.
  UniString fileName;
  UniString statement;
  // Equals m_intLastQueued + 1 at push time, so the first statement of the process gets 1.
  std::uint64_t number;
};

// The deferred schema queue, oldest first; null until a statement is deferred.
std::unique_ptr<std::deque<stcQueuedSQL>> m_udtSQLQueue;
// The number of the newest queued statement, and the outcomes of the last
// statements that ran, by number (an empty text: it succeeded).
std::uint64_t m_intLastQueued = 0;
// Keyed by statement number, so begin() is always the oldest outcome; ProcessSQLQueue trims from
// there.
std::map<std::uint64_t, UniString> m_mapQueuedOutcomes;

const char kQueued[] = "SQL Queued.";

// Whether the deferral test applies to a statement sent with these flags.
bool DeferralApplies(bool immediate, bool forceQueue) {
  // forceQueue true defers on any host; otherwise only a call with immediate false on a host of
  // 8.5 or later. With immediate true and forceQueue false the statement always runs at once.
  return forceQueue || (!immediate && RunningUnderFM_8_5_Plus());
}

bool IsAsciiLetter(unsigned short unit) {
  return (unit >= 'A' && unit <= 'Z') || (unit >= 'a' && unit <= 'z');
}

// A schema change: the upper-cased statement holds "CREATE", "DROP" or
// "ALTER" and "TABLE", each anywhere, and its first word (the letters after
// leading blanks) is none of the four words that read or write records, so
// that a select or write whose names or values hold those words runs at once.
bool IsSchemaChange(const UniString& statement) {
  // Upper-casing makes both word tests case-insensitive; a Pos above 0 is treated as found.
  const UniString upper = statement.UpperCase();
  static const char* const kVerbs[] = {"CREATE", "DROP", "ALTER"};
  bool pair = false;
  if (upper.Pos(UniString("TABLE")) > 0) {
    for (const char* verb : kVerbs) pair = pair || upper.Pos(UniString(verb)) > 0;
  }
  if (!pair) return false;
  // The first word is the run of ASCII letters after leading blanks: "  drop table t" gives start
  // 2, end 6, "DROP", so it is deferred; "select \"Create Table\"" gives "SELECT" and runs at
  // once. A statement opening with a non-letter gives an empty first word, which matches no record
  // verb.
  const unsigned short* units = upper.GetBytes();
  const int length = upper.Length();
  int start = 0;
  while (start < length && UniString::IsBlank(units[start])) ++start;
  int end = start;
  while (end < length && IsAsciiLetter(units[end])) ++end;
  const UniString first(units + start, end - start);
  static const char* const kRecordVerbs[] = {"SELECT", "INSERT", "UPDATE", "DELETE"};
  for (const char* verb : kRecordVerbs) {
    if (first == UniString(verb)) return false;
  }
  return true;
}

// The name of the environment's file, evaluated quietly; an error text.
UniString EnvironmentFileName(const fmx::ExprEnv& environment, UniString* name) {
  return DoEvaluate(environment, UniString("Get(FileName)"), name, true);
}

// Appends a statement for a file to the queue and answers "SQL Queued.".
UniString Defer(const fmx::ExprEnv& environment, UniString fileName, const UniString& statement,
                UniString* result, XOptionalTrace& trace) {
  // On a failed evaluation the error is answered before any allocation, so nothing is queued and
  // the counter is unchanged.
  if (fileName.IsEmpty()) {
    const UniString error = EnvironmentFileName(environment, &fileName);
    if (error.IsNotEmpty()) return error;
  }
  if (!m_udtSQLQueue) {
    // nothrow turns an allocation failure into an error text instead of an exception.
    m_udtSQLQueue.reset(new (std::nothrow) std::deque<stcQueuedSQL>());
    if (!m_udtSQLQueue)
      return UniString("Error Executing SQL: Could not allocate memory for SQL Queue.");
  }
  trace.Output(dlInfo, UniString("Adding to SQL Queue (first 100 chars): ") + statement.Left(100));
  // The number is taken before the increment, so m_intLastQueued names this statement once the
  // call answers.
  m_udtSQLQueue->push_back(stcQueuedSQL{fileName, statement, m_intLastQueued + 1});
  ++m_intLastQueued;
  *result = UniString(kQueued);
  return UniString();
}

// The rows joined into one text: a value, the column separator, ... per row,
// the row separator between rows. Every row is written with as many values
// as the widest row has (missing ones empty). One buffer, measured first.
UniString JoinRows(const XFileSQLRows& rows, unsigned short columnSeparator,
                   unsigned short rowSeparator, UniString* result, XOptionalTrace& trace) {
  const UniString outOfMemory("Couldn't allocate memory for extracting result.");
  const std::size_t rowCount = rows.RowCount();
  // No rows: empty result and no error.
  if (rowCount == 0) return UniString();
  trace.Output(dlInfo, UniString("Determining Buffer Size"));
  std::size_t columns = 0;
  // For 2 rows whose widest has 3 values: 1 row separator, plus 2 * (3 - 1) = 4 column separators
  // below, plus every value's length.
  std::size_t total = rowCount - 1;  // row separators
  for (std::size_t r = 0; r < rowCount; ++r) {
    const std::size_t values = rows.ValueCount(r);
    if (values > columns) columns = values;
    for (std::size_t v = 0; v < values; ++v) total += rows.HostText(r, v)->GetSize();
  }
  // The guard keeps columns - 1 from wrapping when every row has no values.
  if (columns > 1) total += rowCount * (columns - 1);  // column separators
  trace.Output(dlInfo, UniString("Done"));
  // The joined text's length is finally passed as an int, so larger totals are refused as out of
  // memory.
  if (total > static_cast<std::size_t>(std::numeric_limits<int>::max())) return outOfMemory;
  std::vector<unsigned short> buffer;
  try {
    buffer.resize(total);
  } catch (const std::bad_alloc&) {
    return outOfMemory;
  }
  trace.Output(dlInfo, UniString("Extracting Result"));
  std::size_t at = 0;
  for (std::size_t r = 0; r < rowCount; ++r) {
    if (r > 0) buffer[at++] = rowSeparator;
    // Loops to the widest row's count; HostText answers null past a short row's end, so missing
    // values add only their separators.
    for (std::size_t v = 0; v < columns; ++v) {
      if (v > 0) buffer[at++] = columnSeparator;
      if (const fmx::Text* text = rows.HostText(r, v))
        at += text->GetUnicode(buffer.data() + at, 0, text->GetSize());
    }
  }
  trace.Output(dlInfo, UniString("Done"));
  *result = UniString(buffer.data(), static_cast<int>(at));
  return UniString();
}

// File names match regardless of case.
bool SameFileName(const UniString& a, const UniString& b) { return a.UpperCase() == b.UpperCase(); }

}  // namespace

UniString DoSQL(const fmx::ExprEnv& environment, const UniString& statement, UniString* result,
                unsigned short columnSeparator, unsigned short rowSeparator, bool immediate,
                bool forceQueue) {
  XOptionalTrace trace("DoSQL (UniString)", dlFull, true);
  UniString error;
  if (statement.IsEmpty()) {
    error = UniString("You must specify an SQL Expression.");
  } else if (!result) {
    error = UniString("Output String is NULL.");
  } else {
    // Cleared before any work, so the result stays empty after every error below.
    result->Clear();
    // IsSchemaChange is scanned only when the flags allow deferral.
    if (DeferralApplies(immediate, forceQueue) && IsSchemaChange(statement)) {
      error = Defer(environment, UniString(), statement, result, trace);
    } else {
      trace.Output(dlInfo, UniString("ExecuteSQL (first 100 chars): ") + statement.Left(100));
      fmx::DataAutoPtr answer;
      const fmx::errcode code =
          environment.ExecuteSQL(ToFMXText(statement), *answer, columnSeparator, rowSeparator);
      trace.Output(dlInfo, UniString("Returned from FileMaker."));
      // The answer is read even on failure, because it then holds the host's own description of
      // the error.
      const UniString text = ExtractFromFMXText(answer->GetAsText());
      if (code == 0)
        *result = text;
      else
        error = HostSQLError(UniString("Error Executing SQL; FileMaker Error: "), text, code);
    }
  }
  if (error.IsNotEmpty()) trace.Output(dlError, error);
  return error;
}

UniString DoSQL(const fmx::ExprEnv& environment, const UniString& statement,
                UniStringList* result, unsigned short columnSeparator,
                unsigned short rowSeparator, bool immediate, bool forceQueue) {
  XOptionalTrace trace("DoSQL (UniStringList)", dlFull, true);
  UniString error;
  if (!result) {
    error = UniString("Output List is NULL.");
  } else {
    result->Clear();
    UniString text;
    // The text form checks the statement; its error leaves the list cleared.
    error = DoSQL(environment, statement, &text, columnSeparator, rowSeparator, immediate,
                  forceQueue);
    if (error.IsEmpty()) result->AddText(&text);
  }
  if (error.IsNotEmpty()) trace.Output(dlError, error);
  return error;
}

UniString DoFileSQL(const fmx::ExprEnv& environment, const UniString& fileName,
                    const UniString& statement, const fmx::DataVect& parameters, UniString* result,
                    unsigned short columnSeparator, unsigned short rowSeparator, bool immediate,
                    bool forceQueue) {
  XOptionalTrace trace("DoFileSQL (UniString)", dlFull, true);
  UniString error;
  // The version check comes first, so an older host answers this error even for an empty statement
  // or null result.
  if (!RunningUnderFM_11_0_Plus()) {
    error = UniString("This function is not available with this version of FileMaker.");
  } else if (statement.IsEmpty()) {
    error = UniString("You must specify an SQL Expression.");
  } else if (!result) {
    error = UniString("Output String is NULL.");
  } else {
    result->Clear();
    // Trimmed before both deferral and execution, so a queued entry records the trimmed name.
    const UniString file = fileName.Trim();
    if (DeferralApplies(immediate, forceQueue) && IsSchemaChange(statement)) {
      error = Defer(environment, file, statement, result, trace);
    } else {
      trace.Output(dlInfo, UniString("ExecuteFileSQL (first 100 chars): ") + statement.Left(100));
      XFileSQLRows rows;
      const fmx::errcode code = rows.Execute(environment, file, statement, parameters);
      trace.Output(dlInfo, UniString("Returned from FileMaker."));
      if (code != 0)
        error = HostSQLError(UniString("Error Executing File SQL; FileMaker Error: "),
                             rows.ErrorText(), code);
      else
        error = JoinRows(rows, columnSeparator, rowSeparator, result, trace);
    }
  }
  if (error.IsNotEmpty()) trace.Output(dlError, error);
  return error;
}

UniString DoFileSQL(const fmx::ExprEnv& environment, const UniString& fileName,
                    const UniString& statement, const fmx::DataVect& parameters,
                    UniStringList* result, unsigned short columnSeparator,
                    unsigned short rowSeparator, bool immediate, bool forceQueue) {
  XOptionalTrace trace("DoFileSQL (UniStringList)", dlFull, true);
  UniString error;
  if (!result) {
    error = UniString("Output List is NULL.");
  } else {
    result->Clear();
    UniString text;
    error = DoFileSQL(environment, fileName, statement, parameters, &text, columnSeparator,
                      rowSeparator, immediate, forceQueue);
    if (error.IsEmpty()) result->AddText(&text);
  }
  if (error.IsNotEmpty()) trace.Output(dlError, error);
  return error;
}

UniString DoSQLInFile(const fmx::ExprEnv& environment, const UniString& fileName,
                      const UniString& statement, UniString* result,
                      unsigned short columnSeparator, unsigned short rowSeparator, bool immediate,
                      bool forceQueue) {
  // Both conditions must hold; otherwise fileName is ignored and the environment's file is used.
  if (fileName.IsNotEmpty() && RunningUnderFM_11_0_Plus())
    return DoFileSQL(environment, fileName, statement, fmx::DataVect(), result, columnSeparator,
                     rowSeparator, immediate, forceQueue);
  return DoSQL(environment, statement, result, columnSeparator, rowSeparator, immediate,
               forceQueue);
}

UniString DoSQLInFile(const fmx::ExprEnv& environment, const UniString& fileName,
                      const UniString& statement, UniStringList* result,
                      unsigned short columnSeparator, unsigned short rowSeparator, bool immediate,
                      bool forceQueue) {
  if (fileName.IsNotEmpty() && RunningUnderFM_11_0_Plus())
    return DoFileSQL(environment, fileName, statement, fmx::DataVect(), result, columnSeparator,
                     rowSeparator, immediate, forceQueue);
  return DoSQL(environment, statement, result, columnSeparator, rowSeparator, immediate,
               forceQueue);
}

UniString HostSQLError(const UniString& prefix, const UniString& hostText, fmx::errcode code) {
  // With prefix P, host text "bad" and code 5 the answer is P + "bad (5)"; with an empty host text
  // it is P + FMError(5).
  if (hostText.IsNotEmpty())
    return prefix + hostText + UniString(" (") + UniString(static_cast<long>(code)) +
           UniString(")");
  return prefix + FMError(code);
}

bool ProcessSQLQueue(const fmx::ExprEnv& environment) {
  // No queue or an empty one: false, and the environment is not touched.
  if (!m_udtSQLQueue || m_udtSQLQueue->empty()) return false;
  std::deque<stcQueuedSQL>& queue = *m_udtSQLQueue;
  auto entry = queue.begin();
  // The host version picks both which entry runs and which call runs it.
  const bool fileSQL = RunningUnderFM_11_0_Plus();
  if (!fileSQL) {
    // Only the environment's file can be reached: its oldest entry runs.
    UniString front;
    // If the environment's file name cannot be evaluated, nothing is taken and the queue is
    // unchanged.
    if (EnvironmentFileName(environment, &front).IsNotEmpty()) return false;
    while (entry != queue.end() && !SameFileName(entry->fileName, front)) ++entry;
    if (entry == queue.end()) return false;
  }
  // Copied before the erase, which invalidates entry; removing it before running means a failed
  // statement is never retried.
  const stcQueuedSQL taken = *entry;
  queue.erase(entry);
  UniString result;
  // immediate true and forceQueue false keep a schema change from being queued a second time.
  const UniString error =
      fileSQL ? DoFileSQL(environment, taken.fileName, taken.statement, fmx::DataVect(), &result,
                          kSQLColumnComma, kSQLRowReturn, /*immediate=*/true, /*forceQueue=*/false)
              : DoSQL(environment, taken.statement, &result, kSQLColumnComma, kSQLRowReturn,
                      /*immediate=*/true, /*forceQueue=*/false);
  if (error.IsNotEmpty())
    DebugOutput(dlError, UniString("ProcessSQLQueue: ") + error);
  else
    DebugOutput(dlInfo, "ProcessSQLQueue: Success.");
  // Recorded on success too, as an empty text, so QueuedSQLOutcome can tell success from unknown.
  m_mapQueuedOutcomes[taken.number] = error;
  while (m_mapQueuedOutcomes.size() > kQueuedSQLOutcomesKept) m_mapQueuedOutcomes.erase(m_mapQueuedOutcomes.begin());
  return true;
}

void CleanUpSQLQueue() noexcept {
  // m_intLastQueued is not reset here, so later statements never reuse a number given before
  // shutdown.
  m_udtSQLQueue.reset();
  m_mapQueuedOutcomes.clear();
}

std::size_t SQLQueueCount() noexcept { return m_udtSQLQueue ? m_udtSQLQueue->size() : 0; }

std::uint64_t LastQueuedSQLNumber() noexcept { return m_intLastQueued; }

enumQueuedSQLOutcome QueuedSQLOutcome(std::uint64_t number, UniString* error) {
  // A number sits either in the outcome map or in the queue, never both, since an entry is erased
  // before its outcome is stored.
  const auto ran = m_mapQueuedOutcomes.find(number);
  if (ran != m_mapQueuedOutcomes.end()) {
    if (ran->second.IsEmpty()) return qoSucceeded;
    if (error) *error = ran->second;
    return qoFailed;
  }
  if (m_udtSQLQueue) {
    for (const stcQueuedSQL& waiting : *m_udtSQLQueue)
      if (waiting.number == number) return qoWaiting;
  }
  return qoUnknown;
}

bool HostLacksFileSQL(const fmx::ExprEnv& environment, const UniString& fileName) {
  if (!RunningUnderFM_11_0_Plus()) return false;
  XFileSQLRows rows;
  // Only the answer code matters; the rows read are discarded with the local holder.
  return rows.Execute(environment, fileName.Trim(), UniString("select \"TableName\" from \"FileMaker_Tables\""),
                      fmx::DataVect()) == fmx::kErrNotImplemented;
}

// Each call hands the entry point an exception record of its own; what it
// answers already says whether the call did its work.
XFileSQLRows::XFileSQLRows() noexcept {
  // A fresh exception record for each host call, never shared between calls.
  fmx::_fmxcpt x;
  m_udtRows = FM_RowVect_Constructor1(x);
}

XFileSQLRows::~XFileSQLRows() {
  fmx::_fmxcpt x;
  FM_RowVect_Delete(m_udtRows, x);
}

fmx::errcode XFileSQLRows::Execute(const fmx::ExprEnv& environment, const UniString& fileName,
                                   const UniString& statement, const fmx::DataVect& parameters) {
  // Without a row vector the host is not called, and the answer is that of a host lacking the file
  // SQL.
  if (!m_udtRows) return fmx::kErrNotImplemented;
  const fmx::Text statementText = ToFMXText(statement);
  const fmx::Text fileText = ToFMXText(fileName);
  fmx::_fmxcpt x;
  // The answered rows stay in m_udtRows for RowCount, ValueCount and HostText.
  return FM_ExprEnv_ExecuteFileSQL(&environment, &statementText, &fileText, &parameters, m_udtRows, x);
}

std::size_t XFileSQLRows::RowCount() const noexcept {
  fmx::_fmxcpt x;
  // IsEmpty is asked first, so an empty vector answers 0 without asking its size.
  return FM_RowVect_IsEmpty(m_udtRows, x) ? 0 : FM_RowVect_Size(m_udtRows, x);
}

std::size_t XFileSQLRows::ValueCount(std::size_t row) const noexcept {
  // RowCount is re-read on each call, so any row index is checked against the current vector.
  if (row >= RowCount()) return 0;
  fmx::_fmxcpt x;
  const fmx::DataVect* values = FM_RowVect_At(m_udtRows, static_cast<fmx::uint32>(row), x);
  return values ? values->Size() : 0;
}

const fmx::Text* XFileSQLRows::HostText(std::size_t row, std::size_t value) const {
  if (row >= RowCount()) return nullptr;
  fmx::_fmxcpt x;
  const fmx::DataVect* values = FM_RowVect_At(m_udtRows, static_cast<fmx::uint32>(row), x);
  if (!values || value >= values->Size()) return nullptr;
  // The pointer refers into the host's row vector and stays valid only while this holder lives and
  // does not execute again.
  return &values->AtAsText(static_cast<fmx::uint32>(value));
}

UniString XFileSQLRows::Text(std::size_t row, std::size_t value) const {
  const fmx::Text* text = HostText(row, value);
  return text ? ExtractFromFMXText(*text) : UniString();
}
