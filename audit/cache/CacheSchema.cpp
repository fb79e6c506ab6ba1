// The cache's tables as data, and the statements built from them.
#include "audit/cache/CacheSchema.h"

namespace {

const stcCacheColumn kAuditColumns[] = {
    {"ID", "INTEGER PRIMARY KEY"},
    {"Local Timestamp", "INTEGER"},
    {"Host Timestamp", "INTEGER"},
    {"User Name", "TEXT"},
    {"Account Name", "TEXT"},
    {"Privilege Set", "TEXT"},
    {"Action", "TEXT"},
    {"Field Name", "TEXT"},
    {"Field ID", "INTEGER"},
    {"Field Type", "TEXT"},
    {"Field Value", "TEXT"},
    {"Record ID", "INTEGER"},
    {"File Name", "TEXT"},
    {"Table Name", "TEXT"},
    {"Table ID", "INTEGER"},
    {"Layout Name", "TEXT"},
    {"Layout ID", "INTEGER"},
    {"Machine Address", "TEXT"},
    {"Custom Fields", "TEXT"},
    {"Move ID", "TEXT"},
    {"File Path", "TEXT"},
    {"Record Timestamp", "INTEGER"},
    {"File ID", "TEXT"},
};

const stcCacheColumn kAccessColumns[] = {
    {"ID", "INTEGER PRIMARY KEY"},
    {"Local Timestamp", "INTEGER"},
    {"Host Timestamp", "INTEGER"},
    {"User Name", "TEXT"},
    {"Account Name", "TEXT"},
    {"Privilege Set", "TEXT"},
    {"Action", "TEXT"},
    {"Notes", "TEXT"},
    {"Record ID", "INTEGER"},
    {"File Name", "TEXT"},
    {"Table Name", "TEXT"},
    {"Table ID", "INTEGER"},
    {"Layout Name", "TEXT"},
    {"Layout ID", "INTEGER"},
    {"Machine Address", "TEXT"},
    {"Custom Fields", "TEXT"},
    {"Move ID", "TEXT"},
    {"File Path", "TEXT"},
    {"File ID", "TEXT"},
};

const stcCacheColumn kDeleteColumns[] = {
    {"ID", "INTEGER PRIMARY KEY"},
    {"Local Timestamp", "INTEGER"},
    {"Host Timestamp", "INTEGER"},
    {"User Name", "TEXT"},
    {"Account Name", "TEXT"},
    {"Privilege Set", "TEXT"},
    {"Action", "TEXT"},
    {"Record ID", "INTEGER"},
    {"File Name", "TEXT"},
    {"Table Name", "TEXT"},
    {"Table ID", "INTEGER"},
    {"Layout Name", "TEXT"},
    {"Layout ID", "INTEGER"},
    {"Machine Address", "TEXT"},
    {"Custom Fields", "TEXT"},
    {"Move ID", "TEXT"},
    {"File Path", "TEXT"},
    {"File ID", "TEXT"},
};

template <std::size_t N>
constexpr std::size_t CountOf(const stcCacheColumn (&)[N]) {
  return N;
}

const stcCacheTableDef kTables[] = {
    {"ZQV Audit Log", "ZQV Audit Log by File", kAuditColumns, CountOf(kAuditColumns)},
    {"ZQV Access Log", "ZQV Access Log by File", kAccessColumns, CountOf(kAccessColumns)},
    {"ZQV Delete Log", "ZQV Delete Log by File", kDeleteColumns, CountOf(kDeleteColumns)},
};

}  // namespace

const stcCacheTableDef& CacheTableDef(enumCacheTable table) { return kTables[table]; }

const std::vector<std::string>& CacheIndexColumns() {
  static const std::vector<std::string> columns = {"File Name", "ID"};
  return columns;
}


std::string CacheQuoted(const char* name) { return std::string("\"") + name + "\""; }

std::string CacheCreateTableSQL(enumCacheTable table, const std::string& name) {
  const stcCacheTableDef& def = CacheTableDef(table);
  std::string sql = "CREATE TABLE \"" + name + "\" (";
  for (std::size_t i = 0; i < def.columnCount; ++i) {
    if (i > 0) sql += ", ";
    sql += CacheQuoted(def.columns[i].name) + " " + def.columns[i].type;
  }
  return sql + ");\r";
}

std::string CacheCreateTableSQL(enumCacheTable table) {
  return CacheCreateTableSQL(table, CacheTableDef(table).name);
}

std::string CacheCreateIndexSQL(enumCacheTable table) {
  const stcCacheTableDef& def = CacheTableDef(table);
  std::string columns;
  for (const std::string& column : CacheIndexColumns())
    columns += (columns.empty() ? "" : ", ") + CacheQuoted(column.c_str());
  return "CREATE INDEX IF NOT EXISTS " + CacheQuoted(def.indexName) + " ON " + CacheQuoted(def.name) +
         " (" + columns + ");\r";
}
