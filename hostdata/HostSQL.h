// The host's SQL: statements against the current file or a named file, and
// the deferred schema queue.
//
// DoSQL runs a statement against the file of the calculation environment
// through the host's SQL call and answers the result as one text. DoFileSQL
// runs it against a named open file through the host's file SQL (hosts 11
// and later only) and joins the rows it answers into one text. Each has a
// form that answers the result as a list of lines. Names and values go into
// the statements through hostdata/Quoting.h.
//
// Schema changes wait for idle time. A statement that creates, alters or
// drops a table (its upper-cased text holds "CREATE", "DROP" or "ALTER" and
// "TABLE", and its first word is none of SELECT, INSERT, UPDATE, DELETE) is
// not run at once on hosts 8.5 and later unless the caller asks for immediate
// execution, nor ever when the caller forces the queue: it is queued with the
// file it is meant for and answered "SQL Queued.". A statement that reads or
// writes records always runs at once. The shell's idle step calls
// ProcessSQLQueue, which runs one queued statement per call against its own
// file; shutdown calls CleanUpSQLQueue.
//
// Every operation answers an error text, empty on success, and clears its
// result first; the result stays empty after an error. Errors of the host
// read "Error Executing SQL; FileMaker Error: " (or "Error Executing File SQL;
// FileMaker Error: ") + the host's own description + " (" + code + ")", or +
// FMError(code) when the host described nothing. Each operation traces itself
// at level Full, logs the first 100 characters of its statement at level
// Info and its error at level Error.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/UniString.h"
#include "core/UniStringList.h"
#include "sdk/FMXData.h"
#include "sdk/FMXExprEnv.h"

// The separators of an answer whose values hold no comma and no return: a
// comma between the columns, a return between the rows.
constexpr unsigned short kSQLColumnComma = 44;
constexpr unsigned short kSQLRowReturn = 13;

// DoSQL (text form). Separators are UTF-16 units (callers pass kSQLColumnComma
// and kSQLRowReturn, unless they read values that may hold those).
//   "You must specify an SQL Expression."  the statement is empty
//   "Output String is NULL."                 result is null
// A statement that is queued records the environment's file (its
// Get(FileName), evaluated quietly); when that cannot be evaluated the
// statement is refused with that evaluation's error and nothing is queued.
UniString DoSQL(const fmx::ExprEnv& environment, const UniString& statement, UniString* result,
                unsigned short columnSeparator, unsigned short rowSeparator, bool immediate,
                bool forceQueue);

// DoSQL (lines form): the answer cut into lines at returns and line feeds,
// one item per row when the row separator is a return. "Output List is
// NULL." when result is null; a queued statement gives the one line
// "SQL Queued.".
UniString DoSQL(const fmx::ExprEnv& environment, const UniString& statement,
                UniStringList* result, unsigned short columnSeparator,
                unsigned short rowSeparator, bool immediate, bool forceQueue);

// DoFileSQL (text form): the statement against the open file named fileName
// (trimmed; empty: the environment's file), with parameters passed to the
// host unchanged. The answer's rows are joined: each row's values by the
// column separator, the rows by the row separator, nothing after the last.
// A row with fewer values than the widest row gets empty values for the
// missing ones, so the columns stay in line.
//   "This function is not available with this version of FileMaker."  before host 11
//   "Couldn't allocate memory for extracting result."  the joined text is too large
// A host without the file SQL answers the error of code 1223. A queued
// statement records the trimmed file name (an empty one: the environment's
// file, as DoSQL finds it).
UniString DoFileSQL(const fmx::ExprEnv& environment, const UniString& fileName,
                    const UniString& statement, const fmx::DataVect& parameters, UniString* result,
                    unsigned short columnSeparator, unsigned short rowSeparator, bool immediate,
                    bool forceQueue);

// DoFileSQL (lines form), as the lines form of DoSQL.
UniString DoFileSQL(const fmx::ExprEnv& environment, const UniString& fileName,
                    const UniString& statement, const fmx::DataVect& parameters,
                    UniStringList* result, unsigned short columnSeparator,
                    unsigned short rowSeparator, bool immediate, bool forceQueue);

// A statement against the open file named fileName (trimmed by the caller):
// through DoFileSQL when the name is not empty and the host is 11 or later,
// else through DoSQL against the environment's file, the only file that SQL
// reaches before host 11. Every operation on one file's schema or records
// chooses its road this way. Both forms, with DoSQL's arguments and answers.
UniString DoSQLInFile(const fmx::ExprEnv& environment, const UniString& fileName,
                      const UniString& statement, UniString* result,
                      unsigned short columnSeparator, unsigned short rowSeparator, bool immediate,
                      bool forceQueue);
UniString DoSQLInFile(const fmx::ExprEnv& environment, const UniString& fileName,
                      const UniString& statement, UniStringList* result,
                      unsigned short columnSeparator, unsigned short rowSeparator, bool immediate,
                      bool forceQueue);

// The error text of a host SQL call that answered `code`: prefix + the
// host's own description + " (" + code + ")", or prefix + FMError(code) when
// the host described nothing.
UniString HostSQLError(const UniString& prefix, const UniString& hostText, fmx::errcode code);

// The idle step of the queue; answers true when it took an entry. On hosts 11
// and later the oldest entry runs against its own file with DoFileSQL. Before
// host 11, where SQL reaches only the environment's file, the oldest entry for
// the environment's file runs with DoSQL and the others wait in their order;
// false when none is for that file. An entry runs once, never deferred again,
// and is dropped whatever the outcome: the result is logged ("ProcessSQLQueue:
// Success." at level Info, "ProcessSQLQueue: " + error at level Error).
bool ProcessSQLQueue(const fmx::ExprEnv& environment);

// Drops the queue with every statement not yet run (shutdown).
void CleanUpSQLQueue() noexcept;

// The number of statements waiting in the queue.
std::size_t SQLQueueCount() noexcept;

// What became of a queued statement. Each statement the queue takes gets a
// number, counting from 1 in the process: LastQueuedSQLNumber answers the
// number of the newest (0 before the first), so that a caller that sent a
// schema change learns whether it was queued and, later, how it ended. The
// outcomes of the last kQueuedSQLOutcomesKept statements that ran are kept;
// an older one, one dropped at shutdown and a number never given answer
// qoUnknown.
enum enumQueuedSQLOutcome { qoWaiting, qoSucceeded, qoFailed, qoUnknown };
constexpr std::size_t kQueuedSQLOutcomesKept = 256;
std::uint64_t LastQueuedSQLNumber() noexcept;
// *error (may be null) receives the error of a failed statement.
enumQueuedSQLOutcome QueuedSQLOutcome(std::uint64_t number, UniString* error);

// Whether the host lacks the file SQL call: on hosts 11 and later, a read of
// the named file's table catalogue through that call answered error 1223 ("not
// implemented"), as a host without the call does. Hosts before 11 have no
// such call and the plug-in does not use it there: false.
bool HostLacksFileSQL(const fmx::ExprEnv& environment, const UniString& fileName);

// The rows of one file-SQL answer, read through the host's file-SQL entry
// points (sdk/FMXFileSql.h) and owned for the holder's lifetime. Reads are
// bounded by each row's own size: a row or value past the end reads as empty.
class XFileSQLRows {
 public:
  XFileSQLRows() noexcept;
  ~XFileSQLRows();
  XFileSQLRows(const XFileSQLRows&) = delete;
  XFileSQLRows& operator=(const XFileSQLRows&) = delete;

  // Runs the statement against the named file (empty: the environment's
  // file) and keeps the rows; answers the host's error code, 0 on success.
  // Without a row vector (the host lacks it) the answer is 1223.
  fmx::errcode Execute(const fmx::ExprEnv& environment, const UniString& fileName,
                       const UniString& statement, const fmx::DataVect& parameters);

  std::size_t RowCount() const noexcept;
  std::size_t ValueCount(std::size_t row) const noexcept;
  // The text of a value; empty past the end of the rows or of its row.
  UniString Text(std::size_t row, std::size_t value) const;
  // The host text of a value; null past the end of the rows or of its row.
  const fmx::Text* HostText(std::size_t row, std::size_t value) const;
  // What the host said about an error: the text of the first value of the
  // first row (empty when there is none).
  UniString ErrorText() const { return Text(0, 0); }

 private:
  fmx::RowVect* m_udtRows;
};
