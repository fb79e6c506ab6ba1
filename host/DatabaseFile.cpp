/*
 * Keeps a host database in one SQLite file: a catalogue of base tables, table occurrences, fields,
 * layouts and file-level calculations in zqv_* tables, and each base table's records in its own
 * data_<id> table with one f<id> column per field. Create and Open hand back a ready object
 * through an out pointer, and like every method here that returns std::string they return a
 * message that is empty on success. LoadCatalogue fills the in-memory clsCatalogue from the file,
 * and RefreshCatalogue reloads it when SQLite's data and schema versions show another connection
 * has changed the file. Changes to structure are written to the file first, mostly inside one
 * transaction, and reach the in-memory catalogue only once the write has succeeded. Record values
 * pass through BindValue and ColumnValue, which map host values to SQL storage; containers that
 * carry streams are packed into a marked blob.
 */
#include "host/DatabaseFile.h"

#include <sqlite3.h>

#include <cmath>
#include <filesystem>
#include <system_error>

#include "host/HostTextCase.h"

namespace zqvhost {

namespace {

// The catalogue's tables, made in one script by CreateSchema. zqv_meta holds the format number,
// which LoadCatalogue requires to be 1, and the id counters kept by NextId. Field rows are keyed
// by table and field id, layout fields by layout and position, and global values by table and
// field. The record tables and zqv_calculations are not made here: AddTable and SetCalculation
// make them later.
const char* const kSchema =
    "CREATE TABLE zqv_meta(key TEXT PRIMARY KEY, value);"
    "CREATE TABLE zqv_base_tables(id INTEGER PRIMARY KEY, name TEXT NOT NULL, next_field_id INTEGER NOT NULL);"
    "CREATE TABLE zqv_occurrences(id INTEGER PRIMARY KEY, name TEXT NOT NULL, base_table_id INTEGER NOT NULL);"
    "CREATE TABLE zqv_fields(base_table_id INTEGER NOT NULL, id INTEGER NOT NULL, name TEXT NOT NULL,"
    " data_type INTEGER NOT NULL, kind INTEGER NOT NULL, global INTEGER NOT NULL, stored INTEGER NOT NULL,"
    " formula TEXT NOT NULL, summary_op INTEGER NOT NULL, summary_field_id INTEGER NOT NULL,"
    " auto_enter INTEGER NOT NULL, auto_enter_formula TEXT NOT NULL, auto_enter_replace INTEGER NOT NULL,"
    " PRIMARY KEY(base_table_id, id));"
    "CREATE TABLE zqv_layouts(id INTEGER PRIMARY KEY, name TEXT NOT NULL, occurrence_id INTEGER NOT NULL);"
    "CREATE TABLE zqv_layout_fields(layout_id INTEGER NOT NULL, position INTEGER NOT NULL,"
    " occurrence_id INTEGER NOT NULL, field_id INTEGER NOT NULL, PRIMARY KEY(layout_id, position));"
    "CREATE TABLE zqv_globals(base_table_id INTEGER NOT NULL, field_id INTEGER NOT NULL, value,"
    " PRIMARY KEY(base_table_id, field_id));"
    "INSERT INTO zqv_meta VALUES('format', 1);";

// Paths are UTF-8 on every platform (a path that is not, on a platform whose
// paths are UTF-16, names no file).
bool Exists(const std::string& path) {
  try {
    // With the error_code overload a filesystem failure returns false instead of throwing, so a
    // path whose existence cannot be checked counts as no file; the catch handles exceptions from
    // the path conversion itself.
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::u8path(path), ec);
  } catch (const std::exception&) {
    return false;
  }
}

// The folder a new file at `path` goes into, when it is missing or is not a
// folder: the file cannot be made there, and the user is told which folder
// it is rather than the database engine's "unable to open" reason.
std::string MissingFolderOf(const std::string& path) {
  try {
    // A bare name such as "notes.db" has an empty parent, which is left to the working folder and
    // not checked.
    const std::filesystem::path folder = std::filesystem::u8path(path).parent_path();
    if (folder.empty()) return "";
    std::error_code ec;
    // A failed status call yields a status that does not exist, so a folder that cannot be
    // examined is reported as missing.
    const std::filesystem::file_status status = std::filesystem::status(folder, ec);
    if (!std::filesystem::exists(status)) return "The folder \"" + folder.u8string() + "\" does not exist.";
    if (!std::filesystem::is_directory(status)) return "\"" + folder.u8string() + "\" is not a folder.";
  } catch (const std::exception&) {
  }
  // An empty result means the folder is there or could not be judged; Create then lets SQLite try
  // to make the file.
  return "";
}

void Remove(const std::string& path) {
  try {
    std::error_code ec;
    // A failure to remove is ignored, because the caller already has an error to report.
    std::filesystem::remove(std::filesystem::u8path(path), ec);
  } catch (const std::exception&) {
  }
}

// The file's name without its folder (in the platform's path form) and without
// its last extension.
std::string StemOf(const std::string& path) {
  std::string name;
  try {
    name = std::filesystem::u8path(path).filename().u8string();
  } catch (const std::exception&) {
    name = path;
  }
  // Worked cases: "/a/Sales.db" gives "Sales", "x.tar.gz" gives "x.tar", and ".profile" stays
  // whole because a dot at position 0 is not taken as an extension.
  size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name;
}

// Names may hold any character but control characters and "::" (which
// separates an occurrence from a field), and must not be empty.
std::string CheckName(const std::string& kind, const std::string& name) {
  if (name.empty()) return "A " + kind + " name must not be empty.";
  // Bytes are checked one at a time, so every byte of a UTF-8 multibyte character (0x80 and above)
  // passes; only 0x00 to 0x1F and DEL are refused.
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7F) return "The " + kind + " name \"" + name + "\" holds a control character.";
  if (name.find("::") != std::string::npos) return "The " + kind + " name \"" + name + "\" must not hold \"::\".";
  return "";
}

// The declared type of a record column. Numbers get NUMERIC affinity and containers BLOB, while
// every other value type is kept as TEXT and converted on read by ColumnValue.
const char* ColumnDeclaration(enumValueType type) {
  switch (type) {
    case kValueNumber: return "NUMERIC";
    case kValueContainer: return "BLOB";
    default: return "TEXT";
  }
}

// A field whose value is kept in the record's column.
bool KeptInColumn(const stcField& field) {
  // Globals live in zqv_globals, and summaries and unstored calculations have no stored value.
  // Every other field, stored calculations included, is read from its f<id> column.
  if (field.global) return false;
  if (field.kind == kFieldSummary) return false;
  if (field.kind == kFieldCalculation && !field.stored) return false;
  return true;
}

}  // namespace

clsDatabaseFile::~clsDatabaseFile() = default;

// Refuses an existing file so that nothing is overwritten, and checks the folder first so that a
// missing folder gets a plain message. A file whose schema cannot be made is closed and deleted,
// so no half-made file is left. After that point a failure returns the error with the file kept
// and *out unset.
std::string clsDatabaseFile::Create(const std::string& path, std::unique_ptr<clsDatabaseFile>* out) {
  if (Exists(path)) return "The file \"" + path + "\" already exists.";
  const std::string folder = MissingFolderOf(path);
  if (!folder.empty()) return folder;
  std::unique_ptr<clsDatabaseFile> file(new clsDatabaseFile());
  std::string error = file->m_db.Open(path, true);
  if (error.empty()) error = file->CreateSchema();
  if (!error.empty()) {
    file->m_db.Close();
    Remove(path);
    return error;
  }
  // The versions read here are the baseline that RefreshCatalogue compares against.
  error = file->ReadVersions(&file->m_dataVersion, &file->m_schemaVersion);
  if (!error.empty()) return error;
  file->m_name = StemOf(path);
  *out = std::move(file);
  return "";
}

std::string clsDatabaseFile::Open(const std::string& path, std::unique_ptr<clsDatabaseFile>* out) {
  if (!Exists(path)) return "The file \"" + path + "\" does not exist.";
  std::unique_ptr<clsDatabaseFile> file(new clsDatabaseFile());
  // A file that is refused is never written to: its catalogue is read through
  // a read-only connection first, and only a file of this host is opened for
  // writing and put into its journal mode.
  std::string error = file->m_db.OpenReadOnly(path);
  // This first load only judges the file; its result is replaced by the second load below.
  if (error.empty()) error = file->LoadCatalogue();
  if (!error.empty()) return error;
  error = file->m_db.Open(path, false);
  // Set only once the catalogue has shown the file to be one of this host's, and outside any
  // transaction.
  if (error.empty()) error = file->m_db.Exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;");
  // Loaded again through the writable connection, so that the catalogue matches what this
  // connection sees from now on.
  if (error.empty()) error = file->LoadCatalogue();
  if (error.empty()) error = file->ReadVersions(&file->m_dataVersion, &file->m_schemaVersion);
  if (!error.empty()) return error;
  file->m_name = StemOf(path);
  *out = std::move(file);
  return "";
}

std::string clsDatabaseFile::CreateSchema() {
  // Journal mode is switched before the transaction opens, because SQLite cannot change into WAL
  // mode inside a transaction.
  std::string error = m_db.Exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;");
  if (!error.empty()) return error;
  XSqliteDb::Transaction tx(m_db);
  if (!tx.Error().empty()) return tx.Error();
  error = m_db.Exec(kSchema);
  if (!error.empty()) return error;
  return tx.Commit();
}

std::string clsDatabaseFile::LoadCatalogue() {
  // Cleared first so that a reload from Open, RefreshCatalogue or DropTable does not add entries
  // to the old ones.
  m_catalogue.Clear();
  XSqliteStmt stmt;
  // A missing zqv_meta fails at Prepare, not at Step; the error code check below sorts out that
  // case.
  std::string error = m_db.Prepare("SELECT value FROM zqv_meta WHERE key='format'", &stmt);
  if (!error.empty()) {
    // Only a file that SQLite reads and that lacks the host's catalogue is
    // foreign; a file that cannot be read at all (a full disk, no room for
    // the shared-memory file beside it, an I/O error) says why.
    const int code = m_db.LastErrorCode();
    // SQLITE_NOTADB marks bytes that are not an SQLite database, and SQLITE_ERROR a readable
    // database on which the query fails, such as one without zqv_meta. Both are refused as
    // foreign.
    if (code == SQLITE_NOTADB || code == SQLITE_ERROR)
      return "\"" + m_db.Path() + "\" is not a database file of this host.";
    return "Could not open \"" + m_db.Path() + "\": " + error;
  }
  // A missing format row, or any number other than 1, is refused rather than guessed at.
  if (!stmt.Step() || stmt.ColumnInt(0) != 1) return "\"" + m_db.Path() + "\" has an unknown format.";

  error = m_db.Prepare("SELECT id, name, next_field_id FROM zqv_base_tables ORDER BY id", &stmt);
  if (!error.empty()) return error;
  while (stmt.Step()) {
    stcBaseTable table;
    table.id = static_cast<long>(stmt.ColumnInt(0));
    table.name = stmt.ColumnText(1);
    table.nextFieldId = static_cast<long>(stmt.ColumnInt(2));
    // Record table names follow the id: table 3 keeps its records in data_3.
    table.dataTable = "data_" + std::to_string(table.id);
    m_catalogue.m_baseTables.push_back(std::move(table));
  }
  if (!stmt.Error().empty()) return stmt.Error();
  // Indexed now so that MutableBaseTable can find the owner of each field row read below.
  m_catalogue.Reindex();

  error = m_db.Prepare(
      "SELECT base_table_id, id, name, data_type, kind, global, stored, formula, summary_op, summary_field_id,"
      " auto_enter, auto_enter_formula, auto_enter_replace FROM zqv_fields ORDER BY base_table_id, id",
      &stmt);
  if (!error.empty()) return error;
  while (stmt.Step()) {
    stcField field;
    field.baseTableId = static_cast<long>(stmt.ColumnInt(0));
    field.id = static_cast<long>(stmt.ColumnInt(1));
    field.name = stmt.ColumnText(2);
    // Codes outside their sets make no field of this host: the file is refused.
    const int64_t type = stmt.ColumnInt(3), kind = stmt.ColumnInt(4), summaryOp = stmt.ColumnInt(8),
                  autoEnter = stmt.ColumnInt(10);
    // Each code is checked against the first and last member of its enum before the cast, so no
    // cast makes an out-of-range enum value.
    if (type < kValueText || type > kValueContainer) return "Field \"" + field.name + "\" has an unknown type.";
    if (kind < kFieldNormal || kind > kFieldSummary) return "Field \"" + field.name + "\" has an unknown kind.";
    if (summaryOp < kSummaryTotal || summaryOp > kSummaryAverage)
      return "Field \"" + field.name + "\" has an unknown summary.";
    if (autoEnter < kAutoEnterNone || autoEnter > kAutoEnterCalculation)
      return "Field \"" + field.name + "\" has an unknown auto-enter option.";
    field.type = static_cast<enumValueType>(type);
    field.kind = static_cast<enumFieldKind>(kind);
    field.global = stmt.ColumnInt(5) != 0;
    field.stored = stmt.ColumnInt(6) != 0;
    field.formula = stmt.ColumnText(7);
    field.summaryOp = static_cast<enumSummaryOp>(summaryOp);
    field.summaryFieldId = static_cast<long>(stmt.ColumnInt(9));
    field.autoEnter = static_cast<enumAutoEnter>(autoEnter);
    field.autoEnterFormula = stmt.ColumnText(11);
    field.autoEnterReplace = stmt.ColumnInt(12) != 0;
    // Column names follow the field id, so field 7 of table 3 is column f7 of data_3, whatever the
    // field's name.
    field.column = "f" + std::to_string(field.id);
    stcBaseTable* table = m_catalogue.MutableBaseTable(field.baseTableId);
    // A field row whose table row is gone refuses the whole file.
    if (!table) return "Field \"" + field.name + "\" belongs to no table.";
    table->fields.push_back(std::move(field));
  }
  if (!stmt.Error().empty()) return stmt.Error();

  error = m_db.Prepare("SELECT id, name, base_table_id FROM zqv_occurrences ORDER BY id", &stmt);
  if (!error.empty()) return error;
  while (stmt.Step()) {
    stcOccurrence occurrence;
    occurrence.id = static_cast<long>(stmt.ColumnInt(0));
    occurrence.name = stmt.ColumnText(1);
    occurrence.baseTableId = static_cast<long>(stmt.ColumnInt(2));
    m_catalogue.m_occurrences.push_back(std::move(occurrence));
  }
  if (!stmt.Error().empty()) return stmt.Error();

  error = m_db.Prepare("SELECT id, name, occurrence_id FROM zqv_layouts ORDER BY id", &stmt);
  if (!error.empty()) return error;
  while (stmt.Step()) {
    stcLayout layout;
    layout.id = static_cast<long>(stmt.ColumnInt(0));
    layout.name = stmt.ColumnText(1);
    layout.occurrenceId = static_cast<long>(stmt.ColumnInt(2));
    m_catalogue.m_layouts.push_back(std::move(layout));
  }
  if (!stmt.Error().empty()) return stmt.Error();
  // This second index pass covers the occurrences and layouts just read, which MutableLayout needs
  // below.
  m_catalogue.Reindex();

  error = m_db.Prepare(
      "SELECT layout_id, occurrence_id, field_id FROM zqv_layout_fields ORDER BY layout_id, position", &stmt);
  if (!error.empty()) return error;
  while (stmt.Step()) {
    stcLayout* layout = m_catalogue.MutableLayout(static_cast<long>(stmt.ColumnInt(0)));
    // Rows of a layout that no longer exists are skipped, unlike orphan field rows, which refuse
    // the file.
    if (!layout) continue;
    // Rows arrive ordered by position, so fields are appended in the order they were placed on the
    // layout.
    layout->fields.push_back({static_cast<long>(stmt.ColumnInt(1)), static_cast<long>(stmt.ColumnInt(2))});
  }
  if (!stmt.Error().empty()) return stmt.Error();
  // zqv_calculations is optional, so the formulas are loaded last and only where that table
  // exists.
  return LoadCalculations();
}

// Reads both counters through this connection. A Step that yields no row returns the statement's
// error.
std::string clsDatabaseFile::ReadVersions(int64_t* data, int64_t* schema) {
  XSqliteStmt stmt;
  std::string error = m_db.Prepare("PRAGMA data_version", &stmt);
  if (!error.empty()) return error;
  if (!stmt.Step()) return stmt.Error();
  *data = stmt.ColumnInt(0);
  error = m_db.Prepare("PRAGMA schema_version", &stmt);
  if (!error.empty()) return error;
  if (!stmt.Step()) return stmt.Error();
  *schema = stmt.ColumnInt(0);
  return "";
}

std::string clsDatabaseFile::RefreshCatalogue() {
  // Nothing is reloaded while this connection is inside a transaction, since a read then would see
  // its own uncommitted writes.
  if (!m_db.IsOpen() || m_db.InTransaction()) return "";
  int64_t data = 0, schema = 0;
  std::string error = ReadVersions(&data, &schema);
  // Only another connection's commit changes data_version; only a change of
  // tables or columns (a table or field added or dropped) schema_version.
  if (!error.empty() || data == m_dataVersion) return error;
  m_dataVersion = data;
  // Only the data changed: the stored data version moves on and the catalogue stays as it is.
  if (schema == m_schemaVersion) return "";
  // One read of the whole catalogue, as it stands at one moment.
  clsCatalogue kept = m_catalogue;
  XSqliteDb::Transaction read(m_db);
  error = read.Error();
  if (error.empty()) error = ReadVersions(&data, &schema);
  if (error.empty()) error = LoadCatalogue();
  if (error.empty()) error = read.Commit();
  if (!error.empty()) {
    // LoadCatalogue clears the catalogue before it reads. On failure the copy taken before is put
    // back and indexed again, which leaves the last good catalogue in use.
    m_catalogue = kept;
    m_catalogue.Reindex();
    return error;
  }
  m_dataVersion = data;
  m_schemaVersion = schema;
  return "";
}

// Files in which no calculation was ever set lack this table; a failed Prepare also answers false.
bool clsDatabaseFile::HasCalculationsTable() {
  XSqliteStmt stmt;
  if (!m_db.Prepare("SELECT 1 FROM sqlite_master WHERE type='table' AND name='zqv_calculations'", &stmt).empty())
    return false;
  return stmt.Step();
}

std::string clsDatabaseFile::LoadCalculations() {
  if (!HasCalculationsTable()) return "";
  XSqliteStmt stmt;
  std::string error = m_db.Prepare("SELECT kind, base_table_id, formula FROM zqv_calculations", &stmt);
  if (!error.empty()) return error;
  while (stmt.Step()) {
    const std::string kind = stmt.ColumnText(0);
    const std::string formula = stmt.ColumnText(2);
    // Kinds other than these three are ignored. File-level kinds are stored with base table id 0,
    // and a before_delete for a table not in the catalogue is dropped.
    if (kind == "on_open") {
      m_catalogue.m_onOpen = formula;
    } else if (kind == "on_close") {
      m_catalogue.m_onClose = formula;
    } else if (kind == "before_delete") {
      if (stcBaseTable* table = m_catalogue.MutableBaseTable(static_cast<long>(stmt.ColumnInt(1))))
        table->beforeDelete = formula;
    }
  }
  return stmt.Error();
}

// Keeps one row per kind and table, and an empty formula deletes the row rather than storing an
// empty calculation. The table is made on first use, inside the same transaction as the write.
// Making it changes the schema version, so RefreshCatalogue on another connection reloads its
// catalogue.
std::string clsDatabaseFile::SetCalculation(const char* kind, long baseTableId, const std::string& formula) {
  XSqliteDb::Transaction tx(m_db);
  if (!tx.Error().empty()) return tx.Error();
  std::string error = m_db.Exec(
      "CREATE TABLE IF NOT EXISTS zqv_calculations(kind TEXT NOT NULL, base_table_id INTEGER NOT NULL,"
      " formula TEXT NOT NULL, PRIMARY KEY(kind, base_table_id))");
  if (!error.empty()) return error;
  XSqliteStmt stmt;
  error = m_db.Prepare(formula.empty() ? "DELETE FROM zqv_calculations WHERE kind=? AND base_table_id=?"
                                       : "INSERT OR REPLACE INTO zqv_calculations(kind, base_table_id, formula)"
                                         " VALUES(?, ?, ?)",
                       &stmt);
  if (!error.empty()) return error;
  stmt.BindText(1, kind);
  stmt.BindInt(2, baseTableId);
  // The delete has only two parameters, so the formula is bound only for the insert.
  if (!formula.empty()) stmt.BindText(3, formula);
  if (!(error = stmt.Run()).empty()) return error;
  return tx.Commit();
}

std::string clsDatabaseFile::SetBeforeDelete(long baseTableId, const std::string& formula) {
  std::string error;
  // Checked first so that no row is stored for a table that does not exist.
  if (!Table(baseTableId, &error)) return error;
  if (!(error = SetCalculation("before_delete", baseTableId, formula)).empty()) return error;
  // This is never null here: Table found this id above, and the catalogue is not reloaded in
  // between.
  m_catalogue.MutableBaseTable(baseTableId)->beforeDelete = formula;
  return "";
}

std::string clsDatabaseFile::SetOnOpen(const std::string& formula) {
  // File-level calculations use base table id 0.
  std::string error = SetCalculation("on_open", 0, formula);
  if (error.empty()) m_catalogue.m_onOpen = formula;
  return error;
}

std::string clsDatabaseFile::SetOnClose(const std::string& formula) {
  std::string error = SetCalculation("on_close", 0, formula);
  if (error.empty()) m_catalogue.m_onClose = formula;
  return error;
}

// Hands out ids from counters kept in zqv_meta. A missing key yields `first` and the key then
// holds first+1, so the first next_layout_id is kFirstLayoutId and the second is kFirstLayoutId+1.
// Counters only grow, so ids of dropped items are not handed out again. Every caller runs this
// inside its own transaction, so the id and the row that uses it are committed together.
std::string clsDatabaseFile::NextId(const char* key, long first, long* id) {
  std::string error;
  XSqliteStmt* read = m_db.Cached("SELECT value FROM zqv_meta WHERE key=?", &error);
  if (!read) return error;
  read->BindText(1, key);
  long next = read->Step() ? static_cast<long>(read->ColumnInt(0)) : first;
  // Reset before the write so that the cached read statement is finished and can be bound again on
  // the next call.
  read->Reset();
  XSqliteStmt* write = m_db.Cached("INSERT OR REPLACE INTO zqv_meta(key, value) VALUES(?, ?)", &error);
  if (!write) return error;
  write->BindText(1, key);
  write->BindInt(2, next + 1);
  error = write->Run();
  write->Reset();
  if (!error.empty()) return error;
  *id = next;
  return "";
}

const stcBaseTable* clsDatabaseFile::Table(long baseTableId, std::string* error) const {
  const stcBaseTable* table = m_catalogue.BaseTableById(baseTableId);
  // The error is written only on failure.
  if (!table) *error = "Table " + std::to_string(baseTableId) + " does not exist.";
  return table;
}

std::string clsDatabaseFile::AddTable(const std::string& name, long* baseTableId, long* occurrenceId) {
  return AddTable(name, std::vector<stcFieldDef>(), baseTableId, occurrenceId);
}

std::string clsDatabaseFile::AddTable(const std::string& name, const std::vector<stcFieldDef>& defs, long* baseTableId,
                                      long* occurrenceId, std::vector<long>* fieldIds) {
  std::string error = CheckName("table", name);
  if (!error.empty()) return error;
  // An occurrence of the same name is made along with the table, so the name must be free among
  // occurrences as well as among base tables.
  if (m_catalogue.FindBaseTable(name) || m_catalogue.FindOccurrence(name))
    return "A table named \"" + name + "\" already exists.";
  stcBaseTable table;
  table.name = name;
  // The fields of a new table are numbered from 1.
  table.nextFieldId = 1;
  std::vector<stcField> fields;
  // Fields are checked and numbered before the transaction. table.id is not known yet, so each
  // field's baseTableId is set again once NextId has given the id.
  if (!(error = NewFields(table, defs, &fields)).empty()) return error;

  // The table, its occurrence, its fields and its records' table are one
  // change: another client of the file sees the table with all its fields
  // or not at all.
  XSqliteDb::Transaction tx(m_db);
  if (!tx.Error().empty()) return tx.Error();
  long occId = 0;
  if (!(error = NextId("next_base_table_id", 1, &table.id)).empty()) return error;
  if (!(error = NextId("next_occurrence_id", kFirstOccurrenceId, &occId)).empty()) return error;
  // Example: three defs get ids 1, 2 and 3, and next_field_id is stored as 4.
  table.nextFieldId += static_cast<long>(fields.size());
  table.dataTable = "data_" + std::to_string(table.id);
  for (stcField& field : fields) field.baseTableId = table.id;
  XSqliteStmt stmt;
  if (!(error = m_db.Prepare("INSERT INTO zqv_base_tables(id, name, next_field_id) VALUES(?, ?, ?)", &stmt)).empty())
    return error;
  stmt.BindInt(1, table.id);
  stmt.BindText(2, name);
  stmt.BindInt(3, table.nextFieldId);
  if (!(error = stmt.Run()).empty()) return error;
  if (!(error = m_db.Prepare("INSERT INTO zqv_occurrences(id, name, base_table_id) VALUES(?, ?, ?)", &stmt)).empty())
    return error;
  stmt.BindInt(1, occId);
  stmt.BindText(2, name);
  stmt.BindInt(3, table.id);
  if (!(error = stmt.Run()).empty()) return error;
  if (!(error = WriteFieldRows(fields)).empty()) return error;
  // AUTOINCREMENT keeps record ids from being reused even after the last record is deleted. SQLite
  // tracks the highest id in sqlite_sequence, which AddFields carries over when it rebuilds the
  // table.
  std::string columns = "zqv_rid INTEGER PRIMARY KEY AUTOINCREMENT";
  for (const stcField& f : fields) columns += ", " + f.column + " " + ColumnDeclaration(f.type);
  if (!(error = m_db.Exec("CREATE TABLE " + table.dataTable + "(" + columns + ")")).empty()) return error;
  if (!(error = tx.Commit()).empty()) return error;

  // Filled only after the commit, from the fields before they are moved into the catalogue.
  if (fieldIds) {
    fieldIds->clear();
    for (const stcField& field : fields) fieldIds->push_back(field.id);
  }
  table.fields = std::move(fields);
  const long tableId = table.id;
  m_catalogue.m_baseTables.push_back(std::move(table));
  // Only the new entry is indexed, not the whole catalogue.
  m_catalogue.IndexBaseTable(m_catalogue.m_baseTables.size() - 1);
  m_catalogue.m_occurrences.push_back({occId, name, tableId});
  m_catalogue.IndexOccurrence(m_catalogue.m_occurrences.size() - 1);
  if (baseTableId) *baseTableId = tableId;
  if (occurrenceId) *occurrenceId = occId;
  return "";
}

std::string clsDatabaseFile::AddOccurrence(long baseTableId, const std::string& name, long* occurrenceId) {
  std::string error = CheckName("table occurrence", name);
  if (!error.empty()) return error;
  if (!Table(baseTableId, &error)) return error;
  // Only occurrence names are checked here; AddTable also checks base table names.
  if (m_catalogue.FindOccurrence(name)) return "A table occurrence named \"" + name + "\" already exists.";
  XSqliteDb::Transaction tx(m_db);
  if (!tx.Error().empty()) return tx.Error();
  long occId = 0;
  // Shares the counter that AddTable uses, so occurrence ids are unique across both.
  if (!(error = NextId("next_occurrence_id", kFirstOccurrenceId, &occId)).empty()) return error;
  XSqliteStmt stmt;
  if (!(error = m_db.Prepare("INSERT INTO zqv_occurrences(id, name, base_table_id) VALUES(?, ?, ?)", &stmt)).empty())
    return error;
  stmt.BindInt(1, occId);
  stmt.BindText(2, name);
  stmt.BindInt(3, baseTableId);
  if (!(error = stmt.Run()).empty()) return error;
  if (!(error = tx.Commit()).empty()) return error;
  m_catalogue.m_occurrences.push_back({occId, name, baseTableId});
  m_catalogue.IndexOccurrence(m_catalogue.m_occurrences.size() - 1);
  if (occurrenceId) *occurrenceId = occId;
  return "";
}

std::string clsDatabaseFile::RenameOccurrence(long occurrenceId, const std::string& name) {
  std::string error = CheckName("table occurrence", name);
  if (!error.empty()) return error;
  if (!m_catalogue.OccurrenceById(occurrenceId))
    return "Table occurrence " + std::to_string(occurrenceId) + " does not exist.";
  const stcOccurrence* other = m_catalogue.FindOccurrence(name);
  // Renaming to its own name passes, because the match is then this occurrence itself.
  if (other && other->id != occurrenceId) return "A table occurrence named \"" + name + "\" already exists.";
  XSqliteStmt stmt;
  if (!(error = m_db.Prepare("UPDATE zqv_occurrences SET name=? WHERE id=?", &stmt)).empty()) return error;
  stmt.BindText(1, name);
  stmt.BindInt(2, occurrenceId);
  if (!(error = stmt.Run()).empty()) return error;
  for (stcOccurrence& occurrence : m_catalogue.m_occurrences)
    if (occurrence.id == occurrenceId) occurrence.name = name;
  // The whole catalogue is reindexed because the name index still holds the old name.
  m_catalogue.Reindex();
  return "";
}

// Checks one def against the catalogue only; NewFields catches duplicates within one batch.
std::string clsDatabaseFile::CheckFieldDef(const stcBaseTable& table, const stcFieldDef& def) const {
  std::string error = CheckName("field", def.name);
  if (!error.empty()) return error;
  if (m_catalogue.FindField(table.id, def.name))
    return "A field named \"" + def.name + "\" already exists in table \"" + table.name + "\".";
  if (def.type < kValueText || def.type > kValueContainer) return "The field type is not valid.";
  if (def.kind == kFieldCalculation && def.formula.empty())
    return "The calculation field \"" + def.name + "\" needs a calculation.";
  // The summarised field must already be in the catalogue, so a summary cannot name a field of the
  // same batch.
  if (def.kind == kFieldSummary && !m_catalogue.FieldById(table.id, def.summaryFieldId))
    return "The summary field \"" + def.name + "\" needs a field of its table to summarise.";
  if (def.autoEnter == kAutoEnterCalculation && def.autoEnterFormula.empty())
    return "The auto-enter calculation of \"" + def.name + "\" is empty.";
  return "";
}

std::string clsDatabaseFile::AddField(long baseTableId, const stcFieldDef& def, long* fieldId) {
  std::vector<long> ids;
  std::string error = AddFields(baseTableId, {def}, &ids);
  // ids.front() exists here, because a successful AddFields with one def returns exactly one id.
  if (error.empty() && fieldId) *fieldId = ids.front();
  return error;
}

std::string clsDatabaseFile::NewFields(const stcBaseTable& table, const std::vector<stcFieldDef>& defs,
                                       std::vector<stcField>* fields) const {
  std::string error;
  // Ids run on from nextFieldId. The table itself is not changed, so the caller stores the new
  // counter.
  long id = table.nextFieldId;
  for (const stcFieldDef& def : defs) {
    if (!(error = CheckFieldDef(table, def)).empty()) return error;
    for (const stcField& earlier : *fields)
      if (HostNamesEqual(earlier.name, def.name))
        return "A field named \"" + def.name + "\" already exists in table \"" + table.name + "\".";
    // Checked for each field, so a batch that would cross kMaxFieldId is refused whole.
    if (id > kMaxFieldId) return "Table \"" + table.name + "\" has no field ids left.";
    stcField field;
    // Copies the definition part of the field; the id, table and column are filled in after.
    static_cast<stcFieldDef&>(field) = def;
    field.id = id++;
    field.baseTableId = table.id;
    field.column = "f" + std::to_string(field.id);
    fields->push_back(std::move(field));
  }
  return "";
}

// Stops at the first failing row and returns its error. The cached statement is reset before each
// use and once more at the end, so it is left ready for the next call.
std::string clsDatabaseFile::WriteFieldRows(const std::vector<stcField>& fields) {
  std::string error;
  XSqliteStmt* stmt = m_db.Cached(
      "INSERT INTO zqv_fields(base_table_id, id, name, data_type, kind, global, stored, formula, summary_op,"
      " summary_field_id, auto_enter, auto_enter_formula, auto_enter_replace)"
      " VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      &error);
  if (!stmt) return error;
  for (const stcField& field : fields) {
    stmt->Reset();
    stmt->BindInt(1, field.baseTableId);
    stmt->BindInt(2, field.id);
    stmt->BindText(3, field.name);
    // Enum values are stored as their integer codes, which LoadCatalogue range-checks when it
    // reads them back.
    stmt->BindInt(4, field.type);
    stmt->BindInt(5, field.kind);
    stmt->BindInt(6, field.global ? 1 : 0);
    stmt->BindInt(7, field.stored ? 1 : 0);
    stmt->BindText(8, field.formula);
    stmt->BindInt(9, field.summaryOp);
    stmt->BindInt(10, field.summaryFieldId);
    stmt->BindInt(11, field.autoEnter);
    stmt->BindText(12, field.autoEnterFormula);
    stmt->BindInt(13, field.autoEnterReplace ? 1 : 0);
    if (!(error = stmt->Run()).empty()) break;
  }
  stmt->Reset();
  return error;
}

std::string clsDatabaseFile::AddFields(long baseTableId, const std::vector<stcFieldDef>& defs,
                                       std::vector<long>* fieldIds) {
  std::string error;
  const stcBaseTable* table = Table(baseTableId, &error);
  if (!table) return error;
  // An empty batch succeeds without touching the file and leaves fieldIds as it was.
  if (defs.empty()) return "";
  std::vector<stcField> fields;
  if (!(error = NewFields(*table, defs, &fields)).empty()) return error;
  // The counter after the batch: with nextFieldId 5 and two new fields, ids 5 and 6 are given and
  // 7 is stored.
  const long id = table->nextFieldId + static_cast<long>(fields.size());

  XSqliteDb::Transaction tx(m_db);
  if (!tx.Error().empty()) return tx.Error();
  if (!(error = WriteFieldRows(fields)).empty()) return error;
  XSqliteStmt* stmt = m_db.Cached("UPDATE zqv_base_tables SET next_field_id=? WHERE id=?", &error);
  if (!stmt) return error;
  stmt->BindInt(1, id);
  stmt->BindInt(2, baseTableId);
  error = stmt->Run();
  stmt->Reset();
  if (!error.empty()) return error;

  // Every schema change makes SQLite read the whole schema again, so an empty
  // table is made anew with all its columns in one go; the record counter of
  // the table is carried over, so that record ids are still never reused.
  bool empty = false;
  {
    XSqliteStmt probe;
    // One row is enough to tell whether the table holds records.
    if (!(error = m_db.Prepare("SELECT 1 FROM " + table->dataTable + " LIMIT 1", &probe)).empty()) return error;
    empty = !probe.Step();
    if (!probe.Error().empty()) return probe.Error();
  }
  // A single field, or a table that holds records, takes the ALTER TABLE path instead.
  if (empty && fields.size() > 1) {
    std::string columns = "zqv_rid INTEGER PRIMARY KEY AUTOINCREMENT";
    // The new definition lists the existing columns in catalogue order, followed by the new ones.
    for (const stcField& f : table->fields) columns += ", " + f.column + " " + ColumnDeclaration(f.type);
    for (const stcField& f : fields) columns += ", " + f.column + " " + ColumnDeclaration(f.type);
    // -1 marks that there is no sequence row: either the table never received a record, or the
    // lookup could not be prepared.
    int64_t sequence = -1;
    {
      XSqliteStmt seq;
      if (m_db.Prepare("SELECT seq FROM sqlite_sequence WHERE name=?", &seq).empty()) {
        seq.BindText(1, table->dataTable);
        if (seq.Step()) sequence = seq.ColumnInt(0);
      }
    }
    // Cached statements may refer to the table about to be dropped, so they are released first.
    m_db.ClearCached();
    error = m_db.Exec("DROP TABLE " + table->dataTable + "; CREATE TABLE " + table->dataTable + "(" + columns + ")");
    if (!error.empty()) return error;
    // Example: a table whose records 1 to 5 were all deleted has seq 5. Writing it back makes the
    // next record 6 rather than 1.
    if (sequence >= 0) {
      XSqliteStmt seq;
      if (!(error = m_db.Prepare("INSERT INTO sqlite_sequence(name, seq) VALUES(?, ?)", &seq)).empty()) return error;
      seq.BindText(1, table->dataTable);
      seq.BindInt(2, sequence);
      if (!(error = seq.Run()).empty()) return error;
    }
  } else {
    for (const stcField& f : fields) {
      error = m_db.Exec("ALTER TABLE " + table->dataTable + " ADD COLUMN " + f.column + " " +
                        ColumnDeclaration(f.type));
      if (!error.empty()) return error;
    }
  }
  if (!(error = tx.Commit()).empty()) return error;

  stcBaseTable* mutableTable = m_catalogue.MutableBaseTable(baseTableId);
  mutableTable->nextFieldId = id;
  if (fieldIds) fieldIds->clear();
  for (stcField& field : fields) {
    if (fieldIds) fieldIds->push_back(field.id);
    // The name index is keyed by the ASCII upper-case form of the name, so lookups by name ignore
    // ASCII case.
    mutableTable->fieldIndex[HostAsciiUpper(field.name)] = mutableTable->fields.size();
    mutableTable->fields.push_back(std::move(field));
  }
  return "";
}

std::string clsDatabaseFile::AddLayout(const std::string& name, long occurrenceId, long* layoutId) {
  std::string error = CheckName("layout", name);
  if (!error.empty()) return error;
  if (!m_catalogue.OccurrenceById(occurrenceId))
    return "Table occurrence " + std::to_string(occurrenceId) + " does not exist.";
  if (m_catalogue.FindLayout(name)) return "A layout named \"" + name + "\" already exists.";
  XSqliteDb::Transaction tx(m_db);
  if (!tx.Error().empty()) return tx.Error();
  long id = 0;
  if (!(error = NextId("next_layout_id", kFirstLayoutId, &id)).empty()) return error;
  XSqliteStmt stmt;
  if (!(error = m_db.Prepare("INSERT INTO zqv_layouts(id, name, occurrence_id) VALUES(?, ?, ?)", &stmt)).empty())
    return error;
  stmt.BindInt(1, id);
  stmt.BindText(2, name);
  stmt.BindInt(3, occurrenceId);
  if (!(error = stmt.Run()).empty()) return error;
  if (!(error = tx.Commit()).empty()) return error;
  stcLayout layout;
  layout.id = id;
  layout.name = name;
  layout.occurrenceId = occurrenceId;
  m_catalogue.m_layouts.push_back(std::move(layout));
  m_catalogue.IndexLayout(m_catalogue.m_layouts.size() - 1);
  if (layoutId) *layoutId = id;
  return "";
}

std::string clsDatabaseFile::AddLayoutField(long layoutId, long occurrenceId, long fieldId) {
  stcLayout* layout = m_catalogue.MutableLayout(layoutId);
  if (!layout) return "Layout " + std::to_string(layoutId) + " does not exist.";
  const stcOccurrence* occurrence = m_catalogue.OccurrenceById(occurrenceId);
  if (!occurrence) return "Table occurrence " + std::to_string(occurrenceId) + " does not exist.";
  // Only the field's base table is checked against the occurrence; the occurrence need not be the
  // layout's own.
  if (!m_catalogue.FieldById(occurrence->baseTableId, fieldId))
    return "Field " + std::to_string(fieldId) + " is not a field of \"" + occurrence->name + "\".";
  std::string error;
  XSqliteStmt* stmt = m_db.Cached(
      "INSERT INTO zqv_layout_fields(layout_id, position, occurrence_id, field_id) VALUES(?, ?, ?, ?)", &error);
  if (!stmt) return error;
  stmt->BindInt(1, layoutId);
  // Positions run 0, 1, 2 in placing order, so a layout that holds two fields places the next one
  // at position 2.
  stmt->BindInt(2, static_cast<int64_t>(layout->fields.size()));
  stmt->BindInt(3, occurrenceId);
  stmt->BindInt(4, fieldId);
  error = stmt->Run();
  stmt->Reset();
  if (!error.empty()) return error;
  layout->fields.push_back({occurrenceId, fieldId});
  return "";
}

std::string clsDatabaseFile::DropTable(long baseTableId) {
  std::string error;
  const stcBaseTable* table = Table(baseTableId, &error);
  if (!table) return error;
  // Copied because the table pointer points into the catalogue, which is reloaded at the end.
  std::string dataTable = table->dataTable;
  // Cached statements may name this table's record table, which is dropped below.
  m_db.ClearCached();
  XSqliteDb::Transaction tx(m_db);
  if (!tx.Error().empty()) return tx.Error();
  std::string id = std::to_string(baseTableId);
  std::string occurrences = "(SELECT id FROM zqv_occurrences WHERE base_table_id=" + id + ")";
  // Deletes the layout fields that use the table's occurrences or sit on layouts based on them. It
  // then deletes those layouts, the occurrences, the field rows, the global values, the table row
  // and the record table.
  error = m_db.Exec(
      "DELETE FROM zqv_layout_fields WHERE occurrence_id IN " + occurrences +
      " OR layout_id IN (SELECT id FROM zqv_layouts WHERE occurrence_id IN " + occurrences + ");"
      "DELETE FROM zqv_layouts WHERE occurrence_id IN " + occurrences + ";"
      "DELETE FROM zqv_occurrences WHERE base_table_id=" + id + ";"
      "DELETE FROM zqv_fields WHERE base_table_id=" + id + ";"
      "DELETE FROM zqv_globals WHERE base_table_id=" + id + ";"
      "DELETE FROM zqv_base_tables WHERE id=" + id + ";"
      "DROP TABLE " + dataTable + ";" +
      (HasCalculationsTable() ? "DELETE FROM zqv_calculations WHERE base_table_id=" + id + ";" : std::string()));
  if (!error.empty()) return error;
  if (!(error = tx.Commit()).empty()) return error;
  // The kept statements may name the removed table. The connection itself
  // stays open: others hold prepared statements and temporary views on it.
  m_db.ClearCached();
  // The whole catalogue is read again, because layouts of other tables may have lost fields.
  return LoadCatalogue();
}

// A container with streams is kept in its field as one blob:
//   0xFF, the text part without 0 bytes, 0x00   (what SQL answers as the name)
//   the whole text part: its length (4 bytes, big-endian) and its bytes
//   the number of streams (4 bytes), then each stream: its code (4 bytes),
//   the length of its bytes (4 bytes) and the bytes.
// 0xFF is never the first byte of the older form, the name (UTF-8), a 0 byte
// and the bytes of one "FILE" stream, which files still hold and which reads
// as before.
namespace {

constexpr unsigned char kContainerBlobMark = 0xFF;

// Writes the low 32 bits of length, high byte first: 300 becomes 00 00 01 2C.
void PutLength(std::string* out, size_t length) {
  for (int shift = 24; shift >= 0; shift -= 8) out->push_back(static_cast<char>((length >> shift) & 0xFF));
}

bool TakeLength(const std::string& blob, size_t* at, size_t* length) {
  // `at` never passes blob.size(), so the subtraction cannot wrap.
  if (blob.size() - *at < 4) return false;
  *length = 0;
  for (int i = 0; i < 4; ++i) *length = (*length << 8) | static_cast<unsigned char>(blob[(*at)++]);
  return true;
}

bool TakeBytes(const std::string& blob, size_t* at, size_t length, std::string* out) {
  if (blob.size() - *at < length) return false;
  out->assign(blob, *at, length);
  *at += length;
  return true;
}

// The streams of the marked form; false when the blob is cut or damaged.
bool ReadMarkedBlob(const std::string& blob, std::string* text, std::vector<stcContainerStream>* streams) {
  // The name part up to the first 0 byte exists only for SQL and is skipped. The full text is read
  // from its length-prefixed copy, which may hold 0 bytes.
  size_t at = blob.find('\0');
  if (at == std::string::npos) return false;
  ++at;
  size_t length = 0, count = 0;
  if (!TakeLength(blob, &at, &length) || !TakeBytes(blob, &at, length, text) || !TakeLength(blob, &at, &count))
    return false;
  // Each stream takes at least 8 bytes: no count can ask for more than is there.
  if (count > (blob.size() - at) / 8) return false;
  for (size_t i = 0; i < count; ++i) {
    stcContainerStream stream;
    if (!TakeBytes(blob, &at, 4, &stream.code) || !TakeLength(blob, &at, &length) ||
        !TakeBytes(blob, &at, length, &stream.bytes))
      return false;
    streams->push_back(std::move(stream));
  }
  // Bytes left over after the last stream also mark the blob as damaged.
  return at == blob.size();
}

}  // namespace

// Example: text "a" with one stream of code "AB" and bytes "xyz" gives FF 'a' 00, then 00 00 00 01
// 'a', then 00 00 00 01, then 'AB  ', 00 00 00 03 'xyz'.
std::string clsDatabaseFile::ContainerBlob(const clsHostValue& value) {
  const std::string text = value.AsText();
  std::string blob(1, static_cast<char>(kContainerBlobMark));
  for (char c : text)
    if (c != '\0') blob.push_back(c);
  blob.push_back('\0');
  PutLength(&blob, text.size());
  blob += text;
  PutLength(&blob, value.ContainerStreams().size());
  for (const stcContainerStream& stream : value.ContainerStreams()) {
    // Codes are cut or padded with spaces to exactly 4 bytes, the width that ReadMarkedBlob reads.
    std::string code = stream.code.substr(0, 4);
    code.resize(4, ' ');
    blob += code;
    PutLength(&blob, stream.bytes.size());
    blob += stream.bytes;
  }
  return blob;
}

clsHostValue clsDatabaseFile::ContainerFromBlob(const std::string& blob) {
  if (!blob.empty() && static_cast<unsigned char>(blob[0]) == kContainerBlobMark) {
    std::string text;
    std::vector<stcContainerStream> streams;
    if (ReadMarkedBlob(blob, &text, &streams)) return clsHostValue::Container(std::move(text), std::move(streams));
    // A damaged blob loses nothing: its bytes read as one "FILE" stream.
    return clsHostValue::Container(std::string(), blob);
  }
  // The older form is the name, a 0 byte, then the file bytes. A blob without any 0 byte is all
  // bytes, with no name.
  const size_t zero = blob.find('\0');
  if (zero == std::string::npos) return clsHostValue::Container(std::string(), blob);
  return clsHostValue::Container(blob.substr(0, zero), blob.substr(zero + 1));
}

void clsDatabaseFile::BindValue(XSqliteStmt& stmt, int index, const clsHostValue& value) {
  // An empty value of any type but a container is stored as NULL here; containers are handled
  // below.
  if (value.IsEmpty() && value.Type() != kValueContainer) {
    stmt.BindNull(index);
    return;
  }
  switch (value.Type()) {
    case kValueNumber: {
      double n = value.AsNumber();
      // Whole numbers under 9e15 in magnitude are exact in a double and are bound as SQL integers.
      // So 42.0 is stored as 42, while 2.5 or 1e16 stay doubles.
      if (n == std::trunc(n) && std::fabs(n) < 9e15)
        stmt.BindInt(index, static_cast<int64_t>(n));
      else
        stmt.BindDouble(index, n);
      return;
    }
    case kValueContainer: {
      if (value.IsEmpty())
        stmt.BindNull(index);
      else if (value.ContainerStreams().empty())
        stmt.BindText(index, value.AsText());
      else
        stmt.BindBlob(index, ContainerBlob(value));
      return;
    }
    default:
      stmt.BindText(index, value.AsStorageText());
  }
}

clsHostValue clsDatabaseFile::ColumnValue(const XSqliteStmt& stmt, int col, enumValueType type) {
  if (stmt.ColumnIsNull(col)) return clsHostValue::Empty(type);
  int storage = stmt.ColumnType(col);
  // These values match SQLITE_INTEGER, SQLITE_FLOAT and SQLITE_BLOB.
  const int kInteger = 1, kFloat = 2, kBlob = 4;  // SQLite's storage classes
  switch (type) {
    case kValueNumber:
      if (storage == kInteger || storage == kFloat) return clsHostValue::Number(stmt.ColumnDouble(col));
      // NUMERIC affinity leaves text that does not look like a number as TEXT, so it is converted
      // here on the way out.
      return clsHostValue::Text(stmt.ColumnText(col)).ConvertTo(kValueNumber);
    case kValueContainer:
      if (storage != kBlob) return clsHostValue::Container(stmt.ColumnText(col), std::string());
      return ContainerFromBlob(stmt.ColumnBlob(col));
    case kValueText:
      return clsHostValue::Text(stmt.ColumnText(col));
    default:
      // Types other than number, container and text are kept as text and converted back here.
      return clsHostValue::Text(stmt.ColumnText(col)).ConvertTo(type);
  }
}

std::string clsDatabaseFile::WriteGlobal(long baseTableId, long fieldId, const clsHostValue& value) {
  std::string error;
  XSqliteStmt* stmt =
      m_db.Cached("INSERT OR REPLACE INTO zqv_globals(base_table_id, field_id, value) VALUES(?, ?, ?)", &error);
  if (!stmt) return error;
  stmt->BindInt(1, baseTableId);
  stmt->BindInt(2, fieldId);
  BindValue(*stmt, 3, value);
  error = stmt->Run();
  stmt->Reset();
  return error;
}

namespace {
// Splits values into column writes and global writes; refuses fields that hold
// no value of their own.
std::string SortValues(const clsCatalogue& catalogue, const stcBaseTable& table, const tFieldValues& values,
                       std::vector<std::pair<const stcField*, clsHostValue>>* columns,
                       std::vector<std::pair<const stcField*, clsHostValue>>* globals) {
  for (const auto& item : values) {
    const stcField* field = catalogue.FieldById(table.id, item.first);
    if (!field) return "Field " + std::to_string(item.first) + " is not a field of \"" + table.name + "\".";
    // A global calculation passes this check and is written like any other global. Only summaries
    // and unstored record calculations are refused.
    if (field->kind == kFieldSummary || (field->kind == kFieldCalculation && !field->stored && !field->global))
      return "Field \"" + field->name + "\" cannot be modified.";
    // Each value is converted to its field's type before it is bound.
    auto converted = item.second.ConvertTo(field->type);
    if (field->global)
      globals->emplace_back(field, converted);
    else
      columns->emplace_back(field, converted);
  }
  return "";
}
}  // namespace

std::string clsDatabaseFile::NewRecord(long baseTableId, const tFieldValues& values, int64_t* recordId) {
  std::string error;
  const stcBaseTable* table = Table(baseTableId, &error);
  if (!table) return error;
  std::vector<std::pair<const stcField*, clsHostValue>> columns, globals;
  if (!(error = SortValues(m_catalogue, *table, values, &columns, &globals)).empty()) return error;
  std::string sql = "INSERT INTO " + table->dataTable;
  // A record with no column values, or with only globals, is still inserted so that it gets an id.
  if (columns.empty()) {
    sql += " DEFAULT VALUES";
  } else {
    std::string names, marks;
    for (const auto& c : columns) {
      names += (names.empty() ? "" : ", ") + c.first->column;
      marks += marks.empty() ? "?" : ", ?";
    }
    sql += "(" + names + ") VALUES(" + marks + ")";
  }
  XSqliteDb::Transaction tx(m_db);
  if (!tx.Error().empty()) return tx.Error();
  // Cached by SQL text, so each distinct set of columns keeps its own prepared statement.
  XSqliteStmt* stmt = m_db.Cached(sql, &error);
  if (!stmt) return error;
  for (size_t i = 0; i < columns.size(); ++i) BindValue(*stmt, static_cast<int>(i + 1), columns[i].second);
  error = stmt->Run();
  stmt->Reset();
  if (!error.empty()) return error;
  // Taken straight after the insert, before WriteGlobal's inserts into zqv_globals can move the
  // last row id.
  int64_t id = m_db.LastInsertRowId();
  for (const auto& g : globals)
    if (!(error = WriteGlobal(baseTableId, g.first->id, g.second)).empty()) return error;
  if (!(error = tx.Commit()).empty()) return error;
  if (recordId) *recordId = id;
  return "";
}

std::string clsDatabaseFile::SetFields(long baseTableId, int64_t recordId, const tFieldValues& values) {
  std::string error;
  const stcBaseTable* table = Table(baseTableId, &error);
  if (!table) return error;
  std::vector<std::pair<const stcField*, clsHostValue>> columns, globals;
  if (!(error = SortValues(m_catalogue, *table, values, &columns, &globals)).empty()) return error;
  XSqliteDb::Transaction tx(m_db);
  if (!tx.Error().empty()) return tx.Error();
  if (!columns.empty()) {
    std::string sets;
    for (const auto& c : columns) sets += (sets.empty() ? "" : ", ") + c.first->column + "=?";
    XSqliteStmt* stmt = m_db.Cached("UPDATE " + table->dataTable + " SET " + sets + " WHERE zqv_rid=?", &error);
    if (!stmt) return error;
    for (size_t i = 0; i < columns.size(); ++i) BindValue(*stmt, static_cast<int>(i + 1), columns[i].second);
    stmt->BindInt(static_cast<int>(columns.size() + 1), recordId);
    error = stmt->Run();
    stmt->Reset();
    if (!error.empty()) return error;
    // No row changed means no record has this id.
    if (m_db.Changes() == 0) return "Record " + std::to_string(recordId) + " is missing.";
  } else if (!globals.empty() && recordId != 0 && !RecordExists(baseTableId, recordId)) {
    return "Record " + std::to_string(recordId) + " is missing.";
  }
  for (const auto& g : globals)
    if (!(error = WriteGlobal(baseTableId, g.first->id, g.second)).empty()) return error;
  return tx.Commit();
}

std::string clsDatabaseFile::DeleteRecord(long baseTableId, int64_t recordId) {
  std::string error;
  const stcBaseTable* table = Table(baseTableId, &error);
  if (!table) return error;
  // Runs without an explicit transaction; a single DELETE is atomic in SQLite.
  XSqliteStmt* stmt = m_db.Cached("DELETE FROM " + table->dataTable + " WHERE zqv_rid=?", &error);
  if (!stmt) return error;
  stmt->BindInt(1, recordId);
  error = stmt->Run();
  stmt->Reset();
  if (!error.empty()) return error;
  if (m_db.Changes() == 0) return "Record " + std::to_string(recordId) + " is missing.";
  return "";
}

bool clsDatabaseFile::RecordExists(long baseTableId, int64_t recordId) {
  std::string error;
  const stcBaseTable* table = Table(baseTableId, &error);
  if (!table) return false;
  // Also false when the table is unknown or the statement cannot be prepared, so failure and
  // absence read alike.
  XSqliteStmt* stmt = m_db.Cached("SELECT 1 FROM " + table->dataTable + " WHERE zqv_rid=?", &error);
  if (!stmt) return false;
  stmt->BindInt(1, recordId);
  bool found = stmt->Step();
  stmt->Reset();
  return found;
}

std::string clsDatabaseFile::RecordIds(long baseTableId, std::vector<int64_t>* ids) {
  // Cleared first, so on error the caller gets an empty list.
  ids->clear();
  std::string error;
  const stcBaseTable* table = Table(baseTableId, &error);
  if (!table) return error;
  XSqliteStmt stmt;
  // Ids come in ascending order, the same order in which ReadColumn returns values.
  if (!(error = m_db.Prepare("SELECT zqv_rid FROM " + table->dataTable + " ORDER BY zqv_rid", &stmt)).empty())
    return error;
  while (stmt.Step()) ids->push_back(stmt.ColumnInt(0));
  return stmt.Error();
}

std::string clsDatabaseFile::ReadStored(long baseTableId, int64_t recordId, long fieldId, clsHostValue* out) {
  std::string error;
  const stcBaseTable* table = Table(baseTableId, &error);
  if (!table) return error;
  const stcField* field = m_catalogue.FieldById(baseTableId, fieldId);
  if (!field) return "Field " + std::to_string(fieldId) + " is not a field of \"" + table->name + "\".";
  if (field->global) {
    // Global values do not depend on the record: recordId is not used here, and a missing row
    // gives the field's empty value.
    XSqliteStmt* stmt = m_db.Cached("SELECT value FROM zqv_globals WHERE base_table_id=? AND field_id=?", &error);
    if (!stmt) return error;
    stmt->BindInt(1, baseTableId);
    stmt->BindInt(2, fieldId);
    *out = stmt->Step() ? ColumnValue(*stmt, 0, field->type) : clsHostValue::Empty(field->type);
    error = stmt->Error();
    stmt->Reset();
    return error;
  }
  // A field not kept in a column selects NULL, so the record's existence is still checked and an
  // empty value of the field's type is returned.
  XSqliteStmt* stmt = m_db.Cached(
      "SELECT " + (KeptInColumn(*field) ? field->column : std::string("NULL")) + " FROM " + table->dataTable +
          " WHERE zqv_rid=?",
      &error);
  if (!stmt) return error;
  stmt->BindInt(1, recordId);
  if (!stmt->Step()) {
    error = stmt->Error();
    stmt->Reset();
    // A Step with no row and no error means no record has this id.
    return error.empty() ? "Record " + std::to_string(recordId) + " is missing." : error;
  }
  *out = ColumnValue(*stmt, 0, field->type);
  stmt->Reset();
  return "";
}

std::string clsDatabaseFile::ReadColumn(long baseTableId, long fieldId, std::vector<clsHostValue>* out) {
  out->clear();
  std::string error;
  const stcBaseTable* table = Table(baseTableId, &error);
  if (!table) return error;
  const stcField* field = m_catalogue.FieldById(baseTableId, fieldId);
  if (!field) return "Field " + std::to_string(fieldId) + " is not a field of \"" + table->name + "\".";
  // Only fields that have a column can be read record by record.
  if (!KeptInColumn(*field)) return "Field \"" + field->name + "\" is not kept in the records.";
  XSqliteStmt stmt;
  if (!(error = m_db.Prepare("SELECT " + field->column + " FROM " + table->dataTable + " ORDER BY zqv_rid", &stmt))
           .empty())
    return error;
  while (stmt.Step()) out->push_back(ColumnValue(stmt, 0, field->type));
  // Gives one value per record, in the order in which RecordIds gives ids.
  return stmt.Error();
}

std::string clsDatabaseFile::NameError(const std::string& kind, const std::string& name) {
  // Returns the same message as CheckName, which is empty when the name is allowed.
  return CheckName(kind, name);
}

}  // namespace zqvhost
