// Walking the calculation tree: operators, variables, fields, plug-in functions.

#include <cmath>
#include <ctime>
#include <vector>

#include "host/CalcTree.h"
#include "host/DatabaseFile.h"
#include "host/HostTextCase.h"

namespace zqvhost {

namespace {

// Limits how deeply calculation fields may be evaluated inside one another. Each live
// clsCalcDepthGuard counts once, and TooDeep holds from the 65th at once, which CalcReadField
// answers with 1219.
constexpr int kMaxDepth = 64;
// Per thread, so evaluations on different threads never share a depth count.
thread_local int m_intEvalDepth = 0;

// The levels of the shared budget (clsCalcLevel). The deepest level costs the
// stack of a bracket in a parse (about a dozen calls), so this many fit in
// 1 MB with room for the frames around the engine.
constexpr int kMaxLevels = 300;
// The number of clsCalcLevel objects alive on this thread. Each constructor raises it and each
// destructor lowers it, so it is always the current nesting of parse and evaluation together.
thread_local int m_intLevels = 0;
// The most levels held at once since the innermost clsCalcLevelPeak began.
thread_local int m_intPeakLevels = 0;

// Dates count days and times and time stamps count seconds, as the date-plus-time case below
// combines them.
bool IsDateType(enumValueType t) { return t == kValueDate; }
bool IsSecondsType(enumValueType t) { return t == kValueTime || t == kValueTimestamp; }

// + and - keep the type of a date, time or time stamp operand where the host
// does: date ± number is a date, time stamp ± number a time stamp, the
// difference of two dates or two time stamps a number.
clsHostValue Arithmetic(enumCalcOp op, const clsHostValue& a, const clsHostValue& b) {
  // Both operands become plain numbers first; the type rules below only choose how the result is
  // wrapped.
  double x = a.AsNumber(), y = b.AsNumber();
  switch (op) {
    case kOpAdd:
    case kOpSubtract: {
      double r = op == kOpAdd ? x + y : x - y;
      // An empty operand counts as a number, so it never gives the result a date or time type.
      enumValueType ta = a.IsEmpty() ? kValueNumber : a.Type();
      enumValueType tb = b.IsEmpty() ? kValueNumber : b.Type();
      bool aTyped = IsDateType(ta) || IsSecondsType(ta);
      bool bTyped = IsDateType(tb) || IsSecondsType(tb);
      if (aTyped && bTyped) {
        // Two dates subtracted give a number of days, two times a time, and two time stamps a
        // number of seconds. Mixed kinds, such as a date minus a time, fall through to a plain
        // number.
        if (op == kOpSubtract && ta == tb) return ta == kValueTime ? clsHostValue::Time(r) : clsHostValue::Number(r);
        if (op == kOpAdd && ((ta == kValueDate && tb == kValueTime) || (ta == kValueTime && tb == kValueDate))) {
          double day = ta == kValueDate ? x : y, seconds = ta == kValueDate ? y : x;
          // Day 2 plus 3600 seconds gives (2 - 1) * 86400 + 3600 = 90000, whichever operand comes
          // first.
          return clsHostValue::Timestamp((day - 1) * 86400.0 + seconds);
        }
        return clsHostValue::Number(r);
      }
      // Only addition lets a typed right operand type the result: 5 + a date is a date, while 5 -
      // a date is a number.
      enumValueType typed = aTyped ? ta : (bTyped && op == kOpAdd ? tb : kValueNumber);
      switch (typed) {
        case kValueDate:
          // A date beyond the calendar shows as "?", as the host shows it.
          if (!HostDayInRange(std::floor(r))) return clsHostValue::Text("?");
          // The sum is floored to a whole day, so date 10 + 0.7 gives day 10 and day 0 - 0.5 gives
          // day -1.
          return clsHostValue::Date(static_cast<int64_t>(std::floor(r)));
        case kValueTime:
          return clsHostValue::Time(r);
        case kValueTimestamp:
          return clsHostValue::Timestamp(r);
        default:
          return clsHostValue::Number(r);
      }
    }
    case kOpMultiply:
      return clsHostValue::Number(x * y);
    case kOpDivide:
      // Division by zero answers the text "?" rather than an error code, so the calculation goes
      // on.
      if (y == 0) return clsHostValue::Text("?");
      return clsHostValue::Number(x / y);
    case kOpPower: {
      double r = std::pow(x, y);
      // An overflow or a NaN (for example (-8) ^ 0.5) also becomes "?".
      return std::isfinite(r) ? clsHostValue::Number(r) : clsHostValue::Text("?");
    }
    default:
      return clsHostValue::Number(0);
  }
}

// Comparisons: numbers, dates, times and time stamps by their numbers; when a
// text (or an empty value) takes part, by text without regard to letter case.
int Compare(const clsHostValue& a, const clsHostValue& b) {
  // Only two non-empty numeric values compare as numbers, so 10 > 9 holds. Empty against 0
  // compares the texts "" and "0".
  if (a.IsNumeric() && b.IsNumeric() && !a.IsEmpty() && !b.IsEmpty()) {
    double x = a.AsNumber(), y = b.AsNumber();
    return x < y ? -1 : x > y ? 1 : 0;
  }
  return HostCompareText(a.AsText(), b.AsText());
}

// True and false are the numbers 1 and 0.
clsHostValue Bool(bool b) { return clsHostValue::Number(b ? 1 : 0); }

// A chain holds the operators of one level only: a run of &, of comparisons,
// of + and -, and so on.
int EvalChain(const stcCalcNode& node, stcCalcState& state, stcCalcValue* out) {
  stcCalcValue left;
  int error = CalcEvalNode(*node.children[0], state, &left);
  if (error) return error;
  // A value that an operator makes carries no caught code; the result is reset here, as in the
  // negate and not cases.
  left.caught = 0;
  // A chain holds a single level, so if its first operator is & then all of them are.
  if (node.ops[0] == kOpConcat) {
    std::string text = left.value.TakeText();
    for (size_t i = 1; i < node.children.size(); ++i) {
      stcCalcValue right;
      if ((error = CalcEvalNode(*node.children[i], state, &right))) return error;
      std::string more = right.value.TakeText();
      // The running text never exceeds the limit (the first operand was checked by CalcEvalNode),
      // so this subtraction cannot wrap.
      if (more.size() > kCalcMaxTextBytes - text.size()) return kCalcErrGeneric;
      text += more;
    }
    out->value = clsHostValue::Text(std::move(text));
    out->caught = 0;
    return kCalcOk;
  }
  // ops[i] joins the result so far with children[i + 1], left to right: 1 - 2 - 3 gives (1 - 2) -
  // 3 = -4.
  for (size_t i = 0; i < node.ops.size(); ++i) {
    enumCalcOp op = node.ops[i];
    // and / or look at their right side only when it decides.
    if (op == kOpAnd && !left.value.AsBool()) {
      left.value = Bool(false);
      continue;
    }
    if (op == kOpOr && left.value.AsBool()) {
      left.value = Bool(true);
      continue;
    }
    stcCalcValue right;
    if ((error = CalcEvalNode(*node.children[i + 1], state, &right))) return error;
    const clsHostValue& a = left.value;
    const clsHostValue& b = right.value;
    clsHostValue r;
    switch (op) {
      case kOpOr:
      case kOpAnd:
        // Reaching here means the left side did not decide, so the right side's truth is the
        // result.
        r = Bool(b.AsBool());
        break;
      case kOpXor:
        r = Bool(a.AsBool() != b.AsBool());
        break;
      case kOpEqual:
        r = Bool(Compare(a, b) == 0);
        break;
      case kOpNotEqual:
        r = Bool(Compare(a, b) != 0);
        break;
      case kOpLess:
        r = Bool(Compare(a, b) < 0);
        break;
      case kOpLessEqual:
        r = Bool(Compare(a, b) <= 0);
        break;
      case kOpGreater:
        r = Bool(Compare(a, b) > 0);
        break;
      case kOpGreaterEqual:
        r = Bool(Compare(a, b) >= 0);
        break;
      default:
        r = Arithmetic(op, a, b);
        break;
    }
    left.value = std::move(r);
  }
  *out = std::move(left);
  return kCalcOk;
}

int EvalExternal(const stcCalcNode& node, stcCalcState& state, stcCalcValue* out) {
  stcCalcFunction function;
  // The function is looked up again at each evaluation, because the parse's lookup may no longer
  // hold.
  if (!state.services->FindFunction(node.name, &function))
    return kCalcErrFunction;  // unregistered since the calculation was parsed
  std::vector<clsHostValue> args;
  args.reserve(node.children.size());
  // Arguments are evaluated left to right, all before the call, and the first error stops the
  // call.
  for (const auto& child : node.children) {
    stcCalcValue arg;
    int error = CalcEvalNode(*child, state, &arg);
    if (error) return error;
    args.push_back(std::move(arg.value));
  }
  clsHostValue result;
  int error = state.services->CallFunction(function, *state.context, args, &result);
  if (error) return error;
  out->value = std::move(result);
  out->caught = 0;
  return kCalcOk;
}

}  // namespace

// A level past kMaxLevels is marked spent but still counted; its destructor releases it on every
// path. The thread's peak is raised too.
clsCalcLevel::clsCalcLevel() : m_bolSpent(++m_intLevels > kMaxLevels) {
  if (m_intLevels > m_intPeakLevels) m_intPeakLevels = m_intLevels;
}
clsCalcLevel::~clsCalcLevel() { --m_intLevels; }

// Saves the current level and the outer peak, then restarts the peak here, so Levels counts only
// what was held inside. Starting at 10 and reaching 25 gives 15.
clsCalcLevelPeak::clsCalcLevelPeak() : m_intStart(m_intLevels), m_intOuterPeak(m_intPeakLevels) {
  m_intPeakLevels = m_intLevels;
}
clsCalcLevelPeak::~clsCalcLevelPeak() {
  // Restores the outer peak if it was higher, so a nested peak never hides the outer one's
  // maximum.
  if (m_intOuterPeak > m_intPeakLevels) m_intPeakLevels = m_intOuterPeak;
}
int clsCalcLevelPeak::Levels() const { return m_intPeakLevels - m_intStart; }
// With 290 levels held, a kept parse that needed 15 does not fit (305 > 300).
bool CalcLevelsFit(int levels) { return m_intLevels + levels <= kMaxLevels; }

clsCalcDepthGuard::clsCalcDepthGuard() { ++m_intEvalDepth; }
clsCalcDepthGuard::~clsCalcDepthGuard() { --m_intEvalDepth; }
// Checked after the guard's own increment, so the 65th nested guard is too deep.
bool clsCalcDepthGuard::TooDeep() const { return m_intEvalDepth > kMaxDepth; }

namespace {

int EvalNodeOfKind(const stcCalcNode& node, stcCalcState& state, stcCalcValue* out) {
  switch (node.kind) {
    case kNodeLiteral:
      out->value = node.literal;
      out->caught = 0;
      return kCalcOk;
    case kNodeVariable:
      *out = state.frame[node.slot];
      return kCalcOk;
    case kNodeField:
      out->caught = 0;
      return CalcReadField(node.occurrenceId, node.fieldId, state, &out->value);
    case kNodeNegate: {
      int error = CalcEvalNode(*node.children[0], state, out);
      if (error) return error;
      const clsHostValue& v = out->value;
      // An empty value is negated as a number; only a time keeps its type, and a negated date
      // becomes a number.
      switch (v.IsEmpty() ? kValueNumber : v.Type()) {
        case kValueTime:
          out->value = clsHostValue::Time(-v.AsNumber());
          break;
        default:
          out->value = clsHostValue::Number(-v.AsNumber());
      }
      out->caught = 0;
      return kCalcOk;
    }
    case kNodeNot: {
      int error = CalcEvalNode(*node.children[0], state, out);
      if (error) return error;
      out->value = Bool(!out->value.AsBool());
      out->caught = 0;
      return kCalcOk;
    }
    case kNodeChain:
      return EvalChain(node, state, out);
    case kNodeLet: {
      // The bindings fill their slots in order, so later ones read earlier ones; the body is the
      // last child.
      for (size_t i = 0; i < node.slots.size(); ++i) {
        int error = CalcEvalNode(*node.children[i], state, &state.frame[node.slots[i]]);
        if (error) return error;
      }
      return CalcEvalNode(*node.children.back(), state, out);
    }
    case kNodeBuiltin:
      return CalcEvalBuiltin(node, state, out);
    case kNodeGet:
      out->caught = 0;
      return CalcEvalGet(node.getName, state, out);
    case kNodeExternal:
      return EvalExternal(node, state, out);
  }
  return kCalcErrGeneric;
}

// The calculation fields being evaluated on this thread, innermost last: a
// field met again in the same record is used in its own formula.
struct stcFieldInUse {
  const clsDatabaseFile* file;
  long baseTableId;
  long fieldId;
  int64_t recordId;
  bool operator==(const stcFieldInUse& o) const {
    return file == o.file && baseTableId == o.baseTableId && fieldId == o.fieldId && recordId == o.recordId;
  }
};
// Pushed and popped only through clsFieldInUse, so an early return still pops.
thread_local std::vector<stcFieldInUse> m_udtFieldsInUse;

class clsFieldInUse {
 public:
  explicit clsFieldInUse(const stcFieldInUse& field) { m_udtFieldsInUse.push_back(field); }
  ~clsFieldInUse() { m_udtFieldsInUse.pop_back(); }
  clsFieldInUse(const clsFieldInUse&) = delete;
  clsFieldInUse& operator=(const clsFieldInUse&) = delete;
};

bool FieldInUse(const stcFieldInUse& field) {
  // A linear scan; the list is no longer than the nesting of calculation fields.
  for (const stcFieldInUse& f : m_udtFieldsInUse)
    if (f == field) return true;
  return false;
}

}  // namespace

int CalcEvalNode(const stcCalcNode& node, stcCalcState& state, stcCalcValue* out) {
  // Each node holds one level while it and its children run, so 301 nested nodes answer 1200.
  clsCalcLevel level;
  if (level.Spent()) return kCalcErrGeneric;
  int error = EvalNodeOfKind(node, state, out);
  // Every text that a calculation makes stays within the limit.
  if (!error && out->value.TextSize() > kCalcMaxTextBytes) error = kCalcErrGeneric;
  return error;
}

int CalcReadField(long occurrenceId, long fieldId, stcCalcState& state, clsHostValue* out) {
  const stcCalcContext& ctx = *state.context;
  if (!ctx.file) return kCalcErrNoFile;
  const clsCatalogue& catalogue = ctx.file->Catalogue();
  const stcOccurrence* occurrence = catalogue.OccurrenceById(occurrenceId);
  const stcField* field = occurrence ? catalogue.FieldById(occurrence->baseTableId, fieldId) : nullptr;
  // A missing occurrence also ends here, as 102.
  if (!field) return kCalcErrFieldMissing;  // removed since the calculation was parsed
  const stcOccurrence* own = catalogue.OccurrenceById(ctx.occurrenceId);

  // A field of another base table would be reached through a relationship,
  // which these files do not model: it has no related record and reads empty.
  bool sameTable = own && own->baseTableId == occurrence->baseTableId;
  // Global fields are read whatever the context. Other fields read as empty values of their type
  // when the context's occurrence is of another base table or there is no record. Summaries read
  // the whole column and are exempt.
  if (!field->global && (!sameTable || ctx.recordId == 0) && field->kind != kFieldSummary) {
    *out = clsHostValue::Empty(field->type);
    return kCalcOk;
  }

  // Unstored or global calculation fields are computed here; stored non-global ones are read like
  // data below.
  if (field->kind == kFieldCalculation && !(field->stored && !field->global)) {
    const stcFieldInUse use{ctx.file, occurrence->baseTableId, fieldId, ctx.recordId};
    // Keyed by file, base table, field and record, so a formula that reaches its own field in the
    // same record answers 1219.
    if (FieldInUse(use)) return kCalcErrOwnFormula;
    clsFieldInUse inUse(use);
    clsCalcDepthGuard guard;
    // Catches long chains of distinct calculation fields that the in-use list alone would let
    // through.
    if (guard.TooDeep()) return kCalcErrOwnFormula;
    stcCalcContext inner = ctx;
    // The formula is parsed and run through the field's own occurrence, so its unqualified names
    // resolve there.
    inner.occurrenceId = occurrenceId;
    std::shared_ptr<const clsCalculation> calc;
    int error = clsCalculation::ParseShared(field->formula, inner, &calc);
    if (!error) error = calc->Evaluate(inner, out);
    if (error) return error;
    *out = out->ConvertTo(field->type);
    return kCalcOk;
  }

  if (field->kind == kFieldSummary) {
    std::vector<clsHostValue> values;
    std::string failure = ctx.file->ReadColumn(occurrence->baseTableId, field->summaryFieldId, &values);
    if (!failure.empty()) return kCalcErrGeneric;
    // Empty values are skipped and the first kept value seeds the minimum or maximum. For 3, empty
    // and 7: total 10, count 2, average 5, minimum 3, maximum 7.
    double total = 0, count = 0, best = 0;
    bool any = false;
    for (const clsHostValue& v : values) {
      if (v.IsEmpty()) continue;
      double x = v.AsNumber();
      if (!any) best = x;
      if (field->summaryOp == kSummaryMinimum && x < best) best = x;
      if (field->summaryOp == kSummaryMaximum && x > best) best = x;
      total += x;
      count += 1;
      any = true;
    }
    switch (field->summaryOp) {
      case kSummaryTotal: *out = clsHostValue::Number(total); break;
      case kSummaryCount: *out = clsHostValue::Number(count); break;
      // With no values, total and count give 0, but average, minimum and maximum are empty.
      case kSummaryAverage: *out = any ? clsHostValue::Number(total / count) : clsHostValue::Empty(kValueNumber); break;
      default: *out = any ? clsHostValue::Number(best) : clsHostValue::Empty(kValueNumber); break;
    }
    // A count stays a number whatever the field's type.
    if (field->type != kValueNumber && field->summaryOp != kSummaryCount && any) *out = out->ConvertTo(field->type);
    return kCalcOk;
  }

  std::string failure = ctx.file->ReadStored(occurrence->baseTableId, ctx.recordId, fieldId, out);
  // A failed read is 1200 for a global field and 101 for any other.
  if (!failure.empty()) return field->global ? kCalcErrGeneric : kCalcErrRecordMissing;
  return kCalcOk;
}

// ---- Services ----

clsCalcServices::~clsCalcServices() = default;
std::string clsCalcServices::UserName() const { return ""; }
std::string clsCalcServices::AccountName() const { return ""; }
std::string clsCalcServices::PrivilegeSetName() const { return ""; }
int64_t clsCalcServices::Now() const { return static_cast<int64_t>(std::time(nullptr)); }
int64_t clsCalcServices::HostNow() const { return Now(); }
std::vector<std::string> clsCalcServices::NicAddresses() const { return {}; }
std::vector<std::string> clsCalcServices::IpAddresses() const { return {}; }
clsDatabaseFile* clsCalcServices::FindFile(const std::string&) const { return nullptr; }
bool clsCalcServices::FindFunction(const std::string&, stcCalcFunction*) const { return false; }
bool clsCalcServices::HasFunctions() const { return false; }
// 0 tells ParseShared not to keep parses for these services.
std::uint64_t clsCalcServices::FunctionsStamp() const { return 0; }
int clsCalcServices::CallFunction(const stcCalcFunction&, const stcCalcContext&, const std::vector<clsHostValue>&,
                                  clsHostValue*) {
  // Without registered functions, any call answers 1208.
  return kCalcErrFunction;
}

// A now of 0 means the system clock. HostNow adds hostOffset to the answer.
int64_t clsCalcSettings::Now() const { return now != 0 ? now : static_cast<int64_t>(std::time(nullptr)); }

}  // namespace zqvhost
