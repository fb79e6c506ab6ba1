// Host argument extraction: clsParameterExtractor turns one host value
// (fmx::Data) into a clsSingleVar of the type a function wants, and a host text
// into a UniString. There is one extractor in the process (g_udtPE), made by
// the host callbacks on first need and destroyed by the common shutdown.
//
// Which host types each wanted type accepts:
//   Text      text, number, date, time, time stamp, boolean -> the value's text
//   Integer   text, number, boolean -> the host number as a long (2.7 gives 2)
//   Float     text, number, boolean -> the host number as a double
//   Boolean   number, boolean -> as Integer; text -> ParseBooleanParameter, 1 or 0
//   List      as Text -> the text cut at carriage returns, as a list value
//   DateTime  date, time, time stamp -> a clsDateTime (see ParseDate)
// A container (binary) or invalid value is accepted by none.
#pragma once

#include <memory>

#include "core/DateTime.h"
#include "core/NamedValues.h"
#include "core/UniString.h"
#include "sdk/FMXData.h"

enum enumPEType : int {
  petText = 0,
  petInteger = 1,
  petFloat = 2,
  petBoolean = 3,
  petList = 4,
  petDateTime = 5,
};

class clsParameterExtractor {
 public:
  clsParameterExtractor() noexcept = default;
  clsParameterExtractor(const clsParameterExtractor&) = delete;
  clsParameterExtractor& operator=(const clsParameterExtractor&) = delete;

  // Converts the value as the table above says and answers true. A host type
  // the wanted type does not accept, a text that is no boolean, a failed
  // allocation, a wanted type outside the list or a null out answer false and
  // leave out unchanged. At debug level Full one line names both types and
  // shows the first 30 characters of the value; with secret it shows the
  // value's length instead, so that a password never reaches the log.
  bool Extract(const fmx::Data& value, clsSingleVar* out, enumPEType wanted, bool secret = false);

  // The host text's units up to its first 0 unit, through a buffer that grows
  // to the longest text seen; empty when that buffer cannot be had.
  UniString ExtractText(const fmx::Text& text);

  // The current moment with its date (ParseDate), its time of day (ParseTime)
  // or all six fields (ParseDateTime) replaced by those of the host value;
  // fractions of a second are not taken. A field set that is no valid local
  // time leaves the current moment.
  clsDateTime ParseDate(const fmx::DateTime& value);
  clsDateTime ParseTime(const fmx::DateTime& value);
  clsDateTime ParseDateTime(const fmx::DateTime& value);

 private:
  std::unique_ptr<unsigned short[]> m_uniBuffer;
  long m_lngBufferSize = 0;  // in units
};

// The one extractor of the process; null when there is none.
extern clsParameterExtractor* g_udtPE;

// Makes the extractor when there is none; answers whether one exists (false
// only when it cannot be allocated).
bool CreateParameterExtractor();
// Destroys the extractor and sets g_udtPE to null.
void DestroyParameterExtractor() noexcept;

// Reads a truth value from a text: the trimmed, upper-cased text "T", "TRUE",
// "Y", "YES", "ON" or a number above 0 is true; "F", "FALSE", "N", "NO", "OFF",
// an empty text or the number 0 is false (the number is that of the text's
// leading digits when it holds any digit). Anything else, or a null value,
// answers false and leaves *value unchanged.
bool ParseBooleanParameter(const UniString& text, bool* value);
