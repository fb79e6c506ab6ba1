/*
 * Checks how host values become text and how texts become values: each type's display and storage
 * forms, the text a plug-in reads through fmx::Data, and the reading of texts as numbers, dates,
 * times and time stamps. Containers are checked crossing to fmx::Data and back with every stream
 * kept. Number reading is checked under a decimal-comma process locale and beyond the range of a
 * double. The host's UTF-8 decoding is checked against what fmx::Text decodes from the same bytes,
 * and the case functions on characters beyond ASCII.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "host/HostCalc.h"
#include "host/HostTextCase.h"
#include "host/HostValue.h"
#include "host/SqlValue.h"
#include "sdk/FMXText.h"
#include "tests/support/TestEnv.h"

using namespace zqvhost;

// The display form writes dates month/day/year with unpadded hours, while the storage form is
// year-month-day with zero-padded fields; an empty value of any type gives the empty text in both.
TEST(HostValue, TextFormsOfEveryType) {
  struct Case {
    clsHostValue value;
    const char* display;
    const char* storage;
  } cases[] = {
      {clsHostValue::Number(17), "17", "17"},
      {clsHostValue::Number(2.5), "2.5", "2.5"},
      {clsHostValue::Number(-0.0), "0", "0"},
      {clsHostValue::Number(1.0 / 3), "0.333333333333333", "0.333333333333333"},
      {clsHostValue::FromCalendarDate(2024, 6, 5), "6/5/2024", "2024-06-05"},
      {clsHostValue::FromCalendarDate(1, 1, 1), "1/1/0001", "0001-01-01"},
      {clsHostValue::Time(7 * 3600 + 5), "7:00:05", "07:00:05"},
      {clsHostValue::Time(61.25), "0:01:01.25", "00:01:01.25"},
      {clsHostValue::FromCalendarTimestamp({2000, 2, 29, 23, 59, 58}), "2/29/2000 23:59:58", "2000-02-29 23:59:58"},
      {clsHostValue::Empty(kValueTimestamp), "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.display, c.value.AsText());
    EXPECT_EQ(c.storage, c.value.AsStorageText());
  }
  // Day numbers count from 1/1/0001 as day 1, so a year later is 1 + 365 = 366.
  EXPECT_EQ(1, HostDayNumber(1, 1, 1));
  EXPECT_EQ(366, HostDayNumber(2, 1, 1));
}

// A value the host hands to a plug-in (a calculation's result, a function's
// argument) reads there, through fmx::Data, as the text the host shows itself.
TEST(HostValue, ThePlugInReadsTheTextTheHostShows) {
  // A time stamp counts seconds from the start of day 1, so subtracting 1 from the day number and
  // multiplying by 86400 gives midnight of 6/15/2024; adding 3600.25 then shows as 1:00:00.25.
  const double stamp = static_cast<double>(HostDayNumber(2024, 6, 15) - 1) * 86400;
  struct Case {
    // Values within a fraction of a microsecond of the next second round up, carrying into the
    // minute or day (59.9999997 shows 0:01:00). Values out of range, infinite or negative time
    // stamps show "?".
    clsHostValue value;
    const char* display;
  } cases[] = {
      {clsHostValue::Number(17), "17"},
      {clsHostValue::Number(-2.5), "-2.5"},
      {clsHostValue::Number(1.0 / 3), "0.333333333333333"},
      {clsHostValue::Number(0.1 + 0.2), "0.3"},
      {clsHostValue::Number(1e20), "100000000000000000000"},
      {clsHostValue::Number(1234567890123456.0), "1234567890123460"},
      {clsHostValue::Number(1e-7), "0.0000001"},
      {clsHostValue::Number(HUGE_VAL), "?"},
      {clsHostValue::FromCalendarDate(5, 3, 1), "3/1/0005"},
      {clsHostValue::Date(HostDayNumber(9999, 12, 31) + 1), "?"},
      {clsHostValue::Time(-90), "-0:01:30"},
      {clsHostValue::Time(100 * 3600 + 0.5), "100:00:00.5"},
      {clsHostValue::Time(59.9999997), "0:01:00"},
      {clsHostValue::Time(1e300), "?"},
      {clsHostValue::Timestamp(stamp + 86399.9999996), "6/16/2024 0:00:00"},
      {clsHostValue::Timestamp(stamp + 3600.25), "6/15/2024 1:00:00.25"},
      {clsHostValue::Timestamp(-1), "?"},
      {clsHostValue::Timestamp(1e300), "?"},
      {clsHostValue::Text("a\xC2\xB6" "b"), "a\xC2\xB6" "b"},
  };
  // Each case is read twice, through AsText and through fmx::Data after HostValueToData, so the
  // host and the plug-in must agree character for character.
  for (const Case& c : cases) {
    EXPECT_EQ(c.display, c.value.AsText());
    fmx::Data data;
    HostValueToData(c.value, &data);
    EXPECT_EQ(c.display, data.GetAsText().GetUTF8()) << c.display;
  }
}

// A container crosses to the plug-in and back with its text part and every
// stream in order.
TEST(HostValue, ContainersCrossWithEveryStream) {
  // The stream contents are built with explicit lengths so their NUL bytes stay in the strings;
  // GetSize(0) being 3 shows the JPEG stream was not cut at its NUL.
  const std::vector<stcContainerStream> streams = {
      {"JPEG", std::string("\xFF\xD8\0", 3)}, {"SIZE", std::string("\0\x01\0\x01", 4)}, {"FNAM", "ref"}};
  const clsHostValue value = clsHostValue::Container("photo.jpg", streams);
  fmx::Data data;
  HostValueToData(value, &data);
  ASSERT_EQ(data.GetNativeType(), fmx::Data::kDTBinary);
  EXPECT_EQ(data.GetAsText().GetUTF8(), "photo.jpg");
  const fmx::BinaryData& binary = data.GetBinaryData();
  ASSERT_EQ(binary.GetCount(), 3);
  fmx::QuadChar code;
  binary.GetType(1, code);
  EXPECT_EQ(code.GetString(), "SIZE");
  EXPECT_EQ(binary.GetSize(0), 3u);
  // Reading the data back must give an equal value and the same streams in the same order.
  const clsHostValue back = DataToHostValue(data);
  EXPECT_TRUE(back == value);
  EXPECT_EQ(back.ContainerStreams(), streams);
}

TEST(HostValue, ReadingTextsAsNumbersDatesAndTimes) {
  struct Case {
    const char* text;
    enumValueType type;
    const char* expected;  // display form; "" when nothing readable
  } cases[] = {
      {"abc123def4", kValueNumber, "1234"},
      {"-1,234.5.6", kValueNumber, "-1234.56"},
      {"x-5", kValueNumber, "-5"},
      {"5-3", kValueNumber, "53"},
      {"no digits", kValueNumber, ""},
      {"6/15/2024", kValueDate, "6/15/2024"},
      {"2024-06-15", kValueDate, "6/15/2024"},
      {"6/15/2024 14:05:09", kValueDate, "6/15/2024"},
      {"2/30/2024", kValueDate, ""},
      {"13/1/2024", kValueDate, ""},
      {"14:05", kValueTime, "14:05:00"},
      {"2:05:09 PM", kValueTime, "14:05:09"},
      {"12:00:00 AM", kValueTime, "0:00:00"},
      {"14:61", kValueTime, ""},
      {"2024-06-15 14:05:09", kValueTimestamp, "6/15/2024 14:05:09"},
      {"6/15/2024", kValueTimestamp, "6/15/2024 0:00:00"},
      {"6/15/2024 junk", kValueTimestamp, ""},
  };
  // ConvertTo always yields the asked type, even when nothing is readable; then the value is empty
  // and shows "". Only digits, a leading minus and the first point count: "5-3" reads as 53 and
  // "-1,234.5.6" as -1234.56.
  for (const Case& c : cases) {
    clsHostValue v = clsHostValue::Text(c.text).ConvertTo(c.type);
    EXPECT_EQ(c.type, v.Type()) << c.text;
    EXPECT_EQ(c.expected, v.AsText()) << c.text;
  }
}

// Numbers never follow the process locale, which a GUI toolkit may set from the
// environment: a point stays the decimal point both ways.
TEST(HostValue, NumbersIgnoreTheProcessLocale) {
  zqvtest::ScopedDecimalCommaLocale locale;
  // Without a locale that uses a decimal comma, nothing here would differ from the default, so the
  // test skips.
  if (!locale.Active()) GTEST_SKIP() << "no locale with a decimal comma can be built here";

  EXPECT_EQ("-1234.56", clsHostValue::Text("-1,234.5.6").ConvertTo(kValueNumber).AsText());
  EXPECT_EQ("0:01:01.25", clsHostValue::Text("0:01:01.25").ConvertTo(kValueTime).AsText());
  EXPECT_EQ("2.5", clsHostValue::Number(2.5).AsText());
  double number = 0;
  ASSERT_TRUE(SqlParseNumber("-1.5e3", number));
  EXPECT_EQ(number, -1500);
  ASSERT_TRUE(SqlParseNumber("+.25", number));
  EXPECT_EQ(number, 0.25);
}

// Past the range of a double a number reads as infinity, below it as 0, as C
// reads it; SQL refuses the infinite ones.
TEST(HostValue, DecimalNumbersBeyondTheRangeOfADouble) {
  // "tiny" is about 1e-401 and "huge" about 1e400, both past what a double holds; "1000e-330" is
  // 1e-327, below the smallest subnormal double near 4.9e-324, so it reads as 0.
  const std::string tiny = "0." + std::string(400, '0') + "1";
  const std::string huge = std::string(400, '9') + ".5";
  struct Case {
    std::string text;
    double value;
  } cases[] = {
      {"2.5", 2.5},
      {"12e-1", 1.2},
      {"1e999", HUGE_VAL},
      {"1e-999", 0},
      {"0.0001e313", HUGE_VAL},
      {"1000e-330", 0},
      {tiny, 0},
      {huge, HUGE_VAL},
      {"0e99999999999999999999", 0},
      {"1e99999999999999999999", HUGE_VAL},
  };
  // A zero mantissa gives 0 even when its exponent overflows an integer.
  for (const Case& c : cases) EXPECT_EQ(HostDecimalValue(c.text), c.value) << c.text;
  double number = 0;
  // SqlParseNumber fails on an infinite result but accepts one that underflows to 0.
  EXPECT_FALSE(SqlParseNumber("-1e999", number));
  EXPECT_TRUE(SqlParseNumber("1e-999", number));
  EXPECT_EQ(number, 0);
}

// The host and the SDK layer read a malformed text as the same characters, so
// that Length() in a calculation counts what the plug-in receives.
TEST(HostTextCase, DecodesUtf8AsTheSdkLayerDoes) {
  // The byte strings are malformed UTF-8: truncated sequences, the overlong C0 AF, an encoded
  // surrogate, a code point past U+10FFFF and a stray FF.
  const std::string cases[] = {"plain", "a\xC3(b", "\xC0\xAFx\xE2\x82", "\xED\xA0\x80z", "\xF4\x90\x80\x80",
                               "\xF0\x9F\x98", "\xF0\x9F\x98\x80\xFF", "\xE0\x80\xAF\xC2"};
  for (const std::string& bytes : cases) {
    fmx::Text text;
    text.Assign(bytes.c_str(), static_cast<fmx::uint32>(bytes.size()), fmx::Text::kEncoding_UTF8);
    const std::u16string units = HostUtf8ToUtf16(bytes);
    EXPECT_EQ(text.GetUTF16(), units) << bytes;
    // Decoding through UTF-32 and through UTF-16 must give the same UTF-8 again.
    EXPECT_EQ(HostUtf32ToUtf8(HostUtf8ToUtf32(bytes)), HostUtf16ToUtf8(units)) << bytes;
  }
  EXPECT_EQ(u"a\U0001F600", HostUtf8ToUtf16("a\xF0\x9F\x98\x80"));
  // A lone high surrogate is written as EF BF BD, the replacement character.
  EXPECT_EQ("a\xF0\x9F\x98\x80\xEF\xBF\xBD", HostUtf16ToUtf8(u"a\U0001F600\xD800"));
}

TEST(HostTextCase, CaseAndCharactersBeyondAscii) {
  EXPECT_EQ("ÉTÉ ŁÓDŹ ΣΑ", HostUpper("été łódź σα"));
  EXPECT_EQ("straße ab", HostLower("STRAßE AB"));
  EXPECT_EQ(0, HostCompareText("Ärger", "äRGER"));
  EXPECT_LT(HostCompareText("a", "B"), 0);
  // Each malformed part becomes one replacement character; the rest survives.
  EXPECT_EQ(U"a\uFFFD(b", HostUtf8ToUtf32("a\xC3(b"));
  // C0 and AF each become a replacement character, x survives, and the truncated E2 82 becomes one
  // more.
  EXPECT_EQ(U"\uFFFD\uFFFDx\uFFFD", HostUtf8ToUtf32("\xC0\xAFx\xE2\x82"));
  EXPECT_EQ("a\xC2\xB6\xF0\x9F\x98\x80", HostUtf32ToUtf8(U"a\u00B6\U0001F600"));
  EXPECT_TRUE(HostNamesEqual("Zqv Audit", "ZQV audit"));
  // HostNamesEqual folds ASCII letters only, unlike HostCompareText, which treats Ä and ä as
  // equal.
  EXPECT_FALSE(HostNamesEqual("é", "É"));  // names compare without regard to ASCII case only
}
