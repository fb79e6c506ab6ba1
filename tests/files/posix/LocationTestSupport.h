// Helpers of the location tests: fake volumes, a settable clock, a fake home
// folder, and environment variables set for one scope.
#pragma once

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "core/UniString.h"
#include "files/XFileSpec.h"
#include "files/posix/FilePlatform.h"
#include "tests/support/ShowUniString.h"
#include "tests/support/TestEnv.h"

namespace zqvtest {

using VolumeList = std::vector<FilePlatform::stcVolume>;

// Installs a volume source, a clock and (optionally) a home folder for the
// scope; counts how often the volume source is asked. Everything is restored
// (and the volume caches dropped) afterwards.
class ScopedVolumes {
 public:
  explicit ScopedVolumes(std::vector<FilePlatform::stcVolume> volumes) : m_volumes(std::move(volumes)) {
    FilePlatform::SetSteadyClock([this] { return m_now; });
    FilePlatform::SetVolumeSource([this] {
      ++m_enumerations;
      return m_volumes;
    });
  }
  ~ScopedVolumes() {
    FilePlatform::SetVolumeSource(nullptr);
    FilePlatform::SetSteadyClock(nullptr);
    FilePlatform::SetFolderResolver(nullptr);
  }
  ScopedVolumes(const ScopedVolumes&) = delete;
  ScopedVolumes& operator=(const ScopedVolumes&) = delete;

  // The home folder answered for "~" (empty: the home folder cannot be found);
  // every other folder is resolved as usual.
  void SetHome(const std::string& home) {
    FilePlatform::SetFolderResolver([home](int folder, std::string* path) -> long {
      if (folder != FilePlatform::kHomeFolder) return FilePlatform::RealResolveFolder(folder, path);
      if (home.empty()) return -43;
      *path = home;
      return 0;
    });
  }

  std::vector<FilePlatform::stcVolume>& Volumes() { return m_volumes; }
  void Advance(unsigned long long seconds) { m_now += seconds; }
  int Enumerations() const { return m_enumerations; }

 private:
  std::vector<FilePlatform::stcVolume> m_volumes;
  unsigned long long m_now = 1000;
  int m_enumerations = 0;
};

// The volumes of the examples: the root volume "Macintosh HD" and "Backup",
// mounted at "/Volumes/Backup 1".
inline std::vector<FilePlatform::stcVolume> MacVolumes() {
  return {{"Macintosh HD", "/"}, {"Backup", "/Volumes/Backup 1"}};
}

// A location parsed from a path (the parse is expected to succeed).
inline XFileSpec Parsed(const char* path) {
  XFileSpec spec;
  spec.Set(UniString(path));
  return spec;
}

}  // namespace zqvtest
