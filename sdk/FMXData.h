// fmx::Locale, fmx::Data (one host value with its native type),
// fmx::DataVect (the arguments of a call, one row of an SQL answer) and
// fmx::RowVect (the rows of a file-SQL answer).
//
// A Data holds one value of its native type and answers it as any other
// type, converted as the host converts:
//  - as text: numbers as FixPt shows them ("17", "2.5"), booleans "1" or "0",
//    dates "M/D/YYYY", times "H:MM:SS" (with ".ffffff" when there are
//    microseconds, trailing zeros removed; a negative duration with "-"),
//    time stamps "M/D/YYYY H:MM:SS" (without a date only the time, and
//    nothing when the time is 0 too), a container its text part;
//  - as a number: a text by FixPt::AssignText, a date its day number, a time
//    its seconds, a time stamp its seconds since 1 January of year 1;
//  - as a date, time or time stamp: a number as above (within 1/1/0001 to
//    12/31/9999 for a date or time stamp), a text in the forms
//    "M/D/YYYY" or "YYYY-MM-DD", "H:MM[:SS[.f]]", or a date, blanks and a time;
//    a text that is none of these gives an empty value (no date, time 0);
//  - as a boolean: a number (or a text's number) other than 0.
// A container (binary) value carries streams and, beside them, a text (for a
// container that refers to a file, the reference lines).
#pragma once

#include <vector>

#include "sdk/FMXAutoPtr.h"
#include "sdk/FMXBinaryData.h"
#include "sdk/FMXDateTime.h"
#include "sdk/FMXExport.h"
#include "sdk/FMXFixPt.h"
#include "sdk/FMXText.h"
#include "sdk/FMXTypes.h"

namespace fmx {

class FMX_API Locale {
 public:
  enum Type : int32 {
    kType_None = 0,
    kType_System = 1,
    kType_UnicodeRaw = 2,
    kType_UnicodeStandard = 3,
    kType_Catalog = 4,
  };

  explicit Locale(int32 type = kType_System);
  Locale(const Locale& other) = default;
  Locale& operator=(const Locale& other) = default;

  void Assign(const Locale& other) { m_type = other.m_type; }
  int32 GetType() const { return m_type; }

 private:
  int32 m_type;
};

typedef AutoPtr<Locale> LocaleAutoPtr;

class FMX_API Data {
 public:
  enum DataType {
    kDTInvalid = 0,
    kDTText = 1,
    kDTNumber = 2,
    kDTDate = 3,
    kDTTime = 4,
    kDTTimeStamp = 5,
    kDTBinary = 6,
    kDTBoolean = 7,
  };

  // An invalid (empty) value.
  Data();
  Data(const Data& other);
  Data& operator=(const Data& other);
  ~Data();

  // Invalid, an empty text, or a container without streams and text.
  bool IsEmpty() const;
  bool IsValid() const { return m_type != kDTInvalid; }
  DataType GetNativeType() const { return m_type; }
  const Locale& GetLocale() const { return m_locale; }

  // The value converted as the header says. The references stay valid until
  // the next call on this value.
  const Text& GetAsText() const;
  const FixPt& GetAsNumber() const;
  const DateTime& GetAsDate() const;       // the date part only
  const DateTime& GetAsTime() const;       // the time part only
  const DateTime& GetAsTimeStamp() const;  // date and time
  bool GetAsBoolean() const;
  const BinaryData& GetBinaryData() const;

  // Each setter stores the value and then converts it to `nativeType` when
  // that differs from the value's own type. SetAsText with kDTBinary sets the
  // text part of a container and keeps its streams.
  void SetAsText(const Text& text, const Locale& locale, DataType nativeType = kDTText);
  void SetAsNumber(const FixPt& number, DataType nativeType = kDTNumber);
  void SetAsDate(const DateTime& date, DataType nativeType = kDTDate);
  void SetAsTime(const DateTime& time, DataType nativeType = kDTTime);
  void SetAsTimeStamp(const DateTime& timeStamp, DataType nativeType = kDTTimeStamp);
  void SetAsBoolean(bool value, DataType nativeType = kDTBoolean);
  // Stores container streams; with `forceBinaryNativeType` the value becomes
  // a container, otherwise its native type stays.
  void SetBinaryData(const BinaryData& data, bool forceBinaryNativeType = true);
  // Converts the value to another native type.
  void ConvertData(DataType nativeType);
  // Makes the value empty, of the given native type.
  void Clear(DataType nativeType = kDTInvalid);

 private:
  DataType m_type;
  Locale m_locale;
  Text m_text;           // text, and the text part of a container
  FixPt m_number;        // number and boolean
  DateTime m_dateTime;   // date, time and time stamp
  BinaryData m_binary;   // container streams
  mutable Text m_textView;
  mutable FixPt m_numberView;
  mutable DateTime m_dateTimeView;
};

typedef AutoPtr<Data> DataAutoPtr;

class FMX_API DataVect {
 public:
  DataVect();
  DataVect(const DataVect& other);
  DataVect& operator=(const DataVect& other);
  ~DataVect();

  uint32 Size() const { return static_cast<uint32>(m_items.size()); }
  bool IsEmpty() const { return m_items.empty(); }
  void Clear() { m_items.clear(); }
  void PushBack(const Data& data);
  // Removes the last value; false when there is none.
  bool PopBack();

  // The value at `position`; a position past the end throws std::out_of_range.
  const Data& At(uint32 position) const;
  const Text& AtAsText(uint32 position) const { return At(position).GetAsText(); }
  const FixPt& AtAsNumber(uint32 position) const { return At(position).GetAsNumber(); }
  const DateTime& AtAsDate(uint32 position) const { return At(position).GetAsDate(); }
  const DateTime& AtAsTime(uint32 position) const { return At(position).GetAsTime(); }
  const DateTime& AtAsTimeStamp(uint32 position) const {
    return At(position).GetAsTimeStamp();
  }
  bool AtAsBoolean(uint32 position) const { return At(position).GetAsBoolean(); }
  const BinaryData& AtAsBinaryData(uint32 position) const {
    return At(position).GetBinaryData();
  }

 private:
  std::vector<Data> m_items;
};

typedef AutoPtr<DataVect> DataVectAutoPtr;

class FMX_API RowVect {
 public:
  RowVect();
  RowVect(const RowVect& other);
  RowVect& operator=(const RowVect& other);
  ~RowVect();

  uint32 Size() const { return static_cast<uint32>(m_rows.size()); }
  bool IsEmpty() const { return m_rows.empty(); }
  void Clear() { m_rows.clear(); }
  void PushBack(const DataVect& row);
  // The row at `position`; a position past the end throws std::out_of_range.
  const DataVect& At(uint32 position) const;

 private:
  std::vector<DataVect> m_rows;
};

typedef AutoPtr<RowVect> RowVectAutoPtr;

}  // namespace fmx
