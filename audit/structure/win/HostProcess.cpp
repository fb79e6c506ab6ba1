// The host process on Windows: the mark is a named mutex ("Local\..." with
// the process's ID and creation time) whose handle is left open for the
// process's life; the record's process is opened and asked for its times.
#include <windows.h>

#include <string>

#include "audit/structure/HostProcess.h"

namespace {

// How far before the system's start, as read, a record's process must have
// been created to count as one of an earlier start: an hour, in 100 ns
// steps, against the clock set ahead since the start (a time service's
// corrections are seconds).
constexpr std::int64_t kSystemStartMargin = 3600LL * 10000000LL;

std::int64_t Steps(const FILETIME& time) {
  ULARGE_INTEGER steps;
  steps.LowPart = time.dwLowDateTime;
  steps.HighPart = time.dwHighDateTime;
  return std::int64_t(steps.QuadPart & 0x7fffffffffffffffULL);
}

// A process's creation time; false when it cannot be asked.
bool CreationOf(HANDLE process, std::int64_t* start) {
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return false;
  *start = Steps(created);
  return true;
}

}  // namespace

bool ThisHostProcess(stcHostProcess* process) noexcept {
  try {
    // Creation times are dates: one of an earlier start of the system is
    // never given again, so the record names no boot. The system's start
    // tells instead which records are of an earlier start (their process
    // gone, whatever bears its ID now): the clock now less the time since
    // the start, less a margin, since the clock may have been corrected
    // (set ahead) while the system ran.
    stcHostProcess self;
    if (!CreationOf(GetCurrentProcess(), &self.lngStart)) return false;
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    const std::int64_t sinceStart = std::int64_t(GetTickCount64()) * 10000;  // milliseconds to 100 ns
    self.lngSystemStart = Steps(now) - sinceStart - kSystemStartMargin;
    if (self.lngSystemStart <= 0 || self.lngSystemStart > self.lngStart) self.lngSystemStart = 0;
    self.lngID = std::int64_t(GetCurrentProcessId());
    self.strSalt = HostProcessSaltText();
    *process = self;
    return true;
  } catch (...) {
    return false;
  }
}

enumProcessSeen LookAtProcess(std::int64_t id, std::int64_t* start) noexcept {
  if (id <= 0 || id > 0xffffffffLL) return psMissing;
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, DWORD(id));
  bool canWait = true;
  if (!process && GetLastError() == ERROR_ACCESS_DENIED) {
    process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(id));
    canWait = false;
  }
  if (!process) return GetLastError() == ERROR_INVALID_PARAMETER ? psMissing : psRefused;
  enumProcessSeen seen = psRuns;
  if (!CreationOf(process, start)) {
    seen = psRefused;
  } else if (canWait && WaitForSingleObject(process, 0) == WAIT_OBJECT_0) {
    seen = psExited;  // ended; a handle of another process keeps it listed
  } else if (!canWait) {
    DWORD code = 0;
    if (GetExitCodeProcess(process, &code) && code != STILL_ACTIVE) seen = psExited;
  }
  CloseHandle(process);
  return seen;
}

void DropHostMark(std::intptr_t mark) noexcept { CloseHandle(reinterpret_cast<HANDLE>(mark)); }

enumHostRun MarkHostProcess(const stcHostProcess& self) noexcept {
  try {
    std::wstring name =
        L"Local\\ZQV Audit host " + std::to_wstring(self.lngID) + L" " + std::to_wstring(self.lngStart);
    if (!self.strSalt.empty()) name += L" " + std::wstring(self.strSalt.begin(), self.strSalt.end());  // digits
    HANDLE mark = CreateMutexW(nullptr, FALSE, name.c_str());
    if (!mark) return hrUnknown;
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
      CloseHandle(mark);
      return hrAgain;
    }
    // Left open on purpose: the name stays taken until the process ends.
    KeepHostMark(reinterpret_cast<std::intptr_t>(mark));
    return hrFirst;
  } catch (...) {
    return hrUnknown;
  }
}
