// The volume list and the root volume's name, each kept for 15 seconds of the
// steady clock after it was read (the list also while it is empty). The
// platform's half reads them anew.
#pragma once

#include <vector>

#include "core/UniString.h"
#include "files/XFileSpec.h"

namespace VolumeCache {

// The platform's half: the volumes as they are now, the root volume first.
std::vector<stcVolumeName> ReadVolumes();
// The platform's half: the root volume's name as it is now.
UniString ReadRootVolumeName();

}  // namespace VolumeCache

// Declared with the rest of each platform's seams too.
namespace FilePlatform {
unsigned long long SteadySeconds();
void ResetVolumeCaches();
}  // namespace FilePlatform
