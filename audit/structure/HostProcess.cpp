// A host process's record, and the judgement of whether it still lives.
#include "audit/structure/HostProcess.h"

#include <cstdlib>
#include <functional>
#include <mutex>
#include <vector>

namespace {

// The salt (see SetHostProcessSalt) and the mark this module made under it;
// made at their first use, since a test build sets the salt while the
// module's statics are made.
struct stcSalt {
  std::mutex udtLock;
  std::string strSalt;
  std::intptr_t intMark = -1;
};
stcSalt& Salt() {
  static stcSalt salt;
  return salt;
}

// The record's first line: what the file is, and its form.
const char kRecordHeading[] = "ZQV Audit host process 1";

bool ParseNumber(const std::string& digits, std::int64_t* value) {
  if (digits.empty() || digits.size() > 18 || digits.find_first_not_of("0123456789") != std::string::npos)
    return false;
  *value = std::strtoll(digits.c_str(), nullptr, 10);
  return true;
}

}  // namespace

void SetHostProcessSalt(const std::string& salt) noexcept {
  try {
    std::lock_guard<std::mutex> hold(Salt().udtLock);
    if (salt == Salt().strSalt) return;
    if (Salt().intMark != -1) DropHostMark(Salt().intMark);
    Salt().intMark = -1;
    Salt().strSalt = salt;
  } catch (...) {
  }
}

std::string HostProcessSaltText() {
  std::lock_guard<std::mutex> hold(Salt().udtLock);
  return Salt().strSalt.empty() ? std::string() : std::to_string(std::hash<std::string>()(Salt().strSalt));
}

void KeepHostMark(std::intptr_t mark) noexcept {
  std::lock_guard<std::mutex> hold(Salt().udtLock);
  if (!Salt().strSalt.empty()) Salt().intMark = mark;
}

std::string HostRecordText(const stcHostProcess& process) {
  std::string text = std::string(kRecordHeading) + "\n" + process.strBoot + "\n" + std::to_string(process.lngID) +
                     "\n" + std::to_string(process.lngStart) + "\n";
  if (!process.strSalt.empty()) text += process.strSalt + "\n";
  return text;
}

bool ParseHostRecord(const std::string& text, stcHostProcess* process) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  while (from < text.size()) {
    const std::size_t end = text.find('\n', from);
    if (end == std::string::npos) return false;  // cut short
    lines.push_back(text.substr(from, end - from));
    from = end + 1;
  }
  if (lines.size() < 4 || lines.size() > 5 || lines[0] != kRecordHeading) return false;
  if (lines[1].find_first_of(" \t\r") != std::string::npos) return false;
  stcHostProcess read;
  read.strBoot = lines[1];
  if (lines.size() == 5) {
    read.strSalt = lines[4];
    if (read.strSalt.empty()) return false;
  }
  if (!ParseNumber(lines[2], &read.lngID) || read.lngID <= 0 || !ParseNumber(lines[3], &read.lngStart)) return false;
  *process = read;
  return true;
}

enumHostLife JudgeHostRecord(const std::string& text, const stcHostProcess* self,
                             const std::function<enumProcessSeen(std::int64_t, std::int64_t*)>& look) {
  stcHostProcess process;
  if (!ParseHostRecord(text, &process)) return hlUnreadable;
  if (self) {
    // A process of an earlier start of the system has ended, whatever now
    // bears its ID.
    if (self->strBoot != process.strBoot) return hlGone;
    // This process lives; under another salt, the record is of a host that
    // a test played in it before.
    if (self->lngID == process.lngID && self->lngStart == process.lngStart)
      return self->strSalt == process.strSalt ? hlThisProcess : hlGone;
    // Where the record names no boot, a process created before the system
    // last started has ended, whatever now bears its ID (which the user may
    // not be allowed to open).
    if (process.strBoot.empty() && self->lngSystemStart > 0 && process.lngStart < self->lngSystemStart)
      return hlGone;
  }
  std::int64_t start = 0;
  switch (look(process.lngID, &start)) {
    case psMissing:
    case psExited:
      return hlGone;
    case psRefused:
      return hlLives;
    case psRuns:
      break;
  }
  // Another process that was given the ID since started at another time.
  return start == process.lngStart ? hlLives : hlGone;
}
