/*
 * Implements the catalogue's lookups and its upkeep. Name lookups go through maps keyed by the
 * ASCII upper-cased name, id lookups through maps from id to position in the vectors, and a field
 * by id through a binary search of its table's fields. Reindex rebuilds every map from the
 * vectors; each Index call adds the entries for one item and must follow its append. Every
 * indexing call and every mutable access draws a fresh stamp, so a calculation parsed under the
 * old stamp no longer holds. Returned pointers point into the vectors, which move when they grow.
 */
#include "host/Catalogue.h"

#include <algorithm>

#include "host/HostTextCase.h"

namespace zqvhost {

namespace {
// Upper-cases the name just as the index keys were built, so "orders" finds an occurrence named
// "Orders".
template <typename T>
const T* Lookup(const std::map<std::string, size_t>& index, const std::vector<T>& items, const std::string& name) {
  auto found = index.find(HostAsciiUpper(name));
  return found == index.end() ? nullptr : &items[found->second];
}

template <typename T>
const T* LookupId(const std::map<long, size_t>& index, const std::vector<T>& items, long id) {
  auto found = index.find(id);
  return found == index.end() ? nullptr : &items[found->second];
}
}  // namespace

const stcOccurrence* clsCatalogue::FindOccurrence(const std::string& name) const {
  return Lookup(m_occurrenceIndex, m_occurrences, name);
}
const stcOccurrence* clsCatalogue::OccurrenceById(long id) const {
  return LookupId(m_occurrenceById, m_occurrences, id);
}
const stcLayout* clsCatalogue::FindLayout(const std::string& name) const {
  return Lookup(m_layoutIndex, m_layouts, name);
}
const stcLayout* clsCatalogue::LayoutById(long id) const { return LookupId(m_layoutById, m_layouts, id); }
const stcBaseTable* clsCatalogue::FindBaseTable(const std::string& name) const {
  return Lookup(m_baseTableIndex, m_baseTables, name);
}
const stcBaseTable* clsCatalogue::BaseTableById(long id) const {
  return LookupId(m_baseTableById, m_baseTables, id);
}
const stcBaseTable* clsCatalogue::BaseTableOf(const stcOccurrence& occurrence) const {
  return BaseTableById(occurrence.baseTableId);
}

const stcField* clsCatalogue::FindField(long baseTableId, const std::string& name) const {
  const stcBaseTable* table = BaseTableById(baseTableId);
  if (!table) return nullptr;
  auto found = table->fieldIndex.find(HostAsciiUpper(name));
  return found == table->fieldIndex.end() ? nullptr : &table->fields[found->second];
}

const stcField* clsCatalogue::FieldById(long baseTableId, long fieldId) const {
  const stcBaseTable* table = BaseTableById(baseTableId);
  if (!table) return nullptr;
  // The binary search needs a table's fields in ascending id order, which creation order gives
  // because ids only grow within a table.
  auto found = std::lower_bound(table->fields.begin(), table->fields.end(), fieldId,
                                [](const stcField& f, long id) { return f.id < id; });
  return found != table->fields.end() && found->id == fieldId ? &*found : nullptr;
}

// Returns an empty string when the occurrence or the field is unknown. For example, field 3
// "Amount" shown through occurrence 1000002 "Orders" on a layout of occurrence 1000001 gives
// "Orders::Amount".
std::string clsCatalogue::LayoutFieldName(const stcLayout& layout, const stcLayoutField& field) const {
  const stcOccurrence* occurrence = OccurrenceById(field.occurrenceId);
  if (!occurrence) return std::string();
  const stcField* f = FieldById(occurrence->baseTableId, field.fieldId);
  if (!f) return std::string();
  if (field.occurrenceId == layout.occurrenceId) return f->name;
  return occurrence->name + "::" + f->name;
}

std::string clsCatalogue::LayoutFieldId(const stcLayout& layout, const stcLayoutField& field) const {
  // Nothing is looked up here, so unknown ids still produce text. The same field as above gives
  // "1000002::3".
  if (field.occurrenceId == layout.occurrenceId) return std::to_string(field.fieldId);
  return std::to_string(field.occurrenceId) + "::" + std::to_string(field.fieldId);
}

const char* clsCatalogue::TypeName(enumValueType type) {
  switch (type) {
    case kValueText: return "Text";
    case kValueNumber: return "Number";
    case kValueDate: return "Date";
    case kValueTime: return "Time";
    case kValueTimestamp: return "Timestamp";
    case kValueContainer: return "Container";
  }
  // Any value outside the listed cases falls back to "Text".
  return "Text";
}

// Summary and global are checked before calculation, so a global calculation field reads as
// "Global ... Unindexed". A stored number calculation gives "StoredCalc Number Indexed 1"; an
// unstored one ends "Unindexed 1"; containers are never indexed.
std::string clsCatalogue::FieldTypeText(const stcField& field) {
  const char* storage = "Standard";
  bool indexed = field.type != kValueContainer;
  if (field.kind == kFieldSummary) {
    storage = "Summary";
    indexed = false;
  } else if (field.global) {
    storage = "Global";
    indexed = false;
  } else if (field.kind == kFieldCalculation) {
    storage = field.stored ? "StoredCalc" : "UnstoredCalc";
    if (!field.stored) indexed = false;
  }
  return std::string(storage) + " " + TypeName(field.type) + (indexed ? " Indexed" : " Unindexed") + " 1";
}

void clsCatalogue::Clear() {
  m_baseTables.clear();
  m_occurrences.clear();
  m_layouts.clear();
  // Clear also empties OnOpen and OnClose, and Reindex then draws a new stamp even for an empty
  // catalogue.
  m_onOpen.clear();
  m_onClose.clear();
  Reindex();
}

void clsCatalogue::Reindex() {
  m_stamp = NextCalcStamp();
  m_occurrenceIndex.clear();
  m_layoutIndex.clear();
  m_baseTableIndex.clear();
  m_occurrenceById.clear();
  m_layoutById.clear();
  m_baseTableById.clear();
  // Each Index call below draws its own stamp as well; only the last one remains.
  for (size_t i = 0; i < m_baseTables.size(); ++i) IndexBaseTable(i);
  for (size_t i = 0; i < m_occurrences.size(); ++i) IndexOccurrence(i);
  for (size_t i = 0; i < m_layouts.size(); ++i) IndexLayout(i);
}

void clsCatalogue::IndexBaseTable(size_t index) {
  m_stamp = NextCalcStamp();
  stcBaseTable& table = m_baseTables[index];
  // A second name with the same upper-case form overwrites the earlier entry.
  m_baseTableIndex[HostAsciiUpper(table.name)] = index;
  m_baseTableById[table.id] = index;
  table.fieldIndex.clear();
  for (size_t k = 0; k < table.fields.size(); ++k) table.fieldIndex[HostAsciiUpper(table.fields[k].name)] = k;
}

void clsCatalogue::IndexOccurrence(size_t index) {
  m_stamp = NextCalcStamp();
  m_occurrenceIndex[HostAsciiUpper(m_occurrences[index].name)] = index;
  m_occurrenceById[m_occurrences[index].id] = index;
}

void clsCatalogue::IndexLayout(size_t index) {
  m_stamp = NextCalcStamp();
  m_layoutIndex[HostAsciiUpper(m_layouts[index].name)] = index;
  m_layoutById[m_layouts[index].id] = index;
}

stcBaseTable* clsCatalogue::MutableBaseTable(long id) {
  // The stamp changes before the lookup, even for an unknown id, because the caller may alter the
  // table through the returned pointer.
  m_stamp = NextCalcStamp();
  auto found = m_baseTableById.find(id);
  return found == m_baseTableById.end() ? nullptr : &m_baseTables[found->second];
}

stcLayout* clsCatalogue::MutableLayout(long id) {
  m_stamp = NextCalcStamp();
  auto found = m_layoutById.find(id);
  return found == m_layoutById.end() ? nullptr : &m_layouts[found->second];
}

}  // namespace zqvhost
