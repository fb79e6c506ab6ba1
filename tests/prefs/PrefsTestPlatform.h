// What the preferences tests need of the platform (posix/ or win/).
#pragma once

#include <string>

// Every write to a file fails, as on a full disk, while the object lives.
class XScopedWriteFailure {
 public:
  XScopedWriteFailure();
  ~XScopedWriteFailure();
  XScopedWriteFailure(const XScopedWriteFailure&) = delete;
  XScopedWriteFailure& operator=(const XScopedWriteFailure&) = delete;
};

// Every opening of a file of this name (in any folder) is refused, as for a
// file this user may not read, while the object lives (tests run as root,
// whom permissions do not stop).
class XScopedReadRefusal {
 public:
  explicit XScopedReadRefusal(const std::string& fileName);
  ~XScopedReadRefusal();
  XScopedReadRefusal(const XScopedReadRefusal&) = delete;
  XScopedReadRefusal& operator=(const XScopedReadRefusal&) = delete;
};
