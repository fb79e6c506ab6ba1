/*
 * Runs a table's auto-enter calculations after each record write and decides from the table's
 * before-delete calculation whether a deletion may go on. Install hands AutoEnter to the record
 * pipeline as its hook. AutoEnter first collects the field ids, then builds one calculation
 * context from the write's origin and evaluates and stores each field's result in turn. m_depth
 * counts AutoEnter calls running one inside another, through clsDepthCount, so a write made from
 * inside a calculation sees the raised depth. DeletionAllowed is static and uses none of that
 * state.
 */
#include "host/HostCommit.h"

#include <cmath>

namespace zqvhost {

namespace {

// The occurrence a write's calculations read fields through: the write's own
// when it shows the record's table, else the table's first occurrence.
long OccurrenceFor(const clsCatalogue& catalogue, long baseTableId, long wanted) {
  // The write's own occurrence is used only when it shows this base table; otherwise the first
  // matching occurrence in catalogue order wins, and 0 when the table has none.
  const stcOccurrence* occurrence = catalogue.OccurrenceById(wanted);
  if (occurrence && occurrence->baseTableId == baseTableId) return occurrence->id;
  for (const stcOccurrence& candidate : catalogue.Occurrences())
    if (candidate.baseTableId == baseTableId) return candidate.id;
  return 0;
}

// Scope guard: it raises the counter on construction and lowers it on destruction, so every return
// path out of AutoEnter restores the depth.
struct clsDepthCount {
  explicit clsDepthCount(int& depth) : m_depth(depth) { ++m_depth; }
  ~clsDepthCount() { --m_depth; }
  int& m_depth;
};

}  // namespace

void clsHostCommit::Install(clsRecordPipeline& pipeline) {
  // The hook's bool and id-list arguments are ignored: every eligible auto-enter field is
  // considered on every write.
  pipeline.SetAutoEnterCalculations([this](clsDatabaseFile& file, const stcWriteOrigin& origin, long baseTableId,
                                           int64_t recordId, bool, const std::vector<long>&) {
    return AutoEnter(file, origin, baseTableId, recordId);
  });
}

std::string clsHostCommit::AutoEnter(clsDatabaseFile& file, const stcWriteOrigin& origin, long baseTableId,
                                     int64_t recordId) {
  const clsCatalogue& catalogue = file.Catalogue();
  const stcBaseTable* table = catalogue.BaseTableById(baseTableId);
  if (!table) return "Table " + std::to_string(baseTableId) + " does not exist.";
  // The ids first: a calculation may change the schema (a plug-in adding its
  // tables), which moves the catalogue's entries.
  std::vector<long> fieldIds;
  for (const stcField& field : table->fields)
    if (field.autoEnter == kAutoEnterCalculation && !field.global && clsRecordPipeline::Writable(field))
      fieldIds.push_back(field.id);
  // With nothing to calculate, the depth is left untouched.
  if (fieldIds.empty()) return "";

  // Raised before any evaluation, so a nested write started by a plug-in call inside CalcEvaluate
  // sees it; for example, the 17th nested AutoEnter has m_depth 17, above 16, and evaluates
  // nothing.
  clsDepthCount depth(m_depth);
  stcCalcContext context;
  context.file = &file;
  // A layout id the catalogue does not know becomes 0.
  context.layoutId = catalogue.LayoutById(origin.layoutId) ? origin.layoutId : 0;
  context.occurrenceId = OccurrenceFor(catalogue, baseTableId, origin.occurrenceId);
  context.recordId = recordId;
  context.services = &m_services;
  for (long fieldId : fieldIds) {
    // Looked up again on every pass, because an earlier calculation may have changed the schema
    // and moved the catalogue's entries.
    const stcField* field = file.Catalogue().FieldById(baseTableId, fieldId);
    if (!field) continue;  // removed by an earlier calculation
    // Formula and type are copied now, since evaluation may move the catalogue entry `field`
    // points into.
    const std::string formula = field->autoEnterFormula;
    const enumValueType type = field->type;
    // A non-replacing calculation only fills an empty field; a failure to read the stored value
    // ends the whole run with that error.
    if (!field->autoEnterReplace) {
      clsHostValue current;
      const std::string error = file.ReadStored(baseTableId, recordId, fieldId, &current);
      if (!error.empty()) return error;
      if (!current.IsEmpty()) continue;
    }
    clsHostValue value;
    // Past the depth limit the formula is not evaluated at all and counts as a generic error.
    const int code = m_depth > kMaxCommitDepth ? static_cast<int>(kCalcErrGeneric) : CalcEvaluate(formula, context, &value);
    if (code != kCalcOk) value = clsHostValue::Text("?");
    // The value is converted to the field's type before storing. A refusal stops the loop, and
    // results already stored for earlier fields stay.
    const std::string error = file.SetFields(baseTableId, recordId, {{fieldId, value.ConvertTo(type)}});
    if (!error.empty()) return error;
  }
  return "";
}

bool clsHostCommit::DeletionAllowed(const stcCalcContext& context, std::string* answer) {
  answer->clear();
  // Without a file or with record id 0 the deletion is refused.
  if (!context.file || context.recordId == 0) return false;
  const clsCatalogue& catalogue = context.file->Catalogue();
  const stcOccurrence* occurrence = catalogue.OccurrenceById(context.occurrenceId);
  const stcBaseTable* table = occurrence ? catalogue.BaseTableOf(*occurrence) : nullptr;
  if (!table) return false;
  // A table without a before-delete calculation allows the deletion and leaves `answer` empty.
  if (table->beforeDelete.empty()) return true;
  const std::string formula = table->beforeDelete;
  clsHostValue value;
  // Any non-zero evaluation code refuses the deletion and puts "? error" and the code into
  // `answer`.
  if (const int code = CalcEvaluate(formula, context, &value)) {
    *answer = "? error " + std::to_string(code);
    return false;
  }
  *answer = value.AsText();
  // Only a number that is finite and non-zero allows it: a text "1", an empty number, 0 and NaN
  // all keep the record.
  return value.Type() == kValueNumber && !value.IsEmpty() && std::isfinite(value.AsNumber()) &&
         value.AsNumber() != 0;
}

}  // namespace zqvhost
