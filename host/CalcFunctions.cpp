// The built-in functions of the calculation engine and Get().

#include <climits>
#include <cmath>
#include <cstdlib>
#include <map>

#include "host/CalcTree.h"
#include "host/DatabaseFile.h"
#include "host/HostPlatform.h"
#include "host/HostTextCase.h"

namespace zqvhost {

namespace {

// Evaluates the built-in functions of a calculation and the values of Get(). CalcFindBuiltin and
// CalcFindGet turn names into ids for the parser, and CalcEvalBuiltin and CalcEvalGet run those
// ids on a parsed tree. Each built-in has one row in kBuiltins, indexed by its id, that holds its
// argument counts. The row also holds either a lazy evaluator, which evaluates its own argument
// nodes, or an eager one, which gets every argument already evaluated in stcCalcArgs.
// Return-separated lists and character ranges go through the helpers below, and the schema
// functions resolve a file by name before reading its catalogue. kGetNames pairs each Get() name
// with its id.
const std::pair<const char*, enumCalcGet> kGetNames[] = {
    {"FileName", kGetFileName},
    {"FilePath", kGetFilePath},
    {"CurrentTimeStamp", kGetCurrentTimeStamp},
    {"CurrentHostTimeStamp", kGetCurrentHostTimeStamp},
    {"UserName", kGetUserName},
    {"AccountName", kGetAccountName},
    {"PrivilegeSetName", kGetPrivilegeSetName},
    {"CurrentPrivilegeSetName", kGetCurrentPrivilegeSetName},
    {"LayoutTableName", kGetLayoutTableName},
    {"LayoutName", kGetLayoutName},
    {"RecordID", kGetRecordID},
    {"SystemNICAddress", kGetSystemNICAddress},
    {"SystemIPAddress", kGetSystemIPAddress},
};

// ---- Lists: values separated by returns (CR, LF or CR LF) ----

std::vector<std::string> SplitValues(const std::string& text) {
  // A return ends a value, so text ending in a return yields no trailing empty value, but two
  // returns in a row yield an empty value between them. "a\r\nb\n" gives a and b, "a\n\nb" gives
  // a, an empty value and b, and empty text gives no values at all.
  std::vector<std::string> values;
  size_t start = 0, n = text.size();
  for (size_t i = 0; i < n; ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      values.push_back(text.substr(start, i - start));
      // CR LF counts as one return; without this skip the LF would end a second, empty value.
      if (text[i] == '\r' && i + 1 < n && text[i + 1] == '\n') ++i;
      start = i + 1;
    }
  }
  // Text after the last return is the final value.
  if (start < n) values.push_back(text.substr(start));
  return values;
}

// Returns go only between values, so the result has no trailing return, unlike ValueRange.
std::string JoinList(const std::vector<std::string>& values) {
  std::string text;
  for (size_t i = 0; i < values.size(); ++i) {
    if (i) text += kHostReturn;
    text += values[i];
  }
  return text;
}

// Values first..last (counted from 1, clipped to the list), a return after each.
std::string ValueRange(const std::vector<std::string>& values, long long first, long long last) {
  // Only the ends are clipped; when first ends up above last the loop does not run and the result
  // is empty. For three values, first -1 and last 2 become 1 and 2, giving the first two values,
  // each followed by a return.
  if (first < 1) first = 1;
  if (last > static_cast<long long>(values.size())) last = static_cast<long long>(values.size());
  std::string text;
  for (long long i = first; i <= last; ++i) {
    text += values[static_cast<size_t>(i - 1)];
    text += kHostReturn;
  }
  return text;
}

// Whole number of an argument: fractions are cut off towards zero.
long long Whole(const clsHostValue& v) {
  // Clamping to half the range keeps sums such as start + count - 1 in the Middle and Right
  // evaluators from overflowing long long. Otherwise, 2.9 gives 2 and -2.9 gives -2.
  double x = std::trunc(v.AsNumber());
  if (x > static_cast<double>(LLONG_MAX / 2)) return LLONG_MAX / 2;
  if (x < static_cast<double>(LLONG_MIN / 2)) return LLONG_MIN / 2;
  return static_cast<long long>(x);
}

// For pure ASCII text, character positions equal byte positions, which spares the conversion to
// UTF-32.
bool IsAscii(const std::string& s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// Characters first..last (counted from 1, clipped to the text).
std::string CharRange(const std::string& text, long long first, long long last) {
  // first is clipped only at the bottom and last only at the top, so a start past the end yields
  // empty text. For "hello", first 4 and last 9 become 4 and 5, giving "lo".
  if (first < 1) first = 1;
  if (IsAscii(text)) {
    long long n = static_cast<long long>(text.size());
    if (last > n) last = n;
    if (first > last) return std::string();
    return text.substr(static_cast<size_t>(first - 1), static_cast<size_t>(last - first + 1));
  }
  // Non-ASCII text is sliced by code point, so a multi-byte character is never split.
  std::u32string chars = HostUtf8ToUtf32(text);
  long long n = static_cast<long long>(chars.size());
  if (last > n) last = n;
  if (first > last) return std::string();
  return HostUtf32ToUtf8(chars.substr(static_cast<size_t>(first - 1), static_cast<size_t>(last - first + 1)));
}

long long CharCount(const std::string& text) {
  if (IsAscii(text)) return static_cast<long long>(text.size());
  return static_cast<long long>(HostUtf8ToUtf32(text).size());
}

// Every occurrence of search replaced; false (and nothing made) when the
// result would be larger than a calculation's text may be.
bool SubstituteAll(const std::string& text, const std::string& search, const std::string& replace,
                   std::string* result) {
  // An empty search would match at every position, so the text is returned unchanged.
  if (search.empty()) {
    *result = text;
    return true;
  }
  // The size check runs only when each replacement lengthens the text. It counts the matches
  // before anything is built, so a failure leaves result untouched. For 10 bytes of text with
  // three matches of a 1-byte search replaced by 4 bytes, the size reaches 19.
  if (replace.size() > search.size()) {
    size_t size = text.size();
    // Searching resumes after each whole match, as the building loop below does, so both passes
    // see the same non-overlapping matches: in "aaa", "aa" matches once.
    for (size_t at = text.find(search); at != std::string::npos; at = text.find(search, at + search.size())) {
      size += replace.size() - search.size();
      if (size > kCalcMaxTextBytes) return false;
    }
  }
  // Pieces between matches are copied straight from text, and the tail after the last match is
  // appended once the loop ends.
  std::string& out = *result;
  out.clear();
  size_t pos = 0;
  while (true) {
    size_t found = text.find(search, pos);
    if (found == std::string::npos) break;
    out.append(text, pos, found - pos);
    out += replace;
    pos = found + search.size();
  }
  out.append(text, pos, std::string::npos);
  return true;
}

// Only the space character is trimmed; tabs and returns stay.
std::string TrimSpaces(const std::string& text) {
  size_t b = 0, e = text.size();
  while (b < e && text[b] == ' ') ++b;
  while (e > b && text[e - 1] == ' ') --e;
  return text.substr(b, e - b);
}

// ---- Schema ----

clsDatabaseFile* ResolveFile(const stcCalcState& state, const std::string& name) {
  // An empty name, or the name of the context's own file, gives that file without asking the
  // services. Any other name goes to FindFile, and a null file makes the schema helpers below
  // return empty text.
  clsDatabaseFile* own = state.context->file;
  if (own && (name.empty() || HostNamesEqual(own->Name(), name))) return own;
  return state.services->FindFile(name);
}

std::string TableNames(const clsDatabaseFile* file, bool ids) {
  std::string text;
  if (!file) return text;
  bool first = true;
  // Names or ids come one per line, in catalogue order, with returns between them.
  for (const stcOccurrence& o : file->Catalogue().Occurrences()) {
    if (!first) text += kHostReturn;
    text += ids ? std::to_string(o.id) : o.name;
    first = false;
  }
  return text;
}

std::string LayoutNames(const clsDatabaseFile* file, bool ids) {
  std::string text;
  if (!file) return text;
  bool first = true;
  for (const stcLayout& l : file->Catalogue().Layouts()) {
    if (!first) text += kHostReturn;
    text += ids ? std::to_string(l.id) : l.name;
    first = false;
  }
  return text;
}

// The fields of a layout of that name (each once, in layout order), else the
// fields of an occurrence of that name (in creation order).
std::string FieldNames(const clsDatabaseFile* file, const std::string& name, bool ids) {
  std::string text;
  if (!file) return text;
  const clsCatalogue& c = file->Catalogue();
  bool first = true;
  auto add = [&](const std::string& item) {
    if (!first) text += kHostReturn;
    text += item;
    first = false;
  };
  // A layout of that name is tried before an occurrence of that name.
  if (const stcLayout* layout = c.FindLayout(name)) {
    // The pair of occurrence and field ids identifies a placed field, and a linear scan of the
    // pairs already listed skips a field placed on the layout more than once.
    std::vector<std::pair<long, long>> seen;
    for (const stcLayoutField& f : layout->fields) {
      std::pair<long, long> key(f.occurrenceId, f.fieldId);
      bool again = false;
      for (const auto& s : seen) again = again || s == key;
      if (again) continue;
      seen.push_back(key);
      std::string item = ids ? c.LayoutFieldId(*layout, f) : c.LayoutFieldName(*layout, f);
      // Items for which the catalogue gives empty text are left out.
      if (!item.empty()) add(item);
    }
    return text;
  }
  // Without such a layout, the name must be an occurrence whose base table is found; otherwise the
  // result is empty.
  const stcOccurrence* occurrence = c.FindOccurrence(name);
  const stcBaseTable* table = occurrence ? c.BaseTableOf(*occurrence) : nullptr;
  if (!table) return text;
  for (const stcField& f : table->fields) add(ids ? std::to_string(f.id) : f.name);
  return text;
}

std::string FieldType(const stcCalcState& state, const clsDatabaseFile* file, const std::string& name) {
  if (!file) return std::string();
  const clsCatalogue& c = file->Catalogue();
  // A name with "::" names the occurrence before it and the field after it. A bare name uses the
  // context's occurrence, but only when the file is the context's own file; otherwise no field is
  // found and the result is empty.
  size_t sep = name.find("::");
  const stcOccurrence* occurrence = nullptr;
  std::string fieldName = name;
  if (sep == std::string::npos) {
    if (file == state.context->file) occurrence = c.OccurrenceById(state.context->occurrenceId);
  } else {
    occurrence = c.FindOccurrence(name.substr(0, sep));
    fieldName = name.substr(sep + 2);
  }
  const stcField* field = occurrence ? c.FindField(occurrence->baseTableId, fieldName) : nullptr;
  return field ? clsCatalogue::FieldTypeText(*field) : std::string();
}

std::string FilePath(const clsDatabaseFile* file) {
  if (!file) return std::string();
  return FilePathReference(file->Path());
}

clsHostValue CalendarPart(const clsHostValue& v, enumCalcBuiltin which) {
  // Month, Day and Year read the value as a date, and the other parts read it as a time. An empty
  // or unreadable value gives an empty number.
  clsHostValue part = which == kFnMonth || which == kFnDay || which == kFnYear ? v.AsDate() : v.AsTime();
  stcCalendar c;
  if (part.IsEmpty() || !part.Calendar(&c)) return clsHostValue::Empty(kValueNumber);
  switch (which) {
    case kFnMonth: return clsHostValue::Number(c.month);
    case kFnDay: return clsHostValue::Number(c.day);
    case kFnYear: return clsHostValue::Number(c.year);
    case kFnHour: return clsHostValue::Number(c.hour);
    case kFnMinute: return clsHostValue::Number(c.minute);
    // The default case serves kFnSeconds, the only id left among the rows that use
    // EvalCalendarPart.
    default: return clsHostValue::Number(c.second);
  }
}

// ASCII-only upper case, used both to key the built-in index and to search it, so the case of a
// name does not matter.
std::string Upper(const std::string& s) { return HostAsciiUpper(s); }

// ---- The built-in functions, one evaluator each ----

// The evaluated arguments of a built-in. Each argument's text is read once,
// so it can be taken out of its value.
struct stcCalcArgs {
  // The built-in's id, so that one evaluator can serve several rows, such as TableNames and
  // TableIDs.
  enumCalcBuiltin id;
  // One value per argument node, in argument order.
  std::vector<stcCalcValue> values;

  const clsHostValue& operator[](size_t i) const { return values[i].value; }
  // Call this at most once per index. Taking different indices within one call expression is fine,
  // even though C++ leaves their order open.
  std::string Text(size_t i) { return values[i].value.TakeText(); }
};

// A function that decides which of its arguments to evaluate.
using LazyBuiltin = int (*)(const stcCalcNode& node, stcCalcState& state, stcCalcValue* out);
// A function of its evaluated arguments.
using EagerBuiltin = int (*)(stcCalcArgs& args, stcCalcState& state, stcCalcValue* out);

// Only the chosen branch is evaluated, so an error in the other branch never surfaces. With no
// else branch, a false test gives a default-constructed value.
int EvalIf(const stcCalcNode& node, stcCalcState& state, stcCalcValue* out) {
  const auto& args = node.children;
  stcCalcValue test;
  int error = CalcEvalNode(*args[0], state, &test);
  if (error) return error;
  if (test.value.AsBool()) return CalcEvalNode(*args[1], state, out);
  if (args.size() > 2) return CalcEvalNode(*args[2], state, out);
  out->value = clsHostValue();
  return kCalcOk;
}

// Arguments pair a test with its result; the first true test wins, and later tests are not
// evaluated. With five arguments, the tests are 0 and 2, the results are 1 and 3, and 4 is the
// default; with an even count there is no default.
int EvalCase(const stcCalcNode& node, stcCalcState& state, stcCalcValue* out) {
  const auto& args = node.children;
  size_t i = 0;
  for (; i + 1 < args.size(); i += 2) {
    stcCalcValue test;
    int error = CalcEvalNode(*args[i], state, &test);
    if (error) return error;
    if (test.value.AsBool()) return CalcEvalNode(*args[i + 1], state, out);
  }
  if (i < args.size()) return CalcEvalNode(*args[i], state, out);  // the default result
  out->value = clsHostValue();
  return kCalcOk;
}

// The inner error is swallowed and returned as a number. It is the inner evaluation's own error
// code if that evaluation failed, else the code caught inside it, which Evaluate records in
// caught; zero means none.
int EvalEvaluationError(const stcCalcNode& node, stcCalcState& state, stcCalcValue* out) {
  stcCalcValue inner;
  int error = CalcEvalNode(*node.children[0], state, &inner);
  out->value = clsHostValue::Number(error ? error : inner.caught);
  return kCalcOk;
}

// A failure of the nested calculation becomes the text "?", with the error kept in caught for
// EvaluationError, and the call itself still succeeds.
int EvalEvaluate(stcCalcArgs& args, stcCalcState& state, stcCalcValue* out) {
  std::string calculation = args.Text(0);
  bool blank = true;
  // Text made only of spaces, tabs and returns gives an empty value without being parsed.
  for (char c : calculation) blank = blank && (c == ' ' || c == '\t' || c == '\r' || c == '\n');
  if (blank) {
    out->value = clsHostValue();
    return kCalcOk;
  }
  // When the guard reports too deep, the nested text is not parsed, and a generic error is
  // recorded as caught.
  clsCalcDepthGuard guard;
  int error = guard.TooDeep() ? kCalcErrGeneric : kCalcOk;
  std::shared_ptr<const clsCalculation> calc;
  // The nested text is parsed and evaluated with the caller's context, so its field names resolve
  // against the same file and table.
  if (!error) error = clsCalculation::ParseShared(calculation, *state.context, &calc);
  if (!error) error = calc->Evaluate(*state.context, &out->value);
  if (error) {
    out->value = clsHostValue::Text("?");
    out->caught = error;
  }
  return kCalcOk;
}

int EvalGetAsText(stcCalcArgs& args, stcCalcState&, stcCalcValue* out) {
  out->value = clsHostValue::Text(args.Text(0));
  return kCalcOk;
}

int EvalGetAsNumber(stcCalcArgs& args, stcCalcState&, stcCalcValue* out) {
  // A value without a number gives an empty number rather than zero.
  out->value = args[0].HasNumber() ? clsHostValue::Number(args[0].AsNumber()) : clsHostValue::Empty(kValueNumber);
  return kCalcOk;
}

int EvalGetValue(stcCalcArgs& args, stcCalcState&, stcCalcValue* out) {
  std::vector<std::string> list = SplitValues(args.Text(0));
  // Out-of-range positions, zero and negatives included, give empty text.
  long long n = Whole(args[1]);
  out->value = clsHostValue::Text(n >= 1 && n <= static_cast<long long>(list.size())
                                      ? list[static_cast<size_t>(n - 1)]
                                      : std::string());
  return kCalcOk;
}

int EvalValueCount(stcCalcArgs& args, stcCalcState&, stcCalcValue* out) {
  out->value = clsHostValue::Number(static_cast<double>(SplitValues(args.Text(0)).size()));
  return kCalcOk;
}

int EvalLeftValues(stcCalcArgs& args, stcCalcState&, stcCalcValue* out) {
  std::vector<std::string> list = SplitValues(args.Text(0));
  // A count above the list length is clipped, so the whole list comes back, each value followed by
  // a return.
  out->value = clsHostValue::Text(ValueRange(list, 1, Whole(args[1])));
  return kCalcOk;
}

int EvalMiddleValues(stcCalcArgs& args, stcCalcState&, stcCalcValue* out) {
  std::vector<std::string> list = SplitValues(args.Text(0));
  long long start = Whole(args[1]), count = Whole(args[2]);
  // For a, b, c with start 2 and count 5, the range 2..6 is clipped to 2..3, giving b and c. A
  // count of zero or less gives empty text.
  out->value = clsHostValue::Text(count > 0 ? ValueRange(list, start, start + count - 1) : std::string());
  return kCalcOk;
}

int EvalRightValues(stcCalcArgs& args, stcCalcState&, stcCalcValue* out) {
  std::vector<std::string> list = SplitValues(args.Text(0));
  long long n = Whole(args[1]), size = static_cast<long long>(list.size());
  // The last n values start at size - n + 1. When n is above the size, that start falls below 1
  // and is clipped, giving the whole list.
  out->value = clsHostValue::Text(n > 0 ? ValueRange(list, size - n + 1, size) : std::string());
  return kCalcOk;
}

int EvalSubstitute(stcCalcArgs& args, stcCalcState&, stcCalcValue* out) {
  std::string result;
  // Text that would grow past kCalcMaxTextBytes fails the whole calculation with a generic error.
  if (!SubstituteAll(args.Text(0), args.Text(1), args.Text(2), &result)) return kCalcErrGeneric;
  out->value = clsHostValue::Text(std::move(result));
  return kCalcOk;
}

int EvalLeft(stcCalcArgs& args, stcCalcState&, stcCalcValue* out) {
  long long n = Whole(args[1]);
  out->value = clsHostValue::Text(n > 0 ? CharRange(args.Text(0), 1, n) : std::string());
  return kCalcOk;
}

int EvalMiddle(stcCalcArgs& args, stcCalcState&, stcCalcValue* out) {
  long long start = Whole(args[1]), count = Whole(args[2]);
  // A start below 1 is clipped, so Middle of "hello" from 0 for 2 gives "h": the range 0..1
  // becomes 1..1.
  out->value = clsHostValue::Text(count > 0 ? CharRange(args.Text(0), start, start + count - 1) : std::string());
  return kCalcOk;
}

int EvalRight(stcCalcArgs& args, stcCalcState&, stcCalcValue* out) {
  std::string t = args.Text(0);
  // The size is counted in characters, to match CharRange; "hello" with n 2 gives positions 4 and
  // 5.
  long long n = Whole(args[1]), size = CharCount(t);
  out->value = clsHostValue::Text(n > 0 ? CharRange(t, size - n + 1, size) : std::string());
  return kCalcOk;
}

int EvalLength(stcCalcArgs& args, stcCalcState&, stcCalcValue* out) {
  out->value = clsHostValue::Number(static_cast<double>(CharCount(args.Text(0))));
  return kCalcOk;
}

int EvalUpper(stcCalcArgs& args, stcCalcState&, stcCalcValue* out) {
  out->value = clsHostValue::Text(HostUpper(args.Text(0)));
  return kCalcOk;
}

int EvalLower(stcCalcArgs& args, stcCalcState&, stcCalcValue* out) {
  out->value = clsHostValue::Text(HostLower(args.Text(0)));
  return kCalcOk;
}

int EvalTrim(stcCalcArgs& args, stcCalcState&, stcCalcValue* out) {
  out->value = clsHostValue::Text(TrimSpaces(args.Text(0)));
  return kCalcOk;
}

int EvalIsEmpty(stcCalcArgs& args, stcCalcState&, stcCalcValue* out) {
  // The result is the number 1 for empty and 0 otherwise.
  out->value = clsHostValue::Number(args[0].IsEmpty() ? 1 : 0);
  return kCalcOk;
}

// Month, Day, Year, Hour, Minute and Seconds.
int EvalCalendarPart(stcCalcArgs& args, stcCalcState&, stcCalcValue* out) {
  out->value = CalendarPart(args[0], args.id);
  return kCalcOk;
}

// TableNames and TableIDs.
int EvalTables(stcCalcArgs& args, stcCalcState& state, stcCalcValue* out) {
  // An empty file name means the context's file.
  out->value = clsHostValue::Text(TableNames(ResolveFile(state, args.Text(0)), args.id == kFnTableIDs));
  return kCalcOk;
}

// LayoutNames and LayoutIDs.
int EvalLayouts(stcCalcArgs& args, stcCalcState& state, stcCalcValue* out) {
  out->value = clsHostValue::Text(LayoutNames(ResolveFile(state, args.Text(0)), args.id == kFnLayoutIDs));
  return kCalcOk;
}

// FieldNames and FieldIDs.
int EvalFields(stcCalcArgs& args, stcCalcState& state, stcCalcValue* out) {
  // The second argument names a layout or an occurrence, looked up as FieldNames does.
  out->value =
      clsHostValue::Text(FieldNames(ResolveFile(state, args.Text(0)), args.Text(1), args.id == kFnFieldIDs));
  return kCalcOk;
}

int EvalFieldType(stcCalcArgs& args, stcCalcState& state, stcCalcValue* out) {
  out->value = clsHostValue::Text(FieldType(state, ResolveFile(state, args.Text(0)), args.Text(1)));
  return kCalcOk;
}

// One built-in: its name, id and argument counts, and its evaluator.
struct stcCalcBuiltin {
  // The parser checks the argument counts, and a maximum of -1 means no upper limit, as Case uses.
  stcCalcBuiltinInfo info;
  // Exactly one of lazy and eager is set in each row, and CalcEvalBuiltin calls lazy when it is
  // present.
  LazyBuiltin lazy;
  EagerBuiltin eager;
};

// In the order of enumCalcBuiltin, so that an id indexes its entry.
constexpr stcCalcBuiltin kBuiltins[] = {
    {{"If", kFnIf, 2, 3}, EvalIf, nullptr},
    {{"Case", kFnCase, 2, -1}, EvalCase, nullptr},
    {{"Evaluate", kFnEvaluate, 1, 2}, nullptr, EvalEvaluate},
    {{"EvaluationError", kFnEvaluationError, 1, 1}, EvalEvaluationError, nullptr},
    {{"GetAsText", kFnGetAsText, 1, 1}, nullptr, EvalGetAsText},
    {{"GetAsNumber", kFnGetAsNumber, 1, 1}, nullptr, EvalGetAsNumber},
    {{"GetValue", kFnGetValue, 2, 2}, nullptr, EvalGetValue},
    {{"ValueCount", kFnValueCount, 1, 1}, nullptr, EvalValueCount},
    {{"LeftValues", kFnLeftValues, 2, 2}, nullptr, EvalLeftValues},
    {{"MiddleValues", kFnMiddleValues, 3, 3}, nullptr, EvalMiddleValues},
    {{"RightValues", kFnRightValues, 2, 2}, nullptr, EvalRightValues},
    {{"Substitute", kFnSubstitute, 3, 3}, nullptr, EvalSubstitute},
    {{"Left", kFnLeft, 2, 2}, nullptr, EvalLeft},
    {{"Middle", kFnMiddle, 3, 3}, nullptr, EvalMiddle},
    {{"Right", kFnRight, 2, 2}, nullptr, EvalRight},
    {{"Length", kFnLength, 1, 1}, nullptr, EvalLength},
    {{"Upper", kFnUpper, 1, 1}, nullptr, EvalUpper},
    {{"Lower", kFnLower, 1, 1}, nullptr, EvalLower},
    {{"Trim", kFnTrim, 1, 1}, nullptr, EvalTrim},
    {{"IsEmpty", kFnIsEmpty, 1, 1}, nullptr, EvalIsEmpty},
    {{"Month", kFnMonth, 1, 1}, nullptr, EvalCalendarPart},
    {{"Day", kFnDay, 1, 1}, nullptr, EvalCalendarPart},
    {{"Year", kFnYear, 1, 1}, nullptr, EvalCalendarPart},
    {{"Hour", kFnHour, 1, 1}, nullptr, EvalCalendarPart},
    {{"Minute", kFnMinute, 1, 1}, nullptr, EvalCalendarPart},
    {{"Seconds", kFnSeconds, 1, 1}, nullptr, EvalCalendarPart},
    {{"TableNames", kFnTableNames, 1, 1}, nullptr, EvalTables},
    {{"TableIDs", kFnTableIDs, 1, 1}, nullptr, EvalTables},
    {{"FieldNames", kFnFieldNames, 2, 2}, nullptr, EvalFields},
    {{"FieldIDs", kFnFieldIDs, 2, 2}, nullptr, EvalFields},
    {{"FieldType", kFnFieldType, 2, 2}, nullptr, EvalFieldType},
    {{"LayoutNames", kFnLayoutNames, 1, 1}, nullptr, EvalLayouts},
    {{"LayoutIDs", kFnLayoutIDs, 1, 1}, nullptr, EvalLayouts},
};
constexpr size_t kBuiltinCount = sizeof kBuiltins / sizeof kBuiltins[0];

// The static_assert below checks this at compile time, so a row added out of order breaks the
// build instead of sending an id to another function's evaluator.
constexpr bool BuiltinsInIdOrder() {
  for (size_t i = 0; i < kBuiltinCount; ++i)
    if (kBuiltins[i].info.id != static_cast<enumCalcBuiltin>(i)) return false;
  return true;
}
static_assert(BuiltinsInIdOrder(), "kBuiltins must list the built-ins in the order of enumCalcBuiltin");

// The entry of an id; null for an id outside the table.
const stcCalcBuiltin* BuiltinOf(enumCalcBuiltin id) {
  const size_t index = static_cast<size_t>(id);
  // An id past the end of the table gives null, which CalcEvalBuiltin reports as a generic error.
  return index < kBuiltinCount ? &kBuiltins[index] : nullptr;
}

}  // namespace

const stcCalcBuiltinInfo* CalcFindBuiltin(const std::string& name) {
  // The index is built once, on the first call, from every row's name in upper case. Lookups fold
  // the searched name the same way, so "left" and "LEFT" find the same row.
  static const std::map<std::string, const stcCalcBuiltinInfo*> index = [] {
    std::map<std::string, const stcCalcBuiltinInfo*> m;
    for (const auto& b : kBuiltins) m[Upper(b.info.name)] = &b.info;
    return m;
  }();
  auto found = index.find(Upper(name));
  return found == index.end() ? nullptr : found->second;
}

bool CalcFindGet(const std::string& name, enumCalcGet* out) {
  // A linear scan with the host's name comparison; an unknown name leaves out unchanged and
  // returns false.
  for (const auto& g : kGetNames) {
    if (HostNamesEqual(g.first, name)) {
      *out = g.second;
      return true;
    }
  }
  return false;
}

int CalcEvalBuiltin(const stcCalcNode& node, stcCalcState& state, stcCalcValue* out) {
  // caught is cleared first; an evaluator that catches an error sets it again.
  out->caught = 0;
  const stcCalcBuiltin* builtin = BuiltinOf(node.builtin);
  if (!builtin) return kCalcErrGeneric;
  if (builtin->lazy) return builtin->lazy(node, state, out);

  // Eager built-ins get every argument evaluated from left to right. The first error stops the
  // rest and is returned as it is.
  stcCalcArgs args{node.builtin, std::vector<stcCalcValue>(node.children.size())};
  for (size_t i = 0; i < node.children.size(); ++i) {
    int error = CalcEvalNode(*node.children[i], state, &args.values[i]);
    if (error) return error;
  }
  return builtin->eager(args, state, out);
}

int CalcEvalGet(enumCalcGet name, stcCalcState& state, stcCalcValue* out) {
  const stcCalcContext& ctx = *state.context;
  clsCalcServices& services = *state.services;
  // With no file there is no catalogue and no layout, so the file and layout values come back as
  // empty text.
  const clsCatalogue* c = ctx.file ? &ctx.file->Catalogue() : nullptr;
  const stcLayout* layout = c ? c->LayoutById(ctx.layoutId) : nullptr;
  switch (name) {
    case kGetFileName:
      out->value = clsHostValue::Text(ctx.file ? ctx.file->Name() : std::string());
      break;
    case kGetFilePath:
      out->value = clsHostValue::Text(FilePath(ctx.file));
      break;
    case kGetCurrentTimeStamp:
      out->value = HostLocalTimestamp(services.Now());
      break;
    case kGetCurrentHostTimeStamp:
      out->value = HostLocalTimestamp(services.HostNow());
      break;
    case kGetUserName:
      out->value = clsHostValue::Text(services.UserName());
      break;
    case kGetAccountName:
      out->value = clsHostValue::Text(services.AccountName());
      break;
    // Both names give the same privilege set name.
    case kGetPrivilegeSetName:
    case kGetCurrentPrivilegeSetName:
      out->value = clsHostValue::Text(services.PrivilegeSetName());
      break;
    case kGetLayoutTableName: {
      const stcOccurrence* occurrence = layout ? c->OccurrenceById(layout->occurrenceId) : nullptr;
      out->value = clsHostValue::Text(occurrence ? occurrence->name : std::string());
      break;
    }
    case kGetLayoutName:
      out->value = clsHostValue::Text(layout ? layout->name : std::string());
      break;
    case kGetRecordID:
      // A record id of zero means no record and gives an empty number.
      out->value = ctx.recordId ? clsHostValue::Number(static_cast<double>(ctx.recordId))
                                : clsHostValue::Empty(kValueNumber);
      break;
    case kGetSystemNICAddress:
      // The addresses are joined with returns, as a list.
      out->value = clsHostValue::Text(JoinList(services.NicAddresses()));
      break;
    case kGetSystemIPAddress:
      out->value = clsHostValue::Text(JoinList(services.IpAddresses()));
      break;
  }
  return kCalcOk;
}

const char* CalcErrorText(int code) {
  // Code 0 means success, and any code not listed gives "Unknown Error".
  switch (code) {
    case 0: return "No error";
    case kCalcErrMemory: return "Memory error";
    case kCalcErrNoFile: return "File is missing";
    case kCalcErrRecordMissing: return "Record is missing";
    case kCalcErrFieldMissing: return "Field is missing";
    case kCalcErrGeneric: return "Generic calculation error";
    case kCalcErrTooFewArguments: return "Too few parameters in the function";
    case kCalcErrTooManyArguments: return "Too many parameters in the function";
    case kCalcErrUnexpectedEnd: return "Unexpected end of calculation";
    case kCalcErrOperandExpected: return "Number, text constant, field name or \"(\" expected";
    case kCalcErrComment: return "Comment is not terminated with \"*/\"";
    case kCalcErrTextEnd: return "Text constant must end with a quotation mark";
    case kCalcErrParenthesis: return "Unbalanced parenthesis";
    case kCalcErrFunction: return "Operator missing, function not found or \"(\" not expected";
    case kCalcErrNameMissing: return "Name (such as field name or layout name) is missing";
    case kCalcErrOperatorExpected: return "An operator (for example, +, -, *) is expected here";
    case kCalcErrLetDuplicate: return "This variable has already been defined in the Let function";
    case kCalcErrGetParameter: return "This parameter is an invalid Get function parameter";
    case kCalcErrOwnFormula: return "A field cannot be used in its own formula";
    default: return "Unknown Error";
  }
}

}  // namespace zqvhost
