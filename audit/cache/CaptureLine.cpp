// Writing and reading a trigger text's capture line.
#include "audit/cache/CaptureLine.h"

#include <vector>

namespace {

const unsigned short kCR = 13;
const unsigned short kLF = 10;

// The text's units with every CR LF and LF made one CR.
std::vector<unsigned short> UnitsWithCR(const UniString& text) {
  std::vector<unsigned short> units;
  const unsigned short* at = text.GetBytes();
  const int length = text.Length();
  units.reserve(std::size_t(length));
  for (int i = 0; i < length; ++i) {
    if (at[i] == kLF && i > 0 && at[i - 1] == kCR) continue;
    units.push_back(at[i] == kLF ? kCR : at[i]);
  }
  return units;
}

bool HasBlank(const UniString& text) {
  const unsigned short* at = text.GetBytes();
  for (int i = 0; i < text.Length(); ++i)
    if (UniString::IsBlank(at[i])) return true;
  return false;
}

}  // namespace

UniString CaptureLineText(const UniString& own, const UniString& before) {
  UniString line = UniString(kCaptureLabel) + own;
  if (before.IsNotEmpty()) line += UniString(kCaptureAfter) + before;
  return line;
}

stcCaptureLine ReadCaptureLine(const UniString& trigger) {
  stcCaptureLine read;
  const UniString label(kCaptureLabel);
  const unsigned short* units = trigger.GetBytes();
  const int length = trigger.Length();
  // Each line in turn, cut at CR, LF or CR LF.
  for (int start = 0; start < length;) {
    int end = start;
    while (end < length && units[end] != kCR && units[end] != kLF) ++end;
    const UniString line = trigger.SubString(start + 1, end - start);
    if (line.Left(label.Length()) == label) {
      const UniString rest = line.SubString(label.Length() + 1, line.Length() - label.Length()).Trim();
      const int after = rest.Pos(UniString(kCaptureAfter));
      UniString own = after > 0 ? rest.Left(after - 1).Trim() : rest;
      UniString before = after > 0 ? rest.SubString(after + UniString(kCaptureAfter).Length(), rest.Length()).Trim()
                                   : UniString();
      if (own.IsEmpty() || HasBlank(own) || HasBlank(before)) return read;
      read.found = true;
      read.own = own;
      read.before = before;
      return read;
    }
    start = end + 1;
    if (end < length && units[end] == kCR && start < length && units[start] == kLF) ++start;
  }
  return read;
}

bool SameTriggerText(const UniString& a, const UniString& b) { return UnitsWithCR(a) == UnitsWithCR(b); }
