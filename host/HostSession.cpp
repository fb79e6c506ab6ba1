/*
 * Carries out a user's actions on the emulated host so that the host's own calculations run where
 * the host runs them. Opening runs the file's OnOpen in its window. Closing brings the file's
 * window to the front and runs OnClose before the file goes. New records and edits go through the
 * SQL executor's record pipeline, from the window's layout and the target occurrence. A deletion
 * first asks clsHostCommit whether the before-delete calculation allows it. The plug-in lives in
 * m_driver, and its module path is kept so PluginOn can load it again; Shutdown closes the files
 * before the plug-in, once only, guarded by m_shutDown.
 */
#include "host/HostSession.h"

#include "host/HostCommit.h"

#include <memory>

namespace zqvhost {

clsHostSession::clsHostSession() = default;

// Shutdown here gives the files their OnClose and the plug-in its Shutdown message even when the
// run stopped early; after an explicit Shutdown this call does nothing because m_shutDown is set.
clsHostSession::~clsHostSession() {
  try {
    Shutdown();
  } catch (...) {
    // Nothing may leave a destructor; the members still end in order.
  }
}

std::string clsHostSession::LoadPlugin(const std::string& path) {
  if (m_driver) return "A plug-in is loaded already.";
  // The driver stays local until Load, Init and the running state all succeed, so a failed load
  // leaves m_driver null and HasPlugin false.
  std::unique_ptr<clsMessageDriver> driver(new clsMessageDriver(settings, registry));
  std::string error = driver->Load(path);
  fmx::int32 answer = 0;
  if (error.empty()) error = driver->Init(&answer);
  if (error.empty() && driver->State() != kPluginState_Running)
    error = "the plug-in refused to load (Init answered " + std::to_string(answer) + ").";
  if (!error.empty()) return error;
  m_driver = std::move(driver);
  m_pluginPath = path;
  // Cleared so that a session shut down earlier runs Shutdown again for this new plug-in.
  m_shutDown = false;
  return "";
}

std::string clsHostSession::PluginOff() {
  // m_driver is kept after turning off, so HasPlugin stays true and PluginOn can reuse the same
  // driver.
  if (!m_driver || m_driver->State() != kPluginState_Running) return "No plug-in is running.";
  return m_driver->Shutdown();
}

std::string clsHostSession::PluginOn() {
  // Needs the path kept by an earlier LoadPlugin; unlike LoadPlugin, a failed load here leaves the
  // driver in m_driver.
  if (m_pluginPath.empty()) return "No plug-in was loaded.";
  if (m_driver && m_driver->State() == kPluginState_Running) return "The plug-in is running already.";
  // m_driver is null only after Shutdown reset it, so a new driver is made then.
  if (!m_driver) m_driver.reset(new clsMessageDriver(settings, registry));
  std::string error = m_driver->Load(m_pluginPath);
  fmx::int32 answer = 0;
  if (error.empty()) error = m_driver->Init(&answer);
  if (error.empty() && m_driver->State() != kPluginState_Running)
    error = "the plug-in refused to load (Init answered " + std::to_string(answer) + ").";
  return error;
}

std::string clsHostSession::ReloadPlugin() {
  // PluginOn runs only when turning off succeeded; a plug-in that is not running answers "No
  // plug-in is running." and stays off.
  const std::string error = PluginOff();
  return error.empty() ? PluginOn() : error;
}

std::string clsHostSession::RunFileCalculation(const std::string& calculation, const stcWindow& window) {
  // An empty calculation answers "" without being evaluated.
  if (calculation.empty()) return "";
  clsHostValue value;
  const int code = CalcEvaluate(calculation, clsOpenFiles::ContextOf(window, &calc.Services()), &value);
  // The failure line is built from the same window's context, so it describes the calculation as
  // it ran there.
  if (code) return CalcFailureLine(calculation, clsOpenFiles::ContextOf(window, &calc.Services()), code);
  return value.AsText();
}

std::vector<std::string> clsHostSession::MissingFunctions(clsDatabaseFile& file) {
  const clsCatalogue& catalogue = file.Catalogue();
  // Every formula is paired with its table id: OnOpen and OnClose with 0, then each table's
  // before-delete, field and auto-enter formulas with that table.
  std::vector<std::pair<std::string, long>> formulas = {{catalogue.OnOpen(), 0}, {catalogue.OnClose(), 0}};
  for (const stcBaseTable& table : catalogue.BaseTables()) {
    formulas.emplace_back(table.beforeDelete, table.id);
    for (const stcField& field : table.fields) {
      formulas.emplace_back(field.formula, table.id);
      formulas.emplace_back(field.autoEnterFormula, table.id);
    }
  }
  std::vector<std::string> missing;
  for (const auto& formula : formulas) {
    if (formula.first.empty()) continue;
    stcCalcContext context;
    context.file = &file;
    context.services = &calc.Services();
    for (const stcOccurrence& occurrence : catalogue.Occurrences()) {
      // The check for 0 keeps the first occurrence of the formula's table, so field names in the
      // formula resolve against it.
      if (occurrence.baseTableId == formula.second && context.occurrenceId == 0) context.occurrenceId = occurrence.id;
    }
    // A name that is neither a field nor a known function, called with "("
    // or bare (as functions without arguments may be); the parse stops at
    // the first one.
    std::unique_ptr<clsCalculation> parsed;
    const int code = clsCalculation::Parse(formula.first, context, &parsed);
    std::string name;
    bool call = false;
    // Only the parse code and the text decide; CalcUnknownName reports the first unknown name, so
    // a formula adds at most one name.
    if (!CalcUnknownName(formula.first, context, code, &name, &call)) continue;
    bool seen = false;
    // A linear scan keeps each name once, in the order first met.
    for (const std::string& known : missing) seen = seen || known == name;
    if (!seen) missing.push_back(name);
  }
  return missing;
}

std::string clsHostSession::MissingPluginNote() {
  clsDatabaseFile* file = Front();
  if (!file) return "";
  const std::vector<std::string> missing = MissingFunctions(*file);
  if (missing.empty()) return "";
  std::string names;
  // Names are joined with ", ": missing {"A", "B"} gives "call A, B, which the loaded plug-in does
  // not register."
  for (const std::string& name : missing) names += (names.empty() ? "" : ", ") + name;
  return "Note: the calculations of \"" + file->Name() + "\" call " + names +
         (HasPlugin() ? ", which the loaded plug-in does not register."
                      : ", but no plug-in is loaded: name it with --plugin PATH.");
}

std::string clsHostSession::AfterOpen(clsDatabaseFile* file, std::string* answer) {
  const std::string formula = file->Catalogue().OnOpen();
  // Whatever OnOpen answers, including a "? error" line, goes only to `answer`; opening itself
  // never fails because of it.
  const std::string text = RunFileCalculation(formula, *files.Window(file->Name()));
  if (answer) *answer = text;
  return "";
}

std::string clsHostSession::Open(const std::string& path, std::string* answer) {
  if (answer) answer->clear();
  clsDatabaseFile* file = nullptr;
  const std::string error = files.Open(path, &file);
  if (!error.empty()) return error;
  return AfterOpen(file, answer);
}

std::string clsHostSession::Adopt(std::unique_ptr<clsDatabaseFile> made, std::string* answer) {
  if (answer) answer->clear();
  clsDatabaseFile* file = nullptr;
  const std::string error = files.Adopt(std::move(made), &file);
  if (!error.empty()) return error;
  return AfterOpen(file, answer);
}

std::string clsHostSession::Close(const std::string& name, std::string* answer) {
  if (answer) answer->clear();
  clsDatabaseFile* file = files.Find(name);
  if (!file) return "No file named \"" + name + "\" is open.";
  const std::string fileName = file->Name();
  // The window being closed is the active one while its calculation runs.
  std::string error = files.BringToFront(fileName);
  if (!error.empty()) return error;
  const std::string formula = file->Catalogue().OnClose();
  const std::string text = RunFileCalculation(formula, *files.Window(fileName));
  if (answer) *answer = text;
  // The file closes whatever OnClose answered.
  return files.Close(fileName);
}

void clsHostSession::CloseAll(std::vector<std::string>* answers) {
  while (clsDatabaseFile* front = files.Front()) {
    const std::string name = front->Name();
    std::string answer;
    // Each pass must remove the front file, so a failed Close is followed by a plain close;
    // otherwise the loop would meet the same file forever.
    if (!Close(name, &answer).empty()) files.Close(name);  // never left open
    if (answers && !answer.empty()) answers->push_back(name + ": " + answer);
  }
}

std::string clsHostSession::Shutdown(std::vector<std::string>* answers) {
  if (m_shutDown) return "";
  // Set before anything else, so a call made while closing returns at once.
  m_shutDown = true;
  CloseAll(answers);
  if (!m_driver) return "";
  // A plug-in turned off has had its Shutdown message.
  const std::string error = m_driver->State() == kPluginState_Running ? m_driver->Shutdown() : std::string();
  // After the reset HasPlugin is false and PluginOn would make a new driver.
  m_driver.reset();
  return error;
}

std::string clsHostSession::Target(const std::string& occurrence, const stcWindow** window,
                                   const stcOccurrence** layoutOccurrence, const stcOccurrence** target) {
  // When no file is open, none of the output pointers is set.
  clsDatabaseFile* file = files.Front();
  if (!file) return "No file is open.";
  *window = files.Window(file->Name());
  const clsCatalogue& c = file->Catalogue();
  const stcLayout* layout = c.LayoutById((*window)->layoutId);
  *layoutOccurrence = layout ? c.OccurrenceById(layout->occurrenceId) : nullptr;
  if (occurrence.empty()) {
    *target = *layoutOccurrence;
    if (!*target) return "The window of \"" + file->Name() + "\" shows no layout.";
  } else {
    *target = c.FindOccurrence(occurrence);
    if (!*target) return "No table occurrence named \"" + occurrence + "\" in \"" + file->Name() + "\".";
  }
  return "";
}

std::string clsHostSession::FieldValues(const stcOccurrence& occurrence, const tNamedValues& values,
                                        tFieldValues* out) {
  const clsCatalogue& c = files.Front()->Catalogue();
  for (const auto& item : values) {
    // Fields are looked up in the occurrence's base table; the first unknown name stops the loop,
    // leaving `out` with the values already converted.
    const stcField* field = c.FindField(occurrence.baseTableId, item.first);
    if (!field) return "The field \"" + item.first + "\" is not in the table \"" + occurrence.name + "\".";
    out->emplace_back(field->id, item.second.ConvertTo(field->type));
  }
  return "";
}

std::string clsHostSession::Edit(const std::string& occurrence, int64_t recordId, const tNamedValues& values) {
  const stcWindow* window = nullptr;
  const stcOccurrence *own = nullptr, *target = nullptr;
  std::string error = Target(occurrence, &window, &own, &target);
  if (!error.empty()) return error;
  clsDatabaseFile& file = *window->file;
  tFieldValues fieldValues;
  // Checks run in order: target, fields, record; nothing is written until all pass.
  if (!(error = FieldValues(*target, values, &fieldValues)).empty()) return error;
  if (!file.RecordExists(target->baseTableId, recordId))
    return "Record " + std::to_string(recordId) + " of \"" + target->name + "\" is missing.";
  // Only a record of the layout's own table becomes current; a portal row's edit leaves the
  // current record as it was.
  if (own && own->baseTableId == target->baseTableId && !(error = files.GoToRecord(file.Name(), recordId)).empty())
    return error;
  clsSqlExecutor* executor = sql.Executor(file);
  if (!executor) return "No file is open.";
  const stcSqlError written =
      executor->Pipeline().Modify(target->baseTableId, recordId, fieldValues, {window->layoutId, target->id});
  // "? error CODE: message" is the failure form, the same shape RunFileCalculation uses for a
  // failed calculation.
  return written.Failed() ? "? error " + std::to_string(written.code) + ": " + written.message : "";
}

std::string clsHostSession::New(const std::string& occurrence, const tNamedValues& values, int64_t* recordId) {
  const stcWindow* window = nullptr;
  const stcOccurrence *own = nullptr, *target = nullptr;
  std::string error = Target(occurrence, &window, &own, &target);
  if (!error.empty()) return error;
  clsDatabaseFile& file = *window->file;
  tFieldValues fieldValues;
  if (!(error = FieldValues(*target, values, &fieldValues)).empty()) return error;
  clsSqlExecutor* executor = sql.Executor(file);
  if (!executor) return "No file is open.";
  int64_t id = 0;
  const stcSqlError written =
      executor->Pipeline().Create(target->baseTableId, fieldValues, &id, {window->layoutId, target->id});
  if (written.Failed()) return "? error " + std::to_string(written.code) + ": " + written.message;
  // The id is reported only when the write succeeded.
  if (recordId) *recordId = id;
  // A new record of the layout's table becomes the window's current record; one made through a
  // portal occurrence does not.
  if (own && own->baseTableId == target->baseTableId) return files.GoToRecord(file.Name(), id);
  return "";
}

std::string clsHostSession::Delete(int64_t recordId, bool* deleted, std::string* answer) {
  *deleted = false;
  answer->clear();
  const stcWindow* window = nullptr;
  const stcOccurrence *own = nullptr, *target = nullptr;
  std::string error = Target(std::string(), &window, &own, &target);
  if (!error.empty()) return error;
  clsDatabaseFile& file = *window->file;
  // A non-zero id is first made current, so the before-delete calculation sees that record.
  if (recordId != 0 && !(error = files.GoToRecord(file.Name(), recordId)).empty()) return error;
  if (window->recordId == 0) return "There is no current record.";
  recordId = window->recordId;
  // A denial is no error: it returns "" with `deleted` still false and the calculation's text in
  // `answer`.
  if (!clsHostCommit::DeletionAllowed(clsOpenFiles::ContextOf(*window, &calc.Services()), answer)) return "";
  if (!(error = file.DeleteRecord(target->baseTableId, recordId)).empty()) return error;
  *deleted = true;
  // The window shows the next record, else the last, else none.
  std::vector<int64_t> ids;
  if (!(error = file.RecordIds(target->baseTableId, &ids)).empty()) return error;
  int64_t next = 0;
  // With ids 3 and 8 left after deleting 5, next is 3, then 8, which is past 5 and stops the loop;
  // deleting 8 from 3, 5, 8 leaves next at 5, the last.
  for (int64_t id : ids) {
    next = id;
    if (id > recordId) break;
  }
  if (next != 0) return files.GoToRecord(file.Name(), next);
  const stcLayout* layout = file.Catalogue().LayoutById(window->layoutId);
  // Going to the window's own layout again leaves it with no current record.
  return files.GoToLayout(file.Name(), layout->name);  // no record left: none is current
}

stcSqlError clsHostSession::Sql(const std::string& statement, stcSqlResult* result) {
  clsDatabaseFile* file = files.Front();
  clsSqlExecutor* executor = file ? sql.Executor(*file) : nullptr;
  if (!executor) return stcSqlError::Make(kSqlErrFileMissing, "No file is open.");
  // The statement runs in the context of the front window's layout.
  return executor->Execute(statement, *result, files.Window(file->Name())->layoutId);
}

std::string clsHostSession::Idle(int count, fmx::uint8 level) {
  if (!m_driver) return "No plug-in is loaded.";
  for (int i = 0; i < count; ++i) {
    // Catalogues are refreshed before each message so the plug-in sees what the previous one
    // changed; a count of 0 or less sends nothing and returns "".
    files.RefreshCatalogues();
    const std::string error = m_driver->Idle(level);
    if (!error.empty()) return error;
  }
  return "";
}

int64_t clsHostSession::TotalChanges() const {
  int64_t total = 0;
  // A sum of each open file's change counter; Settle compares it before and after each idle
  // message.
  for (clsDatabaseFile* file : files.Files()) total += file->Db().TotalChanges();
  return total;
}

bool clsHostSession::Settle(std::string* error, int quiet, int limit) {
  error->clear();
  if (!m_driver) {
    *error = "No plug-in is loaded.";
    return false;
  }
  int calm = 0;
  for (int sent = 0; sent < limit; ++sent) {
    // An idle message that sent SQL was busy even when it wrote nothing
    // (a cached entry dropped as a repeat of the logged value, say).
    const int64_t before = TotalChanges();
    const int64_t statements = sql.StatementCount();
    files.RefreshCatalogues();
    *error = m_driver->Idle(0);
    if (!error->empty()) return false;
    // Any busy message resets calm to 0; with quiet 10, messages 1 to 3 writing and 4 to 13 calm,
    // Settle returns true after message 13.
    calm = TotalChanges() == before && sql.StatementCount() == statements ? calm + 1 : 0;
    if (calm >= quiet) return true;
  }
  *error = "The plug-in still wrote after " + std::to_string(limit) + " idle messages.";
  return false;
}

}  // namespace zqvhost
