/*
 * Implements the build commands shared by the console and scenarios. RunBuildCommand splits the
 * rest of the line with ScenarioWords and checks that a front file exists. It then dispatches on
 * the command name to a branch that unquotes its words and resolves tables or occurrences in the
 * file's catalogue. That branch calls the matching clsDatabaseFile method. Each branch either
 * leaves an error text or writes a confirmation, and every error is also written to out.
 * IsBuildCommand answers from kCommands, so a new command needs both an entry there and a branch
 * in RunBuildCommand.
 */
#include "host/HostBuild.h"

#include <vector>

#include "host/HostScenario.h"
#include "host/HostSession.h"

namespace zqvhost {

namespace {

// The TYPE word is compared exactly, so "Text" is rejected.
const struct {
  const char* name;
  enumValueType type;
} kTypes[] = {{"text", kValueText}, {"number", kValueNumber},       {"date", kValueDate},
              {"time", kValueTime}, {"timestamp", kValueTimestamp}, {"container", kValueContainer}};

const char* const kCommands[] = {".add-table",    ".add-field", ".add-occurrence", ".add-layout",
                                 ".before-delete", ".on-open",   ".on-close"};

// A word's text when it is "NAME=value": the unquoted value; else false.
bool OptionValue(const std::string& word, const std::string& name, std::string* value) {
  // Comparing name.size()+1 characters checks for the prefix "NAME=". With the name "auto-enter",
  // the word auto-enter="A + 1" yields the rest after the equals sign, passed through
  // ScenarioUnquote.
  if (word.compare(0, name.size() + 1, name + "=") != 0) return false;
  *value = ScenarioUnquote(word.substr(name.size() + 1));
  return true;
}

// The field a .add-field line describes (words after TABLE).
std::string FieldDef(const std::vector<std::string>& words, stcFieldDef* def) {
  // words[0] is the table. AddField has already ensured there are at least three words, so
  // words[1] and words[2] exist.
  def->name = ScenarioUnquote(words[1]);
  const std::string typeName = ScenarioUnquote(words[2]);
  bool known = false;
  for (const auto& t : kTypes) {
    if (typeName == t.name) {
      def->type = t.type;
      known = true;
    }
  }
  if (!known) return "A field type is text, number, date, time, timestamp or container, not " + typeName + ".";
  // Options apply in order, so a later auto-enter option overrides an earlier one. "auto-enter=X
  // creation-timestamp" ends as a creation timestamp, with autoEnterFormula still set to X.
  for (size_t i = 3; i < words.size(); ++i) {
    const std::string& word = words[i];
    std::string formula;
    if (word == "global") {
      def->global = true;
    } else if (word == "creation-timestamp") {
      def->autoEnter = kAutoEnterCreationTimestamp;
    } else if (word == "modification-timestamp") {
      def->autoEnter = kAutoEnterModificationTimestamp;
    } else if (word == "replace") {
      def->autoEnterReplace = true;
    } else if (OptionValue(word, "auto-enter", &formula)) {
      def->autoEnter = kAutoEnterCalculation;
      def->autoEnterFormula = formula;
    } else if (OptionValue(word, "calculation", &formula)) {
      def->kind = kFieldCalculation;
      def->formula = formula;
      // A calculation field is marked unstored.
      def->stored = false;
    } else {
      return "Unknown field option " + word +
             "; the options are global, creation-timestamp, modification-timestamp, auto-enter=\"FORMULA\", "
             "replace and calculation=\"FORMULA\".";
    }
  }
  // This check runs after all options, so "replace" may come before or after auto-enter=.
  if (def->autoEnterReplace && def->autoEnter != kAutoEnterCalculation)
    return "replace goes with auto-enter=\"FORMULA\".";
  return "";
}

std::string AddField(clsDatabaseFile& file, const std::vector<std::string>& words, std::ostream& out) {
  if (words.size() < 3) return "Write .add-field TABLE FIELD TYPE [OPTION...].";
  // TABLE is looked up as a base table, not as an occurrence.
  const stcBaseTable* table = file.Catalogue().FindBaseTable(ScenarioUnquote(words[0]));
  if (!table) return "No table named \"" + ScenarioUnquote(words[0]) + "\" in \"" + file.Name() + "\".";
  stcFieldDef def;
  std::string error = FieldDef(words, &def);
  // The file's AddField runs only when the definition parsed without error.
  if (error.empty()) error = file.AddField(table->id, def);
  if (error.empty()) out << "Field \"" << def.name << "\" added to \"" << table->name << "\".\n";
  return error;
}

std::string AddLayout(clsHostSession& session, clsDatabaseFile& file, const std::vector<std::string>& words,
                      std::ostream& out) {
  if (words.size() < 2) return "Write .add-layout NAME OCCURRENCE [FIELD...].";
  const std::string name = ScenarioUnquote(words[0]);
  const std::string occurrence = ScenarioUnquote(words[1]);
  const std::string fileName = file.Name();
  // This is read before the layout is added. A window with layoutId 0 shows no layout and is moved
  // to the new one at the end.
  const bool showsNone = session.files.Window(fileName)->layoutId == 0;
  // Built with the builder, which names what is missing; its layout stays
  // (without the fields that follow a missing one) when one is.
  std::string error;
  {
    clsFileBuilder builder(file);
    std::vector<std::string> fields;
    for (size_t i = 2; i < words.size(); ++i) fields.push_back(ScenarioUnquote(words[i]));
    builder.Layout(name, occurrence, fields);
    // The error is read inside the scope, while the builder still exists.
    error = builder.Error();
  }
  if (!error.empty()) return error;
  out << "Layout \"" << name << "\" added.\n";
  // If GoToLayout fails, its error is returned even though the layout was already added and
  // reported.
  return showsNone ? session.files.GoToLayout(fileName, name) : "";
}

}  // namespace

bool IsBuildCommand(const std::string& command) {
  for (const char* name : kCommands) {
    if (command == name) return true;
  }
  return false;
}

std::string RunBuildCommand(clsHostSession& session, const std::string& command, const std::string& rest,
                            std::ostream& out) {
  std::vector<std::string> words;
  std::string error;
  clsDatabaseFile* file = session.Front();
  // An unclosed quote is reported before a missing front file.
  if (!ScenarioWords(rest, &words)) {
    error = "A quote is not closed.";
  } else if (!file) {
    error = "No file is open.";
  } else if (command == ".add-table") {
    if (words.size() != 1) {
      error = "Write .add-table TABLE.";
    } else if ((error = file->AddTable(ScenarioUnquote(words[0]))).empty()) {
      out << "Table \"" << ScenarioUnquote(words[0]) << "\" added.\n";
    }
  } else if (command == ".add-field") {
    error = AddField(*file, words, out);
  } else if (command == ".add-occurrence") {
    // The lookup runs only when there are exactly two words, so words[1] is never read out of
    // range.
    const stcOccurrence* of = words.size() == 2 ? file->Catalogue().FindOccurrence(ScenarioUnquote(words[1])) : nullptr;
    if (words.size() != 2) {
      error = "Write .add-occurrence NAME OCCURRENCE.";
    } else if (!of) {
      error = "No table occurrence named \"" + ScenarioUnquote(words[1]) + "\" in \"" + file->Name() + "\".";
    } else if ((error = file->AddOccurrence(of->baseTableId, ScenarioUnquote(words[0]))).empty()) {
      out << "Occurrence \"" << ScenarioUnquote(words[0]) << "\" added.\n";
    }
  } else if (command == ".add-layout") {
    error = AddLayout(session, *file, words, out);
  } else if (command == ".before-delete") {
    const stcBaseTable* table = words.size() == 2 ? file->Catalogue().FindBaseTable(ScenarioUnquote(words[0])) : nullptr;
    if (words.size() != 2) {
      error = "Write .before-delete TABLE \"FORMULA\".";
    } else if (!table) {
      error = "No table named \"" + ScenarioUnquote(words[0]) + "\" in \"" + file->Name() + "\".";
    } else if ((error = file->SetBeforeDelete(table->id, ScenarioUnquote(words[1]))).empty()) {
      out << "Before a deletion in \"" << table->name << "\": " << ScenarioUnquote(words[1]) << "\n";
    }
  } else if (command == ".on-open" || command == ".on-close") {
    const bool open = command == ".on-open";
    if (words.size() != 1) {
      error = "Write " + command + " \"FORMULA\".";
    } else {
      const std::string formula = ScenarioUnquote(words[0]);
      error = open ? file->SetOnOpen(formula) : file->SetOnClose(formula);
      if (error.empty()) out << (open ? "On opening: " : "On closing: ") << formula << "\n";
    }
  } else {
    error = "Unknown command \"" + command + "\".";
  }
  // Errors from every branch are written here once and also returned.
  if (!error.empty()) out << error << "\n";
  return error;
}

}  // namespace zqvhost
