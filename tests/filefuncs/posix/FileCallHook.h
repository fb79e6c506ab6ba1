// Injected failures of the POSIX file layer's system calls, for the
// file-function tests.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "files/posix/FileCalls.h"

namespace zqvtest {

// Runs an action before the chosen system call, then lets the call run or
// fail with an errno, for the scope.
class ScopedFileCallHook {
 public:
  using Hook = std::function<int(FileCalls::enumFileCall call, const std::string& path)>;
  explicit ScopedFileCallHook(Hook hook) { FileCalls::SetFaultInjector(std::move(hook)); }
  ~ScopedFileCallHook() { FileCalls::SetFaultInjector(nullptr); }
  ScopedFileCallHook(const ScopedFileCallHook&) = delete;
  ScopedFileCallHook& operator=(const ScopedFileCallHook&) = delete;
};

}  // namespace zqvtest
