// The custom log values of a cache row (see CustomFieldValues.h).
#include "audit/cache/CustomFieldValues.h"

#include <string>

const char kEscapedCustomFields[] = "<ESCAPED>";

namespace {

UniString Units(const std::u16string& text) {
  return UniString(reinterpret_cast<const unsigned short*>(text.data()), static_cast<int>(text.size()));
}

}  // namespace

UniString EscapeCustomFieldValue(const UniString& value) {
  const unsigned short* units = value.GetBytes();
  std::u16string out;
  for (int i = 0; i < value.Length(); ++i) {
    switch (units[i]) {
      // Backslashes are doubled, so every backslash in the output starts a pair. A real line feed
      // in "a⏎b" becomes the four units a, \, n, b, while the typed text "a\n" becomes a, \, \, n
      // and reads back unchanged.
      case u'\\': out += u"\\\\"; break;
      case u'\r': out += u"\\r"; break;
      case u'\n': out += u"\\n"; break;
      default: out.push_back(static_cast<char16_t>(units[i])); break;
    }
  }
  return Units(out);
}

UniString UnescapeCustomFieldValue(const UniString& escaped) {
  const unsigned short* units = escaped.GetBytes();
  const int length = escaped.Length();
  std::u16string out;
  for (int i = 0; i < length; ++i) {
    const char16_t c = units[i];
    // At the last unit, next is 0, so a trailing backslash matches no pair and is kept as it is.
    const char16_t next = i + 1 < length ? units[i + 1] : 0;
    if (c == u'\\' && (next == u'\\' || next == u'r' || next == u'n')) {
      out.push_back(next == u'\\' ? u'\\' : next == u'r' ? u'\r' : u'\n');
      // Skips the letter just consumed, so "\\n" yields one backslash and then n, not a line feed.
      ++i;
    } else {
      out.push_back(c);
    }
  }
  return Units(out);
}

bool HasEscapedCustomFields(const UniStringList& lines) {
  // Only the first line is tested; an empty list counts as the old form.
  return lines.IsNotEmpty() && lines.At(0) == UniString(kEscapedCustomFields);
}

UniString CustomFieldValue(const UniString& line, bool escaped) {
  const UniString value = line.GetValue('=');
  // Splits at '=' first, so only the value part is unescaped or has "<CR>" replaced.
  return escaped ? UnescapeCustomFieldValue(value) : value.StrSub(UniString("<CR>"), UniString("\r"), false);
}
