#include "tests/prefs/PrefsTestPlatform.h"

#include <cerrno>

#include "files/posix/FileCalls.h"

XScopedWriteFailure::XScopedWriteFailure() {
  FileCalls::SetFaultInjector([](FileCalls::enumFileCall call, const std::string&) {
    return call == FileCalls::fcWrite ? ENOSPC : 0;
  });
}

XScopedWriteFailure::~XScopedWriteFailure() { FileCalls::SetFaultInjector(nullptr); }
