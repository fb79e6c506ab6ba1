/*
 * Keeps an ordered vector of UniString and works on it in several ways: it edits the list, finds
 * items with ASCII-only case folding, and looks items up by the name part or value part around a
 * delimiter unit. It can also cut a text into pieces and join the items back into one text. Every
 * member reads or changes the single vector m_udtItems. BreakApart chooses Scan when escapes or
 * quotes may matter and Cut otherwise, and both append straight into the vector. TextSize counts
 * the same units that Text produces with an empty separator, but holds the result at the int
 * range.
 */
#include "core/UniStringList.h"

#include <new>

namespace {

// Only ASCII a to z are folded, by subtracting 32, so other letters must match exactly. Lengths
// are compared first, which keeps the loop in range for both texts.
bool SameText(UniString const& a, UniString const& b, bool caseSensitive) {
  if (a.Length() != b.Length()) return false;
  if (caseSensitive) return a == b;
  unsigned short const* x = a.GetBytes();
  unsigned short const* y = b.GetBytes();
  for (int i = 0; i < a.Length(); ++i) {
    unsigned short p = x[i], q = y[i];
    if (p >= 'a' && p <= 'z') p = static_cast<unsigned short>(p - 32);
    if (q >= 'a' && q <= 'z') q = static_cast<unsigned short>(q - 32);
    if (p != q) return false;
  }
  return true;
}

// A trim value outside the three named ones returns the piece unchanged.
UniString Trimmed(UniString const& piece, enumBreakApartTrimLineType trim) {
  switch (trim) {
    case batBoth:
      return piece.Trim();
    case batStart:
      return piece.TrimLeft();
    case batEnd:
      return piece.TrimRight();
    default:
      return piece;
  }
}

inline bool IsQuote(unsigned short unit) { return unit == '"' || unit == '\''; }

// The scan of BreakApart over units[0..length). A delimiter (of delimiterLength
// units, matched whole) outside a quote ends the piece; pieces with at least one
// unit are trimmed and appended, empty ones dropped. With honourQuotes an
// unescaped quote or apostrophe opens a quote that only the same unit closes;
// inside it every unit belongs to the piece. With useEscapes an unescaped
// backslash keeps the next unit from acting as a delimiter or quote.
void Scan(std::vector<UniString>& items, unsigned short const* units, int length,
          unsigned short const* delimiter, int delimiterLength, bool honourQuotes, bool useEscapes,
          enumBreakApartTrimLineType trim) {
  // escaped lasts for exactly one unit after an unescaped backslash, and pieceStart is the first
  // unit of the piece being built.
  int pieceStart = 0;
  bool inQuote = false, escaped = false;
  unsigned short quote = 0;
  // Only pieces of zero units are dropped here. A piece made of blanks is still appended and may
  // become empty after trimming.
  auto endPiece = [&](int end) {
    if (end > pieceStart) items.push_back(Trimmed(UniString(units + pieceStart, end - pieceStart), trim));
  };
  int i = 0;
  while (i < length) {
    const unsigned short c = units[i];
    // Inside a quote, backslashes have no effect: the first unit equal to the opening quote closes
    // it.
    if (inQuote) {
      if (c == quote) inQuote = false;
      ++i;
      continue;
    }
    // The delimiter test comes before the quote test, and an escaped unit is never matched. For
    // example, "a\,b" split at ',' gives one piece, "a\,b", which keeps its backslash.
    if (!escaped && length - i >= delimiterLength) {
      int k = 0;
      while (k < delimiterLength && units[i + k] == delimiter[k]) ++k;
      if (k == delimiterLength) {
        endPiece(i);
        i += delimiterLength;
        pieceStart = i;
        continue;
      }
    }
    if (honourQuotes && !escaped && IsQuote(c)) {
      inQuote = true;
      quote = c;
    } else {
      // A second backslash clears escaped instead of setting it. In "a\\,b" the comma therefore
      // still cuts, giving "a\\" and "b".
      escaped = useEscapes && c == '\\' && !escaped;
    }
    ++i;
  }
  // The rest after the last delimiter. If a quote is never closed, everything after it ends up in
  // this piece.
  endPiece(length);
}

// The plain cut: every piece before a delimiter is appended, empty or not; the
// rest only when it is not empty (judged before trimming).
void Cut(std::vector<UniString>& items, unsigned short const* units, int length,
         unsigned short const* delimiter, int delimiterLength, enumBreakApartTrimLineType trim) {
  int pieceStart = 0;
  // The loop stops once fewer than delimiterLength units remain, so no match can run past the end.
  // For example, "a,,b" gives "a", "" and "b".
  for (int i = 0; i + delimiterLength <= length;) {
    int k = 0;
    while (k < delimiterLength && units[i + k] == delimiter[k]) ++k;
    if (k == delimiterLength) {
      items.push_back(Trimmed(UniString(units + pieceStart, i - pieceStart), trim));
      i += delimiterLength;
      pieceStart = i;
    } else {
      ++i;
    }
  }
  // The rest is judged before trimming. With batBoth, "a, " gives "a" plus an empty item trimmed
  // from " ".
  if (length > pieceStart)
    items.push_back(Trimmed(UniString(units + pieceStart, length - pieceStart), trim));
}

}  // namespace

bool UniStringList::IsEmpty() const noexcept {
  // A single empty item also counts as empty, which is the list that AddText builds from a text
  // such as a lone line end joined onto nothing.
  return m_udtItems.empty() || (m_udtItems.size() == 1 && m_udtItems.front().IsEmpty());
}

int UniStringList::Add(UniString const& text) {
  m_udtItems.push_back(text);
  return static_cast<int>(m_udtItems.size()) - 1;
}

void UniStringList::Insert(unsigned int index, UniString const& text) {
  // An index at or past the end appends instead of failing.
  if (index >= m_udtItems.size())
    m_udtItems.push_back(text);
  else
    m_udtItems.insert(m_udtItems.begin() + index, text);
}

void UniStringList::Delete(unsigned int index) {
  if (index < m_udtItems.size()) m_udtItems.erase(m_udtItems.begin() + index);
}

UniStringList::iterator UniStringList::Delete(iterator item) { return m_udtItems.erase(item); }

UniStringList::iterator UniStringList::IterAt(unsigned int index) {
  // An out-of-range index throws a plain int, not a standard exception, so callers must catch int.
  if (index >= m_udtItems.size()) throw 1;
  return m_udtItems.begin() + index;
}

UniString UniStringList::At(unsigned int index) const {
  if (index >= m_udtItems.size()) throw 1;
  return m_udtItems[index];
}

void UniStringList::Assign(UniStringList const* other) {
  if (other == this) return;
  if (!other) {
    Clear();
    return;
  }
  m_udtItems = other->m_udtItems;
}

void UniStringList::AddStrings(UniStringList const* other) {
  if (!other) return;
  if (other == this) {
    // Inserting a vector's own range into itself is not allowed, because the storage may move
    // during the insert, so the items are copied first.
    const std::vector<UniString> copy(m_udtItems);
    m_udtItems.insert(m_udtItems.end(), copy.begin(), copy.end());
    return;
  }
  m_udtItems.insert(m_udtItems.end(), other->m_udtItems.begin(), other->m_udtItems.end());
}

int UniStringList::IndexOf(UniString const& text, bool caseSensitive) const {
  for (size_t i = 0; i < m_udtItems.size(); ++i)
    if (SameText(m_udtItems[i], text, caseSensitive)) return static_cast<int>(i);
  return -1;
}

UniString UniStringList::Names(unsigned int index, unsigned short delimiter) const {
  return index < m_udtItems.size() ? m_udtItems[index].GetName(delimiter) : UniString();
}

int UniStringList::IndexOfName(UniString const& name, unsigned short delimiter, bool caseSensitive) const {
  // The name part of each item (before the first delimiter, trimmed; empty
  // without one), as GetName answers it, is compared in place: the lists of
  // a table's fields are searched once per field, and copying every name
  // part cost more than the comparing.
  unsigned short const* wanted = name.GetBytes();
  // The wanted name is trimmed by moving two bounds, and no new string is built for it.
  int first = 0, end = name.Length();
  while (first < end && UniString::IsBlank(wanted[first])) ++first;
  while (end > first && UniString::IsBlank(wanted[end - 1])) --end;
  const int length = end - first;
  auto fold = [caseSensitive](unsigned short unit) -> unsigned short {
    return !caseSensitive && unit >= 'a' && unit <= 'z' ? static_cast<unsigned short>(unit - 32) : unit;
  };
  for (size_t i = 0; i < m_udtItems.size(); ++i) {
    UniString const& item = m_udtItems[i];
    unsigned short const* units = item.GetBytes();
    int stop = 0;
    while (stop < item.Length() && units[stop] != delimiter) ++stop;
    if (stop == item.Length()) stop = 0;  // no delimiter: an empty name part
    int start = 0;
    while (start < stop && UniString::IsBlank(units[start])) ++start;
    while (stop > start && UniString::IsBlank(units[stop - 1])) --stop;
    // Comparing lengths first keeps the folding loop in range. For example, item "Key = v" with
    // '=' trims to "Key" (3 units), which matches " key" when caseSensitive is false.
    if (stop - start != length) continue;
    int k = 0;
    while (k < length && fold(units[start + k]) == fold(wanted[first + k])) ++k;
    if (k == length) return static_cast<int>(i);
  }
  return -1;
}

UniString UniStringList::Values(UniString const& name, unsigned short delimiter, bool caseSensitive) const {
  const int index = IndexOfName(name, delimiter, caseSensitive);
  // A non-negative index from IndexOfName is always inside the vector.
  return index < 0 ? UniString() : m_udtItems[index].GetValue(delimiter);
}

int UniStringList::IndexOfValue(UniString const& value, unsigned short delimiter, bool caseSensitive) const {
  if (m_udtItems.empty()) return -1;
  // The value is trimmed once. Each item's value part is trimmed before comparing, so "a = x "
  // matches "x".
  const UniString wanted = value.Trim();
  for (size_t i = 0; i < m_udtItems.size(); ++i)
    if (SameText(m_udtItems[i].GetValue(delimiter).Trim(), wanted, caseSensitive)) return static_cast<int>(i);
  return -1;
}

void UniStringList::BreakApart(UniString const& text, unsigned short delimiter, bool honourQuotes,
                               enumBreakApartTrimLineType trim) {
  Clear();
  try {
    // Pos answers 0 when the unit is absent. A backslash selects the scan even without
    // honourQuotes, and quotes select it only with honourQuotes.
    const bool scan = text.Pos(static_cast<unsigned short>('\\')) != 0 ||
                      (honourQuotes && (text.Pos(static_cast<unsigned short>('"')) != 0 ||
                                        text.Pos(static_cast<unsigned short>('\'')) != 0));
    if (scan)
      Scan(m_udtItems, text.GetBytes(), text.Length(), &delimiter, 1, honourQuotes, true, trim);
    else
      Cut(m_udtItems, text.GetBytes(), text.Length(), &delimiter, 1, trim);
  } catch (std::bad_alloc const&) {
    // Clearing on failure keeps partial pieces from remaining.
    Clear();
  }
}

void UniStringList::BreakApart(UniString const& text, UniString const& delimiter, bool honourQuotes,
                               enumBreakApartTrimLineType trim) {
  Clear();
  try {
    if (delimiter.IsEmpty()) {
      // An empty delimiter matches nowhere useful: the text is one piece.
      if (text.IsNotEmpty()) m_udtItems.push_back(Trimmed(text, trim));
      return;
    }
    // Here a backslash never selects the scan, and Scan gets useEscapes false.
    const bool scan = honourQuotes && (text.Pos(static_cast<unsigned short>('"')) != 0 ||
                                       text.Pos(static_cast<unsigned short>('\'')) != 0);
    if (scan)
      Scan(m_udtItems, text.GetBytes(), text.Length(), delimiter.GetBytes(), delimiter.Length(), true, false,
           trim);
    else
      Cut(m_udtItems, text.GetBytes(), text.Length(), delimiter.GetBytes(), delimiter.Length(), trim);
  } catch (std::bad_alloc const&) {
    Clear();
  }
}

int UniStringList::TextSize(enumLineEndingType ending) const noexcept {
  long long size = 0;
  for (UniString const& item : m_udtItems) size += item.Length();
  // leCR and leLF add 1 unit between items, leCRLF adds 2, and any other ending adds 0.
  const int between = (ending == leCR || ending == leLF) ? 1 : ending == leCRLF ? 2 : 0;
  if (!m_udtItems.empty()) size += static_cast<long long>(between) * (m_udtItems.size() - 1);
  // The 64-bit sum is held at the int maximum instead of wrapping.
  return size > 0x7fffffff ? 0x7fffffff : static_cast<int>(size);
}

UniString UniStringList::Text(enumLineEndingType ending, UniString const& separator) const {
  if (m_udtItems.empty()) return UniString();
  // Static arrays, so sep stays valid after this switch.
  static const unsigned short cr[] = {13}, lf[] = {10}, crlf[] = {13, 10};
  unsigned short const* sep = separator.GetBytes();
  int sepLength = separator.Length();
  if (sepLength == 0) {
    switch (ending) {
      case leCR: sep = cr; sepLength = 1; break;
      case leLF: sep = lf; sepLength = 1; break;
      case leCRLF: sep = crlf; sepLength = 2; break;
      default: break;
    }
  }
  long long total = 0;
  for (UniString const& item : m_udtItems) total += item.Length();
  total += static_cast<long long>(sepLength) * (m_udtItems.size() - 1);
  // An empty join, or one longer than the bound, answers an empty text. For example, "a" and "b"
  // with leCRLF total 1 + 1 + 2 = 4 units.
  if (total == 0 || total > 0x7ffffff0) return UniString();
  try {
    std::vector<unsigned short> units;
    units.reserve(static_cast<size_t>(total));
    for (size_t i = 0; i < m_udtItems.size(); ++i) {
      if (i) units.insert(units.end(), sep, sep + sepLength);
      unsigned short const* chars = m_udtItems[i].GetBytes();
      // An item with no unit storage adds nothing.
      if (chars) units.insert(units.end(), chars, chars + m_udtItems[i].Length());
    }
    return UniString(units.data(), static_cast<int>(units.size()));
  } catch (std::bad_alloc const&) {
    return UniString();
  }
}

// For example, if the list ends with "x" and the text is "y\r\nz\n", the lines are "y", "z" and
// "". The last item becomes "xy", and "z" and "" are appended.
void UniStringList::AddText(UniString const* text) {
  if (!text || text->IsEmpty()) return;
  try {
    // Cut into lines first, so that a failure leaves the list unchanged.
    std::vector<UniString> lines;
    unsigned short const* units = text->GetBytes();
    const int length = text->Length();
    int lineStart = 0;
    for (int i = 0; i < length; ++i) {
      if (units[i] != 13 && units[i] != 10) continue;
      lines.emplace_back(units + lineStart, i - lineStart);
      // CR LF counts as one line end. In LF CR the CR ends a second, empty line.
      if (units[i] == 13 && i + 1 < length && units[i + 1] == 10) ++i;
      lineStart = i + 1;
    }
    lines.emplace_back(units + lineStart, length - lineStart);
    UniString joined;
    // The join is built before the list is touched, so a failure here leaves the list unchanged.
    if (!m_udtItems.empty()) joined = m_udtItems.back() + lines.front();
    // Reserving before the last item is replaced means the appends below need no reallocation of
    // the vector.
    m_udtItems.reserve(m_udtItems.size() + lines.size());
    size_t first = 0;
    if (!m_udtItems.empty()) {
      m_udtItems.back() = std::move(joined);
      first = 1;
    }
    for (size_t i = first; i < lines.size(); ++i) m_udtItems.push_back(std::move(lines[i]));
  } catch (std::bad_alloc const&) {
  }
}
