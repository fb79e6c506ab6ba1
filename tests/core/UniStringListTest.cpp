/*
 * Tests UniStringList. BreakApart splits text at a delimiter unit or a delimiter text, with
 * optional quote handling and trimming. Text and TextSize join items with a line ending or
 * separator, and AddText cuts text into lines. The tests also cover insertion, deletion, copies
 * and name=value look-ups. Items and ListOf convert between lists and vectors of u16string, so a
 * whole list is checked in one EXPECT_EQ. Table-driven cases print the input text when they fail.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/UniStringList.h"
#include "tests/core/TextTestUtil.h"

namespace {

// Collects the units of each item in list order, so a list compares directly with a Pieces
// literal.
std::vector<std::u16string> Items(UniStringList const& list) {
  std::vector<std::u16string> items;
  for (UniString const& item : list) items.push_back(Units(item));
  return items;
}

// Builds a list by calling Add for each item in order, so an empty vector gives an empty list.
UniStringList ListOf(std::vector<std::u16string> const& items) {
  UniStringList list;
  for (auto const& item : items) list.Add(U(item));
  return list;
}

typedef std::vector<std::u16string> Pieces;

}  // namespace

TEST(UniStringList, BreakApartWithADelimiterUnit) {
  struct Case {
    std::u16string text;
    char16_t delimiter;
    bool honourQuotes;
    enumBreakApartTrimLineType trim;
    Pieces expected;
  } cases[] = {
      {u"a;;b;", u';', false, batNone, {u"a", u"", u"b"}},           // empty middle stays, empty rest does not
      {u"a\\/b/c", u'/', false, batNone, {u"a\\/b", u"c"}},          // the backslash chooses the scan
      {u"x;'p;q';;y", u';', true, batNone, {u"x", u"'p;q'", u"y"}},  // quotes; the scan drops empty pieces
      {u"x;'p;q';;y", u';', false, batNone, {u"x", u"'p", u"q'", u"", u"y"}},
      {u"x;'p;q'\\;y", u';', false, batNone, {u"x", u"'p", u"q'\\;y"}},  // quotes are ordinary without honour
      {u"x;\"p;q\"\\;y", u';', true, batNone, {u"x", u"\"p;q\"\\;y"}},
      {u" a , ", u',', false, batBoth, {u"a", u""}},                 // a rest of blanks is not empty
      {u" a , b ", u',', false, batStart, {u"a ", u"b "}},
      {u" a , b ", u',', false, batEnd, {u" a", u" b"}},
      {u"", u',', false, batNone, {}},
      {u",", u',', false, batNone, {u""}},
      {u"abc", u',', false, batNone, {u"abc"}},
      {u"a\\\\,b", u',', false, batNone, {u"a\\\\", u"b"}},          // an escaped backslash escapes nothing
      {u"'a,b", u',', true, batNone, {u"'a,b"}},                     // an open quote runs to the end
      // A value outside the list (a caller's number) trims nothing.
      {u" a , b ", u',', false, static_cast<enumBreakApartTrimLineType>(4), {u" a ", u" b "}},
  };
  // Every list starts with "old", and no expected result contains it. So BreakApart replaces the
  // list's content rather than appending to it. Across the cases, a trailing empty piece is
  // dropped ("a;;b;" gives a, empty, b) and a delimiter after a backslash stays inside its piece.
  for (auto const& c : cases) {
    UniStringList list;
    list.Add(UniString("old"));
    // The trim value picks which ends of each piece lose their blanks: batStart keeps "a ", batEnd
    // keeps " a".
    list.BreakApart(U(c.text), static_cast<unsigned short>(c.delimiter), c.honourQuotes, c.trim);
    EXPECT_EQ(Items(list), c.expected) << testing::PrintToString(U(c.text));
  }
}

// With a delimiter text, two delimiters in a row give one empty piece: "a::::b::" splits at "::"
// into a, empty and b, and the trailing "::" adds nothing. A delimiter longer than the text leaves
// the text as one piece.
TEST(UniStringList, BreakApartWithADelimiterText) {
  struct Case {
    std::u16string text, delimiter;
    bool honourQuotes;
    enumBreakApartTrimLineType trim;
    Pieces expected;
  } cases[] = {
      {u"a, b, c", u", ", false, batNone, {u"a", u"b", u"c"}},
      {u"x, 'p, q', y", u", ", true, batNone, {u"x", u"'p, q'", u"y"}},
      {u"x, 'p, q', y", u", ", false, batNone, {u"x", u"'p", u"q'", u"y"}},
      {u"a\\, b", u", ", false, batNone, {u"a\\", u"b"}},  // no escapes here
      {u"a::::b::", u"::", false, batNone, {u"a", u"", u"b"}},
      {u" a b ", u"", false, batBoth, {u"a b"}},             // an empty delimiter: one piece
      {u"", u"", false, batNone, {}},
      {u"abc", u"abcd", false, batNone, {u"abc"}},
  };
  for (auto const& c : cases) {
    UniStringList list;
    list.BreakApart(U(c.text), U(c.delimiter), c.honourQuotes, c.trim);
    EXPECT_EQ(Items(list), c.expected) << testing::PrintToString(U(c.text));
  }
}

// The ending goes between items, not after the last one. For {"a","","b"} with leCRLF this gives
// "a\r\n\r\nb". An explicit separator is used instead of the ending.
TEST(UniStringList, TextJoinsWithSeparatorOrLineEnding) {
  const UniStringList list = ListOf({u"a", u"", u"b"});
  EXPECT_EQ(Units(list.Text(leCR)), u"a\r\rb");
  EXPECT_EQ(Units(list.Text(leLF)), u"a\n\nb");
  EXPECT_EQ(Units(list.Text(leCRLF)), u"a\r\n\r\nb");
  EXPECT_EQ(Units(list.Text(leNone)), u"ab");
  EXPECT_EQ(Units(list.Text(leCR, UniString(", "))), u"a, , b");
  EXPECT_TRUE(UniStringList().Text(leCR).IsEmpty());
  // Two units of item text plus two CRLF separators of two units each give 6. TextSize counts the
  // same units that Text would write.
  EXPECT_EQ(list.TextSize(leCRLF), 2 + 4);
  EXPECT_EQ(list.TextSize(leLF), 2 + 2);
  EXPECT_EQ(list.TextSize(leNone), 2);
  EXPECT_EQ(UniStringList().TextSize(leCRLF), 0);
  // A value outside the list writes no line ending.
  const auto unknown = static_cast<enumLineEndingType>(4);
  EXPECT_EQ(Units(list.Text(unknown)), u"ab");
  EXPECT_EQ(list.TextSize(unknown), 2);
}

// The first line of the added text is appended to the last existing item: "x" plus "y\rz\r" gives
// "xy", "z" and a final empty item. CR LF counts as one line end.
TEST(UniStringList, AddTextCutsLines) {
  struct Case {
    Pieces before;
    std::u16string text;
    Pieces expected;
  } cases[] = {
      {{u"x"}, u"y\rz\r", {u"xy", u"z", u""}},
      {{}, u"a\r\nb\nc", {u"a", u"b", u"c"}},
      {{}, u"a\n\rb", {u"a", u"", u"b"}},  // LF CR is two line ends
      {{}, u"", {}},
      {{u"x"}, u"", {u"x"}},
      {{}, u"\r", {u"", u""}},
  };
  for (auto const& c : cases) {
    UniStringList list = ListOf(c.before);
    const UniString text = U(c.text);
    // AddText takes a pointer, and nullptr adds nothing.
    list.AddText(&text);
    EXPECT_EQ(Items(list), c.expected) << testing::PrintToString(text);
  }
  UniStringList list;
  list.AddText(nullptr);
  EXPECT_EQ(list.Count(), 0u);
}

// A list holding only one empty item counts as empty, but two empty items do not.
TEST(UniStringList, EmptinessAndPositions) {
  EXPECT_TRUE(UniStringList().IsEmpty());
  EXPECT_TRUE(ListOf({u""}).IsEmpty());
  EXPECT_FALSE(ListOf({u"", u""}).IsEmpty());
  EXPECT_TRUE(ListOf({u"", u""}).IsNotEmpty());

  UniStringList list = ListOf({u"a", u"b"});
  // An index past the end appends, so "c" lands after "b". Delete with an out-of-range index
  // leaves the list unchanged.
  list.Insert(10, UniString("c"));
  list.Insert(0, UniString("z"));
  EXPECT_EQ(Items(list), (Pieces{u"z", u"a", u"b", u"c"}));
  // Add returns the new item's index, which is 4 after four items.
  EXPECT_EQ(list.Add(UniString("d")), 4);
  list.Delete(99);
  list.Delete(0u);
  EXPECT_EQ(Items(list), (Pieces{u"a", u"b", u"c", u"d"}));
  // Deleting by iterator removes "b" and returns an iterator to the item that followed it.
  auto next = list.Delete(list.IterAt(1));
  EXPECT_EQ(Units(*next), u"c");
  EXPECT_EQ(Units(list.At(2)), u"d");
  // Both At and IterAt throw an int for an index past the last item, here 3 in a three-item list.
  EXPECT_THROW(list.At(3), int);
  EXPECT_THROW(list.IterAt(3), int);

  UniStringList copy;
  // Assign replaces the content and AddStrings appends, so the copy holds 3 + 3 = 6 items.
  // Assign(nullptr) then empties the list, while AddStrings(nullptr) changes nothing.
  copy.Assign(&list);
  copy.AddStrings(&list);
  EXPECT_EQ(copy.Count(), 6u);
  copy.AddStrings(nullptr);
  copy.Assign(nullptr);
  EXPECT_EQ(copy.Count(), 0u);
}

TEST(UniStringList, NameValueLookUps) {
  const UniStringList list = ListOf({u"other=1", u"key = value", u"plain", u"Second= x "});
  // The third argument true makes the comparison case sensitive. Names are trimmed before
  // comparing, but the value comes back untrimmed, as " value".
  EXPECT_EQ(Units(list.Values(UniString(" KEY "), '=', false)), u" value");
  EXPECT_EQ(Units(list.Values(UniString(" KEY "), '=', true)), u"");
  EXPECT_EQ(list.IndexOfName(UniString("second"), '=', false), 3);
  EXPECT_EQ(list.IndexOfName(UniString("missing"), '=', false), -1);
  // The name part ends at the first delimiter and is trimmed; an item without
  // one has an empty name part; only ASCII letters fold.
  const UniStringList names = ListOf({u"\u00e9t\u00e9=1", u"no delimiter", u" A b =x=y", u" =blank"});
  // " a B" matches the name part " A b " of " A b =x=y" once both are trimmed and ASCII case is
  // folded.
  EXPECT_EQ(names.IndexOfName(UniString(" a B"), '=', false), 2);
  EXPECT_EQ(names.IndexOfName(UniString("a b"), '=', true), -1);
  // The name part ends at the first '=', so "A b=x" never equals a name.
  EXPECT_EQ(names.IndexOfName(UniString("A b=x"), '=', false), -1);
  // Non-ASCII letters do not fold: the capital form of the first item's name misses it, and only
  // the exact form finds index 0.
  EXPECT_EQ(names.IndexOfName(U(u"\u00c9T\u00c9"), '=', false), -1);
  EXPECT_EQ(names.IndexOfName(U(u"\u00e9t\u00e9"), '=', true), 0);
  // Trimmed, the blank search name is empty and matches the item with no delimiter, whose name
  // part is empty. That item comes at index 1, before the " =blank" item.
  EXPECT_EQ(names.IndexOfName(UniString("  "), '=', true), 1);
  EXPECT_EQ(names.IndexOfName(UniString("no delimiter"), '=', false), -1);
  // The value " x " of "Second= x " matches " X" only when case is ignored, so values are compared
  // after trimming.
  EXPECT_EQ(list.IndexOfValue(UniString(" X"), '=', false), 3);
  EXPECT_EQ(list.IndexOfValue(UniString(" X"), '=', true), -1);
  // Names returns the trimmed name. An item without a delimiter and an index past the end both
  // give an empty text.
  EXPECT_EQ(Units(list.Names(1, '=')), u"key");
  EXPECT_EQ(Units(list.Names(2, '=')), u"");
  EXPECT_EQ(Units(list.Names(9, '=')), u"");
  // IndexOf compares whole items without trimming, so " plain" finds nothing.
  EXPECT_EQ(list.IndexOf(UniString("PLAIN"), false), 2);
  EXPECT_EQ(list.IndexOf(UniString("PLAIN"), true), -1);
  EXPECT_EQ(list.IndexOf(UniString(" plain"), false), -1);
  EXPECT_EQ(UniStringList().IndexOfValue(UniString(), '=', false), -1);
}
