/*
 * Implements the test fault seams on POSIX with a FileCalls fault injector that answers an errno.
 * Each destructor clears the injector by setting it to nullptr.
 */
#include "tests/prefs/PrefsTestPlatform.h"

#include <cerrno>

#include "files/posix/FileCalls.h"

XScopedWriteFailure::XScopedWriteFailure() {
  FileCalls::SetFaultInjector([](FileCalls::enumFileCall call, const std::string&) {
    return call == FileCalls::fcWrite ? ENOSPC : 0;
  });
}

XScopedWriteFailure::~XScopedWriteFailure() { FileCalls::SetFaultInjector(nullptr); }

XScopedReadRefusal::XScopedReadRefusal(const std::string& fileName) {
  const std::string tail = "/" + fileName;
  FileCalls::SetFaultInjector([tail](FileCalls::enumFileCall call, const std::string& path) {
    // A match needs the path to end in slash plus the name, so ".../Prefs" matches but
    // ".../OldPrefs" does not.
    const bool named = path.size() >= tail.size() && path.compare(path.size() - tail.size(), tail.size(), tail) == 0;
    return call == FileCalls::fcOpen && named ? EACCES : 0;
  });
}

XScopedReadRefusal::~XScopedReadRefusal() { FileCalls::SetFaultInjector(nullptr); }
