// zqvhost's command line on the fixture plug-in.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "host/HostCommandLine.h"

namespace {

// Captures what RunHostCommandLine writes into two string streams and answers its exit code. out
// and err are overwritten on every call, so callers can reuse them across cases.
int RunZqvhost(const std::vector<std::string>& args, std::string* out, std::string* err) {
  std::ostringstream o, e;
  int code = zqvhost::RunHostCommandLine(args, o, e);
  *out = o.str();
  *err = e.str();
  return code;
}

TEST(CommandLine, LoadsListsCallsAndShutsDown) {
  std::string out, err;
  // One run does everything in order: it loads the plug-in, chooses profile 10, lists the
  // functions, calls Fixture_Echo with three typed arguments, idles at level 2, shows preferences,
  // and calls Fixture_Add with only one argument.
  int code = RunZqvhost({"plugin", ZQV_FIXTURE_PLUGIN, "--profile", "10", "--list", "--call",
                  "Fixture_Echo", "number:2.50", "date:2024-01-05", "plain", "--idle", "2",
                  "--prefs", "--call", "Fixture_Add", "1"},
                 &out, &err);
  EXPECT_EQ(code, 1) << err;  // the second call has too few arguments
  // In the Echo line, "number:2.50" comes back as 2.5, the date comes back in the host's form, and
  // the untyped argument stays text.
  const std::vector<std::string> expected = {
      "Name (128): ZQV Fixture\n",
      "Options (131): ZQVf1YnYYnn\n",
      "Init: 52 (API 51, application type 1, \"ZQVHost Pro 10.0v3\")\n",
      "Functions (9):\n",
      "  Fixture_Add  [ZQVf 2]  arguments 2..2  flags 0xFF01\n",
      "    prototype: \"Fixture_Add( ... )\"\n",
      "Call Fixture_Echo: text \"2:2.5|3:1/5/2024|1:plain\"\n",
      "Idle 2\n",
      "DoAppPreferences\n",
      "Call Fixture_Add: error 1201\n",
      "Shutdown\n",
  };
  std::size_t at = 0;
  for (const std::string& line : expected) {
    // Each line is searched for after the end of the previous match, so order is checked too,
    // while other output may appear between the lines.
    std::size_t found = out.find(line, at);
    ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << out;
    at = found + line.size();
  }
}

// `plugin` opens no file: the plug-in's calculations and statements are
// answered as with no file open (100), not as calls the host lacks (1223).
TEST(CommandLine, APluginRunHasNoFileOpen) {
  std::string out, err;
  EXPECT_EQ(RunZqvhost({"plugin", ZQV_FIXTURE_PLUGIN, "--call", "Fixture_Env", "--call", "Fixture_SQL",
                        "select 1"},
                       &out, &err),
            0)
      << err;
  EXPECT_NE(out.find("Call Fixture_Env: text \"error 100\"\nCall Fixture_SQL: text \"error 100: \"\n"),
            std::string::npos)
      << out;
}

TEST(CommandLine, ReportsRefusalsAndUsageErrors) {
  std::string out, err;
  // With application type 3, the plug-in's Init answers -2 and the run ends with code 1.
  EXPECT_EQ(RunZqvhost({"plugin", ZQV_FIXTURE_PLUGIN, "--app-type", "3"}, &out, &err), 1);
  EXPECT_NE(out.find("Init: -2"), std::string::npos) << out;
  EXPECT_NE(out.find("refused to load"), std::string::npos) << out;

  struct Case {
    std::vector<std::string> args;
    int code;
    const char* message;
  };
  // Usage errors exit with 2; failures to load or to call exit with 1. The message is searched for
  // in err.
  const std::vector<Case> cases = {
      {{}, 2, "Usage:"},
      {{"frobnicate"}, 2, "unknown command"},
      {{"plugin", ZQV_FIXTURE_PLUGIN, "--profile", "9"}, 2, "Unknown host profile"},
      {{"plugin", ZQV_FIXTURE_PLUGIN, "--idle"}, 2, "needs a level"},
      {{"plugin", ZQV_FIXTURE_PLUGIN, "--idle", "x"}, 2, "takes a level"},
      {{"plugin", ZQV_FIXTURE_PLUGIN, "--bogus"}, 2, "unknown option"},
      {{"plugin", "/nonexistent.so"}, 1, "The plug-in \"/nonexistent.so\" does not exist."},
      // A bare name is one in the current folder: missing, the same sentence.
      {{"plugin", "ZQV_Nonexistent.so"}, 1, "The plug-in \"ZQV_Nonexistent.so\" does not exist."},
      {{"plugin", "."}, 1, "is a folder, not a module."},
      {{"plugin", ZQV_FIXTURE_PLUGIN, "--call", "Fixture_Ehco"}, 1,
       "--call: No function named Fixture_Ehco is registered; --list shows the functions there are."},
      {{"plugin", ZQV_FIXTURE_PLUGIN, "--call", "Fixture_Echo", "date:someday"}, 1,
       "is not a valid date"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RunZqvhost(c.args, &out, &err), c.code) << c.message;
    EXPECT_NE(err.find(c.message), std::string::npos) << c.message << ": " << err;
  }
}

// One dispatch serves both platforms' mains: each subcommand reaches its own
// runner, which answers its own usage, without its file, script or module
// alike (an option in its place), never the summary of every subcommand.
TEST(CommandLine, TheSubcommandsReachTheirRunners) {
  // This usage is expected with no module, with an option where the module belongs, and with an
  // unknown option after a valid module.
  const char* const plugin = "zqvhost plugin MODULE [--profile NAME] [--app-type N] [actions]";
  const struct {
    std::vector<std::string> args;
    int code;
    const char* usage;
  } cases[] = {
      {{"console"}, 2, "zqvhost console FILE"},
      {{"scenario"}, 2, "zqvhost scenario SCRIPT"},
      {{"demo", "--bogus"}, 2, "zqvhost demo [--plugin MODULE]"},
      {{"plugin"}, 2, plugin},
      {{"plugin", "--list"}, 2, plugin},
      {{"plugin", ZQV_FIXTURE_PLUGIN, "--bogus"}, 2, plugin},
      {{}, 2, "zqvhost plugin MODULE [options] [actions]"},
  };
  for (const auto& c : cases) {
    std::istringstream in;
    std::ostringstream out, err;
    // The qualified call is zqvhost's four-stream dispatcher, not the helper above, which calls
    // RunHostCommandLine directly.
    EXPECT_EQ(zqvhost::RunZqvhost(c.args, in, out, err), c.code) << c.usage;
    EXPECT_NE(err.str().find(c.usage), std::string::npos) << err.str();
    EXPECT_EQ(err.str().find("unknown command"), std::string::npos) << err.str();
    // Only the empty argument list may point to the summary, because its usage is the general one.
    if (!c.args.empty()) {
      EXPECT_EQ(err.str().find("zqvhost help"), std::string::npos) << err.str();
    }
  }
  // The plugin command's own usage names its options and actions.
  {
    std::istringstream in;
    std::ostringstream out, err;
    zqvhost::RunZqvhost({"plugin"}, in, out, err);
    for (const char* text : {"--profile NAME", "--app-type N", "--list", "--call NAME", "--idle LEVEL", "--prefs"})
      EXPECT_NE(err.str().find(text), std::string::npos) << text << "\n" << err.str();
  }
  // The summary names every option of every subcommand and where the
  // console's commands are told.
  for (const char* help : {"help", "--help"}) {
    std::istringstream in;
    std::ostringstream out, err;
    // Help writes to out and exits with 0, whereas the usage errors above go to err with 2.
    EXPECT_EQ(zqvhost::RunZqvhost({help}, in, out, err), 0);
    for (const char* text : {"zqvhost scenario SCRIPT", "--plugin MODULE|none", "--profile NAME", "--create FIXTURE",
                             "--no-file-sql", "--dir FOLDER", "--app-type N", "--list", "--call NAME", "--idle LEVEL",
                             "--prefs", ".help"}) {
      EXPECT_NE(out.str().find(text), std::string::npos) << help << ": " << text << "\n" << out.str();
    }
  }
}

// A known "type:" prefix selects the native type and is removed. An unknown prefix or none keeps
// the whole argument as text, and "text:" removes only its own prefix, so "number:1" stays text.
// The time gains seconds and the timestamp is rewritten in the host's form.
TEST(CommandLine, ArgumentsTakeTheirNativeTypes) {
  struct Case {
    const char* argument;
    fmx::Data::DataType type;
    const char* text;
  };
  const Case cases[] = {
      {"hello", fmx::Data::kDTText, "hello"},
      {"text:number:1", fmx::Data::kDTText, "number:1"},
      {"other:x", fmx::Data::kDTText, "other:x"},
      {"number:-3.25", fmx::Data::kDTNumber, "-3.25"},
      {"boolean:1", fmx::Data::kDTBoolean, "1"},
      {"date:1/5/2024", fmx::Data::kDTDate, "1/5/2024"},
      {"time:10:30", fmx::Data::kDTTime, "10:30:00"},
      {"timestamp:2024-01-05 10:30:00", fmx::Data::kDTTimeStamp, "1/5/2024 10:30:00"},
  };
  for (const Case& c : cases) {
    fmx::Data value;
    ASSERT_EQ(zqvhost::ParseCommandArgument(c.argument, &value), "") << c.argument;
    EXPECT_EQ(value.GetNativeType(), c.type) << c.argument;
    EXPECT_EQ(value.GetAsText().GetUTF8(), c.text) << c.argument;
  }
  fmx::Data value;
  // Any non-empty answer is a rejection: a number with no digits, a word for a time, and hour 99
  // in a timestamp.
  for (const char* bad : {"number:abc", "time:noon", "timestamp:1/5/2024 99:00"}) {
    EXPECT_NE(zqvhost::ParseCommandArgument(bad, &value), "") << bad;
  }
}

}  // namespace
