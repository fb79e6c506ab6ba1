/*
 * Implements the console subcommand. RunHostConsole parses the options, creates the file from a
 * fixture when asked, loads the plug-in, and opens the file. It then reads lines until .quit or
 * the end of input and shuts the session down. RunConsoleLine sends each line to a dot command, to
 * SQL through IsSql and PrintSql, or to evaluation in the front window. All of these share one
 * clsHostSession. ConsoleTrim and ConsolePrintable shape what goes in and what comes out.
 */
#include "host/HostConsole.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>

#include "host/Fixtures.h"
#include "host/HostBuild.h"
#include "host/FunctionRegistry.h"
#include "host/HostBridge.h"
#include "host/HostCalc.h"
#include "host/HostSettings.h"
#include "host/MessageDriver.h"
#include "host/HostSession.h"
#include "host/OpenFiles.h"
#include "host/SqlLexer.h"
#include "host/SqlWiring.h"

namespace zqvhost {

namespace {

// Printed on every usage error and by .help.
const char kConsoleUsage[] =
    "Usage:\n"
    "  zqvhost console FILE [--create FIXTURE] [--plugin MODULE] [--profile NAME]\n"
    "                       [--no-file-sql]\n"
    "FIXTURE: one-table, two-occurrences, portal, layout-like-occurrence,\n"
    "table-without-fields or empty (a new file is made from it).\n"
    "--no-file-sql: the file SQL call answers 1223, as a host without it.\n"
    "Type one calculation per line; its result is printed, one value per line.\n"
    "A line that begins with SELECT, INSERT, UPDATE, CREATE TABLE, ALTER TABLE\n"
    "... ADD or DROP TABLE is SQL: a select prints one row per line, its values\n"
    "separated by \" | \"; an insert or update prints how many records it wrote.\n"
    "Commands:\n"
    "  .layout NAME   show a layout in the window (its first record)\n"
    "  .record ID     go to a record of the layout's table\n"
    "  .where         the file, layout and record calculations run in\n"
    "  .set FIELD = CALCULATION\n"
    "                 write the calculation's result into a field of the\n"
    "                 current record (through the record pipeline)\n"
    "  .idle LEVEL    send Idle to the plug-in\n"
    "  .plugin-off    turn the plug-in off (its Shutdown message, the module\n"
    "                 unloaded), every file left open\n"
    "  .plugin-on     turn it on again (the module loaded again, its Init)\n"
    "  .reload-plugin both, the files left open\n"
    "Commands that build the file (names with blanks in double quotes):\n"
    "  .add-table TABLE\n"
    "  .add-field TABLE FIELD TYPE [OPTION...]\n"
    "                 TYPE: text, number, date, time, timestamp or container;\n"
    "                 OPTION: global, creation-timestamp, modification-timestamp,\n"
    "                 auto-enter=\"FORMULA\", replace, calculation=\"FORMULA\"\n"
    "  .add-occurrence NAME OCCURRENCE\n"
    "  .add-layout NAME OCCURRENCE [FIELD | OCCURRENCE::FIELD ...]\n"
    "  .before-delete TABLE \"FORMULA\"\n"
    "  .on-open \"FORMULA\"\n"
    "  .on-close \"FORMULA\"\n"
    "  .help          this text\n"
    "  .quit          leave (so does the end of the input)\n";

// Maps the --create names to fixtures; the same list is joined into the message shown when FILE
// does not exist.
const struct {
  const char* name;
  enumFixture fixture;
} kFixtures[] = {{"one-table", kFixtureOneTable},
                 {"two-occurrences", kFixtureTwoOccurrences},
                 {"portal", kFixturePortal},
                 {"layout-like-occurrence", kFixtureLayoutLikeOccurrence},
                 {"table-without-fields", kFixtureTableWithoutFields},
                 {"empty", kFixtureEmpty}};

// Whether a line is SQL: its first word is one that begins a statement.
bool IsSql(const std::string& line) {
  // Scans the leading letters; the word must be followed by a space or a tab, so "SELECT" alone or
  // "SELECT(" is not SQL. For "select * from t" the word "select" matches without regard to case.
  size_t end = 0;
  while (end < line.size() && ((line[end] >= 'A' && line[end] <= 'Z') || (line[end] >= 'a' && line[end] <= 'z'))) ++end;
  if (end == line.size() || (line[end] != ' ' && line[end] != '\t')) return false;
  const std::string word = line.substr(0, end);
  for (const char* verb : {"SELECT", "INSERT", "UPDATE", "CREATE", "ALTER", "DROP", "DELETE"}) {
    if (SqlEqualsNoCase(word, verb)) return true;
  }
  return false;
}

void PrintSql(const std::string& statement, const stcSqlError& error, const stcSqlResult& result, std::ostream& out) {
  // The first six characters are enough to tell SELECT, INSERT and UPDATE apart; any other
  // statement that succeeds prints "Done.".
  const std::string verb = statement.substr(0, 6);
  if (error.Failed()) {
    out << "? error " << error.code << ": " << error.message << "\n";
  } else if (SqlEqualsNoCase(verb, "SELECT")) {
    for (const auto& row : result.rows) {
      for (size_t c = 0; c < row.size(); ++c) out << (c ? " | " : "") << ConsolePrintable(row[c].text);
      out << "\n";
    }
  } else if (SqlEqualsNoCase(verb, "INSERT") || SqlEqualsNoCase(verb, "UPDATE")) {
    // For example, 1 change prints "1 record written." and 3 print "3 records written.".
    out << result.changes << (result.changes == 1 ? " record" : " records") << " written.\n";
  } else {
    out << "Done.\n";
  }
}

// ".set FIELD = CALCULATION": evaluates the calculation in the front window
// and writes its result into the field of the window's current record, as a
// user's entry would be written. Answers what to print; `failed` tells
// whether the field was left as it was.
std::string SetField(const std::string& assignment, clsHostSession& session, bool* failed) {
  *failed = true;
  // Splits at the first '=', so the calculation may contain '=' itself: ".set Qty = 1 = 1" gives
  // name "Qty" and calculation "1 = 1".
  const size_t equals = assignment.find('=');
  const std::string name = ConsoleTrim(assignment.substr(0, equals));
  // Without '=', substr(0, npos) takes the whole text, so the npos test is what rejects it.
  if (equals == std::string::npos || name.empty()) return "Type .set FIELD = CALCULATION.";
  const std::string calculation = ConsoleTrim(assignment.substr(equals + 1));
  clsDatabaseFile* file = session.Front();
  const stcWindow* window = file ? session.files.Window(file->Name()) : nullptr;
  // A front file whose window shows a record is required; record id 0 means none.
  if (!window || window->recordId == 0) return "There is no current record.";
  clsHostValue value;
  // A failed evaluation writes nothing and prints the failure line.
  if (const int code = session.calc.EvaluateInFront(calculation, &value))
    return session.calc.FailureLineInFront(calculation, code);
  // The write goes through the session's Edit, keyed by the field name as typed; its error text is
  // printed unchanged.
  const std::string error = session.Edit(std::string(), window->recordId, {{name, value}});
  if (!error.empty()) return error;
  // The field is looked up again so the message shows its name as the catalogue stores it.
  const stcLayout* layout = file->Catalogue().LayoutById(window->layoutId);
  const stcField* field = file->Catalogue().FindField(
      file->Catalogue().OccurrenceById(layout->occurrenceId)->baseTableId, name);
  *failed = false;
  return "Set \"" + field->name + "\".";
}

}  // namespace

// FILE must come first and must not look like an option.
int RunHostConsole(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
  if (args.size() < 2 || args[1].empty() || args[1][0] == '-') {
    err << kConsoleUsage;
    return 2;
  }
  clsHostSettings settings;
  std::string plugin, fixture;
  bool fileSql = true;
  // --plugin, --profile and --create take the next argument as their value; given as the last
  // argument, they fall through to "unknown option".
  for (size_t i = 2; i < args.size(); ++i) {
    if (args[i] == "--no-file-sql") {
      fileSql = false;
    } else if ((args[i] == "--plugin" || args[i] == "--profile" || args[i] == "--create") && i + 1 < args.size()) {
      if (args[i] == "--plugin") {
        plugin = args[++i];
      } else if (args[i] == "--create") {
        fixture = args[++i];
      } else {
        // A profile is applied as soon as it is read; an unknown one is a usage error, exit code
        // 2.
        std::string error = settings.ApplyProfile(args[++i]);
        if (!error.empty()) {
          err << "zqvhost: " << error << "\n";
          return 2;
        }
      }
    } else {
      err << "zqvhost: unknown option \"" << args[i] << "\".\n" << kConsoleUsage;
      return 2;
    }
  }

  clsHostSession session;
  session.settings = settings;
  session.sql.SetFileSqlAvailable(fileSql);
  std::string error;
  // An unknown fixture name is a usage error. A CreateFixture failure is kept in `error` and
  // reported below with exit code 1.
  if (!fixture.empty()) {
    const enumFixture* which = nullptr;
    for (const auto& f : kFixtures)
      if (fixture == f.name) which = &f.fixture;
    if (!which) {
      err << "zqvhost: unknown fixture \"" << fixture << "\".\n" << kConsoleUsage;
      return 2;
    }
    std::unique_ptr<clsDatabaseFile> made;
    error = CreateFixture(*which, args[1], &made);
  }
  // The plug-in first: the file's OnOpen calculation may call it.
  if (error.empty() && !plugin.empty()) error = session.LoadPlugin(plugin);
  std::string opened;
  std::error_code ec;
  // The existence check only applies when no fixture was asked for; a missing file ends with exit
  // code 1 and the list of fixture names.
  if (error.empty() && fixture.empty() && !std::filesystem::exists(std::filesystem::u8path(args[1]), ec)) {
    std::string names;
    for (const auto& f : kFixtures) names += std::string(names.empty() ? "" : ", ") + f.name;
    err << "zqvhost: there is no file \"" << args[1] << "\"; --create FIXTURE makes one (" << names << ").\n";
    return 1;
  }
  // `opened` receives the OnOpen calculation's answer, printed once the file is open.
  if (error.empty()) error = session.Open(args[1], &opened);
  if (!error.empty()) {
    err << "zqvhost: " << error << "\n";
    return 1;
  }
  out << "File \"" << session.Front()->Name() << "\" is open; type .help for the commands.\n";
  const std::string note = session.MissingPluginNote();
  if (!note.empty()) out << note << "\n";
  if (!opened.empty()) out << "OnOpen: " << ConsolePrintable(opened) << "\n";

  std::string line;
  // Each answer is flushed before the next line is read, so that a program
  // driving the console through a pipe sees it at once.
  while (out.flush() && std::getline(in, line)) {
    // Another client of the file may have changed its tables meanwhile.
    session.files.RefreshCatalogues();
    // A failed line does not end the loop; only kConsoleQuit does.
    if (RunConsoleLine(session, line, out) == kConsoleQuit) break;
  }
  std::vector<std::string> closed;
  // Shutdown runs however the loop ended, and each OnClose answer is printed. A shutdown error is
  // reported, but the exit code stays 0.
  error = session.Shutdown(&closed);
  for (const std::string& answer : closed) out << "OnClose " << ConsolePrintable(answer) << "\n";
  if (!error.empty()) err << "zqvhost: Shutdown: " << error << "\n";
  return 0;
}

// Carriage returns are stripped too, so lines from CRLF input compare cleanly: " .where\r" becomes
// ".where".
std::string ConsoleTrim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
  return s.substr(b, e - b);
}

std::string ConsolePrintable(const std::string& text) {
  std::string out;
  // A result whose values are separated by carriage returns prints one value per line.
  for (char c : text) out += c == '\r' ? '\n' : c;
  return out;
}

namespace {

// A line that begins with "." (blanks after the command removed).
enumConsoleAnswer RunConsoleCommand(clsHostSession& session, const std::string& command, const std::string& value,
                                    std::ostream& out) {
  // This may be null; the commands that need a file check for it below.
  clsDatabaseFile* file = session.Front();
  std::string error;
  if (command == ".quit" || command == ".exit") return kConsoleQuit;
  if (command == ".help") {
    out << kConsoleUsage;
    return kConsoleAnswered;
  }
  // Build commands run before the file check; they count as answered only when RunBuildCommand
  // returns empty text.
  if (IsBuildCommand(command)) return RunBuildCommand(session, command, value, out).empty() ? kConsoleAnswered : kConsoleFailed;
  if (!file && (command == ".layout" || command == ".record" || command == ".where" || command == ".set")) {
    out << "No file is open.\n";
    return kConsoleFailed;
  }
  if (command == ".layout") {
    // The name as it is, or in double quotes as scenarios write names.
    const std::string name =
        value.size() >= 2 && value.front() == '"' && value.back() == '"' ? value.substr(1, value.size() - 2) : value;
    error = session.files.GoToLayout(file->Name(), name);
    out << (error.empty() ? "Layout \"" + name + "\".\n" : error + "\n");
  } else if (command == ".record") {
    char* end = nullptr;
    // The whole value must be digits: "12x" leaves `end` on 'x' and is rejected, and so is an
    // empty value.
    long long id = std::strtoll(value.c_str(), &end, 10);
    error = value.empty() || *end ? "A record id is a number." : session.files.GoToRecord(file->Name(), id);
    out << (error.empty() ? "Record " + value + ".\n" : error + "\n");
  } else if (command == ".where") {
    const stcWindow* window = session.files.Window(file->Name());
    const stcLayout* layout = file->Catalogue().LayoutById(window->layoutId);
    out << "File \"" << file->Name() << "\", layout \"" << (layout ? layout->name : std::string()) << "\", record "
        << window->recordId << ".\n";
  } else if (command == ".set") {
    bool failed = false;
    out << SetField(value, session, &failed) << "\n";
    return failed ? kConsoleFailed : kConsoleAnswered;
  } else if (command == ".idle") {
    // atoi gives 0 for a value that is not a number, and the cast keeps the low byte, so "300" is
    // sent as 44.
    error = session.HasPlugin() ? session.Idle(1, static_cast<fmx::uint8>(std::atoi(value.c_str())))
                                : "No plug-in is loaded.";
    out << (error.empty() ? "Idle " + value + ".\n" : error + "\n");
  } else if (command == ".plugin-off" || command == ".plugin-on" || command == ".reload-plugin") {
    // The files stay open: nothing is closed or written out.
    if (!value.empty()) {
      out << "Write " << command << " alone on its line.\n";
      return kConsoleFailed;
    }
    error = command == ".plugin-off" ? session.PluginOff()
            : command == ".plugin-on" ? session.PluginOn()
                                      : session.ReloadPlugin();
    const char* done = command == ".plugin-off" ? "Plug-in turned off."
                       : command == ".plugin-on" ? "Plug-in turned on."
                                                 : "Plug-in reloaded.";
    out << (error.empty() ? std::string(done) : error) << "\n";
  } else {
    out << "Unknown command \"" << command << "\"; type .help for the commands.\n";
    return kConsoleFailed;
  }
  // Every branch that sets `error` ends here: empty means answered.
  return error.empty() ? kConsoleAnswered : kConsoleFailed;
}

}  // namespace

enumConsoleAnswer RunConsoleLine(clsHostSession& session, const std::string& line, std::ostream& out) {
  // A blank line is answered with no output.
  const std::string text = ConsoleTrim(line);
  if (text.empty()) return kConsoleAnswered;
  if (text[0] == '.') {
    // The command ends at the first space only, and the rest, trimmed, is its value: ".record 3"
    // gives ".record" and "3".
    const size_t blank = text.find(' ');
    const std::string value = blank == std::string::npos ? std::string() : ConsoleTrim(text.substr(blank + 1));
    return RunConsoleCommand(session, text.substr(0, blank), value, out);
  }
  // Tested before evaluation, so "SELECT a FROM t" goes to SQL and is never parsed as a
  // calculation.
  if (IsSql(text)) {
    stcSqlResult rows;
    const stcSqlError sqlError = session.Sql(text, &rows);
    PrintSql(text, sqlError, rows, out);
    return sqlError.Failed() ? kConsoleFailed : kConsoleAnswered;
  }
  clsHostValue result;
  const int code = session.calc.EvaluateInFront(text, &result);
  if (code) {
    out << session.calc.FailureLineInFront(text, code) << "\n";
    return kConsoleFailed;
  }
  out << ConsolePrintable(result.AsText()) << "\n";
  // A "?" result is printed but counts as a failure.
  return result.AsText() == "?" ? kConsoleFailed : kConsoleAnswered;
}

}  // namespace zqvhost
