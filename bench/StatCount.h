// Counts the file-status calls the process asks of the system (stat64,
// lstat64 and fstat64, the ones SQLite makes among them): the functions below
// stand in for the C library's in the whole program and pass each call on to
// it (link the program with -Wl,--export-dynamic-symbol=stat64, =lstat64 and
// =fstat64). Include it in one file of a program only.
#pragma once

#include <dlfcn.h>
#include <sys/stat.h>

#include <atomic>

inline std::atomic<long>& StatCount() {
  static std::atomic<long> count{0};
  return count;
}

namespace zqvbench {

template <typename Call>
Call NextStatCall(const char* name) {
  return reinterpret_cast<Call>(dlsym(RTLD_NEXT, name));
}

}  // namespace zqvbench

extern "C" __attribute__((visibility("default"))) int stat64(const char* path, struct stat64* about) noexcept {
  using tCall = int (*)(const char*, struct stat64*);
  static const tCall next = zqvbench::NextStatCall<tCall>("stat64");
  ++StatCount();
  return next(path, about);
}

extern "C" __attribute__((visibility("default"))) int lstat64(const char* path, struct stat64* about) noexcept {
  using tCall = int (*)(const char*, struct stat64*);
  static const tCall next = zqvbench::NextStatCall<tCall>("lstat64");
  ++StatCount();
  return next(path, about);
}

extern "C" __attribute__((visibility("default"))) int fstat64(int fd, struct stat64* about) noexcept {
  using tCall = int (*)(int, struct stat64*);
  static const tCall next = zqvbench::NextStatCall<tCall>("fstat64");
  ++StatCount();
  return next(fd, about);
}
