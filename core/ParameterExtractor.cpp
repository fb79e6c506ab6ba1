/*
 * Turns host values into clsSingleVar values of a wanted type, and host texts into UniStrings,
 * through the one process-wide extractor in g_udtPE. Extract first writes its Full-level log line,
 * then checks the wanted and host types against the kAccepted bitmask table, then converts the
 * value according to the wanted type. ExtractText goes through a buffer kept in the extractor, so
 * every call on the same extractor shares and may grow it. The three date and time parsers start
 * from the current moment and overwrite fields clamped by Field. For a text wanted as a boolean,
 * Extract hands the text to ParseBooleanParameter.
 */
#include "core/ParameterExtractor.h"

#include <new>

#include "core/DebugLog.h"
#include "core/HostText.h"

// Set by CreateParameterExtractor and reset to null by DestroyParameterExtractor.
clsParameterExtractor* g_udtPE = nullptr;

namespace {

UniString Text(const char* text) { return UniString(text, 1, -1); }
UniString Number(long number) { return UniString(number); }

// Names for the Full-level line, padded to one width.
const char* const kWantedNames[] = {"Text    ", "Integer ", "Float   ",
                                    "Boolean ", "List    ", "DateTime"};
// Indexed by the host type's numeric value, so the order must follow fmx::Data::DataType from 0
// up, eight entries.
const char* const kHostTypeNames[] = {"Invalid  ", "Text     ", "Number   ", "Date     ",
                                      "Time     ", "TimeStamp", "Binary   ", "Boolean  "};

// An index outside 0..count-1, for example a wanted type of 9, gives "Unknown (9)" instead of
// reading past the table.
UniString TypeName(const char* const* names, int count, int type) {
  if (type >= 0 && type < count) return Text(names[type]);
  return Text("Unknown (") + Number(type) + Text(")");
}

// Which host types each wanted type accepts, one bit per host type.
constexpr unsigned Bit(fmx::Data::DataType type) { return 1u << type; }
// Every host type except invalid and binary, each as one bit shifted by its type value.
constexpr unsigned kTextual = Bit(fmx::Data::kDTText) | Bit(fmx::Data::kDTNumber) |
                              Bit(fmx::Data::kDTDate) | Bit(fmx::Data::kDTTime) |
                              Bit(fmx::Data::kDTTimeStamp) | Bit(fmx::Data::kDTBoolean);
constexpr unsigned kNumeric =
    Bit(fmx::Data::kDTText) | Bit(fmx::Data::kDTNumber) | Bit(fmx::Data::kDTBoolean);
constexpr unsigned kTemporal =
    Bit(fmx::Data::kDTDate) | Bit(fmx::Data::kDTTime) | Bit(fmx::Data::kDTTimeStamp);
// Indexed by enumPEType, so the six entries must stay in the order petText..petDateTime; List
// accepts what Text does.
constexpr unsigned kAccepted[] = {kTextual, kNumeric, kNumeric, kNumeric, kTextual, kTemporal};

bool Accepts(enumPEType wanted, fmx::Data::DataType host) {
  // Both range checks keep the kAccepted index and the shift inside their tables; for example, a
  // wanted type of 7 answers false.
  if (wanted < petText || wanted > petDateTime) return false;
  if (host < fmx::Data::kDTInvalid || host > fmx::Data::kDTBoolean) return false;
  return (kAccepted[wanted] & Bit(host)) != 0;
}

// For example, 2024 passes unchanged, while -1 and 70000 both become 0xFFFF.
unsigned short Field(long value) {
  // Out-of-range fields (a negative or long duration) make an invalid date,
  // which the encoders reject.
  return value < 0 || value > 0xFFFF ? 0xFFFF : static_cast<unsigned short>(value);
}

}  // namespace

bool CreateParameterExtractor() {
  // nothrow gives null instead of throwing; a second call keeps the extractor already made.
  if (g_udtPE == nullptr) g_udtPE = new (std::nothrow) clsParameterExtractor;
  return g_udtPE != nullptr;
}

void DestroyParameterExtractor() noexcept {
  // Deleting null does nothing, so a second call is harmless.
  delete g_udtPE;
  g_udtPE = nullptr;
}

UniString clsParameterExtractor::ExtractText(const fmx::Text& text) {
  const long length = static_cast<long>(text.GetSize());
  // The buffer only grows and keeps one extra unit for the closing 0: a 10-unit text needs 11, and
  // a later 5-unit text reuses those 11.
  if (!m_uniBuffer || m_lngBufferSize < length + 1) {
    // Freed and zeroed first, so a failed allocation leaves a null buffer with size 0, and the
    // next call tries again.
    m_uniBuffer.reset();
    m_lngBufferSize = 0;
    m_uniBuffer.reset(new (std::nothrow) unsigned short[length + 1]);
    if (!m_uniBuffer) return UniString();
    m_lngBufferSize = length + 1;
  }
  const fmx::uint32 copied = text.GetUnicode(m_uniBuffer.get(), 0, static_cast<fmx::uint32>(length));
  // The 0 goes after the units actually copied, not after length, so a short copy still ends where
  // it stopped.
  m_uniBuffer[copied] = 0;
  return UniString(m_uniBuffer.get(), -1);
}

bool clsParameterExtractor::Extract(const fmx::Data& value, clsSingleVar* out, enumPEType wanted,
                                    bool secret) {
  if (out == nullptr) return false;
  const fmx::Data::DataType host = value.GetNativeType();

  // Logged before the acceptance check, so rejected pairs show up in the log too.
  if (DebugLevelWanted(dlFull)) {
    UniString line = Text("ParamExtractor: Wanted ") + TypeName(kWantedNames, 6, wanted) +
                     Text("; Got ") + TypeName(kHostTypeNames, 8, host);
    // Read even when secret is set; only its length reaches the line.
    const UniString shown = ExtractText(value.GetAsText());
    if (secret)
      line += Text("; Hidden text of ") + Number(shown.Length()) + Text(" units");
    else
      line += Text("; As text (up to 30 chars): \"") + shown.Left(30) + Text("\"");
    DebugOutput(dlFull, line);
  }

  // Nothing has been written to out yet, so a rejection leaves it unchanged.
  if (!Accepts(wanted, host)) return false;
  try {
    switch (wanted) {
      case petText:
        out->SetStringValue(ExtractText(value.GetAsText()));
        return true;
      case petInteger:
        out->SetIntegerValue(static_cast<long>(value.GetAsNumber().AsLong()));
        return true;
      case petFloat:
        out->SetFloatValue(value.GetAsNumber().AsFloat());
        return true;
      case petBoolean:
        // Only a text goes through ParseBooleanParameter; a number host keeps its value, so 5 is
        // stored as 5, not 1.
        if (host == fmx::Data::kDTText) {
          bool truth = false;
          if (!ParseBooleanParameter(ExtractText(value.GetAsText()), &truth)) return false;
          out->SetIntegerValue(truth ? 1 : 0);
        } else {
          out->SetIntegerValue(static_cast<long>(value.GetAsNumber().AsLong()));
        }
        return true;
      case petList: {
        // Held by unique_ptr until handed to SetListValue, so a throw while splitting frees it.
        std::unique_ptr<UniStringList> lines(new (std::nothrow) UniStringList);
        if (!lines) return false;
        ExtractLinesFromFMXText(value.GetAsText(), lines.get());
        out->SetListValue(lines.release(), true);
        return true;
      }
      case petDateTime: {
        clsDateTime result;
        // Accepts allowed only date, time and time stamp here, so the last branch is the time
        // stamp.
        if (host == fmx::Data::kDTDate)
          result = ParseDate(value.GetAsDate());
        else if (host == fmx::Data::kDTTime)
          result = ParseTime(value.GetAsTime());
        else
          result = ParseDateTime(value.GetAsTimeStamp());
        out->SetDateTimeValue(result);
        return true;
      }
    }
  } catch (const std::bad_alloc&) {
    // A value that cannot be held is not extracted.
  }
  // Reached after a bad_alloc; every wanted type that passed Accepts returns from its case.
  return false;
}

clsDateTime clsParameterExtractor::ParseDate(const fmx::DateTime& value) {
  clsDateTime result;
  // Starting from now lets a rejected encode, or the fields a parser does not set, keep the
  // current moment.
  result.SetToNow();
  const bool log = DebugLevelWanted(dlFull);
  if (log)
    DebugOutput(dlFull, Text("ParmExtractor: ParseDate: Year: ") + Number(value.GetYear()) +
                            Text("; Month: ") + Number(value.GetMonth()) + Text("; Day: ") +
                            Number(value.GetDay()));
  result.EncodeDate(Field(value.GetYear()), Field(value.GetMonth()), Field(value.GetDay()));
  if (log) DebugOutput(dlFull, Text("ParmExtractor: ParseDate: ") + UniString(result.GetAsString()));
  return result;
}

clsDateTime clsParameterExtractor::ParseTime(const fmx::DateTime& value) {
  clsDateTime result;
  result.SetToNow();
  const bool log = DebugLevelWanted(dlFull);
  if (log)
    DebugOutput(dlFull, Text("ParmExtractor: ParseTime: Hour: ") + Number(value.GetHour()) +
                            Text("; Minute: ") + Number(value.GetMinute()) + Text("; Second: ") +
                            Number(value.GetSec()));
  // The date part stays today's.
  result.EncodeTime(Field(value.GetHour()), Field(value.GetMinute()), Field(value.GetSec()));
  if (log) DebugOutput(dlFull, Text("ParmExtractor: ParseTime: ") + UniString(result.GetAsString()));
  return result;
}

clsDateTime clsParameterExtractor::ParseDateTime(const fmx::DateTime& value) {
  clsDateTime result;
  result.SetToNow();
  const bool log = DebugLevelWanted(dlFull);
  if (log)
    DebugOutput(dlFull, Text("ParmExtractor: ParseDateTime: Year: ") + Number(value.GetYear()) +
                            Text("; Month: ") + Number(value.GetMonth()) + Text("; Day: ") +
                            Number(value.GetDay()) + Text("; Hour: ") + Number(value.GetHour()) +
                            Text("; Minute: ") + Number(value.GetMinute()) + Text("; Second: ") +
                            Number(value.GetSec()));
  result.EncodeDateTime(Field(value.GetYear()), Field(value.GetMonth()), Field(value.GetDay()),
                        Field(value.GetHour()), Field(value.GetMinute()), Field(value.GetSec()));
  if (log)
    DebugOutput(dlFull, Text("ParmExtractor: ParseDateTime: ") + UniString(result.GetAsString()));
  return result;
}

bool ParseBooleanParameter(const UniString& text, bool* value) {
  if (value == nullptr) return false;
  const UniString word = text.Trim().UpperCase();
  // -1 marks "no number": "abc" gives -1, matches no word below, and answers false with *value
  // untouched; "2" gives true and "0" gives false.
  const long number = word.HasDigits() ? word.ToInt() : -1;
  auto is = [&word](const char* candidate) { return word == Text(candidate); };
  // True is tested first, so a text that matched both lists would count as true.
  if (is("T") || is("TRUE") || is("Y") || is("YES") || is("ON") || number > 0) {
    *value = true;
    return true;
  }
  // An empty or all-blank text is false.
  if (is("F") || is("FALSE") || is("N") || is("NO") || is("OFF") || word.IsEmpty() || number == 0) {
    *value = false;
    return true;
  }
  return false;
}
