/*
 * Writes the records of one database file in a fixed order. First it checks that every given field
 * id exists in the table and is a normal field. Then it adds auto-entered creation and
 * modification time stamps the caller did not supply, writes inside a transaction, runs the
 * optional auto-enter hook and commits. SetGlobals writes global fields with the same check but
 * with no time stamps, transaction or hook.
 */
#include "host/RecordPipeline.h"

#include <ctime>

namespace zqvhost {

clsRecordPipeline::clsRecordPipeline(clsDatabaseFile& file)
    : m_file(file), m_clock([]() { return HostLocalTimestamp(static_cast<int64_t>(std::time(nullptr))); }) {}

// Only normal fields can be written; Check rejects the others and AddTimestamps skips them.
bool clsRecordPipeline::Writable(const stcField& field) { return field.kind == kFieldNormal; }

stcSqlError clsRecordPipeline::Check(const stcBaseTable& table, const tFieldValues& values) const {
  // Stops at the first bad field; an unknown id is reported by its number.
  for (const auto& item : values) {
    const stcField* field = m_file.Catalogue().FieldById(table.id, item.first);
    if (!field) {
      return stcSqlError::Make(kSqlErrFieldMissing,
                               "Field " + std::to_string(item.first) + " is missing in table \"" + table.name + "\"");
    }
    if (!Writable(*field)) {
      return stcSqlError::Make(kSqlErrCannotModify, "Field \"" + field->name + "\" cannot be modified");
    }
  }
  return stcSqlError::Ok();
}

void clsRecordPipeline::AddTimestamps(const stcBaseTable& table, bool created, tFieldValues& values) const {
  clsHostValue now;
  bool haveNow = false;
  for (const auto& field : table.fields) {
    // Modification stamps apply to every write, and creation stamps only when a record is created.
    const bool stamp = (field.autoEnter == kAutoEnterModificationTimestamp) ||
                       (created && field.autoEnter == kAutoEnterCreationTimestamp);
    // Global fields are skipped because they belong to the table, not to the record.
    if (!stamp || field.global || !Writable(field)) continue;
    bool given = false;
    for (const auto& item : values) given = given || item.first == field.id;
    // A value the caller gave for a stamp field wins over the clock.
    if (given) continue;
    // The clock is read on first need, so every stamp field in one write gets the same moment, and
    // the clock is not read when no field needs a stamp.
    if (!haveNow) {
      now = m_clock();
      haveNow = true;
    }
    // Converted to the field's type, so a date field keeps the date part of the time stamp.
    values.emplace_back(field.id, now.ConvertTo(field.type));
  }
}

stcSqlError clsRecordPipeline::AfterWrite(const stcWriteOrigin& origin, long baseTableId, int64_t recordId,
                                          bool created, const tFieldValues& values) {
  if (!m_autoEnter) return stcSqlError::Ok();
  std::vector<long> ids;
  ids.reserve(values.size());
  // Only the ids reach the hook, including those of the stamp fields just added.
  for (const auto& item : values) ids.push_back(item.first);
  const std::string error = m_autoEnter(m_file, origin, baseTableId, recordId, created, ids);
  if (!error.empty()) return stcSqlError::Make(kSqlErrInvalid, error);
  return stcSqlError::Ok();
}

stcSqlError clsRecordPipeline::Create(long baseTableId, const tFieldValues& given, int64_t* recordId,
                                      const stcWriteOrigin& origin) {
  const stcBaseTable* table = m_file.Catalogue().BaseTableById(baseTableId);
  if (!table) return stcSqlError::Make(kSqlErrTableMissing, "Table " + std::to_string(baseTableId) + " is missing");
  stcSqlError err = Check(*table, given);
  if (err.Failed()) return err;
  // A copy, so the caller's list is not changed by the added stamps.
  tFieldValues values = given;
  AddTimestamps(*table, true, values);
  // Opened after the checks, so a rejected field does not start a transaction.
  XSqliteDb::Transaction tx(m_file.Db());
  if (!tx.Error().empty()) return stcSqlError::Make(kSqlErrInvalid, tx.Error());
  int64_t id = 0;
  std::string error = m_file.NewRecord(baseTableId, values, &id);
  if (!error.empty()) return stcSqlError::Make(kSqlErrInvalid, error);
  // The hook runs before the commit and receives the new record's id; an error from it returns
  // before Commit.
  err = AfterWrite(origin, baseTableId, id, true, values);
  if (err.Failed()) return err;
  error = tx.Commit();
  if (!error.empty()) return stcSqlError::Make(kSqlErrInvalid, error);
  // The id is reported only after a successful commit.
  if (recordId) *recordId = id;
  return stcSqlError::Ok();
}

stcSqlError clsRecordPipeline::Modify(long baseTableId, int64_t recordId, const tFieldValues& given,
                                      const stcWriteOrigin& origin) {
  const stcBaseTable* table = m_file.Catalogue().BaseTableById(baseTableId);
  if (!table) return stcSqlError::Make(kSqlErrTableMissing, "Table " + std::to_string(baseTableId) + " is missing");
  stcSqlError err = Check(*table, given);
  if (err.Failed()) return err;
  tFieldValues values = given;
  AddTimestamps(*table, false, values);
  XSqliteDb::Transaction tx(m_file.Db());
  if (!tx.Error().empty()) return stcSqlError::Make(kSqlErrInvalid, tx.Error());
  std::string error = m_file.SetFields(baseTableId, recordId, values);
  if (!error.empty()) return stcSqlError::Make(kSqlErrInvalid, error);
  err = AfterWrite(origin, baseTableId, recordId, false, values);
  if (err.Failed()) return err;
  error = tx.Commit();
  if (!error.empty()) return stcSqlError::Make(kSqlErrInvalid, error);
  return stcSqlError::Ok();
}

stcSqlError clsRecordPipeline::SetGlobals(long baseTableId, const tFieldValues& values) {
  const stcBaseTable* table = m_file.Catalogue().BaseTableById(baseTableId);
  if (!table) return stcSqlError::Make(kSqlErrTableMissing, "Table " + std::to_string(baseTableId) + " is missing");
  stcSqlError err = Check(*table, values);
  if (err.Failed()) return err;
  for (const auto& item : values) {
    const stcField* field = m_file.Catalogue().FieldById(baseTableId, item.first);
    // Check has already confirmed that every id exists, so field is not null here.
    if (!field->global) {
      return stcSqlError::Make(kSqlErrCannotModify, "Field \"" + field->name + "\" is not a global field");
    }
  }
  // Record id 0: the globals of the table, no record.
  const std::string error = m_file.SetFields(baseTableId, 0, values);
  if (!error.empty()) return stcSqlError::Make(kSqlErrInvalid, error);
  return stcSqlError::Ok();
}

}  // namespace zqvhost
