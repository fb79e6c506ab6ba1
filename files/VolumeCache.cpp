// The caches of the volume list and of the root volume's name, alike on both
// platforms.
#include "files/VolumeCache.h"

#include <memory>
#include <new>

#include "core/DebugLog.h"
#include "core/Startup.h"

namespace {

// The volume list as pairs (name, mount point), so that a name or a mount
// point holding "=" is still found.
std::unique_ptr<std::vector<stcVolumeName>> m_udtVolNames;
unsigned long long m_ulngGetVolNamesTimeout = 0;
UniString m_ustrRootVolName;
unsigned long long m_ulngGetRootVolNameTimeout = 0;
constexpr unsigned long long kCacheSeconds = 15;

}  // namespace

void FilePlatform::ResetVolumeCaches() {
  m_udtVolNames.reset();
  m_ulngGetVolNamesTimeout = 0;
  m_ustrRootVolName.Clear();
  m_ulngGetRootVolNameTimeout = 0;
}

const std::vector<stcVolumeName>* XFileSpec::GetVolumeList() {
  if (!m_udtVolNames) {
    m_udtVolNames.reset(new (std::nothrow) std::vector<stcVolumeName>());
    if (!m_udtVolNames) {
      DebugOutput(dlError, "XFileSpec::GetVolumeNames: Could not allocate memory for Volume Names!");
      return nullptr;
    }
    // The common shutdown frees the cache again (core cannot call the file
    // layer itself).
    SetFileLayerShutdownStep(&CleanUpXFileSpec);
  }
  const unsigned long long now = FilePlatform::SteadySeconds();
  if (now < m_ulngGetVolNamesTimeout && !m_udtVolNames->empty()) return m_udtVolNames.get();
  m_ulngGetVolNamesTimeout = now + kCacheSeconds;
  std::vector<stcVolumeName> fresh = VolumeCache::ReadVolumes();
  m_udtVolNames->swap(fresh);
  return m_udtVolNames.get();
}

int XFileSpec::GetVolumeNames(UniStringList* out) {
  const std::vector<stcVolumeName>* volumes = GetVolumeList();
  if (!volumes) return 0;
  if (out) {
    out->Clear();
    for (const stcVolumeName& volume : *volumes) out->Add(volume.name + "=" + volume.mountPoint);
  }
  return static_cast<int>(volumes->size());
}

UniString XFileSpec::GetRootVolumeName() {
  const unsigned long long now = FilePlatform::SteadySeconds();
  if (now < m_ulngGetRootVolNameTimeout && m_ustrRootVolName.IsNotEmpty()) return m_ustrRootVolName;
  m_ulngGetRootVolNameTimeout = now + kCacheSeconds;
  m_ustrRootVolName = VolumeCache::ReadRootVolumeName();
  return m_ustrRootVolName;
}

void CleanUpXFileSpec() {
  clsFuncDebug trace("CleanUpXFileSpec", dlFull);
  m_udtVolNames.reset();
}
