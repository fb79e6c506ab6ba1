// The debug log's file writer and the crash log: the platform's line ends
// and path style (files/LogPlatform.h); a write never connects to a share.
#include "files/LogFiles.h"

#include <utility>

#include "core/DateTime.h"
#include "core/DebugLog.h"
#include "core/ProductInfo.h"
#include "files/OSServices.h"
#include "files/XFileSpec.h"
#include "files/XFileStream.h"
#include "files/LogPlatform.h"

UniString g_ustrCrashLogFileName;

namespace {

// Creator 'V*or' and type 'TEXT' (ignored by this build's file system).
constexpr unsigned long kLogCreator = 0x562A6F72UL;
constexpr unsigned long kLogType = 0x54455854UL;

// The plug-in's folder inside the preferences folder.
const char* const kPreferenceFolders[] = {"ZQV", kProductName, "1.0"};

const enumLogPlace kDebugLogPlaces[] = {lpDesktop, lpPluginFolder, lpRoot, lpPreferences, lpTemporary};
// The crash log has no place in the plug-in's own folder.
const enumLogPlace kCrashLogPlaces[] = {lpDesktop, lpRoot, lpPreferences, lpTemporary};

LogPlaceResolver& ResolverSlot() {
  static LogPlaceResolver slot;
  return slot;
}

bool ResolveLogPlace(enumLogPlace place, XFileSpec* folder) {
  if (ResolverSlot()) return ResolverSlot()(place, folder);
  return RealResolveLogPlace(place, folder);
}

// Finds the log file: the kept path while that file exists (else the kept path
// is emptied and never re-created), then the first place where the file exists
// or can be created.
template <size_t N>
bool FindLogFile(UniString* keptPath, const UniString& fileName, const enumLogPlace (&places)[N], XFileSpec* file,
                 bool* created) {
  *created = false;
  if (keptPath->IsNotEmpty()) {
    file->Clear();
    if (file->Set(*keptPath) && file->XFileExists(UniString())) return true;
    keptPath->Clear();
  }
  for (const enumLogPlace place : places) {
    file->Clear();
    if (!ResolveLogPlace(place, file)) continue;
    file->AddFileOrDirName(fileName);
    if (file->XFileExists(UniString())) return true;
    if (file->XCreateFile(UniString(), kLogCreator, kLogType, false)) {
      *created = true;
      return true;
    }
  }
  return false;
}

// Opens the file found (a new one emptied, an existing one at its end), writes
// the lines and keeps the file's path once it could be opened.
bool AppendLogLines(XFileSpec& file, bool created, UniString* lines, int count, UniString* keptPath) {
  XFileStream stream(0);
  stream.SetOwnFilesOnly(true);
  if (!stream.AttachToFile(file, fmWrite, UniString("XFSDataFork"))) return false;
  const bool placed = created ? stream.SetSize(0, kStreamFromStart) : stream.SetPos(0, kStreamFromEnd);
  if (!placed) return false;
  bool written = true;
  for (int i = 0; i < count && written; ++i) {
    stream.WriteLine(&lines[i], LogPlatform::LineEnding(), 1);
    written = stream.ErrorString().IsEmpty();
  }
  *keptPath = file.GetPath(LogPlatform::PathStyle(), true);
  return stream.Detach(false) && written;
}

// The debug log's sink: one line per call, with the lock and the busy flag of
// the log held by the core.
class XDebugLogFileSink final : public XDebugLogSink {
 public:
  void WriteDebugLine(const UniString& line) override {
    LogPlatform::XNoShareConnection offline;
    XFileSpec file;
    bool created = false;
    if (!FindLogFile(&g_ustrDebugLogFileName, DebugLogFileName(), kDebugLogPlaces, &file, &created)) return;
    UniString copy(line);
    AppendLogLines(file, created, &copy, 1, &g_ustrDebugLogFileName);
  }
};

XDebugLogFileSink m_udtDebugLogFileSink;

}  // namespace

UniString DebugLogFileName() { return UniString(kProductName) + " Debug Log.txt"; }

UniString CrashLogFileName() { return UniString(kProductName) + " Crash Log.txt"; }

void InstallDebugLogFile() noexcept {
  SetDebugLogSink(&m_udtDebugLogFileSink);
  // A fault in the middle of a log write (a debug line, a crash record) skips
  // the destructors that would end its share suspension; the debug log's
  // recovery ends it instead.
  SetDebugLogFaultHook(&LogPlatform::AbandonShareSuspensions);
}

void SetLogPlaceResolver(LogPlaceResolver resolver) { ResolverSlot() = std::move(resolver); }

bool RealResolveLogPlace(enumLogPlace place, XFileSpec* folder) {
  switch (place) {
    case lpDesktop:
      return folder->FindSysFolder(sfDesktop);
    case lpPluginFolder:
      if (!My_GetPluginLocationX(folder)) return false;
      folder->RemoveFileOrDirName();
      return true;
    case lpRoot:
      return folder->Set(LogPlatform::RootFolder());
    case lpPreferences:
      if (!folder->FindSysFolder(sfPreferences)) return false;
      for (const char* name : kPreferenceFolders) {
        const UniString sub(name);
        if (!folder->XDirExists(sub) && !folder->XCreateDir(sub)) return false;
        if (!folder->SelectDirName(sub)) return false;
      }
      return true;
    case lpTemporary:
      return folder->FindSysFolder(sfTemporary);
  }
  return false;
}

void AppendCrashRecord(const UniString& crashingFunction, const std::vector<std::string>& report) {
  XFileSpec file;
  bool created = false;
  if (!FindLogFile(&g_ustrCrashLogFileName, CrashLogFileName(), kCrashLogPlaces, &file, &created)) return;
  clsDateTime now;
  now.SetToNow();
  std::vector<UniString> lines = {
      UniString("Plugin: ") + kProductName + " v." + kProductVersion,
      UniString("OS: ") + UniString(GetMacOSVersion(nullptr, nullptr, nullptr)),
      UniString("DateTimeStamp: ") + UniString(now.GetAsString()),
      UniString("CrashingFunction: ") + crashingFunction,
      UniString(),
  };
  lines.reserve(lines.size() + report.size());
  for (const std::string& line : report) lines.push_back(UniString(AnsiString(line.c_str())));
  AppendLogLines(file, created, lines.data(), static_cast<int>(lines.size()), &g_ustrCrashLogFileName);
}

void DoCrashLog(UniString crashingFunction) noexcept {
  // A crash while a debug line is being written leaves no record: the log's
  // files are in use.
  XDebugBusyGuard busy;
  if (!busy.Acquired()) return;
  try {
    LogPlatform::XNoShareConnection offline;
    // Nothing to report beyond the name: the header and three empty lines.
    AppendCrashRecord(crashingFunction, std::vector<std::string>(2));
  } catch (...) {
    // The record is lost; the busy flag is released by the guard.
  }
}
