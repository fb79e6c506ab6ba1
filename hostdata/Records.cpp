/*
 * Finds, updates and adds records of a user's table by building SQL statements and handing them to
 * the host. A find builds a select with BuildSQLSelectStatment and reads its rows through
 * ReadRecords, which uses the file SQL on hosts 11 and later and the environment's SQL before
 * that; both paths feed one XRecordReader, which turns each row into a named record of the output
 * set. Updates and adds load the table's field types and write each value under its quoted name,
 * then send one statement through DoSQLInFile.
 */
#include "hostdata/Records.h"

#include <memory>
#include <new>
#include <string>
#include <vector>

#include "core/DebugLog.h"
#include "core/HostText.h"
#include "hostdata/HostDataSupport.h"
#include "hostdata/HostSQL.h"
#include "hostdata/HostVersion.h"
#include "hostdata/Quoting.h"
#include "hostdata/SQLLiterals.h"
#include "hostdata/SchemaQueries.h"

namespace {

// A value holding this unit becomes a list variable of its lines unless the find is verbatim.
constexpr unsigned short kCarriageReturn = 13;
// The separators of a find's answer before host 11: two characters of the
// private-use area, which no stored value holds.
constexpr unsigned short kColumnSeparator = 0xE700;
constexpr unsigned short kRowSeparator = 0xE701;

UniString TableMissing(const UniString& table) {
  return UniString("A Table named \"") + table + UniString("\" does not exist.");
}

UniString FieldMissing(const UniString& field, const UniString& table) {
  return UniString("A Field named \"") + field + UniString("\" does not exist in \"") + table +
         UniString("\".");
}

// A record ID as decimal digits, with a minus sign when negative, for statements and error texts.
UniString Decimal(std::int64_t number) { return UniString(std::to_string(number).c_str()); }

// Turns the rows of a find's answer into the records of a record set. Every
// value passes through one buffer, grown only for a value longer than all
// before it.
class XRecordReader {
 public:
  // Keeps references to the record set and the field list, so both must outlive the reader; the
  // list names the columns after the first, which is the record ID.
  XRecordReader(clsMultiVar& records, const UniStringList& fields, bool verbatim)
      : m_udtRecords(records), m_ulstFields(fields), m_blnVerbatim(verbatim) {}

  // The next value of the current row: `length` units of `text` from
  // `position`. The first value of a row names its record.
  UniString Value(const fmx::Text& text, fmx::uint32 position, fmx::uint32 length) {
    // The counter runs across calls and only EndRow sets it back to 0, so values must arrive in
    // row order.
    const unsigned int column = m_intColumn++;
    // Column 0 is the ID and columns 1 to Count() are the listed fields: with three fields, a
    // fifth or later value of a row is skipped without error.
    if (column > m_ulstFields.Count()) return UniString();  // beyond the listed fields
    // The buffer only grows: a 10-unit value after a 40-unit one reuses the 40 units; a failed
    // growth answers an error and the caller stops reading.
    if (length > m_udtBuffer.size()) {
      try {
        m_udtBuffer.resize(length);
      } catch (const std::bad_alloc&) {
        return UniString("Could not allocate memory for field.");
      }
    }
    const fmx::uint32 read = text.GetUnicode(m_udtBuffer.data(), position, length);
    const UniString value(m_udtBuffer.data(), static_cast<int>(read));
    // The ID only names the record; a fresh record is started, and reset frees one still held from
    // a row that was never ended.
    if (column == 0) {
      m_ustrName = value;
      m_udtRecord.reset(new (std::nothrow) clsMultiVar());
      // The nothrow new answers null instead of throwing when memory runs out.
      if (!m_udtRecord) return UniString("Could not allocate memory for Record Data.");
      return UniString();
    }
    // Column c takes the list's field c - 1, so column 1 is named by the first listed field.
    const UniString name = m_ulstFields.At(column - 1);
    if (m_blnVerbatim) {
      clsSingleVar variable;
      variable.SetName(name);
      variable.SetStringValue(value);
      return m_udtRecord->AddVar(&variable, true);
    }
    if (value.Pos(kCarriageReturn) > 0) return m_udtRecord->AddListVar(name, value, true);
    return m_udtRecord->AddStringVar(name, value, true);
  }

  // Ends the current row: its record joins the record set.
  UniString EndRow() {
    // The counter is reset first, so the next row starts at column 0 even when this one fails.
    m_intColumn = 0;
    // No ID value was read in this row, so no record was started and the row adds nothing.
    if (!m_udtRecord) return UniString();  // a row without values
    // Ownership leaves the unique_ptr before the hand-over, so a record the set keeps is not freed
    // here as well; an error means it was not taken, and it is deleted.
    clsMultiVar* record = m_udtRecord.release();
    const UniString error = m_udtRecords.AddArrayVar(m_ustrName, record, true, true);
    if (error.IsNotEmpty()) delete record;  // refused before it was taken
    return error;
  }

 private:
  clsMultiVar& m_udtRecords;
  const UniStringList& m_ulstFields;
  const bool m_blnVerbatim;
  std::vector<unsigned short> m_udtBuffer;
  unsigned int m_intColumn = 0;
  UniString m_ustrName;
  // The current row's record, owned here from its ID value until EndRow hands it to the set.
  std::unique_ptr<clsMultiVar> m_udtRecord;
};

// Hosts 11 and later: the statement through the file SQL, its rows read
// value by value.
UniString ReadWithFileSQL(const fmx::ExprEnv& environment, const UniString& file,
                          const UniString& statement, const fmx::DataVect& parameters, XRecordReader& reader,
                          clsFuncDebug& trace) {
  // Asked once, so the log texts, including the statement's first 100 units, are built only when
  // Info is wanted.
  const bool traced = DebugLevelWanted(dlInfo);
  if (traced) trace.Output(dlInfo, UniString("ExecuteFileSQL (first 100 chars): ") + statement.Left(100));
  XFileSQLRows rows;
  const fmx::errcode code = rows.Execute(environment, file, statement, parameters);
  if (traced) trace.Output(dlInfo, UniString("Returned from FileMaker."));
  if (code != 0)
    return HostSQLError(
        UniString("Error Finding Records: Error Executing File SQL; FileMaker Error: "),
        rows.ErrorText(), code);
  // Each host row becomes one record: every value goes to the reader whole, from position 0, then
  // the row ends; the first error stops the read and the records already added stay in the set.
  for (std::size_t r = 0; r < rows.RowCount(); ++r) {
    for (std::size_t v = 0; v < rows.ValueCount(r); ++v) {
      const fmx::Text* text = rows.HostText(r, v);
      const UniString error = reader.Value(*text, 0, text->GetSize());
      if (error.IsNotEmpty()) return error;
    }
    const UniString error = reader.EndRow();
    if (error.IsNotEmpty()) return error;
  }
  return UniString();
}

// Hosts before 11: the statement through the SQL of the environment's file,
// whose answer is one text of rows and values between the private-use
// separators. The text is searched in place and never copied whole.
UniString ReadWithSQL(const fmx::ExprEnv& environment, const UniString& statement,
                      XRecordReader& reader, clsFuncDebug& trace) {
  trace.Output(dlInfo, UniString("ExecuteSQL (first 100 chars): ") + statement.Left(100));
  fmx::DataAutoPtr answer;
  const fmx::errcode code =
      environment.ExecuteSQL(ToFMXText(statement), *answer, kColumnSeparator, kRowSeparator);
  trace.Output(dlInfo, UniString("Returned from FileMaker."));
  // Read before the code is checked, since on failure this text carries the host's description of
  // the error.
  const fmx::Text& text = answer->GetAsText();
  if (code != 0)
    return HostSQLError(UniString("Error Finding Records: Error Executing SQL; FileMaker Error: "),
                        ExtractFromFMXText(text), code);
  const fmx::uint32 size = text.GetSize();
  // No rows: without this the loop would read one empty value and add a record with an empty name.
  if (size == 0) return UniString();
  const fmx::Text columnSeparator = ToFMXText(UniString(kColumnSeparator));
  const fmx::Text rowSeparator = ToFMXText(UniString(kRowSeparator));
  // The next separator of each kind at or after a position; the end of the
  // text when there is none.
  auto next = [&text, size](const fmx::Text& separator, fmx::uint32 from) {
    const fmx::uint32 found = text.Find(separator, from);
    return found == fmx::Text::kSize_Invalid ? size : found;
  };
  fmx::uint32 position = 0;
  // The column separator found last is kept until the position passes it, so no column search is
  // repeated; the row end is searched once per row.
  fmx::uint32 nextColumn = next(columnSeparator, 0);
  for (;;) {
    const fmx::uint32 rowEnd = next(rowSeparator, position);
    for (;;) {
      if (nextColumn < position) nextColumn = next(columnSeparator, position);
      // A value ends at whichever comes first. For "7|a/8|b" (| column, / row, size 7): row 1 ends
      // at 3 with values "7" (0,1) and "a" (2,1); row 2 ends at the size 7 with "8" (4,1) and "b"
      // (6,1).
      const fmx::uint32 valueEnd = nextColumn < rowEnd ? nextColumn : rowEnd;
      const UniString error = reader.Value(text, position, valueEnd - position);
      if (error.IsNotEmpty()) return error;
      position = valueEnd + 1;
      if (valueEnd == rowEnd) break;
    }
    const UniString error = reader.EndRow();
    if (error.IsNotEmpty()) return error;
    if (rowEnd >= size) return UniString();
  }
}

// The checks that every record operation begins with: a table name, the
// table (unless skipped), the required set.
UniString CheckTarget(const fmx::ExprEnv& environment, const UniString& file,
                      const UniString& table, bool skipTableCheck, const void* required,
                      const char* noTable, const char* nullSet) {
  // The host is asked last, so a missing name or a null input is refused without a host call.
  if (table.IsEmpty()) return UniString(noTable);
  if (!required) return UniString(nullSet);
  if (!skipTableCheck && !TableExists(environment, file, table)) return TableMissing(table);
  return UniString();
}

// The opening checks of both finders, in their order: a table name, the
// table (unless skipped), then the output; empty when the find may go on.
UniString CheckFindTarget(const fmx::ExprEnv& environment, const UniString& file,
                          const UniString& table, bool skipTableCheck, const void* output,
                          const char* nullOutput) {
  if (table.IsEmpty()) return UniString("You must specify the Name of the Table to Find Records in.");
  if (!skipTableCheck && !TableExists(environment, file, table)) return TableMissing(table);
  // Unlike CheckTarget, the output is checked after the table: with a missing table and a null
  // output, the table error is answered.
  if (!output) return UniString(nullOutput);
  return UniString();
}

// "insert into T (names) values " + rows, run against the file. Force-queue
// is set while schema changes wait; the queue takes schema changes only, so
// the insert runs at once all the same and an empty answer means the record
// is in the table.
UniString RunInsert(const fmx::ExprEnv& environment, const UniString& file, const UniString& table,
                    const UniString& names, const UniString& rows) {
  const UniString statement = UniString("insert into ") + SQLName(table) + UniString(" (") + names +
                              UniString(") values ") + rows;
  UniString result;
  return DoSQLInFile(environment, file, statement, &result, kSQLColumnComma, kSQLRowReturn, false,
                     SQLQueueCount() > 0);
}

// The column names and the parenthesised value rows of several records. The
// first record names the columns (checked against the table unless
// skipFieldCheck; a missing one is reported with the table name as the caller
// wrote it); every later one gives its values by name.
UniString RecordRows(const clsMultiVar& records, const XSQLFieldTypes& types, bool skipFieldCheck,
                     const UniString& tableName, UniString* names, UniString* rows) {
  // Parallel lists: the name and field class of each column, in the first record's order; later
  // records are written in this order.
  std::vector<UniString> columns;
  std::vector<enumSQLFieldClass> classes;
  bool first = true;
  for (const clsSingleVar& record : records) {
    const clsMultiVar* fields = record.GetArrayValue();
    // Non-array, null and empty variables are passed over, so the first record that qualifies, not
    // the first variable, names the columns.
    if (record.GetType() != pvtArray || !fields || record.IsEmpty()) continue;
    UniString literals;
    if (first) {
      for (const clsSingleVar& value : *fields) {
        const UniString name = value.GetName().Trim();
        if (name.IsEmpty()) continue;
        if (!skipFieldCheck && !types.Has(name)) return FieldMissing(name, tableName);
        columns.push_back(name);
        classes.push_back(types.ClassOf(name));
        // An empty names text marks the first column; both texts take their separator together, so
        // names and literals stay in step.
        if (names->IsNotEmpty()) {
          *names += UniString(", ");
          literals += UniString(", ");
        }
        *names += SQLName(name);
        literals += SQLTypedLiteral(value, classes.back());
      }
      first = false;
    } else {
      // Every field of a later record must be a column; a column it lacks is
      // written empty.
      for (const clsSingleVar& value : *fields) {
        const UniString name = value.GetName().Trim();
        if (name.IsEmpty()) continue;
        const UniString upper = name.UpperCase();
        bool known = false;
        // Compared in upper case, so a later field "price" matches a column "Price"; each field is
        // checked against every column.
        for (const UniString& column : columns) known = known || column.UpperCase() == upper;
        if (!known)
          return UniString("A Field named \"") + name + UniString("\" is not in the first Record.");
      }
      // Values follow the column order, not the record's: with columns (A, B), a later record {B =
      // 2} is written as (empty literal for A, literal of 2).
      for (std::size_t c = 0; c < columns.size(); ++c) {
        clsMultiVar::const_iterator value;
        if (c > 0) literals += UniString(", ");
        literals += fields->GetVar(columns[c], value) ? SQLTypedLiteral(*value, classes[c])
                                                      : SQLTypedLiteral(clsSingleVar(), classes[c]);
      }
    }
    // Rows are joined by ", " into one values list, so all records go in one statement.
    if (rows->IsNotEmpty()) *rows += UniString(", ");
    *rows += UniString("(") + literals + UniString(")");
  }
  return UniString();
}

}  // namespace

UniString FindRecords(const fmx::ExprEnv& environment, const UniString& fileName,
                      const UniString& tableName, const clsMultiVar* criteria, clsMultiVar* records,
                      const UniStringList* fields, const clsMultiVar* sortOrder, bool skipTableCheck,
                      bool skipFieldCheck, bool caseSensitive, const UniString* whereClause,
                      bool verbatim, const UniStringList* fieldTypes, const fmx::DataVect* parameters) {
  clsFuncDebug trace(UniString("FindRecords (clsMultiVar)"), dlFull);
  const UniString file = fileName.Trim();
  const UniString table = tableName.Trim();
  UniString error =
      CheckFindTarget(environment, file, table, skipTableCheck, records, "Output is NULL.");
  if (error.IsEmpty()) {
    // Cleared only after the checks pass, so a refused call leaves the output as it was.
    records->Clear();
    UniStringList tableFields;
    // With no list, the host's field names are read into a local list that lives until the find
    // ends; since they came from the host, the field check is skipped.
    if (!fields) {
      error = GetFieldNames(environment, file, table, &tableFields, true);
      fields = &tableFields;
      skipFieldCheck = true;
    }
    UniString statement;
    if (error.IsEmpty())
      error = BuildSQLSelectStatment(environment, file, table, criteria, &statement, fields,
                                     sortOrder, true, skipFieldCheck, true, caseSensitive,
                                     whereClause, fieldTypes);
    if (error.IsEmpty())
      error = ReadRecords(environment, file, statement, *fields, verbatim,
                          parameters ? *parameters : fmx::DataVect(), records);
  }
  if (error.IsNotEmpty()) trace.Output(dlError, error);
  return error;
}

UniString ReadRecords(const fmx::ExprEnv& environment, const UniString& fileName, const UniString& statement,
                      const UniStringList& fields, bool verbatim, const fmx::DataVect& parameters,
                      clsMultiVar* records) {
  clsFuncDebug trace(UniString("ReadRecords"), dlFull);
  // Cleared here as well, since callers that keep their statement call this directly.
  records->Clear();
  XRecordReader reader(*records, fields, verbatim);
  // Only the file SQL path takes the file and the parameters; the older path runs the statement
  // against the environment's file as it stands.
  return RunningUnderFM_11_0_Plus() ? ReadWithFileSQL(environment, fileName.Trim(), statement, parameters, reader, trace)
                                    : ReadWithSQL(environment, statement, reader, trace);
}

UniString FindRecords(const fmx::ExprEnv& environment, const UniString& fileName,
                      const UniString& tableName, const clsMultiVar* criteria, UniStringList* rows,
                      const UniStringList* fields, const clsMultiVar* sortOrder,
                      unsigned short columnSeparator, unsigned short rowSeparator,
                      bool skipTableCheck, bool skipFieldCheck, bool caseSensitive,
                      const UniString* whereClause) {
  clsFuncDebug trace(UniString("FindRecords (UniStringList)"), dlFull);
  const UniString file = fileName.Trim();
  const UniString table = tableName.Trim();
  UniString error =
      CheckFindTarget(environment, file, table, skipTableCheck, rows, "Output List is NULL.");
  if (error.IsEmpty()) {
    // Cleared once the checks pass; fields is handed on as given, null or not.
    rows->Clear();
    UniString statement;
    error = BuildSQLSelectStatment(environment, file, table, criteria, &statement, fields,
                                   sortOrder, true, skipFieldCheck, false, caseSensitive,
                                   whereClause);
    if (error.IsEmpty()) {
      error = DoSQLInFile(environment, file, statement, rows, columnSeparator, rowSeparator, false,
                          false);
      if (error.IsNotEmpty()) error = UniString("Error Finding Records: ") + error;
    }
  }
  if (error.IsNotEmpty()) trace.Output(dlError, error);
  return error;
}

UniString UpdateRecordByID(const fmx::ExprEnv& environment, const UniString& fileName,
                           const UniString& tableName, std::int64_t recordID,
                           const clsMultiVar* values, bool skipTableCheck, bool skipRecordCheck,
                           bool skipFieldCheck) {
  clsFuncDebug trace(UniString("UpdateRecordByID"), dlFull);
  const UniString file = fileName.Trim();
  const UniString table = tableName.Trim();
  UniString error = CheckTarget(environment, file, table, skipTableCheck, values,
                                "You must specify the Name of the Table to Update a Record in.",
                                "Values is NULL.");
  // The ID is looked up only when the check is wanted and an ID is given: the answer must parse as
  // an ID equal to it, so for ID 17 any other answer gives the not-found error.
  if (error.IsEmpty() && !skipRecordCheck && recordID != 0) {
    UniString found;
    error = DoSQLInFile(environment, file,
                        UniString("select rowid from ") + SQLName(table) +
                            UniString(" where rowid=") + Decimal(recordID),
                        &found, kSQLColumnComma, kSQLRowReturn, false, false);
    std::int64_t foundID = 0;
    if (error.IsNotEmpty())
      error = UniString("Error checking if record exists: ") + error;
    else if (!ParseRecordID(found, &foundID) || foundID != recordID)
      error = UniString("A Record with the ID ") + Decimal(recordID) + UniString(" does not exist.");
  }
  // The types are loaded even when the field check is skipped, since each field's class picks the
  // form of its literal.
  XSQLFieldTypes types;
  if (error.IsEmpty()) error = types.Load(environment, file, table, nullptr);
  UniString assignments;
  if (error.IsEmpty()) {
    // Names are trimmed and blank ones passed over; the first unknown field stops the loop and
    // nothing is sent.
    for (const clsSingleVar& value : *values) {
      const UniString name = value.GetName().Trim();
      if (name.IsEmpty()) continue;
      if (!skipFieldCheck && !types.Has(name)) {
        error = FieldMissing(name, table);
        break;
      }
      if (assignments.IsNotEmpty()) assignments += UniString(", ");
      assignments += SQLName(name) + UniString(" = ") + SQLTypedLiteral(value, types.ClassOf(name));
    }
  }
  if (error.IsEmpty()) {
    UniString statement = UniString("update ") + SQLName(table) + UniString(" set ") + assignments;
    // Without an ID the statement has no where clause and sets every record of the table.
    if (recordID != 0) statement += UniString(" where rowid=") + Decimal(recordID);
    UniString result;
    error = DoSQLInFile(environment, file, statement, &result, kSQLColumnComma, kSQLRowReturn, false, false);
    if (error.IsNotEmpty()) error = UniString("Error Updating Record: ") + error;
  }
  if (error.IsNotEmpty()) trace.Output(dlError, error);
  return error;
}

UniString AddRecord(const fmx::ExprEnv& environment, const UniString& fileName,
                    const UniString& tableName, const clsMultiVar* values, bool skipTableCheck,
                    bool skipFieldCheck, const UniStringList* fieldTypes) {
  clsFuncDebug trace(UniString("AddRecord"), dlFull);
  const UniString file = fileName.Trim();
  const UniString table = tableName.Trim();
  UniString error = CheckTarget(environment, file, table, skipTableCheck, values,
                                "You must specify the Name of the Table to Add the Record to.",
                                "Values is NULL.");
  XSQLFieldTypes types;
  // The caller's field-type list, when given, is used in place of asking the host.
  if (error.IsEmpty()) error = types.Load(environment, file, table, fieldTypes);
  UniString names;
  UniString literals;
  if (error.IsEmpty()) {
    for (const clsSingleVar& value : *values) {
      const UniString name = value.GetName().Trim();
      if (name.IsEmpty()) continue;
      if (!skipFieldCheck && !types.Has(name)) {
        error = FieldMissing(name, table);
        break;
      }
      if (names.IsNotEmpty()) {
        names += UniString(", ");
        literals += UniString(", ");
      }
      names += SQLName(name);
      literals += SQLTypedLiteral(value, types.ClassOf(name));
    }
  }
  if (error.IsEmpty()) {
    error = RunInsert(environment, file, table, names, UniString("(") + literals + UniString(")"));
    if (error.IsNotEmpty()) error = UniString("Error Adding Record: ") + error;
  }
  if (error.IsNotEmpty()) trace.Output(dlError, error);
  return error;
}

UniString AddMultipleRecords(const fmx::ExprEnv& environment, const UniString& fileName,
                             const UniString& tableName, const clsMultiVar* records,
                             bool skipTableCheck, bool skipFieldCheck) {
  clsFuncDebug trace(UniString("AddMultipleRecords"), dlFull);
  const UniString file = fileName.Trim();
  const UniString table = tableName.Trim();
  UniString error = CheckTarget(environment, file, table, skipTableCheck, records,
                                "You must specify the Name of the Table to Add the Records to.",
                                "Records is NULL.");
  XSQLFieldTypes types;
  if (error.IsEmpty()) error = types.Load(environment, file, table, nullptr);
  UniString names;
  UniString rows;
  if (error.IsEmpty()) error = RecordRows(*records, types, skipFieldCheck, tableName, &names, &rows);
  if (error.IsEmpty()) {
    error = RunInsert(environment, file, table, names, rows);
    if (error.IsNotEmpty()) error = UniString("Error Adding Records: ") + error;
  }
  if (error.IsNotEmpty()) trace.Output(dlError, error);
  return error;
}
