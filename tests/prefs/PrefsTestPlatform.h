// What the preferences tests need of the platform (posix/ or win/).
#pragma once

// Every write to a file fails, as on a full disk, while the object lives.
class XScopedWriteFailure {
 public:
  XScopedWriteFailure();
  ~XScopedWriteFailure();
  XScopedWriteFailure(const XScopedWriteFailure&) = delete;
  XScopedWriteFailure& operator=(const XScopedWriteFailure&) = delete;
};
