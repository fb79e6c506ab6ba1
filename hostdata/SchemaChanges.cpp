/*
 * Creates tables, adds fields to them and drops them by running schema statements in the host's
 * SQL through DoSQLInFile. Each public function trims its names, checks its arguments and whether
 * the table or field already exists, writes names through SQLName, and passes the statement to
 * RunChange. When RunChange reports that the statement ran at once, the function asks the host
 * again whether the change took effect and reports an unknown error if not; a queued statement is
 * not checked. Every error is logged at error level and answered as text, empty on success.
 */
#include "hostdata/SchemaChanges.h"

#include <vector>

#include "core/DebugLog.h"
#include "hostdata/HostSQL.h"
#include "hostdata/HostVersion.h"
#include "hostdata/Quoting.h"
#include "hostdata/SchemaQueries.h"

namespace {

// Double quotes for names in error texts only; statements quote names through SQLName.
UniString Quoted(const UniString& name) { return UniString("\"") + name + UniString("\""); }

// Whether a trimmed type text is one type word, optionally followed by
// "global" (ASCII case ignored, blanks between).
bool IsFieldType(const UniString& typeText) {
  std::vector<UniString> words;
  const unsigned short* units = typeText.GetBytes();
  const int length = typeText.Length();
  // Words are the runs of non-blank units, lower-cased: " VARCHAR  Global" gives varchar and
  // global and is accepted, while "numeric(10)" is one word matching no type and "date global x"
  // has three words.
  for (int i = 0; i < length;) {
    while (i < length && UniString::IsBlank(units[i])) ++i;
    const int start = i;
    while (i < length && !UniString::IsBlank(units[i])) ++i;
    if (i > start) words.push_back(UniString(units + start, i - start).LowerCase());
  }
  if (words.empty() || words.size() > 2) return false;
  if (words.size() == 2 && words[1] != UniString("global")) return false;
  static const char* const kTypes[] = {"varchar", "numeric", "date", "time", "timestamp", "longvarbinary"};
  for (const char* type : kTypes) {
    if (words[0] == UniString(type)) return true;
  }
  return false;
}

// Runs a schema statement; answers its error and whether it ran at once
// (otherwise it waits in the queue).
UniString RunChange(const fmx::ExprEnv& environment, const UniString& file,
                    const UniString& statement, bool immediate, bool* ranNow) {
  *ranNow = immediate || !RunningUnderFM_8_5_Plus();
  // ranNow is true when immediate was asked or the host is older than 8.5, where the statement is
  // not queued; the statement's result text is dropped and only its error is answered.
  UniString result;
  return DoSQLInFile(environment, file, statement, &result, kSQLColumnComma, kSQLRowReturn, immediate, false);
}

}  // namespace

UniString AddTable(const fmx::ExprEnv& environment, const UniString& fileName,
                   const UniString& tableName, const clsMultiVar* columns, bool immediate) {
  clsFuncDebug trace(UniString("AddTable"), dlFull);
  const UniString file = fileName.Trim();
  const UniString table = tableName.Trim();
  UniString error;
  if (table.IsEmpty()) {
    error = UniString("You must specify a Name for the new Table.");
  } else if (!columns) {
    error = UniString("The Column List is NULL.");
  } else if (TableExists(environment, file, table)) {
    error = UniString("A Table named ") + Quoted(tableName) + UniString(" already exists.");
  } else {
    UniString list;
    for (const clsSingleVar& column : *columns) {
      // Empty column entries are passed over; the first entry with an unknown type stops the loop,
      // and nothing runs.
      if (column.IsEmpty()) continue;
      const UniString type = column.GetValue_AsString().Trim();
      if (!IsFieldType(type)) {
        error = UniString("Unknown Field Type.");
        break;
      }
      if (list.IsNotEmpty()) list += UniString(", ");
      // Each column becomes its trimmed name through SQLName followed by its type text as written,
      // for example Price numeric global.
      list += SQLName(column.GetName().Trim()) + UniString(" ") + type;
    }
    bool ranNow = false;
    if (error.IsEmpty()) {
      error = RunChange(environment, file,
                        UniString("create table ") + SQLName(table) + UniString(" (") + list +
                            UniString(")"),
                        immediate, &ranNow);
      // A queued statement has not run yet, so the new table is looked for only when the statement
      // ran at once.
      if (error.IsNotEmpty())
        error = UniString("Error Adding Table: ") + error;
      else if (ranNow && !TableExists(environment, file, table))
        error = UniString("Error Adding Table: Unknown Error");
    }
  }
  if (error.IsNotEmpty()) trace.Output(dlError, error);
  return error;
}

UniString AddField(const fmx::ExprEnv& environment, const UniString& fileName,
                   const UniString& tableName, const UniString& fieldName,
                   const UniString& fieldType, bool skipTableCheck, bool immediate) {
  clsFuncDebug trace(UniString("AddField"), dlFull);
  const UniString file = fileName.Trim();
  const UniString table = tableName.Trim();
  const UniString field = fieldName.Trim();
  const UniString type = fieldType.Trim();
  UniString error;
  if (table.IsEmpty()) {
    error = UniString("You must specify the Name of the Table to Add the Field to.");
  } else if (!skipTableCheck && !TableExists(environment, file, table)) {
    error = UniString("A Table named ") + Quoted(table) + UniString(" does not exist.");
  } else if (field.IsEmpty()) {
    error = UniString("You must specify the Name of the Field to Add.");
  } else if (FieldExists(environment, file, table, field, true)) {
    error = UniString("A Field named ") + Quoted(field) + UniString(" already exists in ") +
            Quoted(table) + UniString(".");
  } else if (!IsFieldType(type)) {
    error = UniString("Unknown Field Type.");
  } else {
    bool ranNow = false;
    error = RunChange(environment, file,
                      UniString("alter table ") + SQLName(table) + UniString(" add ") +
                          SQLName(field) + UniString(" ") + type,
                      immediate, &ranNow);
    if (error.IsNotEmpty())
      error = UniString("Error Adding Field: ") + error;
    else if (ranNow && !FieldExists(environment, file, table, field, true))
      error = UniString("Error Adding Field: Unknown Error");
  }
  if (error.IsNotEmpty()) trace.Output(dlError, error);
  return error;
}

UniString RemoveTable(const fmx::ExprEnv& environment, const UniString& fileName,
                      const UniString& tableName, bool immediate) {
  clsFuncDebug trace(UniString("RemoveTable"), dlFull);
  const UniString file = fileName.Trim();
  const UniString table = tableName.Trim();
  UniString error;
  if (table.IsEmpty()) {
    error = UniString("You must specify the Name of the Table to Remove.");
  } else if (!TableExists(environment, file, table)) {
    error = UniString("A Table named ") + Quoted(table) + UniString(" does not exist.");
  } else {
    bool ranNow = false;
    error = RunChange(environment, file, UniString("drop table ") + SQLName(table), immediate,
                      &ranNow);
    // After a drop that ran at once, a table that is still found means the drop failed without an
    // error text.
    if (error.IsNotEmpty())
      error = UniString("Error Removing Table: ") + error;
    else if (ranNow && TableExists(environment, file, table))
      error = UniString("Error Removing Table: Unknown Error");
  }
  if (error.IsNotEmpty()) trace.Output(dlError, error);
  return error;
}
