/*
 * Tests clsParameterExtractor, which turns host fmx::Data values into clsSingleVar variables of a
 * wanted type, through the global instance g_udtPE. The fixture creates that instance before each
 * test and destroys it afterward. A lifecycle test shows that a second create keeps the same
 * instance and that destroying twice is harmless. The tests cover which host types each wanted
 * type accepts, the converted values, dates and times completed from the clock, text extraction
 * that stops at a zero unit, boolean text parsing, and the debug log lines, where a value marked
 * secret appears only as its length.
 */
#include "core/ParameterExtractor.h"

#include <gtest/gtest.h>

#include <string>

#include "VarTestUtil.h"
#include "core/DebugLog.h"
#include "tests/support/HostValues.h"

namespace {

fmx::Text HostText(const char* text) {
  fmx::Text result;
  result.Assign(text, fmx::Text::kEncoding_UTF8);
  return result;
}

using zqvtest::NumberValue;
using zqvtest::TextValue;

// SetNormalizedDate takes month, day, year, hence the reordering of the arguments.
fmx::DateTime HostDate(int year, int month, int day) {
  fmx::DateTime date;
  date.SetNormalizedDate(static_cast<fmx::int16>(month), static_cast<fmx::int16>(day),
                         static_cast<fmx::int16>(year));
  return date;
}

fmx::DateTime HostTime(int hour, int minute, int second) {
  fmx::DateTime time;
  time.SetNormalizedTime(hour, minute, second, 0);
  return time;
}

// One value of each host type, in the order of their numbers 0 to 7.
std::vector<fmx::Data> OneOfEachHostType() {
  // Index 0 keeps a default value. The final loop checks that each index reports its own native
  // type number, so the matrix columns line up with the host's numbering.
  std::vector<fmx::Data> values(8);
  values[1] = TextValue("12");
  values[2] = NumberValue(2.7);
  values[3].SetAsDate(HostDate(2010, 5, 3));
  values[4].SetAsTime(HostTime(10, 30, 0));
  fmx::DateTime stamp = HostDate(2010, 5, 3);
  stamp.SetNormalizedTime(10, 30, 15, 0);
  values[5].SetAsTimeStamp(stamp);
  fmx::BinaryData binary;
  values[6].SetBinaryData(binary, true);
  values[7].SetAsBoolean(true);
  for (int type = 0; type < 8; ++type) EXPECT_EQ(values[type].GetNativeType(), type);
  return values;
}

class ParameterExtractor : public ::testing::Test {
 protected:
  // The ASSERT stops the test if creation fails. TearDown destroys the instance, so every test
  // starts with a new one.
  void SetUp() override { ASSERT_TRUE(CreateParameterExtractor()); }
  void TearDown() override { DestroyParameterExtractor(); }
  // Valid only between SetUp and TearDown, because it dereferences the global without a check.
  clsParameterExtractor& PE() { return *g_udtPE; }
};

}  // namespace

TEST_F(ParameterExtractor, AcceptanceMatrix) {
  // Per wanted type, one character per host type 0 to 7 (invalid, text,
  // number, date, time, time stamp, container, boolean): '-' refused, else the
  // type of the resulting variable.
  const char* const matrix[] = {
      "-11111-1",  // Text
      "-22----2",  // Integer
      "-33----3",  // Float
      "-22----2",  // Boolean
      "-66666-6",  // List
      "---777--",  // DateTime
  };
  // Each target starts as the string "unchanged", so a refusal must leave both its type and its
  // text alone. An accepted value must get the type named by the digit; for example, Integer from
  // a number gives '2', type 2.
  const std::vector<fmx::Data> values = OneOfEachHostType();
  for (int wanted = 0; wanted < 6; ++wanted) {
    for (int host = 0; host < 8; ++host) {
      clsSingleVar out;
      out.SetStringValue(UniString("unchanged"));
      const bool accepted = PE().Extract(values[host], &out, static_cast<enumPEType>(wanted));
      const char expected = matrix[wanted][host];
      SCOPED_TRACE("wanted " + std::to_string(wanted) + ", host type " + std::to_string(host));
      EXPECT_EQ(accepted, expected != '-');
      if (expected == '-') {
        EXPECT_EQ(Utf8(out.GetStringValue()), "unchanged");
        EXPECT_EQ(out.GetType(), pvtString);
      } else {
        EXPECT_EQ(out.GetType(), expected - '0');
      }
    }
  }
  // A null target, a wanted type of 6 (one past the last row) and -1 are all refused.
  clsSingleVar out;
  EXPECT_FALSE(PE().Extract(values[1], nullptr, petText));
  EXPECT_FALSE(PE().Extract(values[1], &out, static_cast<enumPEType>(6)));
  EXPECT_FALSE(PE().Extract(values[1], &out, static_cast<enumPEType>(-1)));
}

TEST_F(ParameterExtractor, ConvertedValues) {
  const fmx::Data number = NumberValue(2.7);
  clsSingleVar out;
  // Integer conversion drops the fraction toward zero: 2.7 gives 2, and -3.9 gives -3.
  ASSERT_TRUE(PE().Extract(number, &out, petInteger));
  EXPECT_EQ(out.GetIntegerValue(), 2);
  ASSERT_TRUE(PE().Extract(number, &out, petBoolean));
  EXPECT_EQ(out.GetIntegerValue(), 2);  // the number itself, not 1
  ASSERT_TRUE(PE().Extract(number, &out, petFloat));
  EXPECT_DOUBLE_EQ(out.GetFloatValue(), 2.7);
  ASSERT_TRUE(PE().Extract(number, &out, petText));
  EXPECT_EQ(Utf8(out.GetStringValue()), "2.7");
  ASSERT_TRUE(PE().Extract(NumberValue(-3.9), &out, petInteger));
  EXPECT_EQ(out.GetIntegerValue(), -3);

  fmx::Data date;
  date.SetAsDate(HostDate(2010, 5, 3));
  ASSERT_TRUE(PE().Extract(date, &out, petText));
  EXPECT_EQ(Utf8(out.GetStringValue()), "5/3/2010");  // the host's text form

  // The trailing carriage return opens an empty third item, so "a\rb\r" gives three items with "b"
  // at index 1.
  ASSERT_TRUE(PE().Extract(TextValue("a\rb\r"), &out, petList));
  ASSERT_NE(out.GetListValue(), nullptr);
  ASSERT_EQ(out.GetListValue()->Count(), 3u);
  EXPECT_EQ(Utf8(out.GetListValue()->At(1)), "b");

  // Boolean text is trimmed before parsing. Unparsable text is refused, and the target keeps its
  // old value.
  ASSERT_TRUE(PE().Extract(TextValue("  yes "), &out, petBoolean));
  EXPECT_EQ(out.GetIntegerValue(), 1);
  out.SetStringValue(UniString("unchanged"));
  EXPECT_FALSE(PE().Extract(TextValue("maybe"), &out, petBoolean));
  EXPECT_EQ(Utf8(out.GetStringValue()), "unchanged");
}

TEST_F(ParameterExtractor, DatesAndTimesTakeTheMissingPartFromNow) {
  clsDateTime before;
  before.SetToNow();
  unsigned short year, month, day, hour, minute, second;

  fmx::Data time;
  time.SetAsTime(HostTime(10, 30, 0));
  clsSingleVar out;
  ASSERT_TRUE(PE().Extract(time, &out, petDateTime));
  out.GetDateTimeValue().DecodeDateTime(&year, &month, &day, &hour, &minute, &second);
  EXPECT_EQ(hour, 10);
  EXPECT_EQ(minute, 30);
  EXPECT_EQ(second, 0);
  // Today's date, also when the test runs across midnight.
  auto dateOf = [](const clsDateTime& value) {
    unsigned short y, m, d;
    value.DecodeDate(&y, &m, &d);
    return (y * 100 + m) * 100 + d;
  };
  clsDateTime after;
  after.SetToNow();
  // Dates are packed as yyyymmdd; for example, 2010-05-03 becomes 20100503. Either the date before
  // or the date after the call is accepted.
  const int got = (year * 100 + month) * 100 + day;
  EXPECT_TRUE(got == dateOf(before) || got == dateOf(after)) << got;

  fmx::DateTime stamp = HostDate(2010, 5, 3);
  stamp.SetNormalizedTime(7, 4, 9, 500000);  // the fraction is not taken
  fmx::Data stampValue;
  stampValue.SetAsTimeStamp(stamp);
  ASSERT_TRUE(PE().Extract(stampValue, &out, petDateTime));
  // The result prints as month/day/year with two-digit fields, and the fraction set above is
  // absent.
  EXPECT_EQ(out.GetDateTimeValue().GetAsString(), AnsiString("05/03/2010 07:04:09"));

  fmx::Data date;
  // A leap day must come through unchanged.
  date.SetAsDate(HostDate(2012, 2, 29));
  ASSERT_TRUE(PE().Extract(date, &out, petDateTime));
  out.GetDateTimeValue().DecodeDate(&year, &month, &day);
  EXPECT_EQ(year, 2012);
  EXPECT_EQ(month, 2);
  EXPECT_EQ(day, 29);
}

TEST_F(ParameterExtractor, ExtractTextEndsAtAZeroUnitAndReusesItsBuffer) {
  fmx::Text text;
  const fmx::unichar16 units[] = {'a', 'b', 0, 'c'};
  text.AssignUnicode(units, 4);
  EXPECT_EQ(Utf8(PE().ExtractText(text)), "ab");
  EXPECT_EQ(Utf8(PE().ExtractText(HostText("a much longer text than before"))),
            "a much longer text than before");
  // A short text after a longer one must not carry over any tail of the earlier result.
  EXPECT_EQ(Utf8(PE().ExtractText(HostText("x"))), "x");
  EXPECT_EQ(Utf8(PE().ExtractText(fmx::Text())), "");
}

TEST(ParseBooleanParameter, Texts) {
  struct {
    const char* text;
    int expected;  // 1 true, 0 false, -1 no boolean
  } const cases[] = {
      {"T", 1},  {"true", 1}, {" yes ", 1}, {"Y", 1},  {"on", 1},   {"7", 1},    {"2abc", 1},
      {"F", 0},  {"False", 0}, {"n", 0},    {"NO", 0}, {"off", 0},  {"", 0},     {"  ", 0},
      {"0", 0},  {"maybe", -1}, {"-1", -1}, {"yess", -1},
  };
  for (const auto& c : cases) {
    // For no-boolean cases this starts as true, and it must stay true.
    bool value = c.expected != 1;  // the opposite of what is expected
    const bool parsed = ParseBooleanParameter(UniString(c.text), &value);
    EXPECT_EQ(parsed, c.expected != -1) << "'" << c.text << "'";
    if (c.expected == -1)
      EXPECT_TRUE(value) << "left unchanged: '" << c.text << "'";
    else
      EXPECT_EQ(value, c.expected == 1) << "'" << c.text << "'";
  }
  // A null output pointer makes parsing fail.
  EXPECT_FALSE(ParseBooleanParameter(UniString("yes"), nullptr));
}

TEST(ParameterExtractorLifecycle, CreateOnceDestroyAndCreateAgain) {
  ASSERT_TRUE(CreateParameterExtractor());
  clsParameterExtractor* first = g_udtPE;
  EXPECT_TRUE(CreateParameterExtractor());
  EXPECT_EQ(g_udtPE, first);
  DestroyParameterExtractor();
  EXPECT_EQ(g_udtPE, nullptr);
  DestroyParameterExtractor();  // twice is harmless
  EXPECT_TRUE(CreateParameterExtractor());
  EXPECT_NE(g_udtPE, nullptr);
  DestroyParameterExtractor();
}

class ParameterExtractorLog : public ParameterExtractor {
 protected:
  // Debug is shut down before the level is raised, then restarted so the capture sink records
  // full-level lines. The sink is cleared, so lines from setup are not counted.
  void SetUp() override {
    ParameterExtractor::SetUp();
    ShutdownDebug();
    g_intDebugLevel = dlFull;
    InitDebug();
    m_sink.Clear();
  }
  void TearDown() override {
    ShutdownDebug();
    // The level is returned to none before the extractor is destroyed.
    g_intDebugLevel = dlNone;
    ParameterExtractor::TearDown();
  }
  std::string Logged() const {
    std::string all;
    for (const UniString& line : m_sink.Lines()) all += Utf8(line) + "\n";
    return all;
  }
  XDebugCaptureSink m_sink;
};

TEST_F(ParameterExtractorLog, FullLevelLineShowsTypesAndTheStartOfTheValue) {
  clsSingleVar out;
  // The value has 40 characters, but the log quotes only the first 30. The wanted and got type
  // names are padded to one width.
  PE().Extract(TextValue("0123456789012345678901234567890123456789"), &out, petText);
  EXPECT_NE(Logged().find("ParamExtractor: Wanted Text    ; Got Text     ; As text (up to 30 chars): "
                          "\"012345678901234567890123456789\""),
            std::string::npos)
      << Logged();
  m_sink.Clear();
  fmx::Data binary;
  binary.SetBinaryData(fmx::BinaryData(), true);
  PE().Extract(binary, &out, petDateTime);
  // A refused binary value is still logged with its types.
  EXPECT_NE(Logged().find("Wanted DateTime; Got Binary   ; As text"), std::string::npos) << Logged();
  m_sink.Clear();
  fmx::Data time;
  time.SetAsTime(HostTime(10, 30, 0));
  PE().Extract(time, &out, petDateTime);
  EXPECT_NE(Logged().find("ParmExtractor: ParseTime: Hour: 10; Minute: 30; Second: 0"), std::string::npos)
      << Logged();
}

TEST_F(ParameterExtractorLog, SecretValuesNeverReachTheLog) {
  clsSingleVar out;
  // The fourth argument marks the value secret. It is stored intact, while the log gives only its
  // unit count, 14 for this value.
  ASSERT_TRUE(PE().Extract(TextValue("hunter2-secret"), &out, petText, true));
  EXPECT_EQ(Utf8(out.GetStringValue()), "hunter2-secret");
  const std::string logged = Logged();
  EXPECT_EQ(logged.find("hunter2"), std::string::npos) << logged;
  EXPECT_NE(logged.find("ParamExtractor: Wanted Text    ; Got Text     ; Hidden text of 14 units"),
            std::string::npos)
      << logged;
}
