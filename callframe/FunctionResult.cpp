/*
 * Converts a clsSingleVar answer into the host's result slot by switching on its kind. Integers
 * and floats become fixed-point numbers, and lists become line-joined text. Date-times are split
 * into parts and rebuilt as a host time stamp, and text-like kinds go through their string form.
 * Each matching case returns at once; anything else falls out of the switch into the shared error
 * answer.
 */
#include "callframe/FunctionResult.h"

#include "core/DebugLog.h"
#include "core/HostText.h"
#include "sdk/FMXDateTime.h"
#include "sdk/FMXFixPt.h"

namespace {

const char kInvalidResult[] = "ERROR: PluginFuncCallback: Function did not return a valid result.";

}  // namespace

fmx::Text HostTextOf(const UniString& text) {
  fmx::Text out;
  // An empty UniString is never handed to AssignUnicode; the default-constructed host text is
  // returned as it is.
  if (text.IsNotEmpty()) out.AssignUnicode(text.GetBytes(), static_cast<fmx::uint32>(text.Length()));
  return out;
}

void Function_SetResult(const clsSingleVar* value, fmx::Data& result, const fmx::Locale& locale) {
  // A null value is treated as pvtEmpty, so it reaches the error answer after the switch.
  const enumPluginVarType kind = value ? value->GetType() : pvtEmpty;
  switch (kind) {
    case pvtInteger: {
      fmx::FixPt number(0, 16);
      number.AssignInt(value->GetIntegerValue());
      result.SetAsNumber(number, fmx::Data::kDTNumber);
      return;
    }
    case pvtFloat: {
      fmx::FixPt number(0, 16);
      number.AssignDouble(value->GetFloatValue());
      result.SetAsNumber(number, fmx::Data::kDTNumber);
      return;
    }
    case pvtList: {
      fmx::Text text;
      InsertLinesIntoFMXText(value->GetListValue(), text);
      result.SetAsText(text, locale, fmx::Data::kDTText);
      return;
    }
    case pvtDateTime: {
      unsigned short year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
      const clsDateTime moment = value->GetDateTimeValue();
      moment.DecodeDate(&year, &month, &day);
      moment.DecodeTime(&hour, &minute, &second);
      fmx::DateTime stamp;
      // The host setter takes month, day, year in that order, unlike DecodeDate's year, month,
      // day.
      stamp.SetNormalizedDate(static_cast<fmx::int16>(month), static_cast<fmx::int16>(day),
                              static_cast<fmx::int16>(year));
      stamp.SetNormalizedTime(hour, minute, second, 0);
      result.SetAsTimeStamp(stamp, fmx::Data::kDTTimeStamp);
      return;
    }
    case pvtString:
    case pvtVariable:
    case pvtArray: {
      const UniString text = value->GetValue_AsString();
      if (text.IsNotEmpty()) result.SetAsText(HostTextOf(text), locale, fmx::Data::kDTText);
      return;
    }
    default:
      break;
  }
  // The same text goes to the debug log and, as UTF-8, into the result slot.
  DebugOutput(dlError, kInvalidResult);
  fmx::Text text;
  text.Assign(kInvalidResult, fmx::Text::kEncoding_UTF8);
  result.SetAsText(text, locale, fmx::Data::kDTText);
}
