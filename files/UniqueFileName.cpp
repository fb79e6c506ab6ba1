// XFileSpec::FindUniqueFileName: a name not yet taken in a folder, made by
// putting a counter between the name's base and its extension.
#include <string>

#include "core/DebugLog.h"
#include "files/XFileSpec.h"

namespace {

// The counter in decimal, padded with leading zeros to `digits` characters when
// digits is above 0; empty when it needs more characters than that.
UniString CounterText(long long counter, int digits) {
  std::string text = std::to_string(counter);
  if (digits > 0) {
    if (text.size() > static_cast<size_t>(digits)) return UniString();
    text.insert(0, static_cast<size_t>(digits) - text.size(), '0');
  }
  return UniString(text.c_str());
}

// Whether a folder or a file is at the location (the check's answer itself
// does not matter: a location that cannot be examined holds nothing).
bool Taken(XFileSpec* spec) {
  bool isFolder = false, isFile = false;
  spec->IsValid(&isFolder, &isFile, true);
  return isFolder || isFile;
}

}  // namespace

UniString XFileSpec::FindUniqueFileName(UniString name, int digits) {
  name = EncodeSlashes(name);
  if (DebugLevelWanted(dlInfo))
    DebugOutput(dlInfo, UniString("XFileSpec::FindUniqueFileName: Initial FileName: ") + name);

  UniString answer = name;
  XFileSpec candidate(*this);
  candidate.AddFileOrDirName(name);
  bool isFolder = false, isFile = false;
  if (candidate.IsValid(&isFolder, &isFile, true) && (isFolder || isFile)) {
    const UniString extension = GetFileExt(name);
    const UniString base = name.Left(name.Length() - extension.Length());
    answer.Clear();
    // Without a width the counter is bounded only by the folder's contents: a
    // folder cannot hold every counter, so the search always ends.
    for (long long counter = 1;; ++counter) {
      const UniString number = CounterText(counter, digits);
      if (number.IsEmpty()) break;
      const UniString next = base + number + extension;
      candidate.RemoveFileOrDirName();
      candidate.AddFileOrDirName(next);
      if (!Taken(&candidate)) {
        answer = next;
        break;
      }
    }
  }

  if (DebugLevelWanted(dlResult)) DebugOutput(dlResult, UniString("XFileSpec::FindUniqueFileName: ") + answer);
  return answer;
}
