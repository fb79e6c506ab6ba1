// Records of the user's tables: finding them, updating them by record ID and
// adding them, through the host's SQL.
//
// Statements are built with BuildSQLSelectStatment and SQLTypedLiteral
// (hostdata/SQLLiterals.h): every name through SQLName, every value as the
// typed literal of its field's class. They read or write records, so they
// always run at once, on every host version, whatever their names or values
// hold; they are never put in the deferred schema queue.
//
// Common to all: an empty file name means the file of the calculation
// environment; file and table names are trimmed; a field is found by its name
// trimmed and in any ASCII case, and "rowid" is a field of every table. Each
// operation answers an error text, empty on success, and writes a non-empty
// one to the debug log at level Error through its trace (level Full). The
// checks that can be skipped ask the host: callers that know the table and
// fields exist skip them to save host calls.
#pragma once

#include <cstdint>

#include "core/NamedValues.h"
#include "core/UniString.h"
#include "core/UniStringList.h"
#include "sdk/FMXExprEnv.h"

// The records that match the criteria, one array variable per record in the
// host's order, named by its record ID (rowid) and holding one variable per
// listed field, named as the list spells it.
//
//   criteria, sortOrder, skipFieldCheck, caseSensitive, whereClause
//                as BuildSQLSelectStatment takes them
//   records      required; cleared first. Records read before an error stay.
//   fields       the fields to read; null: every field of the table (asked
//                of the host, field check then skipped); an empty list:
//                records without values
//   verbatim     false: a value holding a return becomes a list variable of
//                its lines, any other value a text variable (a value
//                enclosed in quotes loses them). true: every value a text
//                variable exactly as the host answered it, for readers that
//                must see the stored text unchanged.
//   fieldTypes   the table's field-type list (GetFieldTypes' lines) when the
//                caller has it, saving the host call; null: asked
//   parameters   the values of the "?" placeholders of whereClause, handed
//                to the host's file SQL with the statement; only on hosts
//                11 and later (older hosts take none: leave it null there)
//
// On hosts 11 and later the statement runs through the host's file SQL
// (also for an empty file name), before 11 through its SQL against the
// environment's file. Errors, besides those of BuildSQLSelectStatment:
//   "You must specify the Name of the Table to Find Records in."
//   "A Table named \"T\" does not exist."  "Output is NULL."
//   GetFieldNames' error
//   "Error Finding Records: Error Executing File SQL; FileMaker Error: " + host text + " (" + code + ")"
//   "Error Finding Records: Error Executing SQL; FileMaker Error: " + ...  (before host 11)
//   ... or + FMError(code) when the host described nothing
//   "Could not allocate memory for Record Data.", "Could not allocate memory for field."
UniString FindRecords(const fmx::ExprEnv& environment, const UniString& fileName,
                      const UniString& tableName, const clsMultiVar* criteria, clsMultiVar* records,
                      const UniStringList* fields, const clsMultiVar* sortOrder, bool skipTableCheck,
                      bool skipFieldCheck, bool caseSensitive, const UniString* whereClause,
                      bool verbatim = false, const UniStringList* fieldTypes = nullptr,
                      const fmx::DataVect* parameters = nullptr);

// FindRecords' reading half, for a caller that keeps the statement it built
// (BuildSQLSelectStatment with the record ID column first, `fields` its
// other columns) and runs it again: its rows into `records` as FindRecords
// puts them there. Hosts 11 and later take the parameters; older hosts run
// the statement as it stands. Errors as FindRecords answers them once the
// host is asked.
UniString ReadRecords(const fmx::ExprEnv& environment, const UniString& fileName, const UniString& statement,
                      const UniStringList& fields, bool verbatim, const fmx::DataVect& parameters,
                      clsMultiVar* records);

// The matching rows as lines of text, each row's values joined by the
// column separator (DoSQLInFile's lines form: one line per row when the row
// separator is a return). fields null or empty: every column, no record ID.
//   "Output List is NULL.", "Error Finding Records: " + the error of DoSQLInFile,
//   and the errors of the other form before the host is asked
UniString FindRecords(const fmx::ExprEnv& environment, const UniString& fileName,
                      const UniString& tableName, const clsMultiVar* criteria, UniStringList* rows,
                      const UniStringList* fields, const clsMultiVar* sortOrder,
                      unsigned short columnSeparator, unsigned short rowSeparator,
                      bool skipTableCheck, bool skipFieldCheck, bool caseSensitive,
                      const UniString* whereClause);

// Sets fields of the record with that ID, or of every record of the table
// when the ID is 0 (without a record check; a global field is set even in a
// table without records). values: field = new value, required; variables
// without a name are passed over. Nothing is written before the one update
// statement.
//   "You must specify the Name of the Table to Update a Record in."
//   "A Table named \"T\" does not exist."  "Values is NULL."
//   "Error checking if record exists: " + error
//   "A Record with the ID 17 does not exist."
//   GetFieldTypes' error, "A Field named \"F\" does not exist in \"T\"."
//   "Error Updating Record: " + the error of DoSQLInFile
UniString UpdateRecordByID(const fmx::ExprEnv& environment, const UniString& fileName,
                           const UniString& tableName, std::int64_t recordID,
                           const clsMultiVar* values, bool skipTableCheck, bool skipRecordCheck,
                           bool skipFieldCheck);

// Adds one record: values holds field = value, required; variables without a
// name are passed over. An empty answer means the record is in the table.
// fieldTypes as FindRecords takes it.
//   "You must specify the Name of the Table to Add the Record to."
//   "A Table named \"T\" does not exist."  "Values is NULL."
//   GetFieldTypes' error, "A Field named \"F\" does not exist in \"T\"."
//   "Error Adding Record: " + the error of DoSQLInFile
UniString AddRecord(const fmx::ExprEnv& environment, const UniString& fileName,
                    const UniString& tableName, const clsMultiVar* values, bool skipTableCheck,
                    bool skipFieldCheck, const UniStringList* fieldTypes = nullptr);

// Adds several records with one statement. records holds one array variable
// per record (required; other and empty variables are passed over). The
// first record names the columns; every later record gives its values by
// name, in any order and case: a column it lacks is written empty, a field
// the first record lacks is refused before anything is sent.
//   "You must specify the Name of the Table to Add the Records to."
//   "A Table named \"T\" does not exist."  "Records is NULL."
//   GetFieldTypes' error, "A Field named \"F\" does not exist in \"T\"."
//   "A Field named \"F\" is not in the first Record."
//   "Error Adding Records: " + the error of DoSQLInFile
UniString AddMultipleRecords(const fmx::ExprEnv& environment, const UniString& fileName,
                             const UniString& tableName, const clsMultiVar* records,
                             bool skipTableCheck, bool skipFieldCheck);
