// UniStringList: the ordered list of UniString that the system uses for lines of
// text, path elements, list values, dialog item lists and name/value tables.
// Positions are 0-based; a look-up that finds nothing answers -1. Items are
// full copies.
//
// Besides the list operations it cuts a text into pieces (BreakApart, AddText),
// joins the items into one text (Text) and looks up items of the form name,
// delimiter, value (Values, IndexOfName, IndexOfValue). Reading and writing
// text files of lines belongs to the file layer: the stream and file members
// declared here are defined in files/TextFileLines.cpp and
// files/TextFiles.cpp, so their callers link `files`.
#pragma once

#include <vector>

#include "core/UniString.h"

class XFileSpec;
class XStream;

// The trimming BreakApart applies to each piece; any other value trims nothing
// (the fixed underlying type makes such a value a defined one).
enum enumBreakApartTrimLineType : int {
  batNone = 0,
  batBoth = 1,   // UniString::Trim
  batStart = 2,  // UniString::TrimLeft
  batEnd = 3     // UniString::TrimRight
};

class UniStringList {
 public:
  typedef std::vector<UniString>::iterator iterator;
  typedef std::vector<UniString>::const_iterator const_iterator;

  void Clear() noexcept { m_udtItems.clear(); }
  unsigned int Count() const noexcept { return static_cast<unsigned int>(m_udtItems.size()); }
  // True when the list has no items, or exactly one item that is empty.
  bool IsEmpty() const noexcept;
  bool IsNotEmpty() const noexcept { return !IsEmpty(); }

  iterator begin() noexcept { return m_udtItems.begin(); }
  iterator end() noexcept { return m_udtItems.end(); }
  const_iterator begin() const noexcept { return m_udtItems.begin(); }
  const_iterator end() const noexcept { return m_udtItems.end(); }

  // Appends a copy and answers its index.
  int Add(UniString const& text);
  // Inserts a copy before the item at index; an index at or past the end appends.
  void Insert(unsigned int index, UniString const& text);
  // Removes the item at index; an index out of range does nothing.
  void Delete(unsigned int index);
  // Removes the item at the iterator and answers the iterator of the next one.
  iterator Delete(iterator item);
  // The item at index; an index out of range throws the int 1.
  iterator IterAt(unsigned int index);
  UniString At(unsigned int index) const;

  // Makes the list a copy of other; a null list clears it.
  void Assign(UniStringList const* other);
  // Appends copies of the items of other; a null list adds nothing.
  void AddStrings(UniStringList const* other);

  // Index of the first item equal to text (ASCII case folded unless
  // caseSensitive); -1 when none.
  int IndexOf(UniString const& text, bool caseSensitive) const;
  // GetName(delimiter) of the item at index; empty when out of range.
  UniString Names(unsigned int index, unsigned short delimiter) const;
  // GetValue(delimiter), untrimmed, of the first item whose name part equals the
  // trimmed name; empty when none.
  UniString Values(UniString const& name, unsigned short delimiter, bool caseSensitive) const;
  // Index of the first item whose name part equals the trimmed name; -1 when none.
  int IndexOfName(UniString const& name, unsigned short delimiter, bool caseSensitive) const;
  // Index of the first item whose trimmed value part equals the trimmed value.
  int IndexOfValue(UniString const& value, unsigned short delimiter, bool caseSensitive) const;

  // Replaces the items with the pieces of text cut at each delimiter unit.
  // A text holding a backslash, or (with honourQuotes) a quote or apostrophe, is
  // scanned: a backslash escapes the next unit, quoted parts (when honourQuotes)
  // keep their delimiters, empty pieces are dropped, and quotes and backslashes
  // stay in the pieces. Any other text is cut plainly: every piece before a
  // delimiter is kept, also when empty, and an empty rest adds nothing.
  void BreakApart(UniString const& text, unsigned short delimiter, bool honourQuotes,
                  enumBreakApartTrimLineType trim);
  // The same with a delimiter text; only quotes choose the scan here, and the
  // backslash is an ordinary unit. An empty delimiter gives the text as one piece.
  void BreakApart(UniString const& text, UniString const& delimiter, bool honourQuotes,
                  enumBreakApartTrimLineType trim);

  // The items joined by the separator or, when it is empty, by the line ending
  // (none for leNone); nothing after the last item.
  UniString Text(enumLineEndingType ending, UniString const& separator = UniString()) const;
  // Units of the items plus the line endings between them.
  int TextSize(enumLineEndingType ending) const noexcept;
  // Appends the lines of text (cut at CR, LF and CR LF; LF CR is two line ends);
  // the first line joins the last item. A text ending with a line end adds an
  // empty item; null or empty text adds nothing.
  void AddText(UniString const* text);

  // Makes room for count items without adding any.
  void Reserve(unsigned int count) { m_udtItems.reserve(count); }

  // Text files of lines over any stream (defined by the file layer). Both
  // answer an error text, empty on success.
  //
  // Writes the items in the charset, each but the last followed by the line
  // ending, after a byte-order mark when one is asked for and the charset is
  // 0 (FEFF in the units' memory order) or 1 (EF BB BF). A list without items
  // writes the mark alone (or nothing when no mark is asked for).
  UniString SaveToStream(XStream* stream, int charset, bool byteOrderMark,
                         enumLineEndingType ending) const;
  // Replaces the items with the lines read from the start of the stream (CR,
  // LF and CR LF end a line; a last line needs no ending). Unless ignoreMarks,
  // a byte-order mark (or the zero bytes of UTF-16 text) decides the charset
  // and byte order; otherwise charset and littleEndian (for charset 0) do.
  UniString LoadFromStream(XStream* stream, bool ignoreMarks, bool littleEndian, int charset);

  // Text files of lines on disk (defined by the file layer).
  //
  // Writes the items as SaveToStream does into a new file beside the target,
  // which then takes the target's place: a save that fails leaves the old file
  // as it was. A list without items leaves an empty file (holding the mark
  // alone when one is asked for). Creator and type are Mac file codes, which
  // this build ignores. A symbolic link at the target's name is followed (the
  // file it names is replaced and the link stays) unless replaceLink is set:
  // then the link itself gives way to the new file and its target stays as
  // it was.
  UniString SaveToFile(XFileSpec& file, unsigned long creator, unsigned long type, int charset,
                       bool byteOrderMark, enumLineEndingType ending, bool replaceLink = false) const;
  // Replaces the items with the lines of the file, as LoadFromStream reads
  // them with the marks honoured (big-endian UTF-16 when no mark decides).
  UniString LoadFromFile(XFileSpec& file, int charset);

 private:
  std::vector<UniString> m_udtItems;
};
