/*
 * Carries calculations between the SDK layer and the calculation engine. clsCalcHostContext names
 * a calculation's file and holds its layout, occurrence and record, and is attached to an
 * fmx::ExprEnv. When the bridge passes an expression to clsHostCalcWiring::Evaluate, that context
 * is resolved against the open files before the engine runs. Values cross in both directions
 * through HostValueToData and DataToHostValue, including the arguments and results of plug-in
 * functions that clsHostCalcServices::CallFunction reaches through the registry. The wiring
 * installs lambdas that capture it, so it must outlive every evaluation and environment request
 * made while it is installed.
 */
#include "host/HostCalc.h"

#include <cctype>
#include <cmath>
#include <memory>

#include "host/HostCallbacks.h"

namespace zqvhost {

std::shared_ptr<clsCalcHostContext> clsCalcHostContext::Of(const stcCalcContext& context) {
  // A context without a file gets an empty name. The services pointer is not kept; Resolve
  // supplies it again.
  return std::make_shared<clsCalcHostContext>(context.file ? context.file->Name() : std::string(), context.layoutId,
                                              context.occurrenceId, context.recordId);
}

bool clsCalcHostContext::Resolve(const clsOpenFiles& files, clsCalcServices* services, stcCalcContext* out) const {
  // The file is looked up by name on every resolve, so an environment whose file has since closed
  // fails here instead of reaching a stale pointer.
  clsDatabaseFile* file = files.Find(m_fileName);
  if (!file) return false;
  out->file = file;
  out->layoutId = m_layoutId;
  out->occurrenceId = m_occurrenceId;
  out->recordId = m_recordId;
  out->services = services;
  return true;
}

fmx::Text HostFmxText(const std::string& utf8) {
  fmx::Text text;
  // The byte count is passed explicitly, so the whole UTF-8 string is assigned, including any
  // embedded NUL bytes.
  text.Assign(utf8.c_str(), static_cast<fmx::uint32>(utf8.size()), fmx::Text::kEncoding_UTF8);
  return text;
}

void HostValueToData(const clsHostValue& value, fmx::Data* out) {
  // Indexed directly by the host value's type, so this table's order must follow the numbering of
  // the host value types.
  static const fmx::Data::DataType kTypes[] = {fmx::Data::kDTText,      fmx::Data::kDTText, fmx::Data::kDTNumber,
                                               fmx::Data::kDTDate,      fmx::Data::kDTTime, fmx::Data::kDTTimeStamp,
                                               fmx::Data::kDTBinary};
  fmx::Data::DataType type = kTypes[value.Type()];
  // An empty non-text value is cleared to an empty value of its own SDK type, so the plug-in still
  // sees a number, date and so on. An empty text falls through to SetAsText with its empty string.
  if (value.IsEmpty() && value.Type() != kValueText) {
    out->Clear(type);
    return;
  }
  switch (value.Type()) {
    case kValueText:
      out->SetAsText(HostFmxText(value.AsText()), fmx::Locale());
      return;
    case kValueNumber: {
      // Any case that breaks out of the switch ends in the text fallback below instead of a typed
      // value.
      if (!std::isfinite(value.AsNumber())) break;
      fmx::FixPt number;
      number.AssignDouble(value.AsNumber());
      out->SetAsNumber(number);
      return;
    }
    case kValueDate: {
      if (!HostDayInRange(value.AsNumber())) break;
      fmx::DateTime date;
      // The day number is truncated toward zero by the cast.
      date.SetDayNumber(static_cast<fmx::int64>(value.AsNumber()));
      out->SetAsDate(date);
      return;
    }
    case kValueTime: {
      int64_t micros;
      if (!HostTimeMicros(value.AsNumber(), &micros)) break;
      fmx::DateTime time;
      time.SetTimeInMicroseconds(micros);
      out->SetAsTime(time);
      return;
    }
    case kValueTimestamp: {
      int64_t day, micros;
      if (!HostSplitTimestamp(value.AsNumber(), &day, &micros)) break;
      fmx::DateTime stamp;
      stamp.SetDayNumber(day);
      stamp.SetTimeInMicroseconds(micros);
      out->SetAsTimeStamp(stamp);
      return;
    }
    case kValueContainer: {
      fmx::BinaryData streams;
      for (const stcContainerStream& stream : value.ContainerStreams()) {
        // Stream codes are padded with spaces or cut to four characters. For example, "JPG"
        // becomes 'J','P','G',' ' and "JPEG2" becomes "JPEG".
        char code[4] = {' ', ' ', ' ', ' '};
        for (size_t k = 0; k < 4 && k < stream.code.size(); ++k) code[k] = stream.code[k];
        streams.Add(fmx::QuadChar(code[0], code[1], code[2], code[3]), static_cast<fmx::uint32>(stream.bytes.size()),
                    stream.bytes.data());
      }
      out->SetBinaryData(streams, true);
      // After the streams, the container's name is set as the text part while the native type
      // stays binary.
      out->SetAsText(HostFmxText(value.AsText()), fmx::Locale(), fmx::Data::kDTBinary);
      return;
    }
  }
  // What the host cannot show as a value of its type (a number that is not
  // finite, a date outside the calendar) goes over as the host shows it: "?".
  out->SetAsText(HostFmxText(value.AsText()), fmx::Locale());
}

clsHostValue DataToHostValue(const fmx::Data& data) {
  switch (data.GetNativeType()) {
    case fmx::Data::kDTInvalid:
      return clsHostValue();
    case fmx::Data::kDTText:
      return clsHostValue::Text(data.GetAsText().GetUTF8());
    case fmx::Data::kDTNumber:
      // An empty number stays an empty number instead of becoming 0.
      if (data.IsEmpty()) return clsHostValue::Empty(kValueNumber);
      return clsHostValue::Number(data.GetAsNumber().AsFloat());
    case fmx::Data::kDTBoolean:
      // The SDK's boolean has no host counterpart, so it arrives as the number 1 or 0.
      return clsHostValue::Number(data.GetAsBoolean() ? 1 : 0);
    case fmx::Data::kDTDate: {
      const fmx::DateTime& date = data.GetAsDate();
      return date.HasDate() ? clsHostValue::Date(date.GetDayNumber()) : clsHostValue::Empty(kValueDate);
    }
    case fmx::Data::kDTTime: {
      if (data.IsEmpty()) return clsHostValue::Empty(kValueTime);
      // Microseconds since midnight become seconds. For example, 3723500000 becomes 3723.5
      // (01:02:03.5).
      return clsHostValue::Time(static_cast<double>(data.GetAsTime().GetTimeInMicroseconds()) / 1e6);
    }
    case fmx::Data::kDTTimeStamp: {
      const fmx::DateTime& stamp = data.GetAsTimeStamp();
      if (!stamp.HasDate()) return clsHostValue::Empty(kValueTimestamp);
      // Day numbers count from 1, so a host timestamp is seconds since the start of day 1. For
      // example, day 2 at 12:00 gives 86400 + 43200 = 129600.
      return clsHostValue::Timestamp(static_cast<double>(stamp.GetDayNumber() - 1) * 86400.0 +
                                     static_cast<double>(stamp.GetTimeInMicroseconds()) / 1e6);
    }
    case fmx::Data::kDTBinary: {
      // Every stream, in order, with the text part.
      const fmx::BinaryData& binary = data.GetBinaryData();
      std::vector<stcContainerStream> streams;
      for (fmx::int32 i = 0; i < binary.GetCount(); ++i) {
        fmx::QuadChar code;
        binary.GetType(i, code);
        stcContainerStream stream{code.GetString(), std::string(binary.GetSize(i), '\0')};
        // A stream whose read fails keeps its code but loses its bytes, so the stream count and
        // order still match the source. Zero-length streams skip the read.
        if (!stream.bytes.empty() &&
            binary.GetData(i, 0, static_cast<fmx::uint32>(stream.bytes.size()), &stream.bytes[0]) != 0)
          stream.bytes.clear();
        streams.push_back(std::move(stream));
      }
      return clsHostValue::Container(data.GetAsText().GetUTF8(), std::move(streams));
    }
  }
  // A native type this switch does not list becomes the default host value.
  return clsHostValue();
}

int64_t clsHostCalcServices::Now() const {
  int64_t micros = m_settings.NowUnixMicros();
  // Divides with rounding toward minus infinity, so instants before the epoch still fall in the
  // right second. For example, -1 µs gives -((1 + 999999) / 1000000) = -1, and 1500000 µs gives 1.
  return micros >= 0 ? micros / 1000000 : -((-micros + 999999) / 1000000);
}

// The host clock is the system clock shifted by the configured offset in whole seconds.
int64_t clsHostCalcServices::HostNow() const { return Now() + m_settings.hostClockOffsetSeconds; }

bool clsHostCalcServices::HasFunctions() const { return m_registry.Count() > 0; }

bool clsHostCalcServices::FindFunction(const std::string& name, stcCalcFunction* out) const {
  stcRegisteredFunction entry;
  // Only the name and argument bounds are copied; the engine checks argument counts against
  // minArgs and maxArgs.
  if (!m_registry.Find(name, &entry)) return false;
  out->name = entry.NameUTF8();
  out->minArgs = entry.minArgs;
  out->maxArgs = entry.maxArgs;
  return true;
}

int clsHostCalcServices::CallFunction(const stcCalcFunction& function, const stcCalcContext& context,
                                      const std::vector<clsHostValue>& arguments, clsHostValue* result) {
  fmx::DataVect args;
  for (const clsHostValue& value : arguments) {
    fmx::Data data;
    HostValueToData(value, &data);
    args.PushBack(data);
  }
  fmx::ExprEnv environment;
  // The plug-in gets a fresh environment bound to the caller's file, layout, occurrence and
  // record. Calculations it evaluates through that environment therefore run in the same state.
  environment.SetHostContext(clsCalcHostContext::Of(context));
  fmx::Data answer;
  fmx::errcode code = m_registry.Call(function.name, environment, args, answer);
  // A nonzero plug-in code is passed through unchanged and `result` is left untouched.
  if (code) return code;
  *result = DataToHostValue(answer);
  return kCalcOk;
}

clsHostCalcWiring::clsHostCalcWiring(clsHostBridge& bridge, const clsHostSettings& settings,
                                     const clsFunctionRegistry& registry, const clsOpenFiles& files)
    : m_bridge(bridge), m_files(files), m_services(settings, registry, files) {
  // Both handlers capture `this`. The destructor removes them, so no call can reach a destroyed
  // wiring.
  m_bridge.SetEvaluator([this](const fmx::ExprEnv& environment, const fmx::Text& expression, fmx::Data& result) {
    return Evaluate(environment, expression, result);
  });
  clsHostCallbacks::SetEnvironmentProvider(
      [this](fmx::ExprEnv& environment) { return AttachFront(environment); });
}

clsHostCalcWiring::~clsHostCalcWiring() {
  // Both handlers are reset unconditionally. Destroying any wiring leaves the bridge and the
  // process-wide provider with no handler, even if another wiring installed them later.
  m_bridge.SetEvaluator(nullptr);
  clsHostCallbacks::SetEnvironmentProvider(nullptr);
}

bool clsHostCalcWiring::ContextOf(const fmx::ExprEnv& environment, stcCalcContext* out) {
  // An environment with no host context, or one attached by something other than
  // clsCalcHostContext, gives false.
  auto* attached = dynamic_cast<const clsCalcHostContext*>(environment.GetHostContext().get());
  return attached && attached->Resolve(m_files, &m_services, out);
}

fmx::errcode clsHostCalcWiring::Evaluate(const fmx::ExprEnv& environment, const fmx::Text& expression,
                                         fmx::Data& result) {
  // Cleared first, so every failure path, the exception path included, hands back an empty text.
  result.Clear(fmx::Data::kDTText);
  try {
    stcCalcContext context;
    if (!ContextOf(environment, &context)) return kCalcErrNoFile;
    clsHostValue value;
    // Engine codes are passed through as SDK error codes without translation.
    int code = CalcEvaluate(expression.GetUTF8(), context, &value);
    if (code) return static_cast<fmx::errcode>(code);
    HostValueToData(value, &result);
    return 0;
  } catch (...) {
    // Nothing may unwind into the plug-in (memory exhausted, ...).
    result.Clear(fmx::Data::kDTText);
    return kCalcErrGeneric;
  }
}

fmx::errcode clsHostCalcWiring::AttachFront(fmx::ExprEnv& environment) {
  stcCalcContext context;
  // A true answer from FrontContext is taken as no front window, and the environment is left
  // unattached.
  if (m_files.FrontContext(&m_services, &context)) return kCalcErrNoFile;
  environment.SetHostContext(clsCalcHostContext::Of(context));
  return 0;
}

std::string clsHostCalcWiring::FailureLineInFront(const std::string& calculation, int code) {
  stcCalcContext context;
  // Every calculation is evaluated in a file: with none open there is
  // nothing to name but that.
  if (m_files.FrontContext(&m_services, &context))
    return "? error " + std::to_string(kCalcErrNoFile) + ": No file is open; a calculation needs an open file.";
  return CalcFailureLine(calculation, context, code);
}

bool CalcUnknownName(const std::string& calculation, const stcCalcContext& context, int code, std::string* name,
                     bool* call) {
  size_t at = 0;
  std::unique_ptr<clsCalculation> parsed;
  // Only the two unknown-name codes qualify. The calculation is parsed again, and it must fail
  // with the same code at a position inside the string, otherwise no name can be pointed to.
  if ((code != kCalcErrFieldMissing && code != kCalcErrFunction) ||
      clsCalculation::Parse(calculation, context, &parsed, &at) != code || at >= calculation.size())
    return false;
  // The name where the parse stopped: letters, digits, "_" and ".".
  size_t end = at;
  while (end < calculation.size()) {
    const unsigned char c = static_cast<unsigned char>(calculation[end]);
    // Bytes at or above 0x80 count as name characters, so UTF-8 names are read whole.
    if (!(std::isalnum(c) || c == '_' || c == '.' || c >= 0x80)) break;
    ++end;
  }
  // Spaces and tabs between the name and "(" are skipped. For example, "Foo.Bar (1)" with the stop
  // at 0 gives the name "Foo.Bar" and call true.
  size_t next = end;
  while (next < calculation.size() && (calculation[next] == ' ' || calculation[next] == '\t')) ++next;
  *call = next < calculation.size() && calculation[next] == '(';
  *name = calculation.substr(at, end - at);
  // 1208 is also an operator missing between two values: only a name before
  // "(" is an unknown function.
  return end > at && (code == kCalcErrFieldMissing || *call);
}

std::string CalcFailureLine(const std::string& calculation, const stcCalcContext& context, int code) {
  const std::string line = "? error " + std::to_string(code) + ": ";
  std::string name;
  bool call = false;
  // Any other failure gets the engine's generic text for the code.
  if (!CalcUnknownName(calculation, context, code, &name, &call)) return line + CalcErrorText(code);
  // With plug-in functions there, the name is more likely mistyped.
  const bool functions = context.services && context.services->HasFunctions();
  return line + (call ? "No function named " : "No field or function named ") + name +
         (functions ? "." : ": is the plug-in loaded?");
}

int clsHostCalcWiring::EvaluateInFront(const std::string& calculation, clsHostValue* result) {
  stcCalcContext context;
  // Same front-window rule as AttachFront, but the error code is returned to the caller.
  if (m_files.FrontContext(&m_services, &context)) return kCalcErrNoFile;
  return CalcEvaluate(calculation, context, result);
}

}  // namespace zqvhost
