/*
 * Carries out the builder's calls through clsDatabaseFile, turning names into ids with the file's
 * catalogue. Each call does nothing once an error is kept, and Fail keeps only the first error.
 * Field calls only queue definitions in m_pending. Every other call first runs Flush, which hands
 * the whole queue to AddFields for the current table in one batch, so later name lookups see those
 * fields. m_table is the current table; it is 0 until Table first succeeds.
 */
#include "host/DatabaseFile.h"

namespace zqvhost {

// Always returns false; a later error never replaces the first one.
bool clsFileBuilder::Fail(const std::string& error) {
  if (m_error.empty()) m_error = error;
  return false;
}

void clsFileBuilder::Flush() {
  if (m_pending.empty()) return;
  // The queue is emptied before the error check, so definitions queued after a failure are thrown
  // away instead of being written at a later flush.
  std::vector<stcFieldDef> pending;
  pending.swap(m_pending);
  if (!m_error.empty()) return;
  // AddFields is all or none: when it fails, no field of the batch exists in the file.
  std::string error = m_file.AddFields(m_table, pending);
  if (!error.empty()) Fail(error);
}

clsFileBuilder& clsFileBuilder::Table(const std::string& name) {
  // Flushing first puts the previous table's queued fields into that table, not into the new one.
  Flush();
  if (!m_error.empty()) return *this;
  std::string error = m_file.AddTable(name, &m_table);
  if (!error.empty()) Fail(error);
  return *this;
}

clsFileBuilder& clsFileBuilder::Field(const stcFieldDef& def) {
  if (!m_error.empty()) return *this;
  // m_table is still 0 only when no Table call has been made, because a failed Table call leaves
  // an error that stops this call earlier.
  if (m_table == 0) {
    Fail("No table to add the field \"" + def.name + "\" to.");
    return *this;
  }
  m_pending.push_back(def);
  return *this;
}

clsFileBuilder& clsFileBuilder::Field(const std::string& name, enumValueType type) {
  stcFieldDef def;
  def.name = name;
  def.type = type;
  return Field(def);
}

clsFileBuilder& clsFileBuilder::Global(const std::string& name, enumValueType type) {
  stcFieldDef def;
  def.name = name;
  def.type = type;
  def.global = true;
  return Field(def);
}

clsFileBuilder& clsFileBuilder::Calculation(const std::string& name, enumValueType resultType,
                                            const std::string& formula, bool stored) {
  stcFieldDef def;
  def.name = name;
  def.type = resultType;
  def.kind = kFieldCalculation;
  def.formula = formula;
  def.stored = stored;
  return Field(def);
}

clsFileBuilder& clsFileBuilder::Summary(const std::string& name, enumSummaryOp op, const std::string& fieldName) {
  // Flushing first lets the source be a field queued in the same batch. Count results are numbers;
  // other operations take the source's type, so a total of a number field is a number.
  Flush();
  if (!m_error.empty()) return *this;
  const stcField* source = m_file.Catalogue().FindField(m_table, fieldName);
  if (!source) {
    Fail("No field \"" + fieldName + "\" to summarise.");
    return *this;
  }
  stcFieldDef def;
  def.name = name;
  def.type = op == kSummaryCount ? kValueNumber : source->type;
  def.kind = kFieldSummary;
  def.summaryOp = op;
  def.summaryFieldId = source->id;
  return Field(def);
}

clsFileBuilder& clsFileBuilder::AuditFields(const std::string& recordFunction) {
  stcFieldDef timestamp;
  timestamp.name = "ZQV Audit Timestamp";
  timestamp.type = kValueTimestamp;
  timestamp.autoEnter = kAutoEnterModificationTimestamp;
  Field(timestamp);
  stcFieldDef trigger;
  trigger.name = "ZQV Audit Trigger";
  trigger.type = kValueText;
  trigger.autoEnter = kAutoEnterCalculation;
  // With the default function name this reads "ZQVAudit_Record(ZQV Audit Timestamp; ZQV Audit
  // Trigger)", naming both fields queued here.
  trigger.autoEnterFormula = recordFunction + "(ZQV Audit Timestamp; ZQV Audit Trigger)";
  trigger.autoEnterReplace = true;
  return Field(trigger);
}

clsFileBuilder& clsFileBuilder::Occurrence(const std::string& name, const std::string& ofOccurrence) {
  Flush();
  if (!m_error.empty()) return *this;
  // The new occurrence shares the named occurrence's base table; the current table does not
  // change.
  const stcOccurrence* base = m_file.Catalogue().FindOccurrence(ofOccurrence);
  if (!base) {
    Fail("No table occurrence \"" + ofOccurrence + "\".");
    return *this;
  }
  std::string error = m_file.AddOccurrence(base->baseTableId, name);
  if (!error.empty()) Fail(error);
  return *this;
}

clsFileBuilder& clsFileBuilder::Layout(const std::string& name, const std::string& occurrence,
                                       const std::vector<std::string>& fields) {
  Flush();
  if (!m_error.empty()) return *this;
  const clsCatalogue& catalogue = m_file.Catalogue();
  const stcOccurrence* own = catalogue.FindOccurrence(occurrence);
  if (!own) {
    Fail("No table occurrence \"" + occurrence + "\".");
    return *this;
  }
  long ownId = own->id;
  long layoutId = 0;
  std::string error = m_file.AddLayout(name, ownId, &layoutId);
  if (!error.empty()) {
    Fail(error);
    return *this;
  }
  for (const std::string& item : fields) {
    // Each item starts from the layout's own occurrence. An item splits at its first "::", so
    // "Invoices::Total" looks up Total in the base table of the occurrence Invoices.
    const stcOccurrence* through = catalogue.OccurrenceById(ownId);
    std::string fieldName = item;
    size_t sep = item.find("::");
    if (sep != std::string::npos) {
      through = catalogue.FindOccurrence(item.substr(0, sep));
      fieldName = item.substr(sep + 2);
    }
    const stcField* field = through ? catalogue.FindField(through->baseTableId, fieldName) : nullptr;
    if (!field) {
      Fail("No field \"" + item + "\" for layout \"" + name + "\".");
      return *this;
    }
    // If this fails, the layout stays in the file with the fields added before it.
    error = m_file.AddLayoutField(layoutId, through->id, field->id);
    if (!error.empty()) {
      Fail(error);
      return *this;
    }
  }
  return *this;
}

clsFileBuilder& clsFileBuilder::Record(const std::vector<std::pair<std::string, std::string>>& values,
                                       const std::string& occurrence) {
  Flush();
  if (!m_error.empty()) return *this;
  // With no occurrence named, the record goes to the current table. Any unknown field name fails
  // before a record is written.
  long table = m_table;
  if (!occurrence.empty()) {
    const stcOccurrence* occ = m_file.Catalogue().FindOccurrence(occurrence);
    if (!occ) {
      Fail("No table occurrence \"" + occurrence + "\".");
      return *this;
    }
    table = occ->baseTableId;
  }
  tFieldValues fieldValues;
  for (const auto& item : values) {
    const stcField* field = m_file.Catalogue().FindField(table, item.first);
    if (!field) {
      Fail("No field \"" + item.first + "\" for the record.");
      return *this;
    }
    // Text is converted to the field's type, so "3.5" becomes a number for a number field.
    fieldValues.emplace_back(field->id, clsHostValue::Text(item.second).ConvertTo(field->type));
  }
  std::string error = m_file.NewRecord(table, fieldValues);
  if (!error.empty()) Fail(error);
  return *this;
}

clsFileBuilder& clsFileBuilder::BeforeDelete(const std::string& formula) {
  Flush();
  if (!m_error.empty()) return *this;
  // Unlike OnOpen and OnClose, this calculation belongs to a base table, so a current table is
  // needed.
  if (m_table == 0) {
    Fail("No table for the calculation before a deletion.");
    return *this;
  }
  std::string error = m_file.SetBeforeDelete(m_table, formula);
  if (!error.empty()) Fail(error);
  return *this;
}

clsFileBuilder& clsFileBuilder::OnOpen(const std::string& formula) {
  // OnOpen needs no table, but it still flushes so queued fields are written first.
  Flush();
  if (!m_error.empty()) return *this;
  std::string error = m_file.SetOnOpen(formula);
  if (!error.empty()) Fail(error);
  return *this;
}

clsFileBuilder& clsFileBuilder::OnClose(const std::string& formula) {
  Flush();
  if (!m_error.empty()) return *this;
  std::string error = m_file.SetOnClose(formula);
  if (!error.empty()) Fail(error);
  return *this;
}

}  // namespace zqvhost
