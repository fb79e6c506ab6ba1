// The file-type list: keywords and custom entries, one a line. Every record
// made is a record ("description|extensions|type"), none is empty, and no
// more records come out than entries went in.
#include <string>

#include "core/SystemText.h"
#include "files/XFileSpec.h"
#include "fuzz/FuzzSupport.h"

using zqvfuzz::Fail;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  UniStringList types;
  for (const std::string& line : zqvfuzz::Lines(zqvfuzz::Bytes(data, size))) types.Add(UTF8ToUniString(line));
  const unsigned entries = types.Count();
  XFileSpec::GenerateFileTypeList(&types);
  if (types.Count() > entries) Fail("more records than entries");
  for (const UniString& record : types) {
    if (record.Pos(static_cast<unsigned short>('|'), false, 1, 2) == 0)
      Fail("not a record: " + UniStringToUTF8(record));
  }
  return 0;
}
