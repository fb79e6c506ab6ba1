/*
 * Answers schema questions by reading either the host's catalogue tables through SQL or the design
 * functions of the calculation language. Which one is used depends on the host version. The
 * existence tests build on the name lists: LayoutExists uses GetLayoutNames, and TableExists uses
 * GetTableNames. GetFieldNames, FieldExists and GetFieldTypes call TableExists first unless told
 * to skip it. Before host 11, GetFieldTypes may call GetFieldNames to learn which fields to type.
 * Each public operation trims its names, checks its arguments before asking the host, prefixes the
 * host's error with its own context and logs the final error at level Error.
 */
#include "hostdata/SchemaQueries.h"

#include "core/DebugLog.h"
#include "hostdata/Calculations.h"
#include "hostdata/HostSQL.h"
#include "hostdata/HostVersion.h"
#include "hostdata/Quoting.h"

namespace {

constexpr unsigned short kValueSeparator = 0x00B6;  // the calculation's return operand

// Used only for names shown in messages and traces; names that go into statements pass through
// SQLText, SQLName or CalcText instead.
UniString Quoted(const UniString& name) { return UniString("\"") + name + UniString("\""); }

// Logs the answer of an existence test at level Result.
bool Answer(clsFuncDebug& trace, bool exists) {
  trace.Output(dlResult, UniString(exists ? "Yes" : "No"));
  return exists;
}

// The condition that picks a table's rows of "FileMaker_Fields".
UniString TableCondition(const UniString& tableName) {
  // upper() on both sides makes the match ignore case, and the name enters as a quoted SQL
  // literal. For example, "contacts" selects the rows of a table named "Contacts".
  return UniString("upper(\"TableName\")=upper(") + SQLText(tableName) + UniString(")");
}

// The type text of a field from the host's "FileMaker_Fields" row (hosts 11
// and later): its upper-cased type and class.
UniString TypeFromCatalogue(const UniString& type, const UniString& fieldClass) {
  // Expects its inputs upper-cased. "Global " comes first, then the calculation wrapper. For
  // example, type "VARCHAR GLOBAL" with class "NORMAL" gives "Global Text", and type "DECIMAL"
  // with class "CALCULATED" gives "Calculation (Number)".
  UniString text;
  if (type.Pos(UniString("GLOBAL")) > 0) text += UniString("Global ");
  const bool calculated = fieldClass == UniString("CALCULATED");
  if (calculated) text += UniString("Calculation (");
  // A summary class decides the result whatever the type column says, so a calculated field never
  // reaches this branch as a summary.
  if (fieldClass == UniString("SUMMARY")) {
    text += UniString("Summary");
  } else {
    // Matching is by substring and the first hit wins, so "TIMESTAMP" must come before "TIME",
    // which it contains. A type matching none of these words becomes "Unknown".
    static const char* const kTypes[][2] = {{"VARCHAR", "Text"},        {"DECIMAL", "Number"},
                                            {"DATE", "Date"},           {"TIMESTAMP", "Timestamp"},
                                            {"TIME", "Time"},           {"BINARY", "Container"}};
    const char* found = "Unknown";
    for (const auto& t : kTypes) {
      if (type.Pos(UniString(t[0])) > 0) {
        found = t[1];
        break;
      }
    }
    text += UniString(found);
  }
  if (calculated) text += UniString(")");
  return text;
}

// The type text of a field from the calculation FieldType (hosts before 11),
// upper-cased: storage, data type, index, repetitions.
UniString TypeFromFieldType(const UniString& answer) {
  UniString text;
  // A calculation's data type is the second blank-separated word of the answer. For example, "A B
  // C" gives "B", shown title-cased inside "Calculation (...)".
  if (answer.Pos(UniString("CALC")) > 0) {
    UniString word = answer.SubString(answer.Pos(static_cast<unsigned short>(' ')) + 1, -1);
    const int blank = word.Pos(static_cast<unsigned short>(' '));
    if (blank > 0) word = word.Left(blank - 1);
    text = UniString("Calculation (") + word.TitleCase() + UniString(")");
  } else {
    // "SUMMARY" is tested before the data types, and "TIMESTAMP" before "TIME", because matching
    // is by substring and stops at the first hit.
    static const char* const kTypes[][2] = {
        {"SUMMARY", "Summary"}, {"TEXT", "Text"},           {"NUMBER", "Number"},
        {"DATE", "Date"},       {"TIMESTAMP", "Timestamp"}, {"TIME", "Time"},
        {"CONTAINER", "Container"}};
    const char* found = "Unknown";
    for (const auto& t : kTypes) {
      if (answer.Pos(UniString(t[0])) > 0) {
        found = t[1];
        break;
      }
    }
    text = UniString(found);
  }
  // The prefix is added last, so a stored-global calculation reads "Global Calculation (...)".
  if (answer.Pos(UniString("GLOBAL")) > 0) text = UniString("Global ") + text;
  return text;
}

UniString FieldTypesFromCatalogue(const fmx::ExprEnv& environment, const UniString& fileName,
                                  const UniString& tableName, UniStringList* types,
                                  const UniStringList* onlyTheseFields, clsFuncDebug& trace) {
  // The three columns read here are taken by index below: 0 is the name, 1 the type and 2 the
  // class.
  const UniString statement =
      UniString("select \"FieldName\", \"FieldType\", \"FieldClass\" from \"FileMaker_Fields\" where ") +
      TableCondition(tableName);
  trace.Output(dlInfo, UniString("ExecuteFileSQL (first 100 chars): ") + statement.Left(100));
  XFileSQLRows rows;
  // Runs in the named file with no parameters; a nonzero code means the host refused the
  // statement.
  const fmx::errcode code = rows.Execute(environment, fileName, statement, fmx::DataVect());
  trace.Output(dlInfo, UniString("Returned from FileMaker."));
  if (code != 0)
    return HostSQLError(
        UniString("Error Getting Field Type List: Error Executing File SQL; FileMaker Error: "),
        rows.ErrorText(), code);
  for (std::size_t r = 0; r < rows.RowCount(); ++r) {
    const UniString name = rows.Text(r, 0);
    // A catalogue row with an empty name is skipped instead of producing a line that starts with
    // "=".
    if (name.IsEmpty()) continue;  // not a field
    // The loop runs over the host's rows, so filtered results keep the host's order, not the order
    // of onlyTheseFields.
    if (onlyTheseFields && onlyTheseFields->IndexOf(name, false) < 0) continue;
    types->Add(name + UniString("=") +
               TypeFromCatalogue(rows.Text(r, 1).UpperCase(), rows.Text(r, 2).UpperCase()));
  }
  return UniString();
}

UniString FieldTypesFromCalculation(const fmx::ExprEnv& environment, const UniString& fileName,
                                    const UniString& tableName, UniStringList* types,
                                    const UniStringList* onlyTheseFields) {
  UniStringList ownNames;
  const UniStringList* names = onlyTheseFields;
  if (!names) {
    // The caller has already checked the table when it was asked to, so the check is not repeated
    // here.
    const UniString error = GetFieldNames(environment, fileName, tableName, &ownNames, true);
    if (error.IsNotEmpty()) return error;
    names = &ownNames;
  }
  // Refused before building an empty calculation that would have nothing to evaluate.
  if (names->IsEmpty())
    return UniString("Could not get Field Names or Passed in Field Names List was empty.");
  // FieldType of every field in one calculation, the answers separated by
  // the return operand, so that one evaluation types the whole table.
  const UniString separator = UniString("&") + UniString(kValueSeparator) + UniString("&");
  UniString calculation;
  for (const UniString& name : *names) {
    if (calculation.IsNotEmpty()) calculation += separator;
    // Get(FileName) makes every FieldType read the environment's file. For fields A and B of table
    // T, the calculation is FieldType(...;T::A), the separator, then FieldType(...;T::B), with
    // each qualified name quoted by CalcText.
    calculation += UniString("FieldType(Get(FileName);") +
                   CalcText(tableName + UniString("::") + name) + UniString(")");
  }
  UniStringList answers;
  const UniString error = DoEvaluate(environment, calculation, &answers, false);
  if (error.IsNotEmpty())
    return UniString("Error Getting Field Type List for ") + Quoted(tableName) + UniString(": ") +
           error;
  // Answers are paired with names by position, so the pairing below is only sound when both lists
  // have the same length.
  if (answers.Count() != names->Count())
    return UniString("Count of FieldTypes List does not match count of Fields List.");
  unsigned int i = 0;
  // i walks the answers in step with the names, so line n types the nth name.
  for (const UniString& name : *names)
    types->Add(name + UniString("=") + TypeFromFieldType(answers.At(i++).UpperCase()));
  return UniString();
}

}  // namespace

UniString GetLayoutNames(const fmx::ExprEnv& environment, UniStringList* names) {
  clsFuncDebug trace(UniString("GetLayoutNames"), dlFull);
  UniString error;
  if (!names) {
    error = UniString("Output List is NULL.");
  } else {
    // Cleared before evaluating, so a failed evaluation leaves the list empty rather than holding
    // stale names.
    names->Clear();
    error = DoEvaluate(environment, UniString("LayoutNames(Get(FileName))"), names, false);
    if (error.IsNotEmpty()) error = UniString("Error Getting Layout List: ") + error;
  }
  if (error.IsNotEmpty()) trace.Output(dlError, error);
  return error;
}

bool LayoutExists(const fmx::ExprEnv& environment, const UniString& layoutName) {
  clsFuncDebug trace(UniString("LayoutExists"), dlFull);
  const UniString name = layoutName.Trim();
  if (name.IsEmpty()) return false;
  trace.Output(dlInfo, UniString("Checking for Layout ") + Quoted(name));
  UniStringList names;
  // A failure to read the list is answered and logged as "No", the same as a missing layout.
  if (GetLayoutNames(environment, &names).IsNotEmpty()) return Answer(trace, false);
  return Answer(trace, names.IndexOf(name, false) >= 0);
}

UniString GetLayoutFieldNames(const fmx::ExprEnv& environment, const UniString& layoutName,
                              UniStringList* names, bool skipLayoutCheck) {
  clsFuncDebug trace(UniString("GetLayoutFieldNames"), dlFull);
  const UniString layout = layoutName.Trim();
  UniString error;
  if (layout.IsEmpty()) {
    error = UniString("You must specify a Layout Name.");
  } else if (!names) {
    error = UniString("Output List is NULL.");
  } else {
    names->Clear();
    // The output is already cleared, so a missing layout returns its error with an empty list.
    if (!skipLayoutCheck && !LayoutExists(environment, layout)) {
      error = UniString("A Layout named ") + Quoted(layout) + UniString(" does not exist.");
    } else {
      // FieldNames also lists related fields here, unlike GetFieldNames, which removes them.
      error = DoEvaluate(environment,
                         UniString("FieldNames(Get(FileName);") + CalcText(layout) + UniString(")"),
                         names, false);
      if (error.IsNotEmpty()) error = UniString("Error Getting Field List: ") + error;
    }
  }
  if (error.IsNotEmpty()) trace.Output(dlError, error);
  return error;
}

UniString GetTableNames(const fmx::ExprEnv& environment, const UniString& fileName,
                        UniStringList* names) {
  clsFuncDebug trace(UniString("GetTableNames"), dlFull);
  UniString error;
  if (!names) {
    error = UniString("Output List is NULL.");
  } else {
    names->Clear();
    // Only the SQL path uses the file name; the TableNames calculation always reads the
    // environment's file.
    if (RunningUnderFM_8_5_Plus())
      error = DoSQLInFile(environment, fileName.Trim(),
                          UniString("select \"TableName\" from \"FileMaker_Tables\""), names,
                          kSQLColumnComma, kSQLRowReturn, false, false);
    else
      error = DoEvaluate(environment, UniString("TableNames(Get(FileName))"), names, false);
    if (error.IsNotEmpty()) error = UniString("Error Getting Table List: ") + error;
  }
  if (error.IsNotEmpty()) trace.Output(dlError, error);
  return error;
}

bool TableExists(const fmx::ExprEnv& environment, const UniString& fileName,
                 const UniString& tableName) {
  clsFuncDebug trace(UniString("TableExists"), dlFull);
  const UniString table = tableName.Trim();
  // An empty name returns false at once, without asking the host and without tracing an answer.
  if (table.IsEmpty()) return false;
  trace.Output(dlInfo, UniString("Checking for Table ") + Quoted(table));
  UniStringList names;
  if (GetTableNames(environment, fileName, &names).IsNotEmpty()) return Answer(trace, false);
  return Answer(trace, names.IndexOf(table, false) >= 0);
}

UniString GetFieldNames(const fmx::ExprEnv& environment, const UniString& fileName,
                        const UniString& tableName, UniStringList* names, bool skipTableCheck) {
  clsFuncDebug trace(UniString("GetFieldNames"), dlFull);
  const UniString file = fileName.Trim();
  const UniString table = tableName.Trim();
  UniString error;
  if (table.IsEmpty()) {
    error = UniString("You must specify a Table Name.");
  } else if (!names) {
    error = UniString("Output List is NULL.");
  } else {
    names->Clear();
    if (!skipTableCheck && !TableExists(environment, file, table)) {
      error = UniString("A Table named ") + Quoted(table) + UniString(" does not exist.");
    } else {
      UniString readError;
      if (RunningUnderFM_8_5_Plus()) {
        readError = DoSQLInFile(environment, file,
                                UniString("select \"FieldName\" from \"FileMaker_Fields\" where ") +
                                    TableCondition(table),
                                names, kSQLColumnComma, kSQLRowReturn, false, false);
      } else {
        // On older hosts the field list comes from the FieldNames design function and then has
        // related fields removed.
        readError = DoEvaluate(
            environment, UniString("FieldNames(Get(FileName);") + CalcText(table) + UniString(")"),
            names, false);
        // The design function lists related fields too; a table has none.
        for (auto it = names->begin(); it != names->end();)
          it = it->Pos(UniString("::")) > 0 ? names->Delete(it) : it + 1;
      }
      if (readError.IsNotEmpty()) error = UniString("Error Getting Field List: ") + readError;
    }
  }
  if (error.IsNotEmpty()) trace.Output(dlError, error);
  return error;
}

bool FieldExists(const fmx::ExprEnv& environment, const UniString& fileName,
                 const UniString& tableName, const UniString& fieldName, bool skipTableCheck) {
  clsFuncDebug trace(UniString("FieldExists"), dlFull);
  const UniString file = fileName.Trim();
  const UniString table = tableName.Trim();
  const UniString field = fieldName.Trim();
  // Empty names return false before any host call or table check.
  if (table.IsEmpty() || field.IsEmpty()) return false;
  if (!skipTableCheck && !TableExists(environment, file, table)) return false;
  trace.Output(dlInfo, UniString("Checking for Field ") + Quoted(table + UniString("::") + field));
  // "rowid" in any case is answered true without asking the host.
  if (field.UpperCase() == UniString("ROWID")) return Answer(trace, true);
  UniString answer;
  // The field exists when the catalogue query succeeds and returns at least one row matching both
  // the table and the field name, case ignored.
  if (RunningUnderFM_8_5_Plus()) {
    const UniString statement =
        UniString("select * from \"FileMaker_Fields\" where upper(\"TableName\") = upper(") +
        SQLText(table) + UniString(") and upper(\"FieldName\") = upper(") + SQLText(field) +
        UniString(")");
    const UniString error =
        DoSQLInFile(environment, file, statement, &answer, kSQLColumnComma, kSQLRowReturn, false, false);
    return Answer(trace, error.IsEmpty() && answer.IsNotEmpty());
  }
  // Older hosts have no catalogue table: a field exists when a statement
  // that reads it is accepted.
  const UniString probe = UniString("select ") + SQLName(field) + UniString(" from ") +
                          SQLName(table) + UniString(" where rowid=1");
  return Answer(trace,
                DoSQL(environment, probe, &answer, kSQLColumnComma, kSQLRowReturn, false, false).IsEmpty());
}

UniString GetFieldTypes(const fmx::ExprEnv& environment, const UniString& fileName,
                        const UniString& tableName, UniStringList* types,
                        const UniStringList* onlyTheseFields, bool skipTableCheck) {
  clsFuncDebug trace(UniString("GetFieldTypes"), dlFull);
  const UniString file = fileName.Trim();
  const UniString table = tableName.Trim();
  UniString error;
  if (table.IsEmpty()) {
    error = UniString("You must specify a Table Name.");
  } else if (!types) {
    error = UniString("Output List is NULL.");
  } else {
    // Cleared before the host is asked, so any failure leaves the output empty.
    types->Clear();
    if (!skipTableCheck && !TableExists(environment, file, table))
      error = UniString("A Table named ") + Quoted(table) + UniString(" does not exist.");
    else if (RunningUnderFM_11_0_Plus())
      error = FieldTypesFromCatalogue(environment, file, table, types, onlyTheseFields, trace);
    else
      error = FieldTypesFromCalculation(environment, file, table, types, onlyTheseFields);
    // Clearing again on error makes sure no partial lines are ever handed back with an error text.
    if (error.IsNotEmpty()) types->Clear();
  }
  if (error.IsNotEmpty()) trace.Output(dlError, error);
  return error;
}
