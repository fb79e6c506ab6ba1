// Time-stamp texts to seconds and stored seconds back.
#include "audit/cache/CacheTimeStamp.h"

#include "core/DateTime.h"

bool CacheTimeStampToSeconds(const AnsiString& text, unsigned long* seconds) {
  // clsDateTime::SetAsString leaves the value alone when it cannot read the
  // text, and a text it reads fixes every field. So the text was read when
  // the value moved away from its start; when it did not, a second start
  // tells a text that means the start itself from an unreadable one.
  static const AnsiString kNoFormat;
  clsDateTime value;
  value.SetAsSeconds(0);
  value.SetAsString(text, kNoFormat);
  const unsigned long first = value.GetAsSeconds();
  if (first == 0) {
    value.SetAsSeconds(1);
    value.SetAsString(text, kNoFormat);
    if (value.GetAsSeconds() != 0) return false;
  }
  *seconds = first;
  return true;
}

unsigned long CacheSecondsFromStored(std::int64_t stored) {
  constexpr std::int64_t kWrap = std::int64_t(1) << 32;
  if (stored < 0) stored += kWrap;
  if (stored < 0) return 0;
  if (stored >= kWrap) return 4294967295UL;
  return static_cast<unsigned long>(stored);
}
