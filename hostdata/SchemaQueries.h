// Schema queries: the layouts, tables and fields of a database file open in
// the host, and the type of every field of a table.
//
// On hosts 8.5 and later the host's system tables "FileMaker_Tables" and
// "FileMaker_Fields" are read with SQL (DoFileSQL when a file is named and
// the host is 11 or later, DoSQL otherwise); older hosts answer through the
// design functions of the calculation language (TableNames, FieldNames,
// FieldType, LayoutNames), which always read the environment's file. Names
// go into the statements and calculations through hostdata/Quoting.h; table
// and field names are matched without regard to case, by the host's upper()
// on both sides in SQL and by ASCII case in the lists. A schema query is never
// deferred.
//
// Every name argument is trimmed (blanks, tabs, returns, line feeds). The
// operations that answer an error text (empty on success) clear their output
// list once the arguments have passed the first checks. Each traces itself
// at level Full.
#pragma once

#include "core/UniString.h"
#include "core/UniStringList.h"
#include "sdk/FMXExprEnv.h"

// The layout names of the environment's file, one per item.
//   "Output List is NULL.", "Error Getting Layout List: " + error
UniString GetLayoutNames(const fmx::ExprEnv& environment, UniStringList* names);

// Whether the environment's file has a layout of that name (ASCII case
// ignored); false on every failure.
bool LayoutExists(const fmx::ExprEnv& environment, const UniString& layoutName);

// The fields shown on a layout, related ones ("Table::Field") included.
//   "You must specify a Layout Name.", "Output List is NULL.",
//   "A Layout named \"L\" does not exist." (unless skipLayoutCheck),
//   "Error Getting Field List: " + error
UniString GetLayoutFieldNames(const fmx::ExprEnv& environment, const UniString& layoutName,
                              UniStringList* names, bool skipLayoutCheck);

// The table occurrences of a file (empty name: the environment's file).
//   "Output List is NULL.", "Error Getting Table List: " + error
UniString GetTableNames(const fmx::ExprEnv& environment, const UniString& fileName,
                        UniStringList* names);

// Whether the file has a table occurrence of that name (ASCII case ignored);
// false on every failure.
bool TableExists(const fmx::ExprEnv& environment, const UniString& fileName,
                 const UniString& tableName);

// The fields of a table, in the host's order, without related fields.
//   "You must specify a Table Name.", "Output List is NULL.",
//   "A Table named \"T\" does not exist." (unless skipTableCheck),
//   "Error Getting Field List: " + error
UniString GetFieldNames(const fmx::ExprEnv& environment, const UniString& fileName,
                        const UniString& tableName, UniStringList* names, bool skipTableCheck);

// Whether the table has a field of that name; "rowid" in any case exists in
// every table. False on every failure.
bool FieldExists(const fmx::ExprEnv& environment, const UniString& fileName,
                 const UniString& tableName, const UniString& fieldName, bool skipTableCheck);

// One line per field of the table: name + "=" + type text, the type text one
// of "Text", "Number", "Date", "Time", "Timestamp", "Container", "Unknown",
// "Summary" or "Calculation (" + one of those + ")", preceded by "Global "
// for a field with global storage. With onlyTheseFields, only those fields:
// on hosts 11 and later the listed names that are fields of the table, in
// the host's order; before host 11 every listed name, in the list's order,
// typed as the host answers for it. One host call for the whole table.
//   "You must specify a Table Name.", "Output List is NULL.",
//   "A Table named \"T\" does not exist." (unless skipTableCheck),
//   "Error Getting Field Type List: Error Executing File SQL; FileMaker Error: " + ...
//   "Error Getting Field Type List for \"T\": " + error (before host 11)
//   "Could not get Field Names or Passed in Field Names List was empty."
//   "Count of FieldTypes List does not match count of Fields List."
UniString GetFieldTypes(const fmx::ExprEnv& environment, const UniString& fileName,
                        const UniString& tableName, UniStringList* types,
                        const UniStringList* onlyTheseFields, bool skipTableCheck);
