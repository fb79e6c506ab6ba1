#include "core/HostText.h"

#include <new>
#include <vector>

namespace {
// The units of the host text, closed with a 0 unit.
std::vector<unsigned short> CopyUnits(fmx::Text const& text) {
  const fmx::uint32 size = text.GetSize();
  std::vector<unsigned short> units(static_cast<size_t>(size) + 1, 0);
  if (size) text.GetUnicode(units.data(), 0, size);
  return units;
}
}  // namespace

UniString ExtractFromFMXText(fmx::Text const& text) {
  if (text.GetSize() == 0) return UniString();
  try {
    const std::vector<unsigned short> units = CopyUnits(text);
    return UniString(units.data(), -1);
  } catch (std::bad_alloc const&) {
    return UniString();
  }
}

void ExtractLinesFromFMXText(fmx::Text const& text, UniStringList* lines) {
  if (!lines) return;
  lines->Clear();
  if (text.GetSize() == 0) return;
  try {
    std::vector<unsigned short> units = CopyUnits(text);
    const size_t size = units.size() - 1;
    size_t lineStart = 0;
    for (size_t i = 0; i <= size; ++i) {
      if (i < size && units[i] != 13) continue;
      // Each line is read up to its first 0 unit.
      const unsigned short saved = units[i];
      units[i] = 0;
      try {
        lines->Add(UniString(units.data() + lineStart, -1));
      } catch (std::bad_alloc const&) {
        // A line that cannot be stored is left out; the others are still read.
      }
      units[i] = saved;
      lineStart = i + 1;
    }
  } catch (std::bad_alloc const&) {
  }
}

void InsertLinesIntoFMXText(UniStringList const* lines, fmx::Text& text) {
  if (!lines || lines->IsEmpty()) return;
  const UniString joined = lines->Text(leCR);
  if (joined.IsEmpty()) return;
  try {
    fmx::Text part;
    part.AssignUnicode(joined.GetBytes(), static_cast<fmx::uint32>(joined.Length()));
    text.AppendText(part);
  } catch (std::bad_alloc const&) {
  }
}
