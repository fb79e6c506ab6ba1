#include "core/BoostRegex.h"  // before any other header that could bring in Boost
#include "core/RegEx.h"

#include <cstddef>
#include <exception>
#include <iterator>
#include <locale>
#include <new>
#include <string>

namespace {

// The subject's characters as the engine walks them, one at a time in either
// direction. The engine gives up after a number of states that, for iterators
// with random access, grows with the length of the text times the square of
// the expression's size: a long hostile expression then ran for seconds even
// against a field name. For these it is the fixed BOOST_REGEX_MAX_STATE_COUNT
// (core/BoostRegex.h), whatever the sizes.
class XSubjectIterator {
 public:
  using iterator_category = std::bidirectional_iterator_tag;
  using value_type = wchar_t;
  using difference_type = std::ptrdiff_t;
  using pointer = const wchar_t*;
  using reference = const wchar_t&;

  XSubjectIterator() = default;
  explicit XSubjectIterator(const wchar_t* at) : m_at(at) {}

  reference operator*() const { return *m_at; }
  pointer operator->() const { return m_at; }
  XSubjectIterator& operator++() {
    ++m_at;
    return *this;
  }
  XSubjectIterator operator++(int) { return XSubjectIterator(m_at++); }
  XSubjectIterator& operator--() {
    --m_at;
    return *this;
  }
  XSubjectIterator operator--(int) { return XSubjectIterator(m_at--); }
  bool operator==(const XSubjectIterator& other) const { return m_at == other.m_at; }
  bool operator!=(const XSubjectIterator& other) const { return m_at != other.m_at; }
  const wchar_t* At() const { return m_at; }

 private:
  const wchar_t* m_at = nullptr;
};

// The character classes and the cases the engine knows: those of ASCII,
// and no others, on every platform. The engine's default is the platform's
// own (on Windows the system's tables, which upper-case "é" and take it for
// a letter; on POSIX the C library's "C" locale, which does neither), so an
// expression that ignores case would select other fields on each. Here a
// character beyond ASCII belongs to no class and has only the case it is
// written in: ignoring case, "PRÉNOM" matches "prÉnom" but not "Prénom",
// and "\w" or [[:alpha:]] match ASCII letters only, as the other kinds of
// field pattern compare names.
class XAsciiCharacters : public std::ctype<wchar_t> {
 public:
  XAsciiCharacters() = default;

 protected:
  bool do_is(mask wanted, wchar_t c) const override { return (Classes(c) & wanted) != 0; }
  const wchar_t* do_is(const wchar_t* from, const wchar_t* to, mask* classes) const override {
    for (; from != to; ++from, ++classes) *classes = Classes(*from);
    return to;
  }
  const wchar_t* do_scan_is(mask wanted, const wchar_t* from, const wchar_t* to) const override {
    while (from != to && !do_is(wanted, *from)) ++from;
    return from;
  }
  const wchar_t* do_scan_not(mask wanted, const wchar_t* from, const wchar_t* to) const override {
    while (from != to && do_is(wanted, *from)) ++from;
    return from;
  }
  wchar_t do_toupper(wchar_t c) const override { return c >= L'a' && c <= L'z' ? wchar_t(c - L'a' + L'A') : c; }
  const wchar_t* do_toupper(wchar_t* from, const wchar_t* to) const override {
    for (; from != to; ++from) *from = do_toupper(*from);
    return to;
  }
  wchar_t do_tolower(wchar_t c) const override { return c >= L'A' && c <= L'Z' ? wchar_t(c - L'A' + L'a') : c; }
  const wchar_t* do_tolower(wchar_t* from, const wchar_t* to) const override {
    for (; from != to; ++from) *from = do_tolower(*from);
    return to;
  }
  wchar_t do_widen(char c) const override { return wchar_t(static_cast<unsigned char>(c)); }
  const char* do_widen(const char* from, const char* to, wchar_t* into) const override {
    for (; from != to; ++from, ++into) *into = do_widen(*from);
    return to;
  }
  char do_narrow(wchar_t c, char otherwise) const override { return IsAscii(c) ? static_cast<char>(c) : otherwise; }
  const wchar_t* do_narrow(const wchar_t* from, const wchar_t* to, char otherwise, char* into) const override {
    for (; from != to; ++from, ++into) *into = do_narrow(*from, otherwise);
    return to;
  }

 private:
  // The classes of a character: each of its own, so that a test of several
  // (alnum, graph) is true when it is in any of them.
  static bool IsAscii(wchar_t c) { return static_cast<unsigned long>(c) < 0x80; }
  static mask Classes(wchar_t c) {
    if (!IsAscii(c)) return 0;
    mask classes = 0;
    if (c < 0x20 || c == 0x7F) classes |= cntrl;
    if (c == L' ' || (c >= 0x09 && c <= 0x0D)) classes |= space;
    if (c == L' ' || c == L'\t') classes |= blank;
    if (c >= 0x20 && c < 0x7F) classes |= print;
    if (c >= L'A' && c <= L'Z') classes |= upper | alpha;
    if (c >= L'a' && c <= L'z') classes |= lower | alpha;
    if (c >= L'0' && c <= L'9') classes |= digit;
    if ((c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'F') || (c >= L'a' && c <= L'f')) classes |= xdigit;
    if (c > 0x20 && c < 0x7F && !((c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z')))
      classes |= punct;
    return classes;
  }
};

// The locale every expression is compiled in: the classic one with the
// classes above.
const std::locale& AsciiLocale() {
  static const std::locale locale(std::locale::classic(), new XAsciiCharacters);
  return locale;
}

using tExpression = boost::basic_regex<wchar_t, boost::cpp_regex_traits<wchar_t>>;

}  // namespace

struct clsRegEx::stcEngine {
  tExpression regEx;
  boost::match_results<XSubjectIterator> results;
  std::wstring expression;
  std::wstring subject;
};

namespace {

UniString Text(const char* text) { return UniString(text, 1, -1); }

// A wide character holds a whole code point where it has 32 bits; where it has
// 16 (Windows) it is a UTF-16 unit, and a pair stays two units.
constexpr bool kWideHoldsCodePoints = sizeof(wchar_t) == 4;

// The characters of a UniString for the regex engine: with 32-bit wide
// characters a surrogate pair becomes one character and an unpaired surrogate
// stays the unit it is; with 16-bit ones every unit is copied as it is.
bool ToWide(const UniString& text, std::wstring* wide) {
  try {
    wide->clear();
    wide->reserve(static_cast<std::size_t>(text.Length()));
    const unsigned short* units = text.GetBytes();
    for (int i = 0; i < text.Length(); ++i) {
      const unsigned u = units[i];
      if (kWideHoldsCodePoints && u >= 0xD800 && u <= 0xDBFF && i + 1 < text.Length() &&
          units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
        wide->push_back(static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00)));
        ++i;
      } else {
        wide->push_back(static_cast<wchar_t>(u));
      }
    }
    return true;
  } catch (...) {
    return false;
  }
}

UniString FromWide(const wchar_t* first, const wchar_t* last) {
  std::u16string units;
  for (; first != last; ++first) {
    const unsigned long c = static_cast<unsigned long>(*first);
    if (c > 0xFFFF && c <= 0x10FFFF) {
      units.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      units.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      units.push_back(static_cast<char16_t>(c));
    }
  }
  return UniString(reinterpret_cast<const unsigned short*>(units.data()), static_cast<int>(units.size()));
}

boost::regex_constants::syntax_option_type SyntaxOption(enumRegExSyntax syntax) {
  switch (syntax) {
    case rxExtended: return boost::regex_constants::extended;
    case rxEgrep: return boost::regex_constants::egrep;
    case rxAwk: return boost::regex_constants::awk;
    case rxBasic: return boost::regex_constants::basic;
    case rxGrep: return boost::regex_constants::grep;
    case rxEmacs: return boost::regex_constants::emacs;
    default: return boost::regex_constants::normal;
  }
}

}  // namespace

clsRegEx::clsRegEx() = default;

clsRegEx::~clsRegEx() = default;

bool clsRegEx::SetExpression(const UniString& expression, enumRegExSyntax syntax, bool ignoreCase) {
  m_ustrError.Clear();
  if (expression.IsEmpty()) {
    m_ustrError = Text("The Regular Expression cannot be empty.");
    return false;
  }
  std::wstring wide;
  if (!ToWide(expression, &wide)) {
    m_ustrError = Text("Could not get a Wide Character array from the Regular Expression!");
    return false;
  }
  boost::regex_constants::syntax_option_type options = SyntaxOption(syntax);
  if (ignoreCase) options |= boost::regex_constants::icase;
  try {
    // Compiled aside, so that a failure leaves the current expression in place.
    tExpression compiled;
    compiled.imbue(AsciiLocale());
    compiled.assign(wide, options);
    if (!m_udtEngine) m_udtEngine.reset(new stcEngine);
    m_udtEngine->regEx.swap(compiled);
    m_udtEngine->expression.swap(wide);
    m_intSyntax = syntax;
  } catch (const std::exception& error) {
    m_ustrError = Text("Could not compile regular expression: ") + Text(error.what());
  } catch (...) {
    m_ustrError = Text("Could not compile Regular Expression: Unknown Error");
  }
  return m_ustrError.IsEmpty();
}

bool clsRegEx::Match(const UniString& text) {
  m_ustrError.Clear();
  if (!m_udtEngine || m_udtEngine->regEx.empty()) {
    m_ustrError = Text("You must specify a Regular Expression first.");
    return false;
  }
  stcEngine& engine = *m_udtEngine;
  if (text.IsEmpty()) {
    m_ustrError = Text("The Match string is empty.");
    return false;
  }
  if (!ToWide(text, &engine.subject)) {
    m_ustrError = Text("Could not get a Wide Character array from the Match string!");
    return false;
  }
  bool matched = false;
  try {
    const wchar_t* const begin = engine.subject.data();
    matched = boost::regex_match(XSubjectIterator(begin), XSubjectIterator(begin + engine.subject.size()),
                                 engine.results, engine.regEx);
  } catch (const std::exception& error) {
    m_ustrError = Text("Could not Match Regular Expression: ") + Text(error.what());
    return false;
  } catch (...) {
    m_ustrError = Text("Could not Match Regular Expression: Unknown Error");
    return false;
  }
  if (!matched) {
    m_ustrError = Text("Could not Match string to Regular Expression.");
    return false;
  }
  try {
    if (!m_ulstParts) m_ulstParts.reset(new UniStringList);
    m_ulstParts->Clear();
    for (std::size_t i = 0; i < engine.results.size(); ++i) {
      const auto& part = engine.results[i];
      m_ulstParts->Add(part.matched ? FromWide(part.first.At(), part.second.At()) : UniString());
    }
  } catch (...) {
    m_ustrError = Text("Could not allocate memory for results.");
    return false;
  }
  return true;
}
