// Counts the syncs the process asks of the system (fsync and fdatasync), the
// ones inside SQLite and inside a module loaded later included, and the wall
// time spent in them: the two functions below stand in for the C library's in
// the whole program (link it with -Wl,--export-dynamic-symbol=fsync and
// =fdatasync). Include it in one file of a program only.
#pragma once

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>

inline std::atomic<long>& SyncCount() {
  static std::atomic<long> count{0};
  return count;
}

// Nanoseconds spent waiting for syncs so far.
inline std::atomic<long long>& SyncNanoseconds() {
  static std::atomic<long long> total{0};
  return total;
}

inline int TimedSync(long call, int fd) {
  ++SyncCount();
  const auto start = std::chrono::steady_clock::now();
  const int result = int(syscall(call, fd));
  SyncNanoseconds() +=
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
  return result;
}

extern "C" __attribute__((visibility("default"))) int fsync(int fd) { return TimedSync(SYS_fsync, fd); }

extern "C" __attribute__((visibility("default"))) int fdatasync(int fd) { return TimedSync(SYS_fdatasync, fd); }
