// ReadLine over a stream of any bytes, in every charset and with every line
// ending (and a value outside their list): every call moves on, and without
// dropping endings the lines hold every byte of the stream.
#include <string>

#include "files/XMemoryStream.h"
#include "fuzz/FuzzSupport.h"

using zqvfuzz::Fail;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  static const int kCharsets[] = {0, 1, 101, 2, 3, 4, 5};
  const int charset = kCharsets[data[0] % 7];
  const auto ending = static_cast<enumLineEndingType>((data[0] / 7) % 5);  // 4: outside the list
  const bool dropEnding = data[1] & 1;
  const bool littleEndian = data[1] & 2;
  const long length = static_cast<long>(size - 2);

  XMemoryStream stream;
  if (length > 0) stream.WriteBytes(data + 2, length);
  stream.SetPos(0, kStreamFromStart);
  UniString line;
  long total = 0;
  long lines = 0;
  while (!stream.AtEnd()) {
    const long before = stream.GetPos();
    total += stream.ReadLine(&line, ending, charset, littleEndian, dropEnding);
    if (stream.ErrorString().IsNotEmpty()) Fail("a memory stream failed to read");
    if (stream.GetPos() <= before) Fail("ReadLine did not move on");
    if (++lines > length) Fail("more lines than bytes");
  }
  // One unit of UTF-16 is two bytes; a last odd byte is no unit.
  const long expected = charset == 0 ? length / 2 : length;
  if (!dropEnding && total != expected)
    Fail("the lines hold " + std::to_string(total) + " of " + std::to_string(expected) + " bytes or units");
  return 0;
}
