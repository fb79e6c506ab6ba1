/*
 * Provides the stub host and the per-test environment the dialog tests run in. XStubHost installs
 * its call record and itself as the bridge when built and remembers the record it replaced; its
 * destructor undoes each step only if its own object is still installed. Attach reaches the live
 * stub through s_host, counting attaches and answering attachAnswer. XDialogsEnvironment points
 * the preferences store at a temporary folder and a clock that advances on every read, writes an
 * empty preferences file, then sets the level and the log capture; its destructor restores the
 * store's sources, the product and the log file name, then loads the preferences.
 */
#include "tests/dialogs/DialogsTestSupport.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/HostCall.h"
#include "files/XFileSpec.h"
#include "sdk/FMXData.h"
#include "sdk/FMXExprEnv.h"
#include "sdk/FMXText.h"
#include "prefs/Prefs.h"
#include "tests/support/TestEnv.h"

namespace fs = std::filesystem;

namespace dialogstest {

namespace {

XStubHost* s_host = nullptr;

// With no stub alive, the call-back answers kErrNotImplemented instead of touching a destroyed
// object.
fmx::errcode Attach(fmx::ExprEnv*) {
  if (!s_host) return fmx::kErrNotImplemented;
  ++s_host->attaches;
  return s_host->attachAnswer;
}

void SetText(fmx::Data& result, const std::string& text) {
  fmx::Text t;
  t.Assign(text.c_str(), fmx::Text::kEncoding_UTF8);
  result.SetAsText(t, fmx::Locale());
}

}  // namespace

XStubHost::XStubHost() : m_pPreviousRecord(gFMX_ExternCallPtr) {
  record.extnVersion = 52;
  record.currentEnv = Attach;
  s_host = this;
  gFMX_ExternCallPtr = &record;
  fmx::SetHostBridge(this);
}

XStubHost::~XStubHost() {
  // Each global is reset only while it still points at this stub, so a later stub installed over
  // it is left alone.
  if (fmx::GetHostBridge() == this) fmx::SetHostBridge(nullptr);
  if (gFMX_ExternCallPtr == &record) gFMX_ExternCallPtr = m_pPreviousRecord;
  if (s_host == this) s_host = nullptr;
}

fmx::errcode XStubHost::Evaluate(const fmx::ExprEnv&, const fmx::Text& expression, fmx::Data& result) {
  const std::string text = expression.GetUTF8();
  evaluated.push_back(text);
  // Privilege-set queries are answered from privilegeSet and never reach the evaluate hook, though
  // they are still recorded in evaluated.
  if (text.find("PrivilegeSetName") != std::string::npos) {
    SetText(result, privilegeSet);
    return 0;
  }
  std::string answer = "1";
  const fmx::errcode code = evaluate ? evaluate(text, &answer) : 0;
  // A failure with an empty answer leaves the result untouched; any other outcome stores the
  // answer, by default "1".
  if (code == 0 || !answer.empty()) SetText(result, answer);
  return code;
}

XDialogsEnvironment::XDialogsEnvironment()
    : m_root(zqvtest::MakeTempDir("dialogs")), m_product(g_fudtFMProduct), m_logName(g_ustrDebugLogFileName) {
  fs::create_directories(m_root + "/plugin");
  fs::create_directories(m_root + "/config");
  g_udtPrefs.SetRootSource([this](enumPrefsRoot root, XFileSpec* folder) {
    // The local root maps to "plugin" and every other root maps to "config".
    return folder->Set(UniString(zqvtest::NativeJoin(m_root, root == prLocalFolder ? "plugin" : "config").c_str()));
  });
  // Every read may look at the files.
  g_udtPrefs.SetSteadyClock([] {
    // The first read sees 100 s, the next 200 s.
    static unsigned long long seconds = 0;
    return seconds += 100;
  });
  WritePrefs({});
  // Loading the preferences set the level from the (missing) stored one.
  g_intDebugLevel = dlFull;
  g_fudtFMProduct = 1;
  capture = std::make_unique<XDebugCaptureSink>();
  InitDebug();
  g_ustrDebugLogFileName = UniString("/logs/ZQV Audit Debug Log.txt");
}

XDialogsEnvironment::~XDialogsEnvironment() {
  capture.reset();
  g_udtPrefs.SetRootSource(clsPrefs::RootSource());
  g_udtPrefs.SetSteadyClock(clsPrefs::SteadyClock());
  g_udtPrefs.LoadPrefs();
  g_fudtFMProduct = m_product;
  g_ustrDebugLogFileName = m_logName;
}

std::string XDialogsEnvironment::Log() const {
  std::string all;
  for (const UniString& line : capture->Lines()) all += Utf8(line) + "\n";
  return all;
}

std::string XDialogsEnvironment::PrefsFile() const {
  std::ifstream in(m_root + "/config/ZQV/ZQV Audit/1.0/ZQV Audit Prefs", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void XDialogsEnvironment::WritePrefs(const std::vector<std::string>& lines) {
  const std::string path = m_root + "/config/ZQV/ZQV Audit/1.0/ZQV Audit Prefs";
  fs::create_directories(fs::path(path).parent_path());
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (const std::string& line : lines) out << line << "\n";
  }
  // The store knows a file by its name, date and size: every file written
  // gets a date of its own.
  static const fs::file_time_type start = fs::file_time_type::clock::now() - std::chrono::hours(300);
  // The first file written gets start plus 1 s and the second start plus 2 s, so two files written
  // in the same real second still differ in date.
  static int written = 0;
  fs::last_write_time(path, start + std::chrono::seconds(++written));
  g_udtPrefs.LoadPrefs();
}

}  // namespace dialogstest
