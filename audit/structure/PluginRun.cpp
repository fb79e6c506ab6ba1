// The run's ID, its lock file, and whether another run has ended.
#include "audit/structure/PluginRun.h"

#include <ctime>

namespace {

const char kRunSuffix[] = ".run";
// How often a live run touches its file, for volumes without locks.
const unsigned long kTouchEverySeconds = 60;

}  // namespace

std::string XPluginRun::FileOf(const std::string& id) const { return m_strFolder + id + kRunSuffix; }

void XPluginRun::Start(const std::string& cacheFolder, const std::string& id) {
  if (Started() || id.empty()) return;
  m_strFolder = MakeRunFolder(cacheFolder);
  m_strID = id;
  if (m_strFolder.empty()) return;  // every claim of this run then ages like one without locks
  // Files of runs that ended (their process died) go first.
  std::map<std::string, bool> names;
  ListRunFiles(m_strFolder, &names);
  for (const auto& name : names) {
    const std::string other = name.first.substr(0, name.first.size() - (sizeof kRunSuffix - 1));
    if (other != m_strID) HasEnded(other);
  }
  m_bolLocked = TakeRunLock(FileOf(m_strID), true, &m_intHandle) == rlTaken;
  Touch();
}

void XPluginRun::End() {
  if (m_bolLocked) ReleaseRunLock(m_intHandle, FileOf(m_strID), true);
  m_bolLocked = false;
  m_intHandle = -1;
}

void XPluginRun::Touch() {
  const std::int64_t now = std::int64_t(std::time(nullptr));
  if (m_strFolder.empty() || (now >= m_lngTouched && now - m_lngTouched < std::int64_t(kTouchEverySeconds))) return;
  m_lngTouched = now;
  if (!m_bolLocked) TouchRunFile(FileOf(m_strID));
}

bool XPluginRun::HasEnded(const std::string& id) {
  if (id.empty()) return true;
  if (id == m_strID) return false;
  // An ID is 32 hexadecimal digits: anything else names no file of a run.
  if (id.size() != 32 || id.find_first_not_of("0123456789abcdef") != std::string::npos) return true;
  if (m_strFolder.empty()) return true;
  const std::string path = FileOf(id);
  std::intptr_t handle = -1;
  switch (TakeRunLock(path, false, &handle)) {
    case rlTaken:
      ReleaseRunLock(handle, path, true);
      return true;
    case rlBusy:
      return false;
    case rlMissing:
      return true;
    case rlUnsupported:
      break;
  }
  std::int64_t touched = 0;
  if (!RunFileTouched(path, &touched)) return true;
  const std::int64_t now = std::int64_t(std::time(nullptr));
  return now - touched > std::int64_t(kRunSilenceSeconds);
}
