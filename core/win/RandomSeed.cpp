// The system's random source on Windows: the preferred generator of the
// cryptography API (BCryptGenRandom).
#include <windows.h>

#include <bcrypt.h>

#include "core/MTRand.h"

bool ReadSystemRandomWords(std::uint32_t* words, int count) {
  if (words == nullptr || count < 0) return false;
  const ULONG size = static_cast<ULONG>(count) * sizeof *words;
  return BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(words), size, BCRYPT_USE_SYSTEM_PREFERRED_RNG) >= 0;
}
