// Schema changes through the host's SQL: creating a table, adding a field,
// dropping a table.
//
// Each checks its arguments and the current schema (hostdata/SchemaQueries.h),
// builds one statement with every name through SQLName, and runs it with
// DoSQLInFile (hostdata/HostSQL.h). On hosts 8.5 and later a change sent with
// immediate false waits in the deferred schema queue and is made at a later
// idle call, so success then means "queued": the schema is unchanged when the
// operation returns, and a failure at idle time is only logged. A change that
// runs at once (immediate true, or a host before 8.5) is confirmed by a
// second look at the schema.
//
// A field type text is one of the words varchar, numeric, date, time,
// timestamp, longvarbinary, optionally followed by the word global, in any
// case, with blanks between and around; it passes to the host trimmed and
// otherwise as written ("VARCHAR global"). Anything else is refused with
// "Unknown Field Type." before the host is asked.
//
// All trim the file, table and field names, answer an error text (empty on
// success), write it to the debug log at level Error and trace themselves at
// level Full. An empty file name means the file of the calculation
// environment.
#pragma once

#include "core/NamedValues.h"
#include "core/UniString.h"
#include "sdk/FMXExprEnv.h"

// "create table T (C1 type1, C2 type2, ...)": one column per variable of
// `columns`, in order, named by the variable and typed by its value's text;
// variables with an empty value (clsSingleVar::IsEmpty) are left out.
//   "You must specify a Name for the new Table."  "The Column List is NULL."
//   "A Table named \"T\" already exists."  (T as the caller passed it)
//   "Unknown Field Type."  "Error Adding Table: " + the error of DoSQLInFile
//   "Error Adding Table: Unknown Error"  (ran, yet the table is missing)
UniString AddTable(const fmx::ExprEnv& environment, const UniString& fileName,
                   const UniString& tableName, const clsMultiVar* columns, bool immediate);

// "alter table T add F type".
//   "You must specify the Name of the Table to Add the Field to."
//   "A Table named \"T\" does not exist."  (unless skipTableCheck)
//   "You must specify the Name of the Field to Add."
//   "A Field named \"F\" already exists in \"T\"."  "Unknown Field Type."
//   "Error Adding Field: " + error, "Error Adding Field: Unknown Error"
UniString AddField(const fmx::ExprEnv& environment, const UniString& fileName,
                   const UniString& tableName, const UniString& fieldName,
                   const UniString& fieldType, bool skipTableCheck, bool immediate);

// "drop table T".
//   "You must specify the Name of the Table to Remove."
//   "A Table named \"T\" does not exist."
//   "Error Removing Table: " + error, "Error Removing Table: Unknown Error"
UniString RemoveTable(const fmx::ExprEnv& environment, const UniString& fileName,
                      const UniString& tableName, bool immediate);
