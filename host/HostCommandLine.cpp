/*
 * Reads the zqvhost command line and runs the `plugin` subcommand itself: it loads one plug-in
 * module with no file open, prints its identification strings, sends Init, performs the listed
 * actions in order and sends Shutdown. Options are parsed into stcPluginRun before anything is
 * loaded, so a usage error stops the run before the module is touched. The bridge is set to answer
 * every calculation and SQL request as a host without a file would, before the module loads.
 * RunZqvhost sends console, scenario and demo to their own runners and everything else here. Exit
 * status is 0 for success, 1 for a failure while running and 2 for a usage error.
 */
#include "host/HostCommandLine.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "host/FunctionRegistry.h"
#include "host/HostBridge.h"
#include "host/HostCallbacks.h"
#include "host/HostConsole.h"
#include "host/HostDemo.h"
#include "host/HostScenario.h"
#include "host/HostSettings.h"
#include "host/MessageDriver.h"

namespace zqvhost {

namespace {

// The lines of `plugin` that its own usage and the summary share.
const char kProfileOption[] = "  --profile NAME        host profile: 8.0, 8.5, 10, 11 (default) or 12\n";
// Shared by SummaryUsage and PluginUsage, so the two usage texts cannot drift apart.
const char kAppTypeOption[] =
    "  --app-type N          (plugin) application type sent with Init (0-2 desktop,\n"
    "                        3+ server)\n";
const char kPluginActions[] =
    "Actions of plugin, in the order given, after Init; Shutdown follows them:\n"
    "  --list                list the registered functions\n"
    "  --call NAME [ARG...]  call a registered function; an ARG is text, or TYPE:VALUE\n"
    "                        with TYPE text, number, date, time, timestamp or boolean\n"
    "  --idle LEVEL          send Idle with a level (0 to 255)\n"
    "  --prefs               send DoAppPreferences\n";

// Every subcommand with every option: `help`, and a command line that names
// no subcommand.
std::string SummaryUsage() {
  return std::string(
             "Usage:\n"
             "  zqvhost plugin MODULE [options] [actions]\n"
             "  zqvhost console FILE [--create FIXTURE] [--plugin MODULE] [--profile NAME] [--no-file-sql]\n"
             "  zqvhost scenario SCRIPT [--plugin MODULE|none] [--dir FOLDER] [--profile NAME]\n"
             "                   [--no-file-sql]\n"
             "  zqvhost demo [--plugin MODULE] [--dir FOLDER]\n"
             "  zqvhost help\n"
             "Options:\n"
             "  --plugin MODULE       the plug-in module to load (a path; a bare file name is\n"
             "                        one in the current folder); scenario and demo load the\n"
             "                        one beside zqvhost without it, and scenario none with\n"
             "                        --plugin none\n") +
         kProfileOption +
         "  --create FIXTURE      make FILE first: one-table, two-occurrences, portal,\n"
         "                        layout-like-occurrence, table-without-fields or empty\n"
         "  --no-file-sql         the host's file SQL call answers error 1223, as a host\n"
         "                        that has none\n"
         "  --dir FOLDER          where a scenario's relative paths lead (default: a new\n"
         "                        folder under the temporary folder), or where the demo\n"
         "                        makes its folder\n" +
         kAppTypeOption + kPluginActions +
         "The console's commands (also in scenarios): type .help in the console, or\n"
         "see docs/zqvhost.md, which also lists the directives of scenarios.\n";
}

// `plugin`'s own usage: without MODULE, or after an option it does not know.
std::string PluginUsage() {
  return std::string(
             "Usage:\n"
             "  zqvhost plugin MODULE [--profile NAME] [--app-type N] [actions]\n"
             "Loads MODULE (a path; a bare file name is one in the current folder), shows\n"
             "its identification strings, sends Init, the actions and Shutdown; no file\n"
             "is open.\n"
             "Options:\n") +
         kProfileOption + kAppTypeOption + kPluginActions;
}

// kind is the option text as typed ("--list", "--call", …). values holds its operands: for --call
// the function name first, then the raw ARG strings; for --idle the level text.
struct stcAction {
  std::string kind;
  std::vector<std::string> values;
};

bool ParseNumber(const std::string& text, long min, long max, long* out) {
  // An empty string is refused here because strtol would read it as 0.
  if (text.empty()) return false;
  char* end = nullptr;
  long value = std::strtol(text.c_str(), &end, 10);
  // Trailing characters are refused, so "12x" fails. strtol's leading whitespace and sign are
  // accepted, and an out-of-range value clamped by strtol still fails the bounds check.
  if (*end || value < min || value > max) return false;
  *out = value;
  return true;
}

std::string Quoted(const fmx::Text& text) {
  std::string s = text.GetUTF8();
  std::string out = "\"";
  for (char c : s) {
    // CR, LF, double quotes and backslashes are escaped so that each value prints on one line. For
    // example, a"b prints as "a\"b".
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string Hex(fmx::uint32 value) {
  char buffer[16];
  // At least four hex digits: 0x2A prints as 0x002A, and wider values use more digits.
  std::snprintf(buffer, sizeof buffer, "0x%04X", value);
  return buffer;
}

void ListFunctions(const clsFunctionRegistry& registry, std::ostream& out) {
  std::vector<stcRegisteredFunction> entries = registry.List();
  out << "Functions (" << entries.size() << "):\n";
  for (const stcRegisteredFunction& e : entries) {
    out << "  " << e.NameUTF8() << "  [" << e.pluginId.GetString() << " " << e.functionId
        << "]  arguments " << e.ArgumentBounds() << "  flags " << Hex(e.flags) << "\n";
    out << "    prototype: " << Quoted(e.prototype) << "\n";
  }
}

}  // namespace

// These names are printed for results and also serve as the TYPE prefixes that
// ParseCommandArgument accepts.
const char* NativeTypeName(fmx::Data::DataType type) {
  switch (type) {
    case fmx::Data::kDTText: return "text";
    case fmx::Data::kDTNumber: return "number";
    case fmx::Data::kDTDate: return "date";
    case fmx::Data::kDTTime: return "time";
    case fmx::Data::kDTTimeStamp: return "timestamp";
    case fmx::Data::kDTBinary: return "container";
    case fmx::Data::kDTBoolean: return "boolean";
    case fmx::Data::kDTInvalid: break;
  }
  // kDTInvalid and any unlisted type print as "empty".
  return "empty";
}

std::string ParseCommandArgument(const std::string& argument, fmx::Data* out) {
  if (!out) return "Output value is NULL.";
  // The allowed TYPE prefixes. Containers cannot be given on the command line because "container"
  // is not among them.
  static const fmx::Data::DataType kTypes[] = {fmx::Data::kDTText, fmx::Data::kDTNumber,
                                               fmx::Data::kDTDate, fmx::Data::kDTTime,
                                               fmx::Data::kDTTimeStamp, fmx::Data::kDTBoolean};
  fmx::Data::DataType type = fmx::Data::kDTText;
  std::string value = argument;
  // Only the first colon separates the prefix. "time:12:30" gives the time "12:30", while an
  // unknown prefix such as "a:b" keeps the whole argument as the text "a:b".
  std::size_t colon = argument.find(':');
  if (colon != std::string::npos) {
    std::string prefix = argument.substr(0, colon);
    for (fmx::Data::DataType t : kTypes) {
      if (prefix == NativeTypeName(t)) {
        type = t;
        value = argument.substr(colon + 1);
      }
    }
  }
  fmx::Text text;
  text.Assign(value.c_str());
  fmx::Data data;
  // The value starts as text and is checked for the requested type before conversion.
  data.SetAsText(text, fmx::Locale(), fmx::Data::kDTText);
  bool valid = true;
  switch (type) {
    case fmx::Data::kDTNumber:
    case fmx::Data::kDTBoolean: {
      fmx::FixPt probe;
      // Booleans are validated as numbers, so "boolean:1" is accepted but "boolean:yes" is not.
      valid = probe.AssignText(text);
      break;
    }
    case fmx::Data::kDTDate:
      valid = data.GetAsDate().HasDate();
      break;
    case fmx::Data::kDTTimeStamp:
      valid = data.GetAsTimeStamp().HasDate();
      break;
    case fmx::Data::kDTTime: {
      fmx::Data probe = data;
      // A time is checked by converting a copy to a timestamp. Text that yields an empty result is
      // refused.
      probe.ConvertData(fmx::Data::kDTTimeStamp);
      valid = !probe.GetAsText().IsEmpty();
      break;
    }
    default:
      break;
  }
  if (!valid) {
    return "The argument \"" + argument + "\" is not a valid " + NativeTypeName(type) + ".";
  }
  // Text arguments are never refused. An empty return string means success.
  data.ConvertData(type);
  *out = data;
  return std::string();
}

namespace {

// The options and actions of `zqvhost plugin`, read from the command line.
struct stcPluginRun {
  std::string modulePath;
  clsHostSettings settings;
  std::vector<stcAction> actions;
};

// Reads the options and actions after MODULE; answers 0, or 2 after telling
// what is wrong.
int ReadPluginOptions(const std::vector<std::string>& args, stcPluginRun* run, std::ostream& err) {
  // Starts after the subcommand and MODULE.
  for (std::size_t i = 2; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto needValue = [&](const char* what) -> const std::string* {
      if (i + 1 >= args.size()) {
        err << "zqvhost: " << a << " needs " << what << ".\n";
        return nullptr;
      }
      // Consumes the option's operand by moving the loop index past it.
      return &args[++i];
    };
    if (a == "--profile") {
      const std::string* v = needValue("a profile name");
      if (!v) return 2;
      std::string error = run->settings.ApplyProfile(*v);
      if (!error.empty()) {
        err << "zqvhost: " << error << "\n";
        return 2;
      }
    } else if (a == "--app-type") {
      const std::string* v = needValue("a number");
      long n;
      if (!v || !ParseNumber(*v, 0, 255, &n)) {
        if (v) err << "zqvhost: --app-type takes a number from 0 to 255.\n";
        return 2;
      }
      run->settings.appType = static_cast<std::uint8_t>(n);
    } else if (a == "--list" || a == "--prefs") {
      run->actions.push_back({a, {}});
    } else if (a == "--idle") {
      const std::string* v = needValue("a level");
      long n;
      if (!v || !ParseNumber(*v, 0, 255, &n)) {
        if (v) err << "zqvhost: --idle takes a level from 0 to 255.\n";
        return 2;
      }
      // The level was already checked to be within 0 to 255, so the later std::stoi in RunActions
      // gets a valid number.
      run->actions.push_back({a, {*v}});
    } else if (a == "--call") {
      const std::string* v = needValue("a function name");
      if (!v) return 2;
      stcAction call{a, {*v}};
      // Every following word not starting with "--" is an ARG of this call. An argument beginning
      // with "--" cannot be passed and is read as the next option.
      while (i + 1 < args.size() && args[i + 1].compare(0, 2, "--") != 0) {
        call.values.push_back(args[++i]);
      }
      run->actions.push_back(call);
    } else {
      err << "zqvhost: unknown option \"" << a << "\".\n" << PluginUsage();
      return 2;
    }
  }
  return 0;
}

// Prints the plug-in's name, configuration and options strings; answers 1
// when one of them could not be had.
int ShowIdentification(clsMessageDriver& driver, std::ostream& out, std::ostream& err) {
  static const struct {
    fmx::uint32 id;
    const char* label;
  } kStrings[] = {{kStringID_Name, "Name"},
                  {kStringID_Configuration, "Configuration"},
                  {kStringID_Options, "Options"}};
  int status = 0;
  for (const auto& s : kStrings) {
    fmx::Text text;
    const std::string error = driver.GetString(s.id, &text);
    // The label is printed even when fetching fails, so all three lines always appear and a
    // failure only sets the status.
    out << s.label << " (" << s.id << "): " << text.GetUTF8() << "\n";
    if (!error.empty()) {
      err << "zqvhost: GetString " << s.id << ": " << error << "\n";
      status = 1;
    }
  }
  return status;
}

// Sends Init; false when the plug-in refused to run (it is then unloaded).
bool StartPlugin(clsMessageDriver& driver, const clsHostSettings& settings, std::ostream& out, std::ostream& err) {
  fmx::int32 answer = 0;
  const std::string error = driver.Init(&answer);
  out << "Init: " << answer << " (API " << settings.apiVersion << ", application type "
      << static_cast<int>(settings.appType) << ", \"" << settings.versionText << "\")\n";
  if (!error.empty()) err << "zqvhost: Init: " << error << "\n";
  // Only the driver's state decides whether the run goes on; an error text from Init alone is only
  // reported.
  if (driver.State() == kPluginState_Running) return true;
  out << "The plug-in refused to load and is not kept.\n";
  if (driver.LeftoverFunctions()) {
    err << "zqvhost: the plug-in left " << driver.LeftoverFunctions()
        << " function(s) registered; they were removed.\n";
  }
  return false;
}

// One --call: the arguments read in their types, the answer or error code
// printed. Answers an error text for what went wrong before the call.
std::string CallFunction(const clsFunctionRegistry& registry, const stcAction& action, int* status,
                         std::ostream& out) {
  const std::string& name = action.values[0];
  // Checks only that the name exists; nothing is copied out.
  if (!registry.Find(name, nullptr)) {
    return "No function named " + name + " is registered; --list shows the functions there are.";
  }
  fmx::DataVect arguments;
  for (std::size_t i = 1; i < action.values.size(); ++i) {
    fmx::Data value;
    const std::string error = ParseCommandArgument(action.values[i], &value);
    // The first invalid argument stops the action before the function is called.
    if (!error.empty()) return error;
    arguments.PushBack(value);
  }
  fmx::ExprEnv environment;
  // Its answer is ignored; the call goes ahead with whatever environment results.
  clsHostCallbacks::AttachCurrentEnvironment(environment);
  fmx::Data result;
  const fmx::errcode code = registry.Call(name, environment, arguments, result);
  out << "Call " << name << ": ";
  if (code) {
    // A plug-in error code sets the status but returns no error text, so RunActions does not print
    // a second line for it.
    out << "error " << code << "\n";
    *status = 1;
  } else {
    out << NativeTypeName(result.GetNativeType()) << " " << Quoted(result.GetAsText()) << "\n";
  }
  return std::string();
}

// The actions in the order given; answers 1 when one failed.
int RunActions(clsMessageDriver& driver, const clsFunctionRegistry& registry, const std::vector<stcAction>& actions,
               std::ostream& out, std::ostream& err) {
  int status = 0;
  // Each action runs even after an earlier one failed; the status only records that something did.
  for (const stcAction& action : actions) {
    std::string error;
    if (action.kind == "--list") {
      ListFunctions(registry, out);
    } else if (action.kind == "--idle") {
      error = driver.Idle(static_cast<fmx::uint8>(std::stoi(action.values[0])));
      out << "Idle " << action.values[0] << "\n";
    } else if (action.kind == "--prefs") {
      error = driver.DoAppPreferences();
      out << "DoAppPreferences\n";
    } else if (action.kind == "--call") {
      error = CallFunction(registry, action, &status, out);
    }
    if (!error.empty()) {
      err << "zqvhost: " << action.kind << ": " << error << "\n";
      status = 1;
    }
  }
  return status;
}

// Sends Shutdown; answers 1 when it failed.
int StopPlugin(clsMessageDriver& driver, std::ostream& out, std::ostream& err) {
  const std::string error = driver.Shutdown();
  out << "Shutdown\n";
  int status = 0;
  if (!error.empty()) {
    err << "zqvhost: Shutdown: " << error << "\n";
    status = 1;
  }
  // Leftover registrations are reported but do not change the exit status.
  if (driver.LeftoverFunctions()) {
    err << "zqvhost: the plug-in left " << driver.LeftoverFunctions()
        << " function(s) registered at shutdown; they were removed.\n";
  }
  return status;
}

// `plugin` opens no file: every calculation and statement the plug-in asks
// for is answered as a host answers it with no file open (the host has the
// calls, but nothing to work on).
void AnswerAsWithoutFile(clsHostBridge& bridge) {
  // Each of the three executors clears its result and answers kErrFileMissing.
  bridge.SetEvaluator([](const fmx::ExprEnv&, const fmx::Text&, fmx::Data& result) {
    result.Clear(fmx::Data::kDTText);
    return kErrFileMissing;
  });
  bridge.SetSQLExecutor([](const fmx::ExprEnv&, const fmx::Text&, fmx::Data& result, fmx::uint16, fmx::uint16) {
    result.Clear(fmx::Data::kDTText);
    return kErrFileMissing;
  });
  bridge.SetFileSQLExecutor(
      [](const fmx::ExprEnv&, const fmx::Text&, const fmx::Text&, const fmx::DataVect&, fmx::RowVect& result) {
        result.Clear();
        return kErrFileMissing;
      });
}

}  // namespace

int RunHostCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.empty() || args[0] == "help" || args[0] == "--help") {
    (args.empty() ? err : out) << SummaryUsage();
    return args.empty() ? 2 : 0;
  }
  if (args[0] != "plugin") {
    err << "zqvhost: unknown command \"" << args[0] << "\".\n" << SummaryUsage();
    return 2;
  }
  // No MODULE (an option in its place): the command's own usage, as the
  // other subcommands answer without their FILE or SCRIPT.
  if (args.size() < 2 || args[1].empty() || args[1][0] == '-') {
    err << PluginUsage();
    return 2;
  }
  stcPluginRun run;
  run.modulePath = args[1];
  // A nonzero answer is the usage code 2, returned before anything is loaded.
  if (const int usage = ReadPluginOptions(args, &run, err)) return usage;

  clsFunctionRegistry registry;
  clsHostBridge bridge(registry);
  // Set before Load, so requests the plug-in makes during Init are already answered as without a
  // file.
  AnswerAsWithoutFile(bridge);
  clsMessageDriver driver(run.settings, registry);
  const std::string error = driver.Load(run.modulePath);
  if (!error.empty()) {
    err << "zqvhost: " << error << "\n";
    return 1;
  }
  out << "Module: " << run.modulePath << "\n";
  int status = ShowIdentification(driver, out, err);
  // When Init is refused, the run ends here and Shutdown is not sent.
  if (!StartPlugin(driver, run.settings, out, err)) return 1;
  // The parts answer only 0 or 1, so OR-ing them keeps the result 0 or 1.
  status |= RunActions(driver, registry, run.actions, out, err);
  status |= StopPlugin(driver, out, err);
  return status;
}

int RunZqvhost(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
  const std::string command = args.empty() ? std::string() : args[0];
  if (command == "console") return RunHostConsole(args, in, out, err);
  if (command == "scenario") return RunHostScenario(args, in, out, err);
  if (command == "demo") return RunHostDemo(args, in, out, err);
  // help, plugin, and unknown or missing commands are all handled by RunHostCommandLine.
  return RunHostCommandLine(args, out, err);
}

}  // namespace zqvhost
