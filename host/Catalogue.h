// The catalogue of an emulated database file, as the host keeps it in memory.
//
// A database file has base tables; each base table has fields and is shown
// through one or more table occurrences (the names that calculations, layouts
// and SQL use); layouts show fields through occurrences. clsDatabaseFile keeps
// the catalogue in SQLite and this in-memory copy in step with it; see
// DatabaseFile.h for the tables.
//
// Ids come from separate ranges, so that one kind used in place of another is
// never a valid id:
//   fields       1 .. 999,999, counted per base table (like the host: every
//                table's fields start at 1), never reused within the table;
//   occurrences  from 1,000,001, never reused in the file;
//   layouts      from 2,000,001, never reused in the file;
//   base tables  from 1 (internal; the host shows no base-table ids).
// Host order is creation order: occurrences, layouts and the fields of a base
// table are listed in the order they were created, which is also id order.
//
// Names are compared without regard to ASCII case. Occurrence names are unique
// in a file, field names in a base table, layout names in a file.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "host/CalcStamp.h"
#include "host/HostValue.h"

namespace zqvhost {

constexpr long kFirstOccurrenceId = 1000001;
constexpr long kFirstLayoutId = 2000001;
constexpr long kMaxFieldId = 999999;

enum enumFieldKind {
  kFieldNormal = 0,
  kFieldCalculation = 1,
  kFieldSummary = 2,
};

// What a summary field computes over every record of its table.
enum enumSummaryOp {
  kSummaryTotal = 0,
  kSummaryCount = 1,
  kSummaryMinimum = 2,
  kSummaryMaximum = 3,
  kSummaryAverage = 4,
};

// What a field receives by itself when a record is created or modified. The
// record pipeline applies these; the catalogue only keeps them.
enum enumAutoEnter {
  kAutoEnterNone = 0,
  kAutoEnterCreationTimestamp = 1,
  kAutoEnterModificationTimestamp = 2,
  kAutoEnterCalculation = 3,
};

// A field as its creator describes it.
struct stcFieldDef {
  std::string name;
  enumValueType type = kValueText;  // the data type; a calculation's result type
  enumFieldKind kind = kFieldNormal;
  bool global = false;       // global storage: one value per base table
  bool stored = true;        // calculation fields: stored or evaluated on read
  std::string formula;       // calculation fields: the calculation
  enumSummaryOp summaryOp = kSummaryTotal;
  long summaryFieldId = 0;   // summary fields: the field summarised (same table)
  enumAutoEnter autoEnter = kAutoEnterNone;
  std::string autoEnterFormula;   // kAutoEnterCalculation: the calculation
  bool autoEnterReplace = false;  // kAutoEnterCalculation: replace an existing value
};

struct stcField : stcFieldDef {
  long id = 0;
  long baseTableId = 0;
  std::string column;  // the column of the data table that holds the field
};

struct stcBaseTable {
  long id = 0;
  std::string name;
  std::string dataTable;   // the SQLite table of its records
  long nextFieldId = 1;
  std::vector<stcField> fields;  // creation order
  std::map<std::string, size_t> fieldIndex;  // ASCII upper-case name -> index in fields
  // The calculation evaluated before one of its records is deleted, in the
  // record's window: a non-zero number lets the deletion go on. Empty: none.
  std::string beforeDelete;
};

struct stcOccurrence {
  long id = 0;
  std::string name;
  long baseTableId = 0;
};

// One field shown on a layout, through an occurrence.
struct stcLayoutField {
  long occurrenceId = 0;
  long fieldId = 0;
};

struct stcLayout {
  long id = 0;
  std::string name;
  long occurrenceId = 0;  // the layout's own occurrence ("Get(LayoutTableName)")
  std::vector<stcLayoutField> fields;  // in layout order
};

// Read access to the catalogue. Pointers stay valid until the next change of
// the schema.
class clsCatalogue {
 public:
  const std::vector<stcOccurrence>& Occurrences() const { return m_occurrences; }
  const std::vector<stcLayout>& Layouts() const { return m_layouts; }
  const std::vector<stcBaseTable>& BaseTables() const { return m_baseTables; }

  const stcOccurrence* FindOccurrence(const std::string& name) const;
  const stcOccurrence* OccurrenceById(long id) const;
  const stcLayout* FindLayout(const std::string& name) const;
  const stcLayout* LayoutById(long id) const;
  const stcBaseTable* FindBaseTable(const std::string& name) const;
  const stcBaseTable* BaseTableById(long id) const;
  // The base table an occurrence shows.
  const stcBaseTable* BaseTableOf(const stcOccurrence& occurrence) const;
  const stcField* FindField(long baseTableId, const std::string& name) const;
  const stcField* FieldById(long baseTableId, long fieldId) const;

  // How a layout lists a field: the name alone for a field of the layout's own
  // occurrence, "occurrence::field" for a field shown through another one; and
  // the same with ids ("occurrenceID::fieldID" for the second kind).
  std::string LayoutFieldName(const stcLayout& layout, const stcLayoutField& field) const;
  std::string LayoutFieldId(const stcLayout& layout, const stcLayoutField& field) const;

  // The host's field-type text: storage ("Standard", "StoredCalc",
  // "UnstoredCalc", "Global" or "Summary"), data type ("Text", "Number", "Date",
  // "Time", "Timestamp", "Container"), "Indexed" or "Unindexed", and the number
  // of repetitions, separated by blanks: "Standard Timestamp Indexed 1".
  static std::string FieldTypeText(const stcField& field);
  static const char* TypeName(enumValueType type);

  // The file's own calculations: run in the new front window when the file
  // opens, and in its window before it closes. Empty: none.
  const std::string& OnOpen() const { return m_onOpen; }
  const std::string& OnClose() const { return m_onClose; }

  // A number that changes with every change of the tables, occurrences,
  // fields or layouts and that no other catalogue shares: a calculation
  // parsed against the catalogue holds while it stays the same.
  std::uint64_t Stamp() const { return m_stamp; }

 private:
  friend class clsDatabaseFile;
  void Clear();
  // Rebuilds every index (after a removal).
  void Reindex();
  // Index entries for the item just appended.
  void IndexBaseTable(size_t index);
  void IndexOccurrence(size_t index);
  void IndexLayout(size_t index);
  stcBaseTable* MutableBaseTable(long id);
  stcLayout* MutableLayout(long id);

  std::vector<stcBaseTable> m_baseTables;
  std::vector<stcOccurrence> m_occurrences;
  std::vector<stcLayout> m_layouts;
  std::map<std::string, size_t> m_occurrenceIndex;  // upper-case name -> index
  std::map<std::string, size_t> m_layoutIndex;
  std::map<std::string, size_t> m_baseTableIndex;
  std::map<long, size_t> m_occurrenceById;
  std::map<long, size_t> m_layoutById;
  std::map<long, size_t> m_baseTableById;
  std::string m_onOpen;
  std::string m_onClose;
  std::uint64_t m_stamp = NextCalcStamp();
};

}  // namespace zqvhost
