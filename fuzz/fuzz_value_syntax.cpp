// The value syntax: the reader in every mode, and the round trip of the
// preferences files: what the reader makes of a file, written and read again,
// is the same set (but for what the format cannot hold, below).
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

// Whether the curly brackets of a text pair up, as the reader counts them.
bool BracketsPair(const UniString& text) {
  int depth = 0;
  for (int i = 0; i < text.Length(); ++i) {
    const unsigned short unit = text.GetBytes()[i];
    if (unit == '{') ++depth;
    if (unit == '}' && --depth < 0) return false;
  }
  return depth == 0;
}

// Whether every bare value inside the set's arrays has paired brackets.
// Inside curly brackets the reader counts brackets outside quoted texts, and
// texts are written quoted; but the values of quoted names and lists are
// written bare, so one with an unpaired bracket cannot be written there. The
// reader leaves such a value only when a later entry of a name replaces an
// earlier one inside an array ("a={'c'=x{; 'c'=}y}"). The format has no
// escape for it.
bool ArrayTextsPair(const clsMultiVar& set, bool insideArray) {
  for (const clsSingleVar& v : set) {
    if (v.GetType() == pvtArray) {
      if (v.GetArrayValue() && !ArrayTextsPair(*v.GetArrayValue(), true)) return false;
    } else if (insideArray && (v.GetType() == pvtVariable || v.GetType() == pvtList) &&
               !BracketsPair(v.GetValue_AsString())) {
      return false;
    }
  }
  return true;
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
  if (!ArrayTextsPair(first, false)) return 0;
  UniStringList written;
  first.GetVarsAsList(&written, true, true);
  clsMultiVar second;
  const UniString error = second.ParseVariables(&written, true, false, true);
  if (error.IsNotEmpty()) Fail("what was written does not read back: " + UniStringToUTF8(error) + "\n" + Show(first));
  if (!SameSet(first, second, false)) Fail("read, write, read changed the set:\n" + Show(first) + "---\n" + Show(second));
  return 0;
}
