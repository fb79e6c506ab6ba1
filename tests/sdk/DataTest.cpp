// fmx::Data conversions between native types, fmx::BinaryData streams,
// fmx::DataVect and fmx::RowVect.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "sdk/FMXData.h"

namespace {

using fmx::Data;

fmx::Text T(const char* s) {
  fmx::Text t;
  t.Assign(s);
  return t;
}

// A type other than kDTText asks SetAsText to convert the text into that native type, as the later
// tests check.
Data FromText(const char* s, Data::DataType type = Data::kDTText) {
  Data d;
  d.SetAsText(T(s), fmx::Locale(), type);
  return d;
}

Data Number(double v) {
  Data d;
  fmx::FixPt n;
  n.AssignDouble(v);
  d.SetAsNumber(n);
  return d;
}

// usec counts microseconds, so 250000 shows as .25 of a second in both the text and the number.
Data Stamp(int m, int day, int y, int h, int min, int s, int usec = 0) {
  fmx::DateTime dt;
  dt.SetNormalizedDate(m, day, y);
  dt.SetNormalizedTime(h, min, s, usec);
  Data d;
  d.SetAsTimeStamp(dt);
  return d;
}

// The numbers tie together. 10:30 is 10×3600 + 30×60 = 37800 seconds, and the time stamp
// 63840047400 is (738890−1)×86400 + 37800, counted from the start of day 1.
TEST(Data, EveryNativeTypeAnswersAsTextAndNumber) {
  Data date;
  {
    fmx::DateTime dt;
    dt.SetNormalizedDate(1, 5, 2024);
    date.SetAsDate(dt);
  }
  Data time;
  {
    fmx::DateTime dt;
    dt.SetNormalizedTime(10, 30, 0, 0);
    time.SetAsTime(dt);
  }
  Data boolean;
  boolean.SetAsBoolean(true);
  Data container;
  {
    fmx::BinaryData b;
    ASSERT_EQ(b.Add(fmx::QuadChar('F', 'I', 'L', 'E'), 3, "abc"), fmx::kErrNone);
    container.SetBinaryData(b);
  }
  struct Case {
    const char* name;
    Data value;
    Data::DataType type;
    const char* text;
    const char* number;
    bool empty;
  };
  // A container with a stream has empty text and number 0 but is not empty. An empty text and a
  // default-built Data are empty.
  const std::vector<Case> cases = {
      {"text", FromText("12.50 kg"), Data::kDTText, "12.50 kg", "12.5", false},
      {"empty text", FromText(""), Data::kDTText, "", "0", true},
      {"number", Number(2.7), Data::kDTNumber, "2.7", "2.7", false},
      {"boolean", boolean, Data::kDTBoolean, "1", "1", false},
      {"date", date, Data::kDTDate, "1/5/2024", "738890", false},
      {"time", time, Data::kDTTime, "10:30:00", "37800", false},
      {"time stamp", Stamp(1, 5, 2024, 10, 30, 0), Data::kDTTimeStamp, "1/5/2024 10:30:00",
       "63840047400", false},
      {"fraction", Stamp(1, 5, 2024, 10, 30, 0, 250000), Data::kDTTimeStamp,
       "1/5/2024 10:30:00.25", "63840047400.25", false},
      {"container", container, Data::kDTBinary, "", "0", false},
      {"invalid", Data(), Data::kDTInvalid, "", "0", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.value.GetNativeType(), c.type) << c.name;
    EXPECT_EQ(c.value.GetAsText().GetUTF8(), c.text) << c.name;
    fmx::Text number;
    c.value.GetAsNumber().GetText(number);
    EXPECT_EQ(number.GetUTF8(), c.number) << c.name;
    EXPECT_EQ(c.value.IsEmpty(), c.empty) << c.name;
  }
}

// Text in the m/d/yyyy or ISO form, with stray spaces, parses into each type. An unreadable part
// gives an empty date, a time shown as 0:00:00, and an empty stamp.
TEST(Data, TextsAndNumbersConvertToDatesAndTimes) {
  struct Case {
    const char* text;
    const char* asDate;       // GetAsDate then shown as a date value
    const char* asTime;       // GetAsTime then shown as a time value
    const char* asTimeStamp;  // converted to a time stamp value
  };
  const std::vector<Case> cases = {
      {"1/5/2024", "1/5/2024", "0:00:00", "1/5/2024 0:00:00"},
      {"2024-01-05", "1/5/2024", "0:00:00", "1/5/2024 0:00:00"},
      {" 1/5/2024  10:30:15.5 ", "1/5/2024", "10:30:15.5", "1/5/2024 10:30:15.5"},
      {"10:30", "", "10:30:00", "10:30:00"},
      {"2/30/2024", "", "0:00:00", ""},      // no such day
      {"1/5/2024 25:61", "", "0:00:00", ""},  // minutes out of range
      {"hello", "", "0:00:00", ""},
  };
  for (const Case& c : cases) {
    Data text = FromText(c.text);
    Data date, time;
    date.SetAsDate(text.GetAsDate());
    time.SetAsTime(text.GetAsTime());
    EXPECT_EQ(date.GetAsText().GetUTF8(), c.asDate) << c.text;
    EXPECT_EQ(time.GetAsText().GetUTF8(), c.asTime) << c.text;
    // Asking for kDTTimeStamp keeps that native type even when nothing parses, so only the text
    // shows the failure. A bare time like 10:30 gives a stamp with no date.
    Data stamp = FromText(c.text, Data::kDTTimeStamp);
    EXPECT_EQ(stamp.GetNativeType(), Data::kDTTimeStamp);
    EXPECT_EQ(stamp.GetAsText().GetUTF8(), c.asTimeStamp) << c.text;
  }

  // Numbers are day numbers, seconds, and seconds since day 1.
  Data days = Number(738890);
  days.ConvertData(Data::kDTDate);
  EXPECT_EQ(days.GetAsText().GetUTF8(), "1/5/2024");
  Data seconds = Number(37800.5);
  seconds.ConvertData(Data::kDTTime);
  EXPECT_EQ(seconds.GetAsText().GetUTF8(), "10:30:00.5");
  // 63840047400 = 738889×86400 + 37800, the same 1/5/2024 10:30:00 as in the table.
  Data stampSeconds = Number(63840047400.0);
  stampSeconds.ConvertData(Data::kDTTimeStamp);
  EXPECT_EQ(stampSeconds.GetAsText().GetUTF8(), "1/5/2024 10:30:00");

  // A number that no calendar or clock holds gives no date and no time, as an
  // unreadable text does; the last day is 12/31/9999.
  const struct {
    // 3652059 is the day number of 12/31/9999. Read as seconds it is 1014:27:39 as a time, and 42
    // days plus 6:27:39 after day 1 (2/12/0001) as a stamp. 315537897600 is 3652059×86400, the
    // start of the day after the last, so no stamp holds it, though 87649416 hours still shows as
    // a time.
    double number;
    const char* asDate;
    const char* asTime;
    const char* asTimeStamp;
  } beyond[] = {
      {1e300, "", "0:00:00", ""},
      {-1e300, "", "0:00:00", ""},
      {3652059, "12/31/9999", "1014:27:39", "2/12/0001 6:27:39"},
      {3652060, "", "1014:27:40", "2/12/0001 6:27:40"},
      {315537897600.0, "", "87649416:00:00", ""},
  };
  for (const auto& c : beyond) {
    // Separate copies are needed because ConvertData changes the value in place.
    Data date = Number(c.number), time = Number(c.number), stamp = Number(c.number);
    date.ConvertData(Data::kDTDate);
    time.ConvertData(Data::kDTTime);
    stamp.ConvertData(Data::kDTTimeStamp);
    EXPECT_EQ(date.GetAsText().GetUTF8(), c.asDate) << c.number;
    EXPECT_EQ(time.GetAsText().GetUTF8(), c.asTime) << c.number;
    EXPECT_EQ(stamp.GetAsText().GetUTF8(), c.asTimeStamp) << c.number;
  }

  // A time stamp splits into its date and its time.
  Data stamp = Stamp(12, 31, 2023, 23, 59, 59);
  EXPECT_EQ(stamp.GetAsDate().GetDay(), 31);
  // GetAsTime keeps only the clock part: HasDate is false while the hour stays 23.
  EXPECT_FALSE(stamp.GetAsTime().HasDate());
  EXPECT_EQ(stamp.GetAsTime().GetHour(), 23);
}

// SetAsText with a target type trims and converts. " 7 " becomes the number 7, which reads as
// boolean true, while "0" as a boolean is false.
TEST(Data, SettersConvertToTheNativeTypeAsked) {
  Data d = FromText(" 7 ", Data::kDTNumber);
  EXPECT_EQ(d.GetNativeType(), Data::kDTNumber);
  EXPECT_EQ(d.GetAsNumber().AsLong(), 7);
  EXPECT_TRUE(d.GetAsBoolean());

  Data b = FromText("0", Data::kDTBoolean);
  EXPECT_EQ(b.GetNativeType(), Data::kDTBoolean);
  EXPECT_FALSE(b.GetAsBoolean());

  Data n = Number(2.5);
  n.ConvertData(Data::kDTText);
  EXPECT_EQ(n.GetNativeType(), Data::kDTText);
  EXPECT_EQ(n.GetAsText().GetUTF8(), "2.5");

  fmx::Locale locale(fmx::Locale::kType_UnicodeRaw);
  Data t;
  t.SetAsText(T("x"), locale);
  EXPECT_EQ(t.GetLocale().GetType(), fmx::Locale::kType_UnicodeRaw);
  // Clear leaves the value both empty and invalid, like a default-built Data.
  t.Clear();
  EXPECT_TRUE(t.IsEmpty());
  EXPECT_FALSE(t.IsValid());
}

// A container's reference text alone makes it non-empty, and setting streams later keeps that
// text.
TEST(Data, ContainerKeepsStreamsBesideItsText) {
  fmx::BinaryData streams;
  ASSERT_EQ(streams.Add(fmx::QuadChar('J', 'P', 'E', 'G'), 2, "\xFF\xD8"), fmx::kErrNone);
  Data c;
  c.SetAsText(T("imagemac:/HD/a.jpg"), fmx::Locale(), Data::kDTBinary);
  EXPECT_EQ(c.GetNativeType(), Data::kDTBinary);
  EXPECT_EQ(c.GetBinaryData().GetCount(), 0);
  EXPECT_FALSE(c.IsEmpty());
  c.SetBinaryData(streams);
  EXPECT_EQ(c.GetAsText().GetUTF8(), "imagemac:/HD/a.jpg");
  EXPECT_EQ(c.GetBinaryData(), streams);

  Data textRef = FromText("file:a.txt");
  textRef.SetBinaryData(streams, false);  // native type stays text
  EXPECT_EQ(textRef.GetNativeType(), Data::kDTText);
  EXPECT_EQ(textRef.GetBinaryData().GetCount(), 1);
}

// Streams keep the order they were added in and are looked up by their four-character code.
TEST(BinaryData, StreamsAreOrderedAndNamedByOneCodeEach) {
  const fmx::QuadChar jpeg('J', 'P', 'E', 'G'), size('S', 'I', 'Z', 'E'), fnam('F', 'N', 'A', 'M');
  fmx::BinaryData b;
  ASSERT_EQ(b.Add(jpeg, 6, "abcdef"), fmx::kErrNone);
  ASSERT_EQ(b.Add(size, 4, "\x02\x80\x01\xE0"), fmx::kErrNone);
  // A zero-length stream may pass a null pointer, but a positive size with null data is a bad
  // argument.
  ASSERT_EQ(b.Add(fnam, 0, nullptr), fmx::kErrNone);
  // A code already present is refused rather than replaced.
  EXPECT_EQ(b.Add(jpeg, 1, "z"), fmx::BinaryData::kErrStreamExists);
  EXPECT_EQ(b.Add(fmx::QuadChar('X', 'X', 'X', 'X'), 1, nullptr),
            fmx::BinaryData::kErrBadArgument);

  EXPECT_EQ(b.GetCount(), 3);
  EXPECT_EQ(b.GetIndex(size), 1);
  EXPECT_EQ(b.GetIndex(fmx::QuadChar('P', 'N', 'G', ' ')), -1);
  fmx::QuadChar type;
  b.GetType(2, type);
  EXPECT_EQ(type, fnam);
  // Out-of-range indexes give a default QuadChar from GetType and 0 from GetSize instead of
  // failing.
  b.GetType(3, type);
  EXPECT_EQ(type, fmx::QuadChar());
  EXPECT_EQ(b.GetSize(0), 6u);
  EXPECT_EQ(b.GetSize(-1), 0u);
  EXPECT_EQ(b.GetTotalSize(), 10u);

  char buffer[8] = {};
  // GetData takes index, offset, length and buffer, so offset 2 for 3 bytes of "abcdef" copies
  // "cde".
  EXPECT_EQ(b.GetData(0, 2, 3, buffer), fmx::kErrNone);
  EXPECT_EQ(std::string(buffer, 3), "cde");
  std::memset(buffer, '#', sizeof buffer);
  EXPECT_EQ(b.GetData(0, 4, 3, buffer), fmx::BinaryData::kErrStreamMissing);  // past the end
  // A read must end within the stream, so offset 7 fails and index 5 names no stream. Offset 6
  // with length 0 ends exactly at the end and succeeds.
  EXPECT_EQ(b.GetData(0, 7, 0, buffer), fmx::BinaryData::kErrStreamMissing);
  EXPECT_EQ(b.GetData(5, 0, 1, buffer), fmx::BinaryData::kErrStreamMissing);
  EXPECT_EQ(buffer[0], '#');  // nothing copied by a failed read
  EXPECT_EQ(b.GetData(0, 6, 0, buffer), fmx::kErrNone);

  EXPECT_TRUE(b.Remove(jpeg));
  EXPECT_FALSE(b.Remove(jpeg));
  // Removal shifts later streams down, so SIZE moves from 1 to 0. The re-added code then goes to
  // the end, at index 2.
  EXPECT_EQ(b.GetIndex(size), 0);
  EXPECT_EQ(b.Add(jpeg, 1, "j"), fmx::kErrNone);  // the code is free again
  EXPECT_EQ(b.GetIndex(jpeg), 2);
  b.RemoveAll();
  EXPECT_EQ(b.GetCount(), 0);
}

// GetMacType packs the characters first-high, so 'Z' (0x5A) is the top byte. Indexing past the
// fourth character gives 0.
TEST(QuadChar, NumberFormHasTheFirstCharacterHigh) {
  fmx::QuadCharAutoPtr id('Z', 'Q', 'V', 'a');
  EXPECT_EQ(id->GetMacType(), 0x5A515661u);
  EXPECT_EQ(id->GetString(), "ZQVa");
  fmx::QuadChar copy;
  copy.SetMacType(0x5A515661u);
  EXPECT_EQ(copy, *id);
  EXPECT_EQ((*id)[3], 'a');
  EXPECT_EQ((*id)[4], 0);
}

// At throws std::out_of_range at or past Size on both DataVect and RowVect. PopBack returns false
// once the vector is empty.
TEST(DataVect, PositionsPastTheEndThrowInsteadOfReadingAnywhere) {
  fmx::DataVect args;
  args.PushBack(FromText("one"));
  args.PushBack(Number(2));
  EXPECT_EQ(args.Size(), 2u);
  EXPECT_EQ(args.AtAsText(0).GetUTF8(), "one");
  EXPECT_EQ(args.AtAsNumber(1).AsLong(), 2);
  EXPECT_THROW(args.At(2), std::out_of_range);
  EXPECT_TRUE(args.PopBack());
  EXPECT_TRUE(args.PopBack());
  EXPECT_FALSE(args.PopBack());

  fmx::RowVectAutoPtr rows;
  EXPECT_TRUE(rows->IsEmpty());
  fmx::DataVect row;
  row.PushBack(FromText("a"));
  rows->PushBack(row);
  EXPECT_EQ(rows->At(0).AtAsText(0).GetUTF8(), "a");
  EXPECT_THROW(rows->At(1), std::out_of_range);

  fmx::LocaleAutoPtr locale(fmx::Locale::kType_System);
  EXPECT_EQ(locale->GetType(), 1);
}

}  // namespace
