/*
 * Runs the demo subcommand. It finds the plug-in, makes a new run-N folder under a base folder,
 * and copies the plug-in into it. It then sets TZ to UTC and plays the built-in scenario script
 * through PlayScenario. The played output and problems are collected in memory, and audit IDs are
 * masked before they are written. The run folder's location goes only to the error stream.
 */
#include "host/HostDemo.h"

#include <filesystem>
#include <regex>
#include <sstream>
#include <system_error>

#include "host/HostPlatform.h"
#include "host/HostScenario.h"

namespace zqvhost {

namespace {

const char kDemoUsage[] =
    "Usage:\n"
    "  zqvhost demo [--plugin MODULE] [--dir FOLDER]\n"
    "Audits the solution \"Sample\" in a new folder under FOLDER and prints the log.\n";

// The day's work. Each step moves the clock on a minute.
const char kDemoScript[] = R"(# The demo of ZQV Audit on the solution "Sample".
.clock 2024-05-01 09:00:00
.user "Robin Admin" robin "[Full Access]"
.sample
ZQVAudit_Init
.idle 5
ZQVAudit_Init
.step
.edit 1 "Last Name"="Byron" Visits="4"
.step
.edit 2 Visits="2"
.step
.edit Orders 2 Qty="12"
.step
.edit 1 "Last Name"="King"
.step
.layout Contact Card
.edit 3 Visits="8"
.layout Contact Detail
.step
.user "Dana Entry" dana "[Data Entry Only]"
ZQVAudit_AccessLog( "Report Printed" ; "Contacts by visits" )
.step
.delete 2
.step
.settle
.user "Robin Admin" robin "[Full Access]"
.rollback "Table Name"="Contacts" "Record ID"="1" "Field Name"="Last Name" "Field Value"="Byron"
.step
.rollback "Table Name"="Contacts" "Record ID"="2" "Action"="Delete"
.step
.settle
.close
.log Sample.zqvdb
)";

}  // namespace

// Any run of 14 digits, a dot, hex digits, a dot and six or more digits becomes "<ID>". For
// example, "20240501090000.ab12.123456" prints as "<ID>", so the output does not change from run
// to run.
std::string MaskAuditIDs(const std::string& text) {
  static const std::regex kID("[0-9]{14}\\.[0-9A-Fa-f]+\\.[0-9]{6,}");
  return std::regex_replace(text, kID, "<ID>");
}

int RunHostDemo(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
  std::string plugin, base;
  for (size_t i = 1; i < args.size(); ++i) {
    // Both options need a value; any other argument, positional ones included, is a usage error
    // with exit code 2.
    if ((args[i] == "--plugin" || args[i] == "--dir") && i + 1 < args.size()) {
      (args[i] == "--plugin" ? plugin : base) = args[i + 1];
      ++i;
    } else {
      err << "zqvhost: unknown option \"" << args[i] << "\".\n" << kDemoUsage;
      return 2;
    }
  }
  namespace fs = std::filesystem;
  std::error_code ec;
  // Without --plugin, the shipped module beside the program is used, and exit code 1 follows when
  // it is not there.
  if (plugin.empty() && !ShippedModuleBesideProgram(&plugin)) {
    err << "zqvhost: the plug-in " << kShippedModuleName << " is not beside this program; name it with --plugin.\n";
    return 1;
  }
  if (!fs::is_regular_file(fs::u8path(plugin), ec)) {
    err << "zqvhost: the plug-in \"" << plugin << "\" does not exist.\n";
    return 1;
  }
  // The base folder defaults to the system's temporary directory.
  if (base.empty()) {
    base = fs::temp_directory_path(ec).u8string();
    if (ec) {
      err << "zqvhost: No temporary folder: " << ec.message() << "\n";
      return 1;
    }
  }
  // The error code from creating the base is overwritten by the next call. A base that cannot be
  // used shows up when no run folder can be made.
  fs::create_directories(fs::u8path(base), ec);
  {
    const fs::path absolute = fs::absolute(fs::u8path(base), ec);
    if (!ec) base = absolute.u8string();
  }
  // A new folder for this run.
  fs::path folder;
  // Tries run-1, run-2 and so on: create_directory answers false without an error for a folder
  // that exists, so the search goes on, while any real error stops it. With run-1 and run-2
  // present, run-3 is made.
  for (int n = 1; n < 100000 && folder.empty(); ++n) {
    const fs::path candidate = fs::u8path(base) / ("run-" + std::to_string(n));
    if (fs::create_directory(candidate, ec)) folder = candidate;
    if (ec) break;
  }
  if (folder.empty()) {
    err << "zqvhost: could not make a folder under \"" << base << "\".\n";
    return 1;
  }
  // The plug-in keeps files beside itself: it runs from a copy in the folder.
  const fs::path module = folder / "plugin" / fs::u8path(plugin).filename();
  fs::create_directories(module.parent_path(), ec);
  if (!ec) fs::copy_file(fs::u8path(plugin), module, ec);
  if (ec) {
    err << "zqvhost: could not copy the plug-in into \"" << folder.u8string() << "\": " << ec.message() << "\n";
    return 1;
  }
  // Sets TZ so that local-time conversions in this process use UTC.
  SetEnvironmentText("TZ", "UTC");

  std::ostringstream played, problems;
  // Output and problems go into buffers first, so they can be masked before they reach the real
  // streams.
  const int code = PlayScenario("demo", kDemoScript, module.u8string(), folder.u8string(), std::string(), in, played,
                                problems);
  out << MaskAuditIDs(played.str());
  err << MaskAuditIDs(problems.str());
  // Where the run left its files goes apart from the output, which is the
  // same on every machine.
  err << "The demo's file and the plug-in's own files are in " << folder.u8string() << "\n";
  // The exit code is the one PlayScenario answered.
  return code;
}

}  // namespace zqvhost
