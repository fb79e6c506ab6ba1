// UTF-8 and the charsets: the strict codec sequence by sequence, the standard
// UTF-8 of the platform boundary, and UniString's decoding in every charset
// with the encoding back.
#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "core/SystemText.h"
#include "core/UTF8Codec.h"
#include "core/UniString.h"
#include "fuzz/FuzzSupport.h"

using zqvfuzz::Fail;

namespace {

// Every step of the strict codec moves on, and a well-formed sequence is
// written back as the same bytes.
void StrictCodec(const uint8_t* data, size_t size) {
  size_t at = 0;
  while (at < size) {
    unsigned codePoint = 0;
    int bad = 0;
    const int length = UTF8ReadSequence(data + at, size - at, &codePoint, &bad);
    const int step = length > 0 ? length : bad;
    if (step <= 0 || static_cast<size_t>(step) > size - at) Fail("the strict codec did not move on");
    if (length > 0) {
      char written[4];
      if (UTF8WriteCodePoint(codePoint, written) != length || std::memcmp(written, data + at, length) != 0)
        Fail("a well-formed sequence was written back differently");
    }
    at += static_cast<size_t>(step);
  }
}

// Standard UTF-8: well-formed input comes back byte for byte; whatever the
// input, what is written is well-formed.
void PlatformText(const uint8_t* data, size_t size) {
  const char* bytes = reinterpret_cast<const char*>(data);
  const bool hasNul = std::memchr(data, 0, size) != nullptr;
  const UniString text = UTF8ToUniString(bytes, static_cast<int>(size));
  const std::string back = UniStringToUTF8(text);
  if (!IsValidUTF8(back.data(), back.size())) Fail("the platform text is not well-formed UTF-8");
  if (!hasNul && IsValidUTF8(bytes, size) && back != std::string(bytes, size))
    Fail("well-formed UTF-8 did not come back byte for byte");
}

// UniString's charsets: decoding, encoding back and decoding again gives the
// same units (charset 101 is read only).
void Charsets(const uint8_t* data, size_t size) {
  for (int charset : {0, 1, 101, 2, 3, 4, 5}) {
    const UniString decoded(data, charset, static_cast<int>(size));
    if (charset == 101) continue;
    std::vector<unsigned char> encoded(static_cast<size_t>(decoded.Length()) * 4 + 8);
    const int written = decoded.GetCString(encoded.data(), static_cast<int>(encoded.size()) - 1, charset);
    if (written < 0 || static_cast<size_t>(written) >= encoded.size()) Fail("GetCString wrote past its room");
    const UniString again(encoded.data(), charset, written);
    if (!(again == decoded)) Fail("charset " + std::to_string(charset) + ": decoding what was encoded changed it");
    delete[] decoded.GetCString(charset);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > INT_MAX / 8) return 0;
  StrictCodec(data, size);
  PlatformText(data, size);
  Charsets(data, size);
  return 0;
}
