/*
 * Implements the shell tests' recording host. The bridge appends one event string per request to
 * its events list and answers with fixed values. The call record installs captureless call-backs
 * that reach the live record through s_current, and the plug-in reaches the record through
 * gFMX_ExternCallPtr until the record is destroyed. The fixture points the preferences roots, the
 * log folder and the preferences clock at a temporary tree of its own. Its constructor saves the
 * debug level, the millisecond flag and the product value, and its destructor puts them back along
 * with default resolvers and the dialog maker.
 */
#include "tests/shell/ShellTestSupport.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "files/LogFiles.h"
#include "files/XFileSpec.h"
#include "sdk/FMXFixPt.h"
#include "prefs/Prefs.h"
#include "tests/support/TestEnv.h"

namespace fs = std::filesystem;

namespace shelltest {

// ------------------------------------------------------------------ bridge

fmx::errcode RecordingBridge::Evaluate(const fmx::ExprEnv&, const fmx::Text& expression, fmx::Data& result) {
  const std::string text = expression.GetUTF8();
  events.push_back("evaluate " + text);
  // Any expression that does not mention PrivilegeSetName answers "Sales", so Get(FileName) and
  // every other evaluation get the same text.
  std::string answer = "Sales";  // Get(FileName)
  if (text.find("PrivilegeSetName") != std::string::npos) answer = privilegeSet;
  result = TextValue(answer);
  return 0;
}

fmx::errcode RecordingBridge::ExecuteSQL(const fmx::ExprEnv&, const fmx::Text& expression, fmx::Data& result,
                                         fmx::uint16, fmx::uint16) {
  events.push_back("sql " + expression.GetUTF8());
  // Every statement answers empty text with error 0, so the plug-in sees each SQL request as
  // succeeding.
  result = TextValue("");
  return 0;
}

fmx::errcode RecordingBridge::ExecuteFileSQL(const fmx::ExprEnv&, const fmx::Text& expression, const fmx::Text&,
                                             const fmx::DataVect&, fmx::RowVect&) {
  events.push_back("file sql " + expression.GetUTF8());
  return 0;
}

fmx::errcode RecordingBridge::RegisterExternalFunction(const fmx::QuadChar& pluginId, fmx::int16 functionId,
                                                       const fmx::Text& functionName,
                                                       const fmx::Text& functionPrototype, fmx::int16 minArgs,
                                                       fmx::int16 maxArgs, fmx::uint32 compatibleFlags,
                                                       fmx::ExtPluginType callback) {
  events.push_back("register " + std::to_string(functionId));
  EXPECT_EQ(pluginId.GetString(), "ZQVa");
  // An ID that is already kept is refused with 1210. The event is still recorded, but the ID is
  // not kept a second time.
  for (const stcRegistration& r : registered)
    if (r.id == functionId) return 1210;
  return Keep(functionId, functionName, functionPrototype, minArgs, maxArgs, compatibleFlags, callback);
}

fmx::errcode RecordingBridge::UnRegisterExternalFunction(const fmx::QuadChar&, fmx::int16 functionId) {
  events.push_back("unregister " + std::to_string(functionId));
  // The throw comes after the event is recorded and before the entry is removed, so a failing
  // unregister leaves the function in registered.
  if (throwOnUnregister) throw std::runtime_error("unregistering failed");
  for (auto it = registered.begin(); it != registered.end(); ++it) {
    if (it->id == functionId) {
      registered.erase(it);
      return 0;
    }
  }
  // An ID that is not kept answers 1224, which is what every ID gets on a second shutdown.
  return 1224;
}

std::string RecordingBridge::Call(fmx::int16 id, const std::vector<fmx::Data>& arguments, fmx::Data* out) {
  fmx::ExtPluginType callback = nullptr;
  // The last matching entry wins, although refused duplicates mean there is at most one.
  for (const stcRegistration& r : registered)
    if (r.id == id) callback = r.callback;
  EXPECT_NE(callback, nullptr) << "function " << id << " is not registered";
  if (!callback) return std::string();
  fmx::DataVect vect;
  for (const fmx::Data& d : arguments) vect.PushBack(d);
  fmx::ExprEnv environment;
  fmx::Data result;
  // The callback's own error code must be 0, but its answer text is returned either way.
  EXPECT_EQ(callback(id, environment, vect, result), 0);
  if (out) *out = result;
  return result.GetAsText().GetUTF8();
}

std::string RecordingBridge::Call(fmx::int16 id, const std::vector<std::string>& arguments, fmx::Data* out) {
  std::vector<fmx::Data> data;
  for (const std::string& a : arguments) data.push_back(TextValue(a));
  return Call(id, data, out);
}

// ------------------------------------------------------------------ call record

RecordingRecord* RecordingRecord::s_current = nullptr;

RecordingRecord::RecordingRecord(RecordingBridge& b) : bridge(b) {
  s_current = this;
  record.extnVersion = 52;
  // Captureless lambdas convert to the record's function pointers, so they find this object
  // through s_current. Only the most recently constructed record receives the events.
  record.currentEnv = [](fmx::ExprEnv*) -> fmx::errcode {
    s_current->bridge.events.push_back("attach");
    if (s_current->attachThrows) throw std::runtime_error("no window");
    return s_current->attachAnswer;
  };
  record.startScript = [](const fmx::Text* file, const fmx::Text* script, fmx::uint8, const fmx::Data*) -> fmx::errcode {
    s_current->bridge.events.push_back("script " + file->GetUTF8() + "/" + script->GetUTF8());
    return s_current->scriptAnswer;
  };
  gFMX_ExternCallPtr = &record;
}

RecordingRecord::~RecordingRecord() {
  // The global pointer is cleared only if no later record has replaced it.
  if (gFMX_ExternCallPtr == &record) gFMX_ExternCallPtr = nullptr;
  s_current = nullptr;
}

// ------------------------------------------------------------------ dialog

int FakeConfigDialog::s_shows = 0;
std::vector<std::string> FakeConfigDialog::s_tabs;

UniString FakeConfigDialog::Show(UniString initialTab) {
  ++s_shows;
  // Each Show records the tab it opened on and returns it unchanged, after running the action if
  // there is one.
  s_tabs.push_back(Utf8(initialTab));
  if (m_action) m_action(initialTab);
  return initialTab;
}

// ------------------------------------------------------------------ fixture

ShellTest::ShellTest()
    : m_root(zqvtest::MakeTempDir("shell")),
      m_local(zqvtest::NativeJoin(m_root, "plugin")),
      m_config(zqvtest::NativeJoin(m_root, "config")),
      m_logs(zqvtest::NativeJoin(m_root, "logs")),
      m_level(g_intDebugLevel),
      m_msecs(g_bolDebugIncludeMSecs),
      m_product(g_fudtFMProduct) {
  fs::create_directories(m_local);
  fs::create_directories(m_config);
  fs::create_directories(m_logs);
  g_udtPrefs.SetRootSource([this](enumPrefsRoot root, XFileSpec* folder) {
    // prLocalFolder resolves to the local folder, and every other root resolves to the config
    // folder.
    return folder->Set(UniString((root == prLocalFolder ? m_local : m_config).c_str()));
  });
  // Every read may look at the files: each test starts from its own.
  g_udtPrefs.SetSteadyClock([] {
    // The count is static, so it carries across tests: the first call answers 100 and the next
    // 200. The store therefore never sees the same time twice.
    static unsigned long long seconds = 0;
    return seconds += 100;
  });
  SetLogPlaceResolver([this](enumLogPlace, XFileSpec* folder) { return folder->Set(UniString(m_logs.c_str())); });
  // DebugLevel Full is written and loaded before InitDebug, and g_intDebugLevel is then also set
  // directly to dlFull.
  WritePrefs({"DebugLevel=\"Full\""});
  g_udtPrefs.LoadPrefs();
  g_fudtFMProduct = 1;
  capture.reset(new XDebugCaptureSink());
  InitDebug();
  g_intDebugLevel = dlFull;
  FakeConfigDialog::s_shows = 0;
  FakeConfigDialog::s_tabs.clear();
}

ShellTest::~ShellTest() {
  // Default-constructed maker, root source, clock and resolver are handed back, so later code does
  // not call into this destroyed fixture.
  SetNewCfgDlgMaker(NewCfgDlgMaker());
  capture.reset();
  g_udtPrefs.SetRootSource(clsPrefs::RootSource());
  g_udtPrefs.SetSteadyClock(clsPrefs::SteadyClock());
  SetLogPlaceResolver(LogPlaceResolver());
  g_intDebugLevel = m_level;
  g_bolDebugIncludeMSecs = m_msecs;
  g_fudtFMProduct = m_product;
}

void ShellTest::WritePrefs(const std::vector<std::string>& lines) {
  const std::string path = SystemPrefsFile();
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  // The file starts with the UTF-8 byte order mark, then has one line per entry, each ended by LF.
  out << "\xEF\xBB\xBF";
  for (const std::string& line : lines) out << line << "\n";
  out.close();
  // The store knows a file by its name, date and size: each written file
  // gets a date of its own, so that the store reads it even when an earlier
  // test's file had the same name and size.
  static const fs::file_time_type start = fs::file_time_type::clock::now() - std::chrono::hours(300);
  static int written = 0;
  // The first file written gets start plus 1 second and the next start plus 2 seconds; because
  // start lies 300 hours back, every date is in the past.
  fs::last_write_time(path, start + std::chrono::seconds(++written));
}

std::string ShellTest::Log() const {
  std::string all;
  // Without a capture sink the answer is empty.
  if (capture)
    for (const UniString& line : capture->Lines()) all += Utf8(line) + "\n";
  return all;
}

std::string ShellTest::CrashLog() const {
  // An unset name or a missing file gives an empty string, because the stream fails to open.
  std::ifstream in(Utf8(g_ustrCrashLogFileName), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void ShellTest::FakeDialog(std::function<void(const UniString& tab)> action) {
  // The maker copies action into each dialog it makes, and the destructor's SetNewCfgDlgMaker call
  // undoes this.
  SetNewCfgDlgMaker([action] { return new FakeConfigDialog(action); });
}

}  // namespace shelltest
