// Helpers of the tests of file operations, file streams and log files: a
// location at a native path, the bytes of a file, and injected failures of the
// system calls.
#pragma once

#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <utility>

#include "core/UniString.h"
#include "files/XFileSpec.h"
#include "files/posix/FileCalls.h"
#include "files/posix/PosixPath.h"
#include "tests/support/ShowUniString.h"

namespace zqvtest {

// A location at a native path (through the platform reference, as the file
// layer sets locations from the system).
inline XFileSpec AtNative(const std::string& path) {
  XFileSpec spec;
  FSRef ref{path};
  spec.Set(&ref);
  return spec;
}

inline std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Makes the listed system calls fail with an errno for the scope; with a
// path, only the calls on that native path; with a count of calls to let
// through, only the calls after them.
class ScopedFaults {
 public:
  ScopedFaults() {
    FileCalls::SetFaultInjector([this](FileCalls::enumFileCall call, const std::string& path) {
      auto found = m_faults.find(call);
      if (found == m_faults.end()) return 0;
      stcFault& fault = found->second;
      if (!fault.path.empty() && fault.path != path) return 0;
      if (fault.letThrough > 0) {
        --fault.letThrough;
        return 0;
      }
      return fault.err;
    });
  }
  ~ScopedFaults() { FileCalls::SetFaultInjector(nullptr); }
  ScopedFaults(const ScopedFaults&) = delete;
  ScopedFaults& operator=(const ScopedFaults&) = delete;

  void Fail(FileCalls::enumFileCall call, int err, const std::string& path = std::string(), int letThrough = 0) {
    m_faults[call] = {err, path, letThrough};
  }
  void Clear() { m_faults.clear(); }

 private:
  struct stcFault {
    int err;
    std::string path;
    int letThrough;
  };
  std::map<FileCalls::enumFileCall, stcFault> m_faults;
};

}  // namespace zqvtest
