// The value syntax: the reader in every mode, and the round trip of the
// preferences files: whatever set the reader makes of a file (what it read
// before an error included), written and read again, is the same set.
#include <string>

#include "core/NamedValues.h"
#include "core/SystemText.h"
#include "fuzz/FuzzSupport.h"

using zqvfuzz::Fail;

namespace {

UniStringList ListOf(const std::vector<std::string>& lines) {
  UniStringList list;
  for (const std::string& line : lines) list.Add(UTF8ToUniString(line));
  return list;
}

std::string Show(const clsMultiVar& set) {
  UniStringList lines;
  set.GetVarsAsList(&lines, true, false);
  std::string text;
  for (const UniString& line : lines) text += UniStringToUTF8(line) + "\n";
  return text;
}

bool SameSet(const clsMultiVar& a, const clsMultiVar& b, bool insideArray);

// What the format keeps of a variable. Inside an array the reader sets (it
// does not add): an empty value of a quoted name adds nothing there, so such
// a variable is not looked for.
bool Kept(const clsSingleVar& v, bool insideArray) {
  return !(insideArray && v.GetType() == pvtVariable && v.GetStringValue().IsEmpty());
}

bool SameVar(const clsSingleVar& a, const clsSingleVar& b) {
  if (!(a.GetName() == b.GetName()) || a.GetType() != b.GetType()) return false;
  switch (a.GetType()) {
    case pvtArray: {
      // No array and an empty one are both written "{}".
      static const clsMultiVar kNone;
      const clsMultiVar* x = a.GetArrayValue();
      const clsMultiVar* y = b.GetArrayValue();
      return SameSet(x ? *x : kNone, y ? *y : kNone, true);
    }
    default:
      // Floats keep the four decimals of their text form.
      return a.GetValue_AsString() == b.GetValue_AsString();
  }
}

bool SameSet(const clsMultiVar& a, const clsMultiVar& b, bool insideArray) {
  auto x = a.begin(), y = b.begin();
  for (;;) {
    while (x != a.end() && !Kept(*x, insideArray)) ++x;
    while (y != b.end() && !Kept(*y, insideArray)) ++y;
    if (x == a.end() || y == b.end()) return x == a.end() && y == b.end();
    if (!SameVar(*x, *y)) return false;
    ++x;
    ++y;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const unsigned mode = data[0];
  const std::string text = zqvfuzz::Bytes(data + 1, size - 1);

  // The reader in the mode the first byte picks, on lines or on one text.
  {
    clsMultiVar set;
    const bool add = mode & 1, commas = mode & 2, lineEnds = mode & 4;
    if (mode & 8) {
      set.ParseVariables(UTF8ToUniString(text), add, commas, lineEnds);
    } else {
      const UniStringList lines = ListOf(zqvfuzz::Lines(text));
      set.ParseVariables(&lines, add, commas, lineEnds);
    }
  }

  // The preferences file: read as the store reads it, written, read again.
  const UniStringList file = ListOf(zqvfuzz::Lines(text));
  clsMultiVar first;
  first.ParseVariables(&file, true, false, true);
  UniStringList written;
  first.GetVarsAsList(&written, true, true);
  clsMultiVar second;
  const UniString error = second.ParseVariables(&written, true, false, true);
  if (error.IsNotEmpty()) Fail("what was written does not read back: " + UniStringToUTF8(error) + "\n" + Show(first));
  if (!SameSet(first, second, false)) Fail("read, write, read changed the set:\n" + Show(first) + "---\n" + Show(second));
  return 0;
}
