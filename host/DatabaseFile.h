// One emulated database file: one SQLite file holding the catalogue and the
// records of every base table.
//
// How the file is laid out in SQLite (all names below are SQLite's; the host's
// own names never become SQL text, so any character may appear in them):
//
//   zqv_meta(key TEXT PRIMARY KEY, value)
//       "format" = 1; "next_occurrence_id", "next_layout_id",
//       "next_base_table_id": the counters that keep ids from being reused.
//   zqv_base_tables(id INTEGER PRIMARY KEY, name TEXT, next_field_id INTEGER)
//   zqv_occurrences(id INTEGER PRIMARY KEY, name TEXT, base_table_id INTEGER)
//       The first occurrence of a base table is made with it and named like it.
//   zqv_fields(base_table_id, id, name, data_type, kind, global, stored, formula,
//              summary_op, summary_field_id, auto_enter, auto_enter_formula,
//              auto_enter_replace; PRIMARY KEY(base_table_id, id))
//       data_type: enumValueType (1 text, 2 number, 3 date, 4 time,
//       5 time stamp, 6 container); kind: enumFieldKind (0 normal,
//       1 calculation, 2 summary); global, stored, auto_enter_replace: 0 or 1;
//       auto_enter: enumAutoEnter.
//   zqv_layouts(id INTEGER PRIMARY KEY, name TEXT, occurrence_id INTEGER)
//   zqv_layout_fields(layout_id, position, occurrence_id, field_id;
//                     PRIMARY KEY(layout_id, position))
//   zqv_globals(base_table_id, field_id, value; PRIMARY KEY(base_table_id, field_id))
//       The one value of each global field (absent: empty).
//   zqv_calculations(kind TEXT, base_table_id INTEGER, formula TEXT;
//                    PRIMARY KEY(kind, base_table_id))
//       The calculations the host runs on its own: kind "before_delete" for a
//       base table, "on_open" and "on_close" for the file (base_table_id 0).
//       Made when the first one is set; a file without it has none.
//   data_<base table id>(zqv_rid INTEGER PRIMARY KEY AUTOINCREMENT, f<field id>...)
//       One row per record; zqv_rid is the record id (the host's rowid), never
//       reused, not even after the newest record was deleted. Every field has
//       its column f<field id>, but only normal and stored calculation fields
//       without global storage keep their values there. Column types and
//       stored forms: text TEXT; number NUMERIC (integer or real); date
//       TEXT "YYYY-MM-DD"; time TEXT "HH:MM:SS"; time stamp TEXT
//       "YYYY-MM-DD HH:MM:SS"; container BLOB (file name, a zero byte, the
//       bytes) or TEXT (a file name alone). An empty value is NULL.
//
// Ids, order and names: see Catalogue.h.
//
// Errors are values: every operation answers an error text, empty on success.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/Catalogue.h"
#include "host/HostValue.h"
#include "host/SqliteDb.h"

namespace zqvhost {

// Field values of one record: field id and value.
using tFieldValues = std::vector<std::pair<long, clsHostValue>>;

class clsDatabaseFile {
 public:
  ~clsDatabaseFile();
  clsDatabaseFile(const clsDatabaseFile&) = delete;
  clsDatabaseFile& operator=(const clsDatabaseFile&) = delete;

  // Makes a new, empty database file at path (refused when the path exists).
  static std::string Create(const std::string& path, std::unique_ptr<clsDatabaseFile>* out);
  // Opens an existing database file.
  static std::string Open(const std::string& path, std::unique_ptr<clsDatabaseFile>* out);
  // Why a file takes no table, occurrence, field or layout (`kind`, as it is
  // named in the answer) of that name; empty when it takes it.
  static std::string NameError(const std::string& kind, const std::string& name);

  // The file's name as the host shows it: the file name without its folder and
  // without its extension ("Get(FileName)").
  const std::string& Name() const { return m_name; }
  // The full path of the SQLite file.
  const std::string& Path() const { return m_db.Path(); }
  const clsCatalogue& Catalogue() const { return m_catalogue; }
  // Reads the catalogue again when another connection to the file (another
  // client of a shared file) has changed its tables or fields since it was
  // read, as a host shows every client the tables and fields another client
  // made. Changes made through this connection keep the catalogue in step
  // themselves. Call it only where nothing holds a part of the catalogue:
  // at the start of a user's step or of a message to the plug-in, never
  // inside a transaction. On failure the catalogue stays as it was.
  std::string RefreshCatalogue();
  // The connection, for the host's SQL executor. Record and schema changes go
  // through the operations below, so that the catalogue stays in step.
  XSqliteDb& Db() { return m_db; }

  // ---- Schema (the builder API) ----

  // A new base table with its first occurrence of the same name.
  std::string AddTable(const std::string& name, long* baseTableId = nullptr, long* occurrenceId = nullptr);
  // A new base table with its first occurrence and its fields, made in one
  // transaction: another client of the file sees it whole or not at all
  // (all or none, as AddFields).
  std::string AddTable(const std::string& name, const std::vector<stcFieldDef>& fields, long* baseTableId,
                       long* occurrenceId = nullptr, std::vector<long>* fieldIds = nullptr);
  // A further occurrence of a base table.
  std::string AddOccurrence(long baseTableId, const std::string& name, long* occurrenceId = nullptr);
  // Gives an occurrence a new name; its id, base table, layouts and records
  // stay as they are.
  std::string RenameOccurrence(long occurrenceId, const std::string& name);
  std::string AddField(long baseTableId, const stcFieldDef& def, long* fieldId = nullptr);
  // Several fields at once (all or none); much faster than one by one while
  // the table has no records.
  std::string AddFields(long baseTableId, const std::vector<stcFieldDef>& defs,
                        std::vector<long>* fieldIds = nullptr);
  std::string AddLayout(const std::string& name, long occurrenceId, long* layoutId = nullptr);
  // Puts a field on a layout, shown through the occurrence (which must show the
  // field's base table).
  std::string AddLayoutField(long layoutId, long occurrenceId, long fieldId);
  // Removes a base table with its occurrences, fields and records; layouts of
  // its occurrences go too, and other layouts lose the fields shown through them.
  std::string DropTable(long baseTableId);
  // The calculations the host runs before a record of the table is deleted,
  // after the file opened and before it closes (see Catalogue.h); an empty
  // text removes one.
  std::string SetBeforeDelete(long baseTableId, const std::string& formula);
  std::string SetOnOpen(const std::string& formula);
  std::string SetOnClose(const std::string& formula);

  // ---- Records ----

  // A new record with the given values (fields not named stay empty).
  std::string NewRecord(long baseTableId, const tFieldValues& values, int64_t* recordId = nullptr);
  // Writes values into a record; global fields are written for the whole table.
  std::string SetFields(long baseTableId, int64_t recordId, const tFieldValues& values);
  std::string DeleteRecord(long baseTableId, int64_t recordId);
  bool RecordExists(long baseTableId, int64_t recordId);
  // Record ids of a table in ascending order (creation order).
  std::string RecordIds(long baseTableId, std::vector<int64_t>* ids);
  // What a field holds: the record's column or the table's global value,
  // converted to the field's data type. Unstored calculations and summary
  // fields are not held anywhere and read empty here (the calculation engine
  // computes them). A record that does not exist is an error.
  std::string ReadStored(long baseTableId, int64_t recordId, long fieldId, clsHostValue* out);
  // Every value of a field over all records (for summaries), in record order.
  std::string ReadColumn(long baseTableId, long fieldId, std::vector<clsHostValue>* out);

  // Value conversion between host values and SQLite storage.
  static void BindValue(XSqliteStmt& stmt, int index, const clsHostValue& value);
  // The blob a container with streams is kept in, and the value of a blob
  // (see DatabaseFile.cpp for the form).
  static std::string ContainerBlob(const clsHostValue& value);
  static clsHostValue ContainerFromBlob(const std::string& blob);
  static clsHostValue ColumnValue(const XSqliteStmt& stmt, int col, enumValueType type);

 private:
  clsDatabaseFile() = default;
  std::string CreateSchema();
  std::string LoadCatalogue();
  std::string NextId(const char* key, long first, long* id);
  const stcBaseTable* Table(long baseTableId, std::string* error) const;
  std::string WriteGlobal(long baseTableId, long fieldId, const clsHostValue& value);
  std::string CheckFieldDef(const stcBaseTable& table, const stcFieldDef& def) const;
  // Checks new fields of a table and gives each its id and column, from the
  // table's next field id on; nothing is written.
  std::string NewFields(const stcBaseTable& table, const std::vector<stcFieldDef>& defs,
                        std::vector<stcField>* fields) const;
  // The catalogue rows of new fields, inside the caller's transaction.
  std::string WriteFieldRows(const std::vector<stcField>& fields);
  bool HasCalculationsTable();
  std::string LoadCalculations();
  std::string SetCalculation(const char* kind, long baseTableId, const std::string& formula);

  // SQLite's counts of changes by other connections and of schema changes,
  // as they were when the catalogue was last read.
  std::string ReadVersions(int64_t* data, int64_t* schema);

  XSqliteDb m_db;
  std::string m_name;
  clsCatalogue m_catalogue;
  int64_t m_dataVersion = 0, m_schemaVersion = 0;
};

// A short-hand for building files in code (fixtures, tests, the demo): names
// instead of ids, and the first error kept while later calls do nothing.
//
// Fields are added in batches: a table's fields go into the file at the next
// call that is not a field call (or at Ok(), Error() or the end).
class clsFileBuilder {
 public:
  explicit clsFileBuilder(clsDatabaseFile& file) : m_file(file) {}
  ~clsFileBuilder() { Flush(); }
  clsFileBuilder(const clsFileBuilder&) = delete;
  clsFileBuilder& operator=(const clsFileBuilder&) = delete;

  // A base table with its first occurrence; later field calls add to it.
  clsFileBuilder& Table(const std::string& name);
  clsFileBuilder& Field(const stcFieldDef& def);
  clsFileBuilder& Field(const std::string& name, enumValueType type);
  clsFileBuilder& Global(const std::string& name, enumValueType type);
  clsFileBuilder& Calculation(const std::string& name, enumValueType resultType, const std::string& formula,
                              bool stored = false);
  clsFileBuilder& Summary(const std::string& name, enumSummaryOp op, const std::string& fieldName);
  // The two fields every audited table carries: "ZQV Audit Timestamp" (a time
  // stamp set on every modification) and "ZQV Audit Trigger" (a text whose
  // auto-enter calculation hands both to the plug-in's Record function).
  clsFileBuilder& AuditFields(const std::string& recordFunction = "ZQVAudit_Record");
  // A further occurrence of the named occurrence's base table.
  clsFileBuilder& Occurrence(const std::string& name, const std::string& ofOccurrence);
  // A layout of an occurrence with fields, each "Field" (of the layout's own
  // occurrence) or "Occurrence::Field".
  clsFileBuilder& Layout(const std::string& name, const std::string& occurrence,
                         const std::vector<std::string>& fields);
  // A record of the current table (the one of the last Table call, or a named
  // occurrence's) with values by field name, read from their display or
  // storage text.
  clsFileBuilder& Record(const std::vector<std::pair<std::string, std::string>>& values,
                         const std::string& occurrence = std::string());
  // The current table's calculation run before one of its records is deleted.
  clsFileBuilder& BeforeDelete(const std::string& formula);
  // The file's calculations run when it opens and before it closes.
  clsFileBuilder& OnOpen(const std::string& formula);
  clsFileBuilder& OnClose(const std::string& formula);

  const std::string& Error() {
    Flush();
    return m_error;
  }
  bool Ok() { return Error().empty(); }

 private:
  bool Fail(const std::string& error);
  // Adds the fields waiting for the current table.
  void Flush();

  clsDatabaseFile& m_file;
  long m_table = 0;
  std::vector<stcFieldDef> m_pending;
  std::string m_error;
};

}  // namespace zqvhost
