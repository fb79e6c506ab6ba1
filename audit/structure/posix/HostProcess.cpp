// The host process on Linux: the mark is an abstract unix socket bound to a
// name made of the process's ID and start time, its descriptor left open
// (close-on-exec) for the process's life; the record's process is looked at
// in /proc.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "audit/structure/HostProcess.h"

namespace {

// A small file of /proc read whole; false when it cannot be opened or read
// (errno tells why).
bool ReadProcFile(const std::string& path, std::string* text) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char chunk[1024];
  text->clear();
  for (;;) {
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      close(fd);
      errno = error;
      return false;
    }
    if (n == 0) break;
    text->append(chunk, std::size_t(n));
  }
  close(fd);
  return true;
}

// The state and the start time (clock ticks since the boot) of a process's
// "stat" line: the fields after the name, which ends at the last ")".
bool ParseStat(const std::string& line, char* state, std::int64_t* start) {
  const std::size_t name = line.rfind(')');
  if (name == std::string::npos || name + 2 >= line.size()) return false;
  // Field 3 is the state, field 22 the start time.
  std::size_t at = name + 2;
  for (int field = 3; field <= 22; ++field) {
    const std::size_t end = line.find(' ', at);
    const std::string value = line.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (value.empty()) return false;
    if (field == 3) *state = value[0];
    if (field == 22) {
      if (value.find_first_not_of("0123456789") != std::string::npos || value.size() > 18) return false;
      *start = std::int64_t(std::strtoll(value.c_str(), nullptr, 10));
      return true;
    }
    if (end == std::string::npos) return false;
    at = end + 1;
  }
  return false;
}

// The system's start: the boot's ID; false when it cannot be read.
bool SystemBoot(std::string* boot) {
  std::string text;
  if (!ReadProcFile("/proc/sys/kernel/random/boot_id", &text)) return false;
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  if (text.empty() || text.find_first_of(" \t\r\n") != std::string::npos) return false;
  *boot = text;
  return true;
}

}  // namespace

bool ThisHostProcess(stcHostProcess* process) noexcept {
  try {
    std::string line;
    char state = 0;
    stcHostProcess self;
    if (!SystemBoot(&self.strBoot) || !ReadProcFile("/proc/self/stat", &line) ||
        !ParseStat(line, &state, &self.lngStart))
      return false;
    self.lngID = std::int64_t(getpid());
    self.strSalt = HostProcessSaltText();
    *process = self;
    return true;
  } catch (...) {
    return false;
  }
}

enumProcessSeen LookAtProcess(std::int64_t id, std::int64_t* start) noexcept {
  try {
    if (id <= 0 || id > 0x7fffffff) return psMissing;
    std::string line;
    if (!ReadProcFile("/proc/" + std::to_string(id) + "/stat", &line)) {
      if (errno != ENOENT && errno != ESRCH) return psRefused;
      // A /proc that hides other users' processes lists them nowhere; the
      // system still tells that one of the ID is there.
      return kill(pid_t(id), 0) == 0 || errno == EPERM ? psRefused : psMissing;
    }
    char state = 0;
    if (!ParseStat(line, &state, start)) return psRefused;
    // A zombie (or one being reaped) has exited: only its parent has not
    // yet collected it.
    return state == 'Z' || state == 'X' ? psExited : psRuns;
  } catch (...) {
    return psRefused;
  }
}

void DropHostMark(std::intptr_t mark) noexcept { close(int(mark)); }

enumHostRun MarkHostProcess(const stcHostProcess& self) noexcept {
  try {
    std::string name = "ZQV Audit host " + std::to_string(self.lngID) + " " + std::to_string(self.lngStart);
    if (!self.strSalt.empty()) name += " " + self.strSalt;
    sockaddr_un address;
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (name.size() + 1 > sizeof address.sun_path) return hrUnknown;
    // An abstract name: a 0 byte first, then the name (no file is made).
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    const socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return hrUnknown;
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
      const int error = errno;
      close(fd);
      return error == EADDRINUSE ? hrAgain : hrUnknown;
    }
    // Left open on purpose: the name stays taken until the process ends.
    KeepHostMark(fd);
    return hrFirst;
  } catch (...) {
    return hrUnknown;
  }
}
