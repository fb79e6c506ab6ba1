// What the SQL translator needs to know of a database file: its table
// occurrences (and the two system tables) with their fields and where SQLite
// keeps them. The executor fills it from the file's catalogue.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/SqlAst.h"
#include "host/SqlValue.h"

namespace zqvhost {

enum class enumSqlFieldKind { Normal, Calculation, Summary };

struct stcSqlField {
  int64_t id = 0;
  std::string name;
  enumSqlType type = enumSqlType::Text;  // for calculations: the result type
  enumSqlFieldKind kind = enumSqlFieldKind::Normal;
  bool global = false;
  // The SQLite expression that reads the field within its table's row, with
  // "{t}" standing for the table's alias (for example {t}."f12"); empty for a
  // field that SQL cannot read.
  std::string column;
};

struct stcSqlTable {
  std::string name;          // the occurrence's name as the catalogue keeps it
  bool system = false;       // FileMaker_Tables, FileMaker_Fields: read only, no record id
  int64_t occurrenceId = 0;
  int64_t baseTableId = 0;
  std::string source;        // the SQLite table or view, ready to put into SQL
  std::string idColumn;      // the record id column ("rowid"); empty for system tables
  std::vector<stcSqlField> fields;  // in the host's order

  // The field of that name (ASCII case ignored), or null. A wide table's
  // fields are indexed by name at the first look-up, as a host keeps its
  // catalogue indexed: a statement naming every field of a wide table costs
  // no walk over the fields per name. Fields added later are not seen.
  const stcSqlField* FindField(const std::string& fieldName) const;

 private:
  mutable std::unordered_map<std::string, size_t> m_index;  // by ASCII upper-case name: the first field
};

class XSqlSchema {
 public:
  virtual ~XSqlSchema() = default;
  // The occurrence or system table of that name (ASCII case ignored), or null.
  // The table stays valid until the schema changes.
  virtual const stcSqlTable* FindTable(const std::string& name) = 0;
};

}  // namespace zqvhost
