/*
 * Makes record edits, creations and deletions in an open file's window the way the host makes
 * them. Find turns a file and occurrence name into the file, a write origin (the window's layout
 * and the occurrence) and the occurrence's base table. Write converts text values to each field's
 * type and commits them through the file's SQL pipeline, then optionally reads back the trigger
 * field. Edit and Create wrap Write, and Delete runs the host's deletion check from the same
 * origin first. Each method answers an error text, empty on success.
 */
#include "tests/e2e/CommitFixture.h"

#include "host/CalcEngine.h"
#include "host/HostCommit.h"
#include "host/RecordPipeline.h"

namespace e2e {

using namespace zqvhost;

struct clsCommitFixture::stcTarget {
  clsDatabaseFile* file = nullptr;
  stcWriteOrigin origin;
  const stcBaseTable* table = nullptr;
};

// Fails in a fixed order: file or window not open, then unknown occurrence, then no base table.
// Both the file and its window must exist.
std::string clsCommitFixture::Find(const std::string& file, const std::string& occurrence, stcTarget* target) const {
  target->file = m_files.Find(file);
  const stcWindow* window = m_files.Window(file);
  if (!target->file || !window) return "File \"" + file + "\" is not open.";
  const stcOccurrence* found = target->file->Catalogue().FindOccurrence(occurrence);
  if (!found) return "No table occurrence \"" + occurrence + "\".";
  target->origin.layoutId = window->layoutId;
  target->origin.occurrenceId = found->id;
  target->table = target->file->Catalogue().BaseTableOf(*found);
  return target->table ? "" : "No base table of \"" + occurrence + "\".";
}

std::string clsCommitFixture::Write(const std::string& file, const std::string& occurrence, const tValues& values,
                                    bool create, int64_t* record, std::string* trigger) {
  stcTarget target;
  std::string error = Find(file, occurrence, &target);
  if (!error.empty()) return error;
  tFieldValues fields;
  for (const auto& value : values) {
    const stcField* field = target.file->Catalogue().FindField(target.table->id, value.first);
    if (!field) return "No field \"" + value.first + "\".";
    // Each value arrives as text and is converted to the field's type. An unknown field name stops
    // the write before anything is committed.
    fields.emplace_back(field->id, clsHostValue::Text(value.second).ConvertTo(field->type));
  }
  // The host's own pipeline of the file: its clock and its commit.
  clsSqlExecutor* sql = m_sql.Executor(*target.file);
  if (!sql) return "No SQL for the file.";
  // Create stores the new record's id through record, while Modify reads the id from it.
  const stcSqlError written = create ? sql->Pipeline().Create(target.table->id, fields, record, target.origin)
                                     : sql->Pipeline().Modify(target.table->id, *record, fields, target.origin);
  if (written.Failed()) return written.message;
  // Without a trigger pointer the commit alone is the result.
  if (!trigger) return "";
  const stcField* field = target.file->Catalogue().FindField(target.table->id, "ZQV Audit Trigger");
  if (!field) return "The table has no trigger field.";
  clsHostValue stored;
  // *trigger is set from stored whatever ReadStored answers, and ReadStored's error becomes the
  // method's answer.
  error = target.file->ReadStored(target.table->id, *record, field->id, &stored);
  *trigger = stored.AsText();
  return error;
}

std::string clsCommitFixture::Edit(const std::string& file, const std::string& occurrence, int64_t record,
                                   const tValues& values, std::string* trigger) {
  // Passes the address of its own copy of record, so Modify reads the id and nothing flows back to
  // the caller.
  return Write(file, occurrence, values, false, &record, trigger);
}

std::string clsCommitFixture::Create(const std::string& file, const std::string& occurrence, const tValues& values,
                                     int64_t* record, std::string* trigger) {
  return Write(file, occurrence, values, true, record, trigger);
}

std::string clsCommitFixture::Delete(const std::string& file, const std::string& occurrence, int64_t record,
                                     std::string* answer) {
  stcTarget target;
  const std::string error = Find(file, occurrence, &target);
  if (!error.empty()) return error;
  stcCalcContext context;
  context.file = target.file;
  context.layoutId = target.origin.layoutId;
  context.occurrenceId = target.origin.occurrenceId;
  context.recordId = record;
  context.services = &m_calc.Services();
  // A refusal is not an error. answer holds the calculation's reply and the method returns empty
  // without deleting.
  if (!clsHostCommit::DeletionAllowed(context, answer)) return "";
  return target.file->DeleteRecord(target.table->id, record);
}

}  // namespace e2e
