// A run of the plug-in: one state object's life in one process, from the
// first opening of the cache until the object is deleted or the process ends.
//
// Several processes may share one cache (two copies of the host open at once
// for the same user). What one run leaves half done in the cache, a claim of
// an entry it is moving, is a crash leftover only once that run has ended;
// while it lives, it finishes the work itself. So every run has an ID, which
// its claims carry, and holds an operating-system lock on a small file of its
// own, "<ID>.run" in the folder "Runs" beside the cache, for its whole life:
// the system releases the lock when the process dies, however it dies.
//
// A run is known to have ended when its file is missing or its lock can be
// taken. On a volume where such locks cannot be had, a run counts as ended
// once its file has not been touched for kRunSilenceSeconds: a live run
// touches its file at most once a minute while it works (Touch).
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "core/UniString.h"

inline constexpr unsigned long kRunSilenceSeconds = 10 * 60;

// ---- Platform seam (audit/structure/posix/, win/) ----
enum enumRunLock {
  rlTaken,        // the lock is this process's now
  rlBusy,         // another process holds it
  rlMissing,      // no file at that path (only when not asked to make one)
  rlUnsupported,  // the volume has no such locks, or the file cannot be opened
};
// Opens the file (made when `create` says so and it is missing) and takes
// its exclusive lock without waiting; *handle receives the open file when
// the lock was taken. The lock is checked to be on the file that bears the
// path now (not on one removed meanwhile).
enumRunLock TakeRunLock(const std::string& path, bool create, std::intptr_t* handle) noexcept;
// Releases the lock and closes the file; removes it first when asked.
void ReleaseRunLock(std::intptr_t handle, const std::string& path, bool remove) noexcept;
// Seconds since 1970 of the file's last change; false when it cannot be read.
bool RunFileTouched(const std::string& path, std::int64_t* seconds) noexcept;
// Sets the file's last change to now.
void TouchRunFile(const std::string& path) noexcept;
// The names of the files in the folder that end with ".run".
void ListRunFiles(const std::string& folder, std::map<std::string, bool>* names) noexcept;
// The folder "Runs" in the cache's folder, with a separator at its end, made
// when it is missing; empty when it cannot be had.
std::string MakeRunFolder(const std::string& cacheFolder) noexcept;

class XPluginRun {
 public:
  XPluginRun() = default;
  ~XPluginRun() { End(); }
  XPluginRun(const XPluginRun&) = delete;
  XPluginRun& operator=(const XPluginRun&) = delete;

  // Starts the run in the cache's folder (the platform's path style, UTF-8)
  // once: a new ID, its file and its lock; files of runs that have ended are
  // removed on the way. `id` is 32 hexadecimal digits of random bits.
  void Start(const std::string& cacheFolder, const std::string& id);
  // Releases the lock and removes the run's file.
  void End();
  bool Started() const { return !m_strID.empty(); }
  // The run's ID (UTF-8; empty before Start).
  const std::string& ID() const { return m_strID; }
  // Keeps the file's time fresh for volumes without locks: at most once a
  // minute.
  void Touch();
  // Whether the run of that ID has ended (see above); the own run never has.
  // An empty ID (a claim of a version that named no run) counts as ended.
  bool HasEnded(const std::string& id);

 private:
  std::string FileOf(const std::string& id) const;

  std::string m_strFolder;  // ".../ZQV Audit/Runs/"
  std::string m_strID;
  std::intptr_t m_intHandle = -1;
  bool m_bolLocked = false;
  std::int64_t m_lngTouched = 0;  // seconds since 1970
};
