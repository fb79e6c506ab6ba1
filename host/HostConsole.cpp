#include "host/HostConsole.h"

#include <cstdlib>
#include <memory>

#include "host/Fixtures.h"
#include "host/FunctionRegistry.h"
#include "host/HostBridge.h"
#include "host/HostCalc.h"
#include "host/HostSettings.h"
#include "host/MessageDriver.h"
#include "host/OpenFiles.h"
#include "host/SqlLexer.h"
#include "host/SqlWiring.h"

namespace zqvhost {

namespace {

const char kConsoleUsage[] =
    "Usage:\n"
    "  zqvhost console FILE [--create FIXTURE] [--plugin MODULE] [--profile NAME]\n"
    "                       [--no-file-sql]\n"
    "FIXTURE: one-table, two-occurrences, portal, layout-like-occurrence or\n"
    "table-without-fields (a new file is made from it).\n"
    "--no-file-sql: the file SQL call answers 1223, as a host without it.\n"
    "Type one calculation per line; its result is printed, one value per line.\n"
    "A line that begins with SELECT, INSERT, UPDATE, CREATE, ALTER, DROP or\n"
    "DELETE is SQL: a select prints one row per line, its values separated\n"
    "by \" | \"; an insert or update prints how many records it wrote.\n"
    "Commands:\n"
    "  .layout NAME   show a layout in the window (its first record)\n"
    "  .record ID     go to a record of the layout's table\n"
    "  .where         the file, layout and record calculations run in\n"
    "  .set FIELD = CALCULATION\n"
    "                 write the calculation's result into a field of the\n"
    "                 current record (through the record pipeline)\n"
    "  .idle LEVEL    send Idle to the plug-in\n"
    "  .help          this text\n"
    "  .quit          leave (so does the end of the input)\n";

const struct {
  const char* name;
  enumFixture fixture;
} kFixtures[] = {{"one-table", kFixtureOneTable},
                 {"two-occurrences", kFixtureTwoOccurrences},
                 {"portal", kFixturePortal},
                 {"layout-like-occurrence", kFixtureLayoutLikeOccurrence},
                 {"table-without-fields", kFixtureTableWithoutFields}};

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
  return s.substr(b, e - b);
}

// A result with one value per line.
std::string Printable(const std::string& text) {
  std::string out;
  for (char c : text) out += c == '\r' ? '\n' : c;
  return out;
}

// Whether a line is SQL: its first word is one that begins a statement.
bool IsSql(const std::string& line) {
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
  const std::string verb = statement.substr(0, 6);
  if (error.Failed()) {
    out << "? error " << error.code << ": " << error.message << "\n";
  } else if (SqlEqualsNoCase(verb, "SELECT")) {
    for (const auto& row : result.rows) {
      for (size_t c = 0; c < row.size(); ++c) out << (c ? " | " : "") << Printable(row[c].text);
      out << "\n";
    }
  } else if (SqlEqualsNoCase(verb, "INSERT") || SqlEqualsNoCase(verb, "UPDATE")) {
    out << result.changes << (result.changes == 1 ? " record" : " records") << " written.\n";
  } else {
    out << "Done.\n";
  }
}

// ".set FIELD = CALCULATION": evaluates the calculation in the front window
// and writes its result into the field of the window's current record, as a
// user's entry would be written. Answers what to print.
std::string SetField(const std::string& assignment, clsDatabaseFile& file, const clsOpenFiles& files,
                     clsHostCalcWiring& calc, clsHostSqlWiring& sql) {
  const size_t equals = assignment.find('=');
  const std::string name = Trim(assignment.substr(0, equals));
  if (equals == std::string::npos || name.empty()) return "Type .set FIELD = CALCULATION.";
  const std::string calculation = Trim(assignment.substr(equals + 1));
  const stcWindow* window = files.Window(file.Name());
  const stcLayout* layout = window ? file.Catalogue().LayoutById(window->layoutId) : nullptr;
  const stcOccurrence* occurrence = layout ? file.Catalogue().OccurrenceById(layout->occurrenceId) : nullptr;
  if (!occurrence || window->recordId == 0) return "There is no current record.";
  const stcField* field = file.Catalogue().FindField(occurrence->baseTableId, name);
  if (!field) return "The field \"" + name + "\" is not in the table \"" + occurrence->name + "\".";
  clsHostValue value;
  if (const int code = calc.EvaluateInFront(calculation, &value))
    return "? error " + std::to_string(code) + ": " + CalcErrorText(code);
  clsSqlExecutor* executor = sql.Executor(file);
  if (!executor) return "No file is open.";
  const stcSqlError error =
      executor->Pipeline().Modify(occurrence->baseTableId, window->recordId, {{field->id, value}});
  if (error.Failed()) return "? error " + std::to_string(error.code) + ": " + error.message;
  return "Set \"" + field->name + "\".";
}

}  // namespace

int RunHostConsole(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
  if (args.size() < 2 || args[1].empty() || args[1][0] == '-') {
    err << kConsoleUsage;
    return 2;
  }
  clsHostSettings settings;
  std::string plugin, fixture;
  bool fileSql = true;
  for (size_t i = 2; i < args.size(); ++i) {
    if (args[i] == "--no-file-sql") {
      fileSql = false;
    } else if ((args[i] == "--plugin" || args[i] == "--profile" || args[i] == "--create") && i + 1 < args.size()) {
      if (args[i] == "--plugin") {
        plugin = args[++i];
      } else if (args[i] == "--create") {
        fixture = args[++i];
      } else {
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

  clsFunctionRegistry registry;
  clsHostBridge bridge(registry);
  clsOpenFiles files;
  clsHostCalcWiring wiring(bridge, settings, registry, files);
  clsHostSqlWiring sqlWiring(bridge, wiring, files);
  sqlWiring.SetFileSqlAvailable(fileSql);
  clsDatabaseFile* file = nullptr;
  std::string error;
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
  if (error.empty()) error = files.Open(args[1], &file);
  if (!error.empty()) {
    err << "zqvhost: " << error << "\n";
    return 1;
  }
  std::unique_ptr<clsMessageDriver> driver;
  if (!plugin.empty()) {
    driver.reset(new clsMessageDriver(settings, registry));
    fmx::int32 answer = 0;
    error = driver->Load(plugin);
    if (error.empty()) error = driver->Init(&answer);
    if (error.empty() && driver->State() != kPluginState_Running)
      error = "the plug-in refused to load (Init answered " + std::to_string(answer) + ").";
    if (!error.empty()) {
      err << "zqvhost: " << error << "\n";
      return 1;
    }
  }
  out << "File \"" << file->Name() << "\" is open; type .help for the commands.\n";

  std::string line;
  while (std::getline(in, line)) {
    std::string text = Trim(line);
    if (text.empty()) continue;
    if (text[0] == '.') {
      size_t blank = text.find(' ');
      std::string command = text.substr(0, blank);
      std::string value = blank == std::string::npos ? std::string() : Trim(text.substr(blank + 1));
      if (command == ".quit" || command == ".exit") break;
      if (command == ".help") {
        out << kConsoleUsage;
      } else if (command == ".layout") {
        error = files.GoToLayout(file->Name(), value);
        out << (error.empty() ? "Layout \"" + value + "\".\n" : error + "\n");
      } else if (command == ".record") {
        char* end = nullptr;
        long long id = std::strtoll(value.c_str(), &end, 10);
        error = value.empty() || *end ? "A record id is a number." : files.GoToRecord(file->Name(), id);
        out << (error.empty() ? "Record " + value + ".\n" : error + "\n");
      } else if (command == ".where") {
        const stcWindow* window = files.Window(file->Name());
        const stcLayout* layout = file->Catalogue().LayoutById(window->layoutId);
        out << "File \"" << file->Name() << "\", layout \"" << (layout ? layout->name : std::string()) << "\", record "
            << window->recordId << ".\n";
      } else if (command == ".set") {
        out << SetField(value, *file, files, wiring, sqlWiring) << "\n";
      } else if (command == ".idle") {
        if (!driver) {
          out << "No plug-in is loaded.\n";
        } else {
          error = driver->Idle(static_cast<fmx::uint8>(std::atoi(value.c_str())));
          out << (error.empty() ? "Idle " + value + ".\n" : error + "\n");
        }
      } else {
        out << "Unknown command \"" << command << "\"; type .help for the commands.\n";
      }
      continue;
    }
    if (IsSql(text)) {
      stcSqlResult rows;
      clsSqlExecutor* sql = sqlWiring.Executor(*file);
      const stcSqlError sqlError =
          sql ? sql->Execute(text, rows) : stcSqlError::Make(kSqlErrFileMissing, "No file is open.");
      PrintSql(text, sqlError, rows, out);
      continue;
    }
    clsHostValue result;
    int code = wiring.EvaluateInFront(text, &result);
    if (code)
      out << "? error " << code << ": " << CalcErrorText(code) << "\n";
    else
      out << Printable(result.AsText()) << "\n";
  }
  if (driver) {
    error = driver->Shutdown();
    if (!error.empty()) err << "zqvhost: Shutdown: " << error << "\n";
  }
  return 0;
}

}  // namespace zqvhost
