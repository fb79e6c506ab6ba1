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

// The first line that begins with the label: its 0-based start and end (the
// index of the line break after it, or the length); false when none does.
bool FindCaptureLine(const UniString& trigger, int* lineStart, int* lineEnd) {
  const UniString label(kCaptureLabel);
  const unsigned short* units = trigger.GetBytes();
  const int length = trigger.Length();
  // Each line in turn, cut at CR, LF or CR LF.
  for (int start = 0; start < length;) {
    int end = start;
    while (end < length && units[end] != kCR && units[end] != kLF) ++end;
    if (trigger.SubString(start + 1, end - start).Left(label.Length()) == label) {
      *lineStart = start;
      *lineEnd = end;
      return true;
    }
    start = end + 1;
    if (end < length && units[end] == kCR && start < length && units[start] == kLF) ++start;
  }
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
  int start = 0, end = 0;
  if (!FindCaptureLine(trigger, &start, &end)) return read;
  const UniString label(kCaptureLabel);
  const UniString line = trigger.SubString(start + 1, end - start);
  const UniString rest = line.SubString(label.Length() + 1, line.Length() - label.Length()).Trim();
  const int after = rest.Pos(UniString(kCaptureAfter));
  UniString own = after > 0 ? rest.Left(after - 1).Trim() : rest;
  UniString before =
      after > 0 ? rest.SubString(after + UniString(kCaptureAfter).Length(), rest.Length()).Trim() : UniString();
  if (own.IsEmpty() || HasBlank(own) || HasBlank(before)) return read;
  read.found = true;
  read.own = own;
  read.before = before;
  return read;
}

UniString WithoutCaptureLine(const UniString& trigger) {
  int start = 0, end = 0;
  if (!FindCaptureLine(trigger, &start, &end)) return trigger;
  const unsigned short* units = trigger.GetBytes();
  // The line break before the line goes with it (CR LF as one); a first
  // line takes the break after it instead.
  int cutFrom = start, cutTo = end;
  if (start > 0) {
    --cutFrom;
    if (cutFrom > 0 && units[cutFrom] == kLF && units[cutFrom - 1] == kCR) --cutFrom;
  } else if (end < trigger.Length()) {
    ++cutTo;
    if (units[end] == kCR && cutTo < trigger.Length() && units[cutTo] == kLF) ++cutTo;
  }
  UniString kept = cutFrom > 0 ? trigger.Left(cutFrom) : UniString();
  if (cutTo < trigger.Length()) kept += trigger.SubString(cutTo + 1, trigger.Length() - cutTo);
  return kept;
}

bool SameTriggerText(const UniString& a, const UniString& b) { return UnitsWithCR(a) == UnitsWithCR(b); }
