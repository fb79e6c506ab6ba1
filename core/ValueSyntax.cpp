// The value text syntax: entries of the form name = value, separated by
// semicolons (and commas, where they delimit) or by line ends, whose values
// tell their type by their look. It is the on-disk form of the preferences
// files, so the reader reproduces the established format exactly.
//
// Reader overview: the input is a list of lines; each line is trimmed and gets
// one blank appended, which marks its end. A table of states, one handler per
// state, consumes the characters; a handler either asks for the next character
// or hands the same character to the next state.
#include <string>

#include "core/NamedValues.h"

namespace {

bool IsQuote(unsigned short unit) { return unit == '\'' || unit == '"'; }
bool StartsWith(const UniString& text, unsigned short unit) {
  return text.Length() > 0 && text.GetBytes()[0] == unit;
}
bool EndsWith(const UniString& text, unsigned short unit) {
  return text.Length() > 0 && text.GetBytes()[text.Length() - 1] == unit;
}
bool HoldsLineBreak(const UniString& text) {
  return text.Pos(static_cast<unsigned short>('\r')) > 0 ||
         text.Pos(static_cast<unsigned short>('\n')) > 0;
}

// A number: the first character a digit, "-" or "."; every other a digit or
// "."; not "-" alone; at most one ".".
enum class NumberKind { None, Integer, Float };
NumberKind NumberLook(const UniString& text) {
  const int length = text.Length();
  if (length == 0) return NumberKind::None;
  const unsigned short* units = text.GetBytes();
  int points = 0;
  for (int i = 0; i < length; ++i) {
    const unsigned short unit = units[i];
    const bool digit = unit >= '0' && unit <= '9';
    if (unit == '.') {
      ++points;
    } else if (!digit && !(i == 0 && unit == '-')) {
      return NumberKind::None;
    }
  }
  if (points > 1 || (length == 1 && units[0] == '-')) return NumberKind::None;
  return points == 1 ? NumberKind::Float : NumberKind::Integer;
}

UniString Units(const std::u16string& text) {
  return UniString(reinterpret_cast<const unsigned short*>(text.data()),
                   static_cast<int>(text.size()));
}

std::u16string Chars(const UniString& text) {
  const unsigned short* units = text.GetBytes();
  return units ? std::u16string(reinterpret_cast<const char16_t*>(units), text.Length())
               : std::u16string();
}

// The inside of "{...}", trimmed.
UniString BracketInside(const UniString& trimmed) {
  return trimmed.Length() <= 2 ? UniString() : trimmed.SubString(2, trimmed.Length() - 2).Trim();
}

// ------------------------------------------------------------ curly brackets

// Each level of curly brackets is read by a reader of its own, one call deeper;
// deeper nesting than any stored set uses is refused before it can exhaust the
// stack.
constexpr int kMaxArrayDepth = 100;

// Whether a text opened by `quote` closes in `line` from `from` on (backslash
// escapes count inside it).
bool QuoteCloses(const std::u16string& line, std::size_t from, char16_t quote) {
  bool escape = false;
  for (std::size_t at = from; at < line.size(); ++at) {
    const char16_t c = line[at];
    if (escape)
      escape = false;
    else if (c == u'\\')
      escape = true;
    else if (c == quote)
      return true;
  }
  return false;
}

// The count of curly brackets over a bracketed text, one character at a time,
// as the reader takes it. A quoted text inside is passed over whole, so that a
// bracket inside it does not count. A quote opens a text only where a name or
// a value starts (after "{", ";" or "=" and blanks), as the reader of the
// inside will take it, and only when the text closes on the same line;
// elsewhere it is a letter ({n=O'Brien}), as it always was, so what read
// before reads the same.
class XBracketCount {
 public:
  enum Step { Inside, Closed, TooDeep };

  // Takes the next character; `closes(quote)` answers whether a text that the
  // quote opens here closes on the line.
  template <typename Closes>
  Step Take(char16_t c, Closes closes) {
    if (m_chrQuote != 0) {
      if (m_bolEscape)
        m_bolEscape = false;
      else if (c == u'\\')
        m_bolEscape = true;
      else if (c == m_chrQuote)
        m_chrQuote = 0;
      return Inside;
    }
    if (m_bolTextStart && IsQuote(c)) {
      if (closes(c)) {
        m_chrQuote = c;
        m_bolTextStart = false;
        return Inside;
      }
      m_bolLetterQuote = true;
    }
    if (c == u'{' && ++m_intDepth > kMaxArrayDepth) return TooDeep;
    if (c == u'}') --m_intDepth;
    if (c == u'{' || c == u';' || c == u'=')
      m_bolTextStart = true;
    else if (c != u' ' && c != u'\t')
      m_bolTextStart = false;
    return m_intDepth == 0 ? Closed : Inside;
  }

  // Whether a quote where a text could open was taken as a letter, because
  // the text did not close on the line.
  bool TookOpenQuote() const { return m_bolLetterQuote; }

 private:
  int m_intDepth = 0;
  char16_t m_chrQuote = 0;  // the quote of a text being passed over; 0: none
  bool m_bolEscape = false;  // a backslash before the next character of that text
  bool m_bolTextStart = false;
  bool m_bolLetterQuote = false;
};

// Whether `text` is one bracketed text that reads the same on any line: it
// begins with "{", its brackets close at its last character, and every quote
// inside that could open a text closes inside it. (Where one does not, a
// quote that follows the text on its line could close it and move the end.)
bool StandsAlone(const std::u16string& text) {
  if (text.empty() || text[0] != u'{') return false;
  XBracketCount count;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const auto closes = [&](char16_t quote) { return QuoteCloses(text, at + 1, quote); };
    switch (count.Take(text[at], closes)) {
      case XBracketCount::Inside: break;
      case XBracketCount::Closed: return at + 1 == text.size() && !count.TookOpenQuote();
      case XBracketCount::TooDeep: return false;
    }
  }
  return false;
}

// ------------------------------------------------------------------ the reader

class XVarReader {
 public:
  XVarReader(clsMultiVar* target, const UniStringList& lines, bool add, bool commasDelimit,
             bool lineEndsEnd)
      : m_udtTarget(target),
        m_itLine(lines.begin()),
        m_itEnd(lines.end()),
        m_bolAdd(add),
        m_bolCommasDelimit(commasDelimit),
        m_bolLineEndsEnd(lineEndsEnd) {}

  UniString Run();

 private:
  enum State { Start, Skip, Name, AfterName, ValueStart, QuoteOpen, Value, QuoteClose, Braces,
               EntryEnd, StateCount };
  // What a handler asks for after it has handled the current character.
  enum Move { Next, Again, Finish };
  struct stcStep {
    State state;
    Move move;
  };
  using Handler = stcStep (*)(XVarReader&);
  static const Handler kStates[StateCount];

  stcStep OnStart();
  stcStep OnSkip();
  stcStep OnName();
  stcStep OnAfterName();
  stcStep OnValueStart();
  stcStep OnQuoteOpen();
  stcStep OnValue();
  stcStep OnQuoteClose();
  stcStep OnBraces();
  stcStep OnEntryEnd();

  bool LoadLine();  // the next item as the current line; false at the end of input
  void ReadNext();
  bool IsDelimiter(char16_t unit) const {
    return unit == u';' || (unit == u',' && m_bolCommasDelimit);
  }
  bool EntryBreak() const {
    return m_bolEnd || IsDelimiter(m_chrCurrent) || (m_bolAtLineEnd && m_bolLineEndsEnd);
  }
  stcStep SkipThen(State after) {
    m_intReturn = after;
    return {Skip, Next};
  }
  stcStep EnterBraces() {
    m_udtBraces = XBracketCount();
    return {Braces, Again};
  }
  stcStep Fail(const UniString& error) {
    m_ustrError = error;
    return {Start, Finish};
  }
  UniString StoreEntry();
  clsMultiVar* m_udtTarget;
  UniStringList::const_iterator m_itLine;
  UniStringList::const_iterator m_itEnd;
  const bool m_bolAdd;
  const bool m_bolCommasDelimit;  // the delimiters: ";" and, when set, ","
  const bool m_bolLineEndsEnd;

  std::u16string m_strLine;  // the current line, trimmed, with its end blank
  std::size_t m_intPos = 0;  // index of the next character of the line
  char16_t m_chrCurrent = 0;
  bool m_bolEnd = false;
  bool m_bolEscape = false;
  bool m_bolAtLineEnd = false;

  std::u16string m_strName;
  std::u16string m_strValue;
  char16_t m_chrQuote = 0;  // 0: the value is not quoted
  XBracketCount m_udtBraces;  // inside curly brackets

  State m_intState = Start;
  State m_intReturn = Start;
  UniString m_ustrError;       // the answer that ends the reading
  UniString m_ustrFirstError;  // line by line: the first error met
};

const XVarReader::Handler XVarReader::kStates[StateCount] = {
    [](XVarReader& r) { return r.OnStart(); },      [](XVarReader& r) { return r.OnSkip(); },
    [](XVarReader& r) { return r.OnName(); },       [](XVarReader& r) { return r.OnAfterName(); },
    [](XVarReader& r) { return r.OnValueStart(); }, [](XVarReader& r) { return r.OnQuoteOpen(); },
    [](XVarReader& r) { return r.OnValue(); },      [](XVarReader& r) { return r.OnQuoteClose(); },
    [](XVarReader& r) { return r.OnBraces(); },     [](XVarReader& r) { return r.OnEntryEnd(); },
};

bool XVarReader::LoadLine() {
  if (m_itLine == m_itEnd) return false;
  m_strLine = Chars(m_itLine->Trim());
  m_strLine.push_back(u' ');
  m_intPos = 0;
  ++m_itLine;
  return true;
}

void XVarReader::ReadNext() {
  if (m_intPos >= m_strLine.size()) {
    if (!LoadLine()) {
      // No character is read; the current one stays what it was.
      m_bolEnd = true;
      m_strLine.clear();
      m_intPos = 0;
      return;
    }
    // A value that goes on over a line change keeps the line break.
    if (m_intState == Value) m_strValue.push_back(u'\r');
  }
  m_chrCurrent = m_strLine[m_intPos++];
  m_bolAtLineEnd = m_intPos == m_strLine.size();
}

UniString XVarReader::Run() {
  LoadLine();
  ReadNext();
  for (;;) {
    const stcStep step = kStates[m_intState](*this);
    if (step.move == Finish) {
      // Line by line, a failed entry costs only its own line: the reading goes
      // on at the next line and answers the first error at the end.
      if (m_ustrError.IsEmpty() || !m_bolLineEndsEnd || m_bolEnd)
        return m_ustrFirstError.IsNotEmpty() ? m_ustrFirstError : m_ustrError;
      if (m_ustrFirstError.IsEmpty()) m_ustrFirstError = m_ustrError;
      m_ustrError.Clear();
      m_intPos = m_strLine.size();
      m_intState = Start;
      ReadNext();
      continue;
    }
    m_intState = step.state;
    if (step.move == Next) ReadNext();
  }
}

XVarReader::stcStep XVarReader::OnStart() {
  if (m_bolEnd) return {Start, Finish};
  m_strName.clear();
  m_strValue.clear();
  m_chrQuote = 0;
  m_bolEscape = false;
  if (m_chrCurrent == u'{') return EnterBraces();
  if (IsQuote(m_chrCurrent)) return {QuoteOpen, Again};
  return {Name, Again};
}

XVarReader::stcStep XVarReader::OnSkip() {
  const bool blank = m_chrCurrent == u' ' || m_chrCurrent == u'\t';
  if (blank && !m_bolEnd && !(m_bolAtLineEnd && m_bolLineEndsEnd)) return {Skip, Next};
  return {m_intReturn, Again};
}

XVarReader::stcStep XVarReader::OnName() {
  if (EntryBreak()) {
    m_strValue = m_strName;
    m_strName.clear();
    return {EntryEnd, Again};
  }
  if (m_chrCurrent == u'=') {
    const UniString name = Units(m_strName).Trim();
    m_strName = Chars(name);
    UniString error = m_udtTarget->CheckVarName(name, m_bolAdd);
    if (error.IsNotEmpty()) return Fail(error);
    return {AfterName, Again};
  }
  m_strName.push_back(m_chrCurrent);
  return {Name, Next};
}

XVarReader::stcStep XVarReader::OnAfterName() { return {ValueStart, Next}; }

XVarReader::stcStep XVarReader::OnValueStart() {
  m_strValue.clear();
  m_bolEscape = false;
  if (EntryBreak()) return {EntryEnd, Again};
  if (m_chrCurrent == u'{') return EnterBraces();
  if (IsQuote(m_chrCurrent)) return {QuoteOpen, Again};
  m_chrQuote = 0;
  return {Value, Again};
}

XVarReader::stcStep XVarReader::OnQuoteOpen() {
  m_strValue.push_back(m_chrCurrent);
  m_chrQuote = m_chrCurrent;
  return {Value, Next};
}

XVarReader::stcStep XVarReader::OnValue() {
  // A delimiter after a backslash is part of the value.
  const bool entryBreak = m_bolEnd || (m_bolAtLineEnd && m_bolLineEndsEnd) ||
                          (!m_bolEscape && IsDelimiter(m_chrCurrent));
  if (entryBreak) {
    if (m_chrQuote == 0) return {EntryEnd, Again};
    if (m_strName.empty())
      return Fail(UniString("Ending Quote not Found for Unnamed Variable ") + Units(m_strValue) +
                  UniString("."));
    return Fail(UniString("Ending Quote not Found for Variable named ") + Units(m_strName) +
                UniString("."));
  }
  if (m_bolEscape) {
    // Quotes, backslashes, semicolons and commas stand for themselves after a
    // backslash (commas also where they do not delimit, so that a written
    // text reads back in every mode); before anything else the backslash stays.
    const char16_t c = m_chrCurrent;
    if (!(IsQuote(c) || c == u'\\' || c == u';' || c == u',')) m_strValue.push_back(u'\\');
    m_strValue.push_back(c);
    m_bolEscape = false;
    return {Value, Next};
  }
  if (m_chrQuote != 0 && m_chrCurrent == m_chrQuote) return {QuoteClose, Again};
  if (m_chrCurrent == u'\\') {
    m_bolEscape = true;
    return {Value, Next};
  }
  m_strValue.push_back(m_chrCurrent);
  return {Value, Next};
}

XVarReader::stcStep XVarReader::OnQuoteClose() {
  m_strValue.push_back(m_chrCurrent);
  return SkipThen(EntryEnd);
}

XVarReader::stcStep XVarReader::OnBraces() {
  if (m_bolEnd) {
    const UniString head(
        "The number of closing Curly Brackets does not Match the number of opening Curly Brackets for ");
    if (m_strName.empty())
      return Fail(head + UniString("Unnamed Variable ") + Units(m_strValue) + UniString("."));
    return Fail(head + UniString("Variable named ") + Units(m_strName) + UniString("."));
  }
  m_strValue.push_back(m_chrCurrent);
  const auto closes = [this](char16_t quote) { return QuoteCloses(m_strLine, m_intPos, quote); };
  switch (m_udtBraces.Take(m_chrCurrent, closes)) {
    case XBracketCount::Inside: return {Braces, Next};
    case XBracketCount::Closed: return SkipThen(EntryEnd);
    case XBracketCount::TooDeep: break;
  }
  if (m_strName.empty())
    return Fail(UniString("Curly Brackets are nested too deeply for Unnamed Variable."));
  return Fail(UniString("Curly Brackets are nested too deeply for Variable named ") + Units(m_strName) +
              UniString("."));
}

XVarReader::stcStep XVarReader::OnEntryEnd() {
  if (EntryBreak()) {
    UniString error = StoreEntry();
    if (error.IsNotEmpty()) return Fail(error);
    if (m_bolEnd) return {Start, Finish};
    return SkipThen(Start);
  }
  if (m_chrCurrent == u'=') {
    if (!m_strName.empty())
      return Fail(UniString("Unexpected Equals after the Value for the Variable named ") +
                  Units(m_strName) + UniString("."));
    // A quoted or bracketed text before "=" was the name. A bracketed name is
    // written as it was read, so one that does not stand alone would not read
    // back from the line it is written on (a quote inside it that opened no
    // text could close on a quote of the value): it is refused as a name.
    if (!m_strValue.empty() && m_strValue[0] == u'{' && !StandsAlone(m_strValue))
      return Fail(m_udtTarget->CheckVarName(Units(m_strValue), false));
    m_strName = m_strValue;
    m_strValue.clear();
    return {ValueStart, Next};
  }
  if (!m_strName.empty())
    return Fail(UniString("Expected a Semicolon after the Value for the Variable named ") +
                Units(m_strName) + UniString("."));
  return Fail(UniString("Expected a Delimiter after the Value ") + Units(m_strValue) +
              UniString("."));
}

UniString XVarReader::StoreEntry() {
  const UniString value = Units(m_strValue);
  if (m_strName.empty()) return m_udtTarget->AddVar(UniString(), value, false);
  if (m_bolAdd) return m_udtTarget->AddVar(Units(m_strName), value, true);
  return m_udtTarget->SetVar(Units(m_strName), value);
}

// Written texts escape what the reader would otherwise take as syntax: the
// backslash, the double quote and the delimiters, and where it would close or
// open a quote also the apostrophe.
UniString EscapeText(const UniString& text, bool apostrophe) {
  const int length = text.Length();
  const unsigned short* units = text.GetBytes();
  std::u16string out;
  out.reserve(static_cast<std::size_t>(length) + 8);
  for (int i = 0; i < length; ++i) {
    const char16_t c = units[i];
    if (c == u'\\' || c == u'"' || c == u';' || c == u',' || (apostrophe && c == u'\'')) out.push_back(u'\\');
    out.push_back(c);
  }
  return Units(out);
}

// A name as the writer writes it: a name in quotes (as the reader keeps it,
// quotes included) with its inside escaped; any other name as it is.
UniString WrittenName(const UniString& name) {
  const int length = name.Length();
  if (length >= 2 && IsQuote(name.GetBytes()[0]) && name.GetBytes()[length - 1] == name.GetBytes()[0]) {
    const UniString quote = name.Left(1);
    return quote + EscapeText(name.SubString(2, length - 2), true) + quote;
  }
  return name;
}

// An unquoted value as the writer writes it: escaped; one that would begin
// with "{" gets a blank before it, which the reader trims, so that it is not
// read as an array.
UniString WrittenBareText(const UniString& text) {
  const UniString escaped = EscapeText(text, true);
  return StartsWith(escaped, '{') ? UniString(" ") + escaped : escaped;
}

UniString WrittenValue(const clsSingleVar& variable);
std::u16string WrittenArray(const clsMultiVar* array);

// One variable: its name (when it has one) and "=", then its value. An
// unnamed value written bare goes after "=" all the same, since only values
// read their escapes.
UniString WrittenEntry(const clsSingleVar& variable) {
  const UniString value = WrittenValue(variable);
  const UniString name = variable.GetName();
  if (name.IsNotEmpty()) return WrittenName(name) + UniString("=") + value;
  const enumPluginVarType type = variable.GetType();
  if (type == pvtList || type == pvtVariable) return UniString("=") + value;
  return value;
}

// A value as the writer writes it with quoting on: read back, it gives the
// same value. Texts in double quotes and escaped, the values of quoted names
// and lists escaped, arrays with every member written the same way ("{}" when
// empty), every other type as its text form.
UniString WrittenValue(const clsSingleVar& variable) {
  switch (variable.GetType()) {
    case pvtString:
      return UniString("\"") + EscapeText(variable.GetStringValue(), false) + UniString("\"");
    case pvtVariable:
    case pvtList:
      return WrittenBareText(variable.GetValue_AsString());
    case pvtArray:
      return Units(WrittenArray(variable.GetArrayValue()));
    default:
      return variable.GetValue_AsString();
  }
}

std::u16string WrittenArray(const clsMultiVar* array) {
  std::u16string text = u"{";
  if (array) {
    bool first = true;
    for (const clsSingleVar& member : *array) {
      if (!first) text += u"; ";
      first = false;
      text += Chars(WrittenEntry(member));
    }
  }
  text += u"}";
  return text;
}

// Whether an array read from a text is written so that it reads back: its
// written form stands alone as one bracketed text. The values of quoted names
// and lists are written bare, with their brackets, for which the format has
// no escape; what the reader keeps of them need not pair up once a later
// entry of a name has replaced an earlier one ("{'c'=x{; 'c'=}y}") or a text
// that paired them is written in quotes ("{b=x{; 'c'=}y}").
bool Writable(const clsMultiVar& array) { return StandsAlone(WrittenArray(&array)); }

UniString UnwritableArray(const UniString& named) {
  return UniString("The Curly Brackets in the Values of Array Variable") + named + UniString(" do not Match.");
}
}  // namespace

// ----------------------------------------------------------------- clsMultiVar

bool clsMultiVar::IsVarDelim(unsigned short character, const UniString& delimiters) const {
  return delimiters.Pos(character) > 0;
}

UniString clsMultiVar::AddVar(const UniString& name, const UniString& value, bool skipNameCheck) {
  const UniString n = name.Trim();
  const UniString v = value.Trim();
  if (n.IsEmpty() && v.IsEmpty()) return AddStringVar(UniString(), UniString(), false);
  if (StartsWith(n, '\'') || StartsWith(n, '"')) return AddVariableVar(n, v);
  if (v.IsEmpty()) return AddStringVar(n, UniString(), skipNameCheck);
  if (!skipNameCheck) {
    UniString error = CheckVarName(n, false);
    if (error.IsNotEmpty()) return error;
  }
  const unsigned short first = v.GetBytes()[0];
  if (IsQuote(first)) {
    if (!EndsWith(v, first))
      return UniString("Ending Quote Not Found or Not Matched for String Variable named ") + n +
             UniString(".");
    return AddStringVar(n, v, true);
  }
  if (first == '{') {
    if (!EndsWith(v, '}'))
      return UniString("Closing Curly Bracket Not Found for Array Variable named ") + n +
             UniString(".");
    return AddArrayVar(n, v, true);
  }
  switch (NumberLook(v)) {
    case NumberKind::Float: return AddFloatVar(n, v, true);
    case NumberKind::Integer: return AddIntegerVar(n, v, true);
    case NumberKind::None: break;
  }
  if (HoldsLineBreak(v)) return AddListVar(n, v, true);
  return AddStringVar(n, value, true);
}

UniString clsMultiVar::SetVar(const UniString& name, const UniString& value) {
  const UniString n = name.Trim();
  if (n.IsEmpty()) return UniString("Variable Name was blank.");
  const UniString v = value.Trim();
  if (v.IsEmpty()) {
    // An existing variable keeps its type with an empty value.
    const iterator it = Find(n);
    if (it != m_lstVars.end()) {
      const enumPluginVarType type = it->m_intType;
      it->Clear(false);
      it->m_intType = type;
    }
    return UniString();
  }
  if (StartsWith(n, '\'') || StartsWith(n, '"')) return SetVariableVar(n, v);
  const unsigned short first = v.GetBytes()[0];
  if (IsQuote(first)) {
    if (!EndsWith(v, first))
      return UniString("Ending Quote Not Found or Not Matched for String Variable named ") + n +
             UniString(".");
    return SetStringVar(n, v);
  }
  if (first == '{') {
    if (!EndsWith(v, '}'))
      return UniString("Closing Curly Bracket Not Found for Array Variable named ") + n +
             UniString(".");
    return SetArrayVar(n, v);
  }
  switch (NumberLook(v)) {
    case NumberKind::Float: return SetFloatVar(n, v);
    case NumberKind::Integer: return SetIntegerVar(n, v);
    case NumberKind::None: break;
  }
  if (HoldsLineBreak(v)) return SetListVar(n, v);
  return SetStringVar(n, value);
}

UniString clsMultiVar::AddArrayVar(const UniString& name, const UniString& text,
                                   bool skipNameCheck) {
  UniString n;
  UniString error = PrepareName(name, skipNameCheck, &n);
  if (error.IsNotEmpty()) return error;
  const UniString named = n.IsNotEmpty() ? UniString(" named ") + n : UniString();
  const UniString t = text.Trim();
  clsSingleVar variable;
  variable.SetName(n);
  variable.m_intType = pvtArray;
  if (t.IsNotEmpty()) {
    if (!StartsWith(t, '{') || !EndsWith(t, '}'))
      return UniString("Start and End Curly Brackets not found for Array Variable") + named +
             UniString(".");
    try {
      variable.m_udtArray = std::make_unique<clsMultiVar>();
    } catch (const std::bad_alloc&) {
      return UniString("Could not allocate memory for Array Variable") + named + UniString(".");
    }
    const UniString inside = BracketInside(t);
    if (inside.IsNotEmpty()) {
      error = variable.m_udtArray->ParseVariables(inside, /*add=*/false, /*commasDelimit=*/false,
                                                  /*lineEndsEnd=*/false);
      if (error.IsNotEmpty()) return error;
      if (!Writable(*variable.m_udtArray)) return UnwritableArray(named);
    }
  }
  Append(std::move(variable));
  return UniString();
}

UniString clsMultiVar::SetArrayVar(const UniString& name, const UniString& text) {
  const UniString n = name.Trim();
  if (n.IsEmpty()) return UniString("Variable Name was blank.");
  const UniString t = text.Trim();
  if (t.IsNotEmpty() && (!StartsWith(t, '{') || !EndsWith(t, '}')))
    return UniString("Start and End Curly Brackets not found for Array Variable named ") + n +
           UniString(".");
  const UniString inside = t.IsNotEmpty() ? BracketInside(t) : UniString();
  const UniString noMemory =
      UniString("Could not allocate memory for Array Variable named ") + n + UniString(".");
  const iterator it = Find(n);
  if (it != m_lstVars.end()) {
    if (it->m_intType != pvtArray) it->Clear(true);
    it->m_intType = pvtArray;
    it->SetName(n);
    if (it->m_udtArray) {
      it->m_udtArray->Clear();
    } else {
      try {
        it->m_udtArray = std::make_unique<clsMultiVar>();
      } catch (const std::bad_alloc&) {
        return noMemory;
      }
    }
    if (inside.IsEmpty()) return UniString();
    UniString error = it->m_udtArray->ParseVariables(inside, /*add=*/false, /*commasDelimit=*/false,
                                                     /*lineEndsEnd=*/false);
    if (error.IsEmpty() && !Writable(*it->m_udtArray)) {
      it->m_udtArray->Clear();
      error = UnwritableArray(UniString(" named ") + n);
    }
    return error;
  }
  std::unique_ptr<clsMultiVar> array;
  try {
    array = std::make_unique<clsMultiVar>();
  } catch (const std::bad_alloc&) {
    return noMemory;
  }
  if (inside.IsNotEmpty()) {
    UniString error =
        array->ParseVariables(inside, /*add=*/false, /*commasDelimit=*/false, /*lineEndsEnd=*/false);
    if (error.IsNotEmpty()) return error;
    if (!Writable(*array)) return UnwritableArray(UniString(" named ") + n);
  }
  clsSingleVar variable;
  variable.SetName(n);
  variable.m_intType = pvtArray;
  variable.m_udtArray = std::move(array);
  Append(std::move(variable));
  return UniString();
}

UniString clsMultiVar::ParseVariables(const UniStringList* lines, bool add, bool commasDelimit,
                                      bool lineEndsEnd) {
  if (lines == nullptr || lines->IsEmpty()) return UniString();
  XVarReader reader(this, *lines, add, commasDelimit, lineEndsEnd);
  return reader.Run();
}

UniString clsMultiVar::ParseVariables(const UniString& text, bool add, bool commasDelimit,
                                      bool lineEndsEnd) {
  UniStringList lines;
  try {
    lines.Add(text);
  } catch (const std::bad_alloc&) {
    return UniString("Could not allocate memory for Variables.");
  }
  return ParseVariables(&lines, add, commasDelimit, lineEndsEnd);
}

void clsMultiVar::GetVarsAsList(UniStringList* lines, bool quote, bool skipLists) const {
  if (lines == nullptr) return;
  lines->Clear();
  for (const clsSingleVar& variable : m_lstVars) {
    if (skipLists && variable.m_intType == pvtList) continue;
    if (quote) {
      lines->Add(WrittenEntry(variable));
      continue;
    }
    UniString line;
    if (variable.m_ustrName.IsNotEmpty()) line = variable.m_ustrName + UniString("=");
    line += variable.m_intType == pvtString ? variable.m_ustrValue : variable.GetValue_AsString();
    lines->Add(line);
  }
}
