#include "tests/e2e/CommitFixture.h"

#include "host/CalcEngine.h"
#include "host/RecordPipeline.h"

namespace e2e {

using namespace zqvhost;

struct clsCommitFixture::stcTarget {
  clsDatabaseFile* file = nullptr;
  long layoutId = 0;
  long occurrenceId = 0;
  const stcBaseTable* table = nullptr;
};

std::string clsCommitFixture::Find(const std::string& file, const std::string& occurrence, stcTarget* target) const {
  target->file = m_files.Find(file);
  const stcWindow* window = m_files.Window(file);
  if (!target->file || !window) return "File \"" + file + "\" is not open.";
  const stcOccurrence* found = target->file->Catalogue().FindOccurrence(occurrence);
  if (!found) return "No table occurrence \"" + occurrence + "\".";
  target->layoutId = window->layoutId;
  target->occurrenceId = found->id;
  target->table = target->file->Catalogue().BaseTableOf(*found);
  return target->table ? "" : "No base table of \"" + occurrence + "\".";
}

std::string clsCommitFixture::Evaluate(const stcTarget& target, int64_t record, const std::string& calculation,
                                       std::string* answer) {
  stcCalcContext context;
  context.file = target.file;
  context.layoutId = target.layoutId;
  context.occurrenceId = target.occurrenceId;
  context.recordId = record;
  context.services = &m_calc.Services();
  clsHostValue result;
  const int code = CalcEvaluate(calculation, context, &result);
  if (code != 0) return "Calculation error " + std::to_string(code) + ": " + calculation;
  *answer = result.AsText();
  return "";
}

// The trigger field's calculation and the storing of its answer.
std::string clsCommitFixture::Commit(const stcTarget& target, int64_t record, std::string* trigger) {
  const stcField* field = target.file->Catalogue().FindField(target.table->id, "ZQV Audit Trigger");
  if (!field) return "The table has no trigger field.";
  std::string answer;
  std::string error = Evaluate(target, record, field->autoEnterFormula, &answer);
  if (!error.empty()) return error;
  if (trigger) *trigger = answer;
  return target.file->SetFields(target.table->id, record, {{field->id, clsHostValue::Text(answer)}});
}

namespace {

// The values by field ID, converted to the fields' types.
std::string FieldValues(const clsDatabaseFile& file, const stcBaseTable& table,
                        const clsCommitFixture::tValues& values, tFieldValues* out) {
  for (const auto& value : values) {
    const stcField* field = file.Catalogue().FindField(table.id, value.first);
    if (!field) return "No field \"" + value.first + "\".";
    out->emplace_back(field->id, clsHostValue::Text(value.second).ConvertTo(field->type));
  }
  return "";
}

// A pipeline of its own, without auto-enter calculations: the fixture runs
// the trigger itself. Its clock is the host's.
clsRecordPipeline PipelineOf(clsDatabaseFile& file, clsHostCalcWiring& calc) {
  clsRecordPipeline pipeline(file);
  clsHostCalcServices* services = &calc.Services();
  pipeline.SetClock([services]() { return HostLocalTimestamp(services->Now()); });
  return pipeline;
}

}  // namespace

std::string clsCommitFixture::Edit(const std::string& file, const std::string& occurrence, int64_t record,
                                   const tValues& values, std::string* trigger) {
  stcTarget target;
  tFieldValues fields;
  std::string error = Find(file, occurrence, &target);
  if (error.empty()) error = FieldValues(*target.file, *target.table, values, &fields);
  if (!error.empty()) return error;
  const stcSqlError written = PipelineOf(*target.file, m_calc).Modify(target.table->id, record, fields);
  if (written.Failed()) return written.message;
  return Commit(target, record, trigger);
}

std::string clsCommitFixture::Create(const std::string& file, const std::string& occurrence, const tValues& values,
                                     int64_t* record, std::string* trigger) {
  stcTarget target;
  tFieldValues fields;
  std::string error = Find(file, occurrence, &target);
  if (error.empty()) error = FieldValues(*target.file, *target.table, values, &fields);
  if (!error.empty()) return error;
  const stcSqlError written = PipelineOf(*target.file, m_calc).Create(target.table->id, fields, record);
  if (written.Failed()) return written.message;
  return Commit(target, *record, trigger);
}

std::string clsCommitFixture::Delete(const std::string& file, const std::string& occurrence, int64_t record,
                                     std::string* answer) {
  stcTarget target;
  std::string error = Find(file, occurrence, &target);
  if (error.empty()) error = Evaluate(target, record, "ZQVAudit_RecordDelete", answer);
  if (!error.empty() || *answer != "1") return error;
  return target.file->DeleteRecord(target.table->id, record);
}

}  // namespace e2e
