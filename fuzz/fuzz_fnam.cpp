// The FNAM stream of a container: read from any bytes; what was read, written
// and read again gives the same three texts.
#include <memory>

#include "filefuncs/FNAMParser.h"
#include "fuzz/FuzzSupport.h"

using zqvfuzz::Fail;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  clsFNAMParser first;
  if (!first.Set(data, size)) return 0;
  unsigned length = 0;
  std::unique_ptr<unsigned char[]> stream = first.Get(&length);
  if (!stream) return 0;  // a text too long for the stream
  clsFNAMParser second;
  if (!second.Set(stream.get(), length)) Fail("a written stream does not read back");
  if (first.Protocol().GetUTF16() != second.Protocol().GetUTF16() ||
      first.Path().GetUTF16() != second.Path().GetUTF16() ||
      first.FileName().GetUTF16() != second.FileName().GetUTF16())
    Fail("read, write, read changed a text");
  return 0;
}
