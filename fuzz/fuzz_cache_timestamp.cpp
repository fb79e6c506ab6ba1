// The cache's time-stamp reader: any text, read as a local "M/D/YYYY H:MM:SS"
// time stamp. A text it refuses leaves the seconds untouched; a text it reads
// reads the same way twice.
#include <string>

#include "audit/cache/CacheTimeStamp.h"
#include "fuzz/FuzzSupport.h"

using zqvfuzz::Fail;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zqvfuzz::PrivateFolder();  // TZ and the private folders before the first clock reading
  const std::string bytes = zqvfuzz::Bytes(data, size);
  const AnsiString text(bytes.c_str());
  constexpr unsigned long kUntouched = 12345;
  unsigned long seconds = kUntouched;
  if (!CacheTimeStampToSeconds(text, &seconds)) {
    if (seconds != kUntouched) Fail("a refused text changed the seconds");
    return 0;
  }
  unsigned long again = kUntouched;
  if (!CacheTimeStampToSeconds(text, &again) || again != seconds) Fail("a text read two ways");
  return 0;
}
