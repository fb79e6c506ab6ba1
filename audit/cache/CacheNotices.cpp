// The notices kept in the cache for the user (see CacheNotices.h).
#include "audit/cache/CacheNotices.h"

#include <string>
#include <vector>

#include "audit/cache/CacheSchema.h"
#include "audit/cache/CacheSqlite.h"
#include "audit/structure/PluginVars.h"
#include "core/DebugLog.h"
#include "core/SystemText.h"

namespace {

std::string ColumnText(sqlite3_stmt* statement, int column) {
  const unsigned char* text = sqlite3_column_text(statement, column);
  return text ? std::string(reinterpret_cast<const char*>(text), std::size_t(sqlite3_column_bytes(statement, column)))
              : std::string();
}

int Add(sqlite3* db, const std::string& notice) {
  sqlite3_stmt* add = nullptr;
  int code = sqlite3_prepare_v2(db, CacheNoticeAddSQL().c_str(), -1, &add, nullptr);
  if (code == SQLITE_OK) code = sqlite3_bind_text(add, 1, notice.data(), int(notice.size()), SQLITE_TRANSIENT);
  if (code == SQLITE_OK) code = sqlite3_step(add);
  sqlite3_finalize(add);
  return code == SQLITE_DONE ? SQLITE_OK : code;
}

// The columns of a table of the new cache, but a row ID of its own ("ID"
// where it is the primary key), in their order.
std::vector<std::string> CarriedColumns(sqlite3* to, const char* table) {
  std::vector<std::string> columns;
  sqlite3_stmt* info = nullptr;
  if (sqlite3_prepare_v2(to, "SELECT name FROM pragma_table_info(?1) WHERE pk = 0 ORDER BY cid", -1, &info,
                         nullptr) == SQLITE_OK &&
      sqlite3_bind_text(info, 1, table, -1, SQLITE_STATIC) == SQLITE_OK) {
    while (sqlite3_step(info) == SQLITE_ROW) columns.push_back(ColumnText(info, 0));
  }
  sqlite3_finalize(info);
  return columns;
}

// The rows of a table that keeps what the user is still to be told, with
// the columns the new cache's table has (row IDs given anew), as far as the
// damaged file gives them; a file without the table, or an older one
// without one of the columns, carries nothing of it.
int CarryRows(sqlite3* from, sqlite3* to, const char* table) {
  const std::vector<std::string> columns = CarriedColumns(to, table);
  std::string names, places;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    names += (i ? ", " : "") + CacheQuoted(columns[i].c_str());
    places += (i ? ", ?" : "?") + std::to_string(i + 1);
  }
  const std::string quoted = CacheQuoted(table);
  sqlite3_stmt* read = nullptr;
  sqlite3_stmt* write = nullptr;
  int code = SQLITE_OK;
  if (!columns.empty() &&
      sqlite3_prepare_v2(from, ("SELECT " + names + " FROM " + quoted).c_str(), -1, &read, nullptr) == SQLITE_OK) {
    code = sqlite3_prepare_v2(to, ("INSERT INTO " + quoted + " (" + names + ") VALUES (" + places + ")").c_str(), -1,
                              &write, nullptr);
    while (code == SQLITE_OK && sqlite3_step(read) == SQLITE_ROW) {
      for (int i = 0; i < int(columns.size()); ++i) sqlite3_bind_value(write, i + 1, sqlite3_column_value(read, i));
      code = sqlite3_step(write);
      code = code == SQLITE_DONE ? sqlite3_reset(write) : code;
    }
  }
  sqlite3_finalize(read);
  sqlite3_finalize(write);
  return code;
}

}  // namespace

int KeepCacheNotice(sqlite3* db, const UniString& notice) { return Add(db, CacheUTF8(notice)); }

int CarryCacheNotices(sqlite3* from, sqlite3* to) {
  sqlite3_stmt* read = nullptr;
  // A damaged file may lack the table, or not give it whole.
  if (sqlite3_prepare_v2(from, CacheNoticeReadSQL().c_str(), -1, &read, nullptr) != SQLITE_OK) {
    sqlite3_finalize(read);
    return SQLITE_OK;
  }
  int code = SQLITE_OK;
  while (code == SQLITE_OK && sqlite3_step(read) == SQLITE_ROW) {
    if (sqlite3_column_type(read, 1) != SQLITE_TEXT) continue;
    code = Add(to, ColumnText(read, 1));
  }
  sqlite3_finalize(read);
  // What else the user is still to be told: the custom log fields the host
  // refused, and the entries moved without one.
  for (const char* kept : {kCacheRefusedTable, kCacheWithoutTable})
    if (code == SQLITE_OK) code = CarryRows(from, to, kept);
  return code;
}

XKeptCacheNotices::XKeptCacheNotices(clsPluginVars& vars) : m_udtVars(vars) {
  if (!vars.m_udtCacheDB) return;
  sqlite3_stmt* read = nullptr;
  int code = sqlite3_prepare_v2(vars.m_udtCacheDB, CacheNoticeReadSQL().c_str(), -1, &read, nullptr);
  while (code == SQLITE_OK || code == SQLITE_ROW) {
    code = sqlite3_step(read);
    if (code != SQLITE_ROW) break;
    stcToldNotices::stcNotice notice{sqlite3_column_int64(read, 0), ColumnText(read, 1)};
    // Told by an answer already: it goes at the next call.
    if (notice.strText.empty() || vars.m_udtToldNotices.HasCacheNotice(notice.intID, notice.strText)) continue;
    if (m_ustrText.IsNotEmpty()) m_ustrText += UniString("\r");
    m_ustrText += UTF8ToUniString(notice.strText);
    m_vecRead.push_back(std::move(notice));
  }
  sqlite3_finalize(read);
  if (code != SQLITE_DONE)
    DebugOutput(dlWarning, UniString("Audit cache: Could not read the kept notices: ") +
                               SqliteResultText(vars.m_udtCacheDB, code));
}

void XKeptCacheNotices::Told() {
  std::vector<stcToldNotices::stcNotice>& told = m_udtVars.m_udtToldNotices.vecCacheNotices;
  told.insert(told.end(), m_vecRead.begin(), m_vecRead.end());
  m_vecRead.clear();
}

namespace {

// Runs a prepared removal once per row; answers a SQLite code.
template <typename tRow, typename tBind>
int RemoveRows(sqlite3* db, const std::string& sql, const std::vector<tRow>& rows, const tBind& bind) {
  if (rows.empty()) return SQLITE_OK;
  sqlite3_stmt* drop = nullptr;
  int code = sqlite3_prepare_v2(db, sql.c_str(), -1, &drop, nullptr);
  for (auto row = rows.begin(); code == SQLITE_OK && row != rows.end(); ++row) {
    XCacheBinder binder(drop);
    bind(binder, *row);
    code = binder.Code() == SQLITE_OK ? sqlite3_step(drop) : binder.Code();
    sqlite3_reset(drop);
    if (code == SQLITE_DONE) code = SQLITE_OK;
  }
  sqlite3_finalize(drop);
  return code;
}

}  // namespace

void RemoveToldNotices(clsPluginVars& vars) {
  stcToldNotices& told = vars.m_udtToldNotices;
  sqlite3* db = vars.m_udtCacheDB;
  if (told.Empty() || !db) return;
  // A call made inside another while its transaction is open: a later
  // call removes them.
  if (!sqlite3_get_autocommit(db)) return;
  XCacheTrace trace(nullptr);
  XCacheTransaction transaction(db, trace);
  int code = transaction.Begin();
  if (code == SQLITE_OK)
    code = RemoveRows(db, CacheNoticeDropSQL(), told.vecCacheNotices,
                      [](XCacheBinder& binder, const stcToldNotices::stcNotice& notice) {
                        binder.Integer(1, notice.intID);
                        binder.Text(2, notice.strText);
                      });
  if (code == SQLITE_OK)
    code = RemoveRows(db, CacheWithoutDropSQL(), told.vecLoggedWithout,
                      [](XCacheBinder& binder, std::int64_t row) { binder.Integer(1, row); });
  if (code == SQLITE_OK) code = transaction.Commit();
  if (code != SQLITE_OK) {
    if (!told.bolRemovalFailed)
      DebugOutput(dlWarning, UniString("Audit cache: Could not remove the notices and counts told; the next calls "
                                       "try again: ") +
                                 SqliteResultText(db, code));
    told.bolRemovalFailed = true;
    return;
  }
  told.Clear();
}
