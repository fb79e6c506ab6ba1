// The model's answers: a file built from fuzzed names of a table, an
// occurrence of it, a field and a layout (the input's lines, in that order;
// a missing or empty occurrence is the table itself), opened in the emulated
// host with the test build of the plug-in. Whatever names the host takes,
// StartupFile loads the model, an edit of the record through the layout is
// captured under the occurrence's ID, and idle time moves the change into the
// log under that ID, every row with its field's ID. Every input is a new
// start of the host (PluginStart.h). Names the host refuses end the input
// (the host hands every name as Unicode text, so a name that is not UTF-8 is
// never one it gives). A layout named like the table or the
// occurrence makes the host answer the layout's fields for that name: the
// model then reads the table's fields from the host's catalogue.
//
// An occurrence or a field whose name begins or ends with a blank cannot be
// told from its trimmed name: the model leaves it out, and StartupFile names
// it as not audited; an edit through such an occurrence, or of such a field
// only, is then not looked for.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/UTF8Codec.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/PluginStart.h"
#include "host/Catalogue.h"
#include "host/DatabaseFile.h"
#include "host/HostSession.h"

using namespace zqvhost;
using zqvfuzz::Fail;
namespace fs = std::filesystem;

namespace {

// Whether a name begins or ends with a blank (as trimming takes blanks: a
// space, a tab, CR or LF).
bool Padded(const std::string& name) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  return !name.empty() && (blank(name.front()) || blank(name.back()));
}

bool Holds(const std::string& answer, const std::string& line) {
  return ("\r" + answer + "\r").find("\r" + line + "\r") != std::string::npos;
}

bool WellFormed(const std::string& name) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(name.data());
  for (size_t at = 0; at < name.size();) {
    unsigned codePoint = 0;
    int bad = 0;
    const int length = UTF8ReadSequence(bytes + at, name.size() - at, &codePoint, &bad);
    if (length == 0) return false;
    at += static_cast<size_t>(length);
  }
  return true;
}

// The input's first four lines (a missing one empty).
std::vector<std::string> Names(const uint8_t* data, size_t size) {
  std::vector<std::string> names(1);
  for (size_t i = 0; i < size && names.size() <= 4; ++i) {
    if (data[i] == '\n') {
      names.emplace_back();
    } else {
      names.back() += static_cast<char>(data[i]);
    }
  }
  names.resize(4);
  return names;
}

int Shutdown(clsHostSession& session, const stcWindow& window) {
  zqvfuzz::EndHostProcess(session, window);
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> names = Names(data, size);
  const std::string& table = names[0];
  const std::string occurrence = names[1].empty() ? table : names[1];
  const std::string& field = names[2];
  const std::string& layout = names[3];

  for (const std::string& name : names)
    if (!WellFormed(name)) return 0;  // names the host never gives

  const std::string& root = zqvfuzz::PrivateFolder();
  std::error_code ignored;
  fs::remove_all(fs::path(root) / "home/.config/ZQV/ZQV Audit", ignored);  // the cache
  const std::string path = root + "/tmp/Model.zqvdb";
  for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(path + suffix, ignored);

  std::unique_ptr<clsDatabaseFile> file;
  if (!clsDatabaseFile::Create(path, &file).empty()) Fail("cannot create the file");
  {
    clsFileBuilder b(*file);
    b.Table(table).Field(field, kValueText).AuditFields().Record({{field, "a"}});
    if (occurrence != table) b.Occurrence(occurrence, table);
    b.Layout(layout, occurrence, {field});
    if (!b.Ok()) return 0;  // names the host refuses
  }

  clsHostSession session;
  std::string error = zqvfuzz::LoadPlugin(session);
  if (error.empty()) error = session.Adopt(std::move(file));
  if (error.empty()) error = session.files.GoToLayout("Model", layout);
  if (!error.empty()) Fail("cannot start the host: " + error);
  clsDatabaseFile* model = session.Front();
  const stcWindow* window = session.files.Window("Model");
  if (!model || !window) Fail("no front window");

  const std::string loaded = session.RunFileCalculation("ZQVAudit_StartupFile", *window);
  if (loaded.substr(0, loaded.find('\r')) != "Model loaded.") Fail("StartupFile answered: " + loaded);
  // Occurrences (the table's own, named like it, and the one given) and a
  // field with blanks around their names are named as not audited.
  for (const std::string& name : {table, occurrence})
    if (Padded(name) && !Holds(loaded, "Table not audited: \"" + name + "\" (its name begins or ends with a blank)"))
      Fail("StartupFile did not name the occurrence \"" + name + "\": " + loaded);
  if (Padded(occurrence)) return Shutdown(session, *window);
  if (Padded(field)) {
    if (!Holds(loaded, "Fields not audited in table \"" + occurrence +
                           "\" (their names begin or end with a blank): \"" + field + "\""))
      Fail("StartupFile did not name the field \"" + field + "\": " + loaded);
    return Shutdown(session, *window);
  }

  // One capture: the edit answers a trigger text under the occurrence's ID.
  error = session.Edit(std::string(), 1, {{field, clsHostValue::Text("b")}});
  if (!error.empty()) Fail("the edit failed: " + error);
  const stcOccurrence* shown = model->Catalogue().FindOccurrence(occurrence);
  const stcBaseTable* base = shown ? model->Catalogue().BaseTableOf(*shown) : nullptr;
  const stcField* trigger = base ? model->Catalogue().FindField(base->id, "ZQV Audit Trigger") : nullptr;
  if (!trigger) Fail("the table lost its trigger field");
  std::vector<clsHostValue> triggers;
  error = model->ReadColumn(base->id, trigger->id, &triggers);
  if (!error.empty() || triggers.size() != 1) Fail("cannot read the trigger field: " + error);
  const std::string text = triggers[0].AsText();
  const std::string id = std::to_string(shown->id);
  if (text.rfind("Last Audit Timestamp: ", 0) != 0 || text.find("\rTable ID: " + id + "\r") == std::string::npos)
    Fail("the edit answered: " + text);

  // One move: idle time makes the log table, then moves the entries.
  for (int i = 0; i < 8; ++i) {
    error = session.Driver()->Idle(0);
    if (!error.empty()) Fail("an idle message failed: " + error);
  }
  const stcOccurrence* log = model->Catalogue().FindOccurrence("ZQV Audit Log");
  const stcBaseTable* logTable = log ? model->Catalogue().BaseTableOf(*log) : nullptr;
  const stcField* value = logTable ? model->Catalogue().FindField(logTable->id, "Field Value") : nullptr;
  const stcField* tableID = logTable ? model->Catalogue().FindField(logTable->id, "Table ID") : nullptr;
  if (!value || !tableID) Fail("no audit log after idle time");
  std::vector<clsHostValue> values, ids;
  if (!model->ReadColumn(logTable->id, value->id, &values).empty() ||
      !model->ReadColumn(logTable->id, tableID->id, &ids).empty() || values.size() != ids.size())
    Fail("cannot read the audit log");
  bool moved = false;
  for (size_t i = 0; i < values.size(); ++i) moved = moved || (values[i].AsText() == "b" && ids[i].AsText() == id);
  if (!moved) Fail("the change did not reach the log under the occurrence's ID");
  // No row is logged without its field's ID (the history is looked up by it).
  const stcField* fieldID = model->Catalogue().FindField(logTable->id, "Field ID");
  std::vector<clsHostValue> fieldIDs;
  if (!fieldID || !model->ReadColumn(logTable->id, fieldID->id, &fieldIDs).empty()) Fail("cannot read the field IDs");
  for (const clsHostValue& logged : fieldIDs)
    if (logged.AsText().empty() || logged.AsText() == "0") Fail("a row was logged without its field's ID");

  return Shutdown(session, *window);
}
