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

const stcCalcBuiltinInfo kBuiltins[] = {
    {"If", kFnIf, 2, 3},
    {"Case", kFnCase, 2, -1},
    {"Evaluate", kFnEvaluate, 1, 2},
    {"EvaluationError", kFnEvaluationError, 1, 1},
    {"GetAsText", kFnGetAsText, 1, 1},
    {"GetAsNumber", kFnGetAsNumber, 1, 1},
    {"GetValue", kFnGetValue, 2, 2},
    {"ValueCount", kFnValueCount, 1, 1},
    {"LeftValues", kFnLeftValues, 2, 2},
    {"MiddleValues", kFnMiddleValues, 3, 3},
    {"RightValues", kFnRightValues, 2, 2},
    {"Substitute", kFnSubstitute, 3, 3},
    {"Left", kFnLeft, 2, 2},
    {"Middle", kFnMiddle, 3, 3},
    {"Right", kFnRight, 2, 2},
    {"Length", kFnLength, 1, 1},
    {"Upper", kFnUpper, 1, 1},
    {"Lower", kFnLower, 1, 1},
    {"Trim", kFnTrim, 1, 1},
    {"IsEmpty", kFnIsEmpty, 1, 1},
    {"Month", kFnMonth, 1, 1},
    {"Day", kFnDay, 1, 1},
    {"Year", kFnYear, 1, 1},
    {"Hour", kFnHour, 1, 1},
    {"Minute", kFnMinute, 1, 1},
    {"Seconds", kFnSeconds, 1, 1},
    {"TableNames", kFnTableNames, 1, 1},
    {"TableIDs", kFnTableIDs, 1, 1},
    {"FieldNames", kFnFieldNames, 2, 2},
    {"FieldIDs", kFnFieldIDs, 2, 2},
    {"FieldType", kFnFieldType, 2, 2},
    {"LayoutNames", kFnLayoutNames, 1, 1},
    {"LayoutIDs", kFnLayoutIDs, 1, 1},
};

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
  std::vector<std::string> values;
  size_t start = 0, n = text.size();
  for (size_t i = 0; i < n; ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      values.push_back(text.substr(start, i - start));
      if (text[i] == '\r' && i + 1 < n && text[i + 1] == '\n') ++i;
      start = i + 1;
    }
  }
  if (start < n) values.push_back(text.substr(start));
  return values;
}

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
  double x = std::trunc(v.AsNumber());
  if (x > static_cast<double>(LLONG_MAX / 2)) return LLONG_MAX / 2;
  if (x < static_cast<double>(LLONG_MIN / 2)) return LLONG_MIN / 2;
  return static_cast<long long>(x);
}

bool IsAscii(const std::string& s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// Characters first..last (counted from 1, clipped to the text).
std::string CharRange(const std::string& text, long long first, long long last) {
  if (first < 1) first = 1;
  if (IsAscii(text)) {
    long long n = static_cast<long long>(text.size());
    if (last > n) last = n;
    if (first > last) return std::string();
    return text.substr(static_cast<size_t>(first - 1), static_cast<size_t>(last - first + 1));
  }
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
  if (search.empty()) {
    *result = text;
    return true;
  }
  if (replace.size() > search.size()) {
    size_t size = text.size();
    for (size_t at = text.find(search); at != std::string::npos; at = text.find(search, at + search.size())) {
      size += replace.size() - search.size();
      if (size > kCalcMaxTextBytes) return false;
    }
  }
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

std::string TrimSpaces(const std::string& text) {
  size_t b = 0, e = text.size();
  while (b < e && text[b] == ' ') ++b;
  while (e > b && text[e - 1] == ' ') --e;
  return text.substr(b, e - b);
}

// ---- Schema ----

clsDatabaseFile* ResolveFile(const stcCalcState& state, const std::string& name) {
  clsDatabaseFile* own = state.context->file;
  if (own && (name.empty() || HostNamesEqual(own->Name(), name))) return own;
  return state.services->FindFile(name);
}

std::string TableNames(const clsDatabaseFile* file, bool ids) {
  std::string text;
  if (!file) return text;
  bool first = true;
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
  if (const stcLayout* layout = c.FindLayout(name)) {
    std::vector<std::pair<long, long>> seen;
    for (const stcLayoutField& f : layout->fields) {
      std::pair<long, long> key(f.occurrenceId, f.fieldId);
      bool again = false;
      for (const auto& s : seen) again = again || s == key;
      if (again) continue;
      seen.push_back(key);
      std::string item = ids ? c.LayoutFieldId(*layout, f) : c.LayoutFieldName(*layout, f);
      if (!item.empty()) add(item);
    }
    return text;
  }
  const stcOccurrence* occurrence = c.FindOccurrence(name);
  const stcBaseTable* table = occurrence ? c.BaseTableOf(*occurrence) : nullptr;
  if (!table) return text;
  for (const stcField& f : table->fields) add(ids ? std::to_string(f.id) : f.name);
  return text;
}

std::string FieldType(const stcCalcState& state, const clsDatabaseFile* file, const std::string& name) {
  if (!file) return std::string();
  const clsCatalogue& c = file->Catalogue();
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
  clsHostValue part = which == kFnMonth || which == kFnDay || which == kFnYear ? v.AsDate() : v.AsTime();
  stcCalendar c;
  if (part.IsEmpty() || !part.Calendar(&c)) return clsHostValue::Empty(kValueNumber);
  switch (which) {
    case kFnMonth: return clsHostValue::Number(c.month);
    case kFnDay: return clsHostValue::Number(c.day);
    case kFnYear: return clsHostValue::Number(c.year);
    case kFnHour: return clsHostValue::Number(c.hour);
    case kFnMinute: return clsHostValue::Number(c.minute);
    default: return clsHostValue::Number(c.second);
  }
}

std::string Upper(const std::string& s) { return HostAsciiUpper(s); }

}  // namespace

const stcCalcBuiltinInfo* CalcFindBuiltin(const std::string& name) {
  static const std::map<std::string, const stcCalcBuiltinInfo*> index = [] {
    std::map<std::string, const stcCalcBuiltinInfo*> m;
    for (const auto& b : kBuiltins) m[Upper(b.name)] = &b;
    return m;
  }();
  auto found = index.find(Upper(name));
  return found == index.end() ? nullptr : found->second;
}

bool CalcFindGet(const std::string& name, enumCalcGet* out) {
  for (const auto& g : kGetNames) {
    if (HostNamesEqual(g.first, name)) {
      *out = g.second;
      return true;
    }
  }
  return false;
}

int CalcEvalBuiltin(const stcCalcNode& node, stcCalcState& state, stcCalcValue* out) {
  const auto& args = node.children;
  out->caught = 0;

  // Functions that decide which arguments to evaluate.
  switch (node.builtin) {
    case kFnIf: {
      stcCalcValue test;
      int error = CalcEvalNode(*args[0], state, &test);
      if (error) return error;
      if (test.value.AsBool()) return CalcEvalNode(*args[1], state, out);
      if (args.size() > 2) return CalcEvalNode(*args[2], state, out);
      out->value = clsHostValue();
      return kCalcOk;
    }
    case kFnCase: {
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
    case kFnEvaluationError: {
      stcCalcValue inner;
      int error = CalcEvalNode(*args[0], state, &inner);
      out->value = clsHostValue::Number(error ? error : inner.caught);
      return kCalcOk;
    }
    default:
      break;
  }

  std::vector<stcCalcValue> values(args.size());
  for (size_t i = 0; i < args.size(); ++i) {
    int error = CalcEvalNode(*args[i], state, &values[i]);
    if (error) return error;
  }
  auto arg = [&](size_t i) -> const clsHostValue& { return values[i].value; };
  // Each argument's text is read once, so it can be taken out of the value.
  auto text = [&](size_t i) { return values[i].value.TakeText(); };

  switch (node.builtin) {
    case kFnEvaluate: {
      std::string calculation = text(0);
      bool blank = true;
      for (char c : calculation) blank = blank && (c == ' ' || c == '\t' || c == '\r' || c == '\n');
      if (blank) {
        out->value = clsHostValue();
        return kCalcOk;
      }
      clsCalcDepthGuard guard;
      int error = guard.TooDeep() ? kCalcErrGeneric : kCalcOk;
      std::shared_ptr<const clsCalculation> calc;
      if (!error) error = clsCalculation::ParseShared(calculation, *state.context, &calc);
      if (!error) error = calc->Evaluate(*state.context, &out->value);
      if (error) {
        out->value = clsHostValue::Text("?");
        out->caught = error;
      }
      return kCalcOk;
    }
    case kFnGetAsText:
      out->value = clsHostValue::Text(text(0));
      return kCalcOk;
    case kFnGetAsNumber:
      out->value = arg(0).HasNumber() ? clsHostValue::Number(arg(0).AsNumber()) : clsHostValue::Empty(kValueNumber);
      return kCalcOk;
    case kFnGetValue: {
      std::vector<std::string> list = SplitValues(text(0));
      long long n = Whole(arg(1));
      out->value = clsHostValue::Text(n >= 1 && n <= static_cast<long long>(list.size())
                                          ? list[static_cast<size_t>(n - 1)]
                                          : std::string());
      return kCalcOk;
    }
    case kFnValueCount:
      out->value = clsHostValue::Number(static_cast<double>(SplitValues(text(0)).size()));
      return kCalcOk;
    case kFnLeftValues: {
      std::vector<std::string> list = SplitValues(text(0));
      out->value = clsHostValue::Text(ValueRange(list, 1, Whole(arg(1))));
      return kCalcOk;
    }
    case kFnMiddleValues: {
      std::vector<std::string> list = SplitValues(text(0));
      long long start = Whole(arg(1)), count = Whole(arg(2));
      out->value = clsHostValue::Text(count > 0 ? ValueRange(list, start, start + count - 1) : std::string());
      return kCalcOk;
    }
    case kFnRightValues: {
      std::vector<std::string> list = SplitValues(text(0));
      long long n = Whole(arg(1)), size = static_cast<long long>(list.size());
      out->value = clsHostValue::Text(n > 0 ? ValueRange(list, size - n + 1, size) : std::string());
      return kCalcOk;
    }
    case kFnSubstitute: {
      std::string result;
      if (!SubstituteAll(text(0), text(1), text(2), &result)) return kCalcErrGeneric;
      out->value = clsHostValue::Text(std::move(result));
      return kCalcOk;
    }
    case kFnLeft: {
      long long n = Whole(arg(1));
      out->value = clsHostValue::Text(n > 0 ? CharRange(text(0), 1, n) : std::string());
      return kCalcOk;
    }
    case kFnMiddle: {
      long long start = Whole(arg(1)), count = Whole(arg(2));
      out->value = clsHostValue::Text(count > 0 ? CharRange(text(0), start, start + count - 1) : std::string());
      return kCalcOk;
    }
    case kFnRight: {
      std::string t = text(0);
      long long n = Whole(arg(1)), size = CharCount(t);
      out->value = clsHostValue::Text(n > 0 ? CharRange(t, size - n + 1, size) : std::string());
      return kCalcOk;
    }
    case kFnLength:
      out->value = clsHostValue::Number(static_cast<double>(CharCount(text(0))));
      return kCalcOk;
    case kFnUpper:
      out->value = clsHostValue::Text(HostUpper(text(0)));
      return kCalcOk;
    case kFnLower:
      out->value = clsHostValue::Text(HostLower(text(0)));
      return kCalcOk;
    case kFnTrim:
      out->value = clsHostValue::Text(TrimSpaces(text(0)));
      return kCalcOk;
    case kFnIsEmpty:
      out->value = clsHostValue::Number(arg(0).IsEmpty() ? 1 : 0);
      return kCalcOk;
    case kFnMonth:
    case kFnDay:
    case kFnYear:
    case kFnHour:
    case kFnMinute:
    case kFnSeconds:
      out->value = CalendarPart(arg(0), node.builtin);
      return kCalcOk;
    case kFnTableNames:
    case kFnTableIDs:
      out->value = clsHostValue::Text(TableNames(ResolveFile(state, text(0)), node.builtin == kFnTableIDs));
      return kCalcOk;
    case kFnLayoutNames:
    case kFnLayoutIDs:
      out->value = clsHostValue::Text(LayoutNames(ResolveFile(state, text(0)), node.builtin == kFnLayoutIDs));
      return kCalcOk;
    case kFnFieldNames:
    case kFnFieldIDs:
      out->value =
          clsHostValue::Text(FieldNames(ResolveFile(state, text(0)), text(1), node.builtin == kFnFieldIDs));
      return kCalcOk;
    case kFnFieldType:
      out->value = clsHostValue::Text(FieldType(state, ResolveFile(state, text(0)), text(1)));
      return kCalcOk;
    default:
      return kCalcErrGeneric;
  }
}

int CalcEvalGet(enumCalcGet name, stcCalcState& state, stcCalcValue* out) {
  const stcCalcContext& ctx = *state.context;
  clsCalcServices& services = *state.services;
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
      out->value = ctx.recordId ? clsHostValue::Number(static_cast<double>(ctx.recordId))
                                : clsHostValue::Empty(kValueNumber);
      break;
    case kGetSystemNICAddress:
      out->value = clsHostValue::Text(JoinList(services.NicAddresses()));
      break;
    case kGetSystemIPAddress:
      out->value = clsHostValue::Text(JoinList(services.IpAddresses()));
      break;
  }
  return kCalcOk;
}

const char* CalcErrorText(int code) {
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
