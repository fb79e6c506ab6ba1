/*
 * Supports the cache tests with a second SQLite connection (XInspect), file helpers, an
 * older-schema builder and the CacheTest fixture. Rows turns each cell into a byte string, and One
 * and Columns are built on it. OlderTable edits the text of the current CREATE statement. The
 * fixture makes the log capture before the state object and releases it after, and it gives each
 * state object a fresh host salt.
 */
#include "tests/audit_cache/CacheTestSupport.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "audit/structure/HostProcess.h"
#include "core/SystemText.h"

namespace fs = std::filesystem;

namespace cachetest {

XInspect::XInspect(const std::string& path) {
  // A failed open fails the test but still builds the object. The 100 ms busy timeout lets this
  // connection wait briefly while the plug-in's connection holds a lock.
  EXPECT_EQ(sqlite3_open(path.c_str(), &m_udtDB), SQLITE_OK) << path;
  sqlite3_busy_timeout(m_udtDB, 100);
}

XInspect::~XInspect() {
  if (m_bolOwned) sqlite3_close(m_udtDB);
}

std::vector<std::vector<std::string>> XInspect::Rows(const std::string& sql) {
  std::vector<std::vector<std::string>> rows;
  sqlite3_stmt* statement = nullptr;
  int code = sqlite3_prepare_v2(m_udtDB, sql.c_str(), -1, &statement, nullptr);
  EXPECT_EQ(code, SQLITE_OK) << sql << ": " << sqlite3_errmsg(m_udtDB);
  // Stepping starts only after a successful prepare, and it ends on SQLITE_DONE or an error code.
  while (code == SQLITE_OK && (code = sqlite3_step(statement)) == SQLITE_ROW) {
    std::vector<std::string> row;
    for (int i = 0; i < sqlite3_column_count(statement); ++i) {
      if (sqlite3_column_type(statement, i) == SQLITE_NULL) {
        row.push_back("(null)");
        continue;
      }
      // The bytes are read with their explicit count, so zero bytes inside a value survive. A null
      // pointer (an empty value) becomes "".
      const char* bytes = static_cast<const char*>(sqlite3_column_blob(statement, i));
      row.emplace_back(bytes ? bytes : "", std::size_t(sqlite3_column_bytes(statement, i)));
    }
    rows.push_back(row);
    // This resets the code so the loop test holds again; left at SQLITE_ROW, the loop would stop
    // after the first row.
    code = SQLITE_OK;
  }
  EXPECT_TRUE(code == SQLITE_OK || code == SQLITE_DONE) << sql << ": " << sqlite3_errmsg(m_udtDB);
  sqlite3_finalize(statement);
  return rows;
}

std::string XInspect::One(const std::string& sql) {
  const auto rows = Rows(sql);
  // An empty result, or a first row with no cells, gives "(no row)".
  return rows.empty() || rows[0].empty() ? std::string("(no row)") : rows[0][0];
}

int XInspect::Exec(const std::string& sql) { return sqlite3_exec(m_udtDB, sql.c_str(), nullptr, nullptr, nullptr); }

std::vector<std::string> Columns(XInspect& db, const std::string& table) {
  std::vector<std::string> columns;
  // Only a pk value of "1" adds PRIMARY KEY, so the second column of a composite key (pk 2) gets
  // no mark.
  for (const auto& row : db.Rows("SELECT name, type, pk FROM pragma_table_info('" + table + "')"))
    columns.push_back(row[0] + " " + row[1] + (row[2] == "1" ? " PRIMARY KEY" : ""));
  return columns;
}

std::string OlderTable(enumCacheTable table, const std::vector<std::string>& without, bool autoIncrement) {
  std::string sql = CacheCreateTableSQL(table);
  // Removes the 14 characters of " AUTOINCREMENT". The statement must contain it, because npos
  // makes erase throw std::out_of_range.
  if (!autoIncrement) sql.erase(sql.find(" AUTOINCREMENT"), 14);
  for (const std::string& column : without) {
    // " INTEGER PRIMARY KEY" is tried before " INTEGER"; otherwise a key column would leave "
    // PRIMARY KEY" behind. Columns not found are skipped.
    for (const char* type : {" TEXT", " INTEGER PRIMARY KEY", " INTEGER"}) {
      const std::string piece = "\"" + column + "\"" + type;
      const size_t at = sql.find(piece);
      if (at == std::string::npos) continue;
      // When ", " follows, the column and its trailing separator go: "a" TEXT, b… becomes b…. For
      // the last column the preceding ", " goes instead.
      const bool first = sql.compare(at + piece.size(), 2, ", ") == 0;
      sql.erase(first ? at : at - 2, piece.size() + 2);
      break;
    }
  }
  return sql;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  // Truncates any existing file; binary mode writes the bytes unchanged.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A missing file yields an empty string.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// False for directories as well as for missing paths.
bool FileExists(const std::string& path) { return fs::is_regular_file(path); }

UniStringList Lines(const std::vector<std::string>& lines) {
  UniStringList list;
  for (const std::string& line : lines) list.Add(UniString(line.c_str(), 1, int(line.size())));
  return list;
}

XRecord::XRecord(const Fields& fields) {
  clsMultiVar array;
  for (const auto& field : fields) {
    clsSingleVar variable;
    variable.SetName(UniString(field.first.c_str(), 1, int(field.first.size())));
    variable.SetStringValue(UniString(field.second.c_str(), 1, int(field.second.size())));
    array.AddVar(&variable, true);
  }
  clsMultiVar holder;
  holder.AddArrayVar(UniString("Record"), &array, true, false);
  // The record is the first variable of holder, which is the array named "Record".
  m_udtRecord = *holder.begin();
}

namespace {

// Each state object of a test stands for a new start of the host (a new
// host process, to the run's mark and its record), as on a user's machine.
void NewHostProcess() {
  // The static counter makes every salt in the process differ: the first start is "cache test host
  // 1", the next "cache test host 2".
  static long starts = 0;
  SetHostProcessSalt("cache test host " + std::to_string(++starts));
}

}  // namespace

CacheTest::CacheTest()
    : m_strConfig(zqvtest::MakeTempDir("config")), m_udtConfig(m_strConfig) {
  // The capture exists before InitDebug, and the salt is set before the state object is made.
  capture.reset(new XDebugCaptureSink());
  InitDebug();
  NewHostProcess();
  vars.reset(new clsPluginVars());
}

CacheTest::~CacheTest() {
  // The state object goes first, so the capture outlives it.
  vars.reset();
  capture.reset();
}

void CacheTest::MakeFolder() const { fs::create_directories(Folder()); }

void CacheTest::Restart() {
  // The old object is released before the salt changes, so two state objects never coexist.
  vars.reset();
  NewHostProcess();
  vars.reset(new clsPluginVars());
}

std::string CacheTest::Log() const {
  std::string all;
  for (const UniString& line : capture->Lines()) all += UniStringToUTF8(line) + "\n";
  return all;
}

UniString CacheTest::Audit(clsSingleVar* record, const stcEntry& e, UniStringList* custom, UniStringList* ids,
                           UniStringList* types) {
  // Audit and Delete never pass e.notes; only Access does.
  return vars->AddToAuditCache(record, e.local.c_str(), e.host.c_str(), e.user.c_str(), e.account.c_str(),
                               e.privileges.c_str(), e.recordID, e.action.c_str(), e.file.c_str(),
                               e.table.c_str(), e.tableID, e.layout.c_str(), e.layoutID, custom, ids, types);
}

UniString CacheTest::Access(const stcEntry& e, UniStringList* custom) {
  return vars->AddToAccessCache(e.local.c_str(), e.host.c_str(), e.user.c_str(), e.account.c_str(),
                                e.privileges.c_str(), e.recordID, e.action.c_str(), e.notes.c_str(),
                                e.file.c_str(), e.table.c_str(), e.tableID, e.layout.c_str(), e.layoutID, custom);
}

UniString CacheTest::Delete(const stcEntry& e, UniStringList* custom) {
  return vars->AddToDeleteCache(e.local.c_str(), e.host.c_str(), e.user.c_str(), e.account.c_str(),
                                e.privileges.c_str(), e.recordID, e.action.c_str(), e.file.c_str(),
                                e.table.c_str(), e.tableID, e.layout.c_str(), e.layoutID, custom);
}

}  // namespace cachetest
