#include "core/BoostRegex.h"  // before any other header that could bring in Boost
#include "core/RegEx.h"

#include <exception>
#include <new>
#include <string>

struct clsRegEx::stcEngine {
  boost::wregex regEx;
  boost::match_results<std::wstring::const_iterator> results;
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

UniString FromWide(std::wstring::const_iterator first, std::wstring::const_iterator last) {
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
    boost::wregex compiled;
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
    matched = boost::regex_match(engine.subject, engine.results, engine.regEx);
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
      m_ulstParts->Add(part.matched ? FromWide(part.first, part.second) : UniString());
    }
  } catch (...) {
    m_ustrError = Text("Could not allocate memory for results.");
    return false;
  }
  return true;
}
