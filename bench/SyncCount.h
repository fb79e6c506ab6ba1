// Counts the syncs the process asks of the system (fsync and fdatasync), the
// ones inside SQLite included: the two functions below stand in for the C
// library's in the whole program. Include it in one file of a program only.
#pragma once

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>

inline std::atomic<long>& SyncCount() {
  static std::atomic<long> count{0};
  return count;
}

extern "C" __attribute__((visibility("default"))) int fsync(int fd) {
  ++SyncCount();
  return int(syscall(SYS_fsync, fd));
}

extern "C" __attribute__((visibility("default"))) int fdatasync(int fd) {
  ++SyncCount();
  return int(syscall(SYS_fdatasync, fd));
}
