// Values and select statements in the host's SQL dialect.
//
// Every value that the record operations write into a statement, and every
// select with which they look records up, is made here. Names go in through
// SQLName and texts through SQLText or EscapeSQL (hostdata/Quoting.h), so
// that nothing a name or value holds can change what a statement does.
//
// A value written into a field is a typed literal chosen by the field's
// class (SQLTypedLiteral): a text in single quotes, a number, date, time or
// time stamp as a cast of a quoted text, a date-time value as a date, time
// or timestamp literal, and an empty value as NULL ('' for a text field).
#pragma once

#include <cstdint>

#include "core/DateTime.h"
#include "core/NamedValues.h"
#include "core/UniString.h"
#include "core/UniStringList.h"
#include "sdk/FMXExprEnv.h"

// The SQL forms of a date-time value.
enum enumSQLDateTimeFormat : int {
  sdfDate = 0,       // 2009-03-05           date '2009-03-05'
  sdfTime = 1,       // 07:04:09             time '07:04:09'
  sdfTimestamp = 2,  // 2009-03-05 07:04:09  timestamp '2009-03-05 07:04:09'
};

// The value taken apart in the system time zone and written in the format;
// when wrapped, with its keyword and single quotes. Any other format gives an
// empty text. Cannot fail but for memory.
UniString GetSQLDateTimeString(const clsDateTime& value, enumSQLDateTimeFormat format, bool wrapped);

// How a field's values are written and compared, from its type text (as
// GetFieldTypes answers it): the upper-cased text containing "NUMBER" gives
// number, else "DATE" date, else "TIMESTAMP" time stamp, else "TIME" time,
// else text. "Global " and "Calculation (...)" keep the class of the type
// they name; containers, summaries and unknown types are texts.
enum enumSQLFieldClass : int { sfcText, sfcNumber, sfcDate, sfcTime, sfcTimestamp };
enumSQLFieldClass SQLFieldClass(const UniString& typeText);

// The text of a value as it goes into SQL: clsSingleVar::GetValue_AsString,
// except that a float is written as the shortest fixed-point text that reads
// back to the same number (0.1 gives "0.1", 1e20 gives "100000000000000000000").
UniString SQLValueText(const clsSingleVar& value);

// A value as the literal that stores it in a field of that class:
//   date-time value   date '...' (date field), time '...' (time field),
//                     timestamp '...' (every other field)
//   empty text        '' for a text field, NULL for the others
//   other values      'E' (text), cast('E' as numeric|date|time|timestamp)
// where E is EscapeSQL(SQLValueText(value)). Nothing is upper-cased.
UniString SQLTypedLiteral(const clsSingleVar& value, enumSQLFieldClass fieldClass);

// A record ID written as a text: an optional sign and decimal digits, blanks
// around allowed, within 64 bits. False (and *id untouched) for anything else.
bool ParseRecordID(const UniString& text, std::int64_t* id);

// The field types of one table as the record operations look them up: lines
// of the form name=type text, as GetFieldTypes answers them, a name found
// trimmed and in any ASCII case; "rowid" (class text) is a field of every
// table. Not copyable: it may point at a list of its caller.
class XSQLFieldTypes {
 public:
  XSQLFieldTypes() = default;
  XSQLFieldTypes(const XSQLFieldTypes&) = delete;
  XSQLFieldTypes& operator=(const XSQLFieldTypes&) = delete;

  // Takes `given` when it is not null (the caller keeps it alive and
  // unchanged while this object is used); otherwise asks the host with
  // GetFieldTypes (table check skipped) and answers its error text.
  UniString Load(const fmx::ExprEnv& environment, const UniString& fileName,
                 const UniString& tableName, const UniStringList* given);

  bool Has(const UniString& fieldName) const;
  // The class of the field; text for a field without a line.
  enumSQLFieldClass ClassOf(const UniString& fieldName) const;

 private:
  UniStringList m_ulstOwn;
  const UniStringList* m_ulstTypes = &m_ulstOwn;
};

// Builds a select statement for one table. Answers an error text, empty on
// success; the statement is set only on success (and cleared by every error
// after the argument checks).
//
//   fileName, tableName  trimmed; the file only serves the schema questions
//                        (empty: the environment's file)
//   criteria             required, may hold no variables: one condition per
//                        named variable, joined with " and ". A name is a
//                        field, or "rowid", or a field after one of the
//                        prefixes "::CONTAINS::", "::CONTAINS-VALUE::" (one
//                        line of a multi-line field equals the value),
//                        "::BEGINS-WITH::", "::ENDS-WITH::" (any case). A list
//                        value matches any of its lines.
//   statement            required; receives the statement
//   fields               the columns in order; null or empty: every column
//   sortOrder            field = "ASC" or "DESC" (anything else: ascending);
//                        empty values are passed over
//   skipTableCheck       do not ask the host whether the table exists
//   skipFieldCheck       do not check criteria and listed fields
//   includeRowid         read the record ID first
//   caseSensitive        false: texts compare upper-cased on both sides, the
//                        host folding both (upper("F") = upper('v'))
//   whereClause          a ready condition; when not empty it replaces the
//                        criteria, which are then not looked at
//   fieldTypes           the table's field-type list if the caller has it
//                        (saves asking the host); null: asked
//
// The rowid criterion must be a whole number (ParseRecordID), written in
// decimal; a like value keeps % and _ as wildcards. Errors:
//   "You must specify the Name of the Table to Find Records in."
//   "A Table named \"T\" does not exist."  "The Find Criteria is NULL."
//   "The Output is NULL."  GetFieldTypes' error
//   "A Field named \"F\" does not exist in \"T\"."
//   "Multiple Value Criteria for \"F\" is NULL."
//   "The rowid Criteria must be a whole number."
//   "You can only use Begins-With, Ends-With, and Contains with Text fields."
//   "You can only use Contains-Value with Text fields."
UniString BuildSQLSelectStatment(const fmx::ExprEnv& environment, const UniString& fileName,
                                 const UniString& tableName, const clsMultiVar* criteria,
                                 UniString* statement, const UniStringList* fields,
                                 const clsMultiVar* sortOrder, bool skipTableCheck,
                                 bool skipFieldCheck, bool includeRowid, bool caseSensitive,
                                 const UniString* whereClause,
                                 const UniStringList* fieldTypes = nullptr);
