// The system's random source on POSIX: "/dev/urandom".
#include <cstdio>

#include "core/MTRand.h"

// Fills each word with raw bytes from the system source, stopping at the first short read; a false
// result leaves later words unset.
bool ReadSystemRandomWords(std::uint32_t* words, int count) {
  std::FILE* source = std::fopen("/dev/urandom", "rb");
  if (source == nullptr) return false;
  // A count of zero or below reads nothing and answers true.
  bool complete = true;
  for (int i = 0; i < count && complete; ++i)
    complete = std::fread(&words[i], sizeof words[i], 1, source) == 1;
  std::fclose(source);
  return complete;
}
