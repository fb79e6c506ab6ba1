// Text form, truth, conversion in place and the debug dump of named values.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "core/DebugLog.h"
#include "core/NamedValues.h"
#include "tests/core/VarTestUtil.h"
#include "tests/support/ScopedDebugLevel.h"
#include "tests/support/TestEnv.h"

namespace {

using Maker = std::function<void(clsSingleVar&)>;

// Each Maker fills a fresh variable with one kind of value, so a table row pairs a value shape
// with the expected result.
Maker Text(const char* text) {
  return [text](clsSingleVar& v) { v.SetStringValue(UniString(text)); };
}
Maker Variable(const char* text) {
  // The value is built through AddVariableVar and the set's first element is copied out. This
  // gives the variable type (4 in the tables), which behaves differently from plain text.
  return [text](clsSingleVar& v) {
    clsMultiVar holder;
    holder.AddVariableVar("v", text);
    v = *holder.begin();
  };
}
Maker Integer(long value) {
  return [value](clsSingleVar& v) { v.SetIntegerValue(value); };
}
Maker Float(double value) {
  return [value](clsSingleVar& v) { v.SetFloatValue(value); };
}
Maker List(std::vector<const char*> items) {
  // The items are captured by value, so the returned function does not depend on the argument
  // vector staying alive.
  return [items](clsSingleVar& v) {
    UniStringList list;
    for (const char* item : items) list.Add(UniString(item));
    v.SetListValue(&list, false);
  };
}
Maker Seconds(unsigned long seconds) {
  return [seconds](clsSingleVar& v) {
    clsDateTime when;
    when.SetAsSeconds(seconds);
    v.SetDateTimeValue(when);
  };
}
// The text of the date-time of a seconds count; the scale of the count is the
// platform's (from 1970 UTC or from 1899 local), its texts are tested with the
// date-time class.
std::string DateText(unsigned long seconds) {
  clsDateTime when;
  when.SetAsSeconds(seconds);
  return when.GetAsString().c_str();
}
// The text of a new date-time variable's value.
std::string NewDateText() { return clsDateTime().GetAsString().c_str(); }
Maker Array(const char* entries) {
  // The braces text is parsed by AddArrayVar. In the tables, "", "{}" and "{1}" give empty, empty
  // and one-element arrays.
  return [entries](clsSingleVar& v) {
    clsMultiVar holder;
    holder.AddArrayVar("v", UniString(entries), false);
    v = *holder.begin();
  };
}
Maker Empty() {
  return [](clsSingleVar&) {};
}

// "type:text form", line breaks shown as \r.
std::string Show(const clsSingleVar& v) {
  // The result is the numeric type, a colon and the text form, for example Integer(-5) gives
  // "2:-5".
  std::string text;
  for (char c : Utf8(v.GetValue_AsString())) text += c == '\r' ? std::string("\\r") : std::string(1, c);
  return std::to_string(v.GetType()) + ":" + text;
}

TEST(ValueCoercion, TextForm) {
  struct Case {
    Maker make;
    std::string text;
  };
  // The types are 0 empty, 2 integer, 3 float, 5 array, 6 list and 7 date-time. Array text drops
  // the quotes around string elements, so b='x' shows as b=x, and an empty array shows nothing.
  // List items are joined with CR.
  const Case cases[] = {
      {Integer(-5), "2:-5"},
      {Float(2.5), "3:2.5000"},
      {Array("{7; b='x'}"), "5:{7; b=x}"},
      {Array("{}"), "5:"},
      {Array(""), "5:"},
      {Array("{a={b=1}; c=\"q\"}"), "5:{a={b=1}; c=q}"},
      {List({"a", "", "c"}), "6:a\\r\\rc"},
      {Seconds(1272870249), "7:" + DateText(1272870249)},
      {Empty(), "0:"},
  };
  // UTC is fixed so the date text matches DateText, which formats the same seconds under the same
  // zone.
  zqvtest::ScopedTimeZone zone("UTC");
  for (const Case& c : cases) {
    clsSingleVar v;
    c.make(v);
    EXPECT_EQ(c.text, Show(v));
  }
}

TEST(ValueCoercion, Truth) {
  struct Case {
    Maker make;
    bool truth;
  };
  // Text is true for yes, t, true, y or on in any case with blanks around, or when it begins with
  // a positive integer. "-1", "x2" and "yess" are false. Integers are true only above 0. Of the
  // floats, 0.5 is false and 1.0 true. Arrays are true with any element. A list is true unless
  // IsEmpty holds, so one empty item is false but two are true. Date-times are false.
  const Case cases[] = {
      {Text("  yes  "), true}, {Text("t"), true},      {Text("TRUE"), true},  {Text("y"), true},
      {Text("On"), true},      {Text("2x"), true},     {Text(" 7 "), true},   {Variable("yes"), true},
      {Text("x2"), false},     {Text("F"), false},     {Text("NO"), false},   {Text("0"), false},
      {Text("-1"), false},     {Text("ABC5"), false},  {Text(""), false},     {Text("yess"), false},
      {Integer(1), true},      {Integer(0), false},    {Integer(-3), false},  {Float(0.5), false},
      {Float(1.0), true},      {Array("{1}"), true},   {Array("{}"), false},  {Array(""), false},
      {List({"a"}), true},     {List({""}), false},    {List({"", ""}), true},
      {Seconds(5), false},     {Empty(), false},
  };
  // The row index goes into the message because a Maker cannot be printed.
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    clsSingleVar v;
    cases[i].make(v);
    EXPECT_EQ(cases[i].truth, v.GetValue_AsBoolean()) << "case " << i << " " << Show(v);
  }
}

TEST(ValueCoercion, ConversionInPlace) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    Maker make;
    enumPluginVarType to;
    std::string result;
  };
  // Floats become integers by dropping the fraction, with 3.99 giving 3, and are clamped to the
  // 32-bit range, with NaN giving 0. Lists and arrays become their item count. 3000000000 seconds
  // is 3000000000 minus 4294967296, or -1294967296, as an integer. The integer -1 becomes
  // 4294967295 seconds. A negative float becomes 0 seconds and a fraction is dropped. Text becomes
  // an array with quotes removed, while a variable keeps them. pvtEmpty, the same type or an
  // out-of-range type leaves the value as it is.
  const Case cases[] = {
      // to text and variable
      {Integer(-5), pvtString, "1:-5"},
      {Float(2.5), pvtVariable, "4:2.5000"},
      {List({"a", "b", "c"}), pvtString, "1:a\\rb\\rc"},
      {Array("{7; b='x'}"), pvtString, "1:{7; b=x}"},
      {Seconds(0), pvtString, "1:" + DateText(0)},
      {Empty(), pvtString, "1:"},
      // to integer
      {Text("12abc"), pvtInteger, "2:12"},
      {Text("0x10"), pvtInteger, "2:16"},
      {Variable("-7"), pvtInteger, "2:-7"},
      {Float(3.99), pvtInteger, "2:3"},
      {Float(-3.99), pvtInteger, "2:-3"},
      {Float(1e20), pvtInteger, "2:2147483647"},
      {Float(-1e20), pvtInteger, "2:-2147483648"},
      {Float(nan), pvtInteger, "2:0"},
      {List({"a", "b", "c"}), pvtInteger, "2:3"},
      {Array("{1; 2}"), pvtInteger, "2:2"},
      {Array(""), pvtInteger, "2:0"},
      {Seconds(1000), pvtInteger, "2:1000"},
      // Seconds past 2038 read as a signed 32-bit number.
      {Seconds(3000000000UL), pvtInteger, "2:-1294967296"},
      {Empty(), pvtInteger, "2:0"},
      // to float
      {Text("2.25xyz"), pvtFloat, "3:2.2500"},
      {Integer(4), pvtFloat, "3:4.0000"},
      {List({"a", "b"}), pvtFloat, "3:2.0000"},
      {Seconds(3000000000UL), pvtFloat, "3:3000000000.0000"},
      // to array
      {Text("'q'"), pvtArray, "5:{q}"},
      {Text(""), pvtArray, "5:"},
      {Variable("'q'"), pvtArray, "5:{'q'}"},
      {Integer(7), pvtArray, "5:{7}"},
      {Float(1.5), pvtArray, "5:{1.5000}"},
      {List({"a", "b", "c"}), pvtArray, "5:{a\\rb\\rc}"},
      {Seconds(0), pvtArray, "5:{" + DateText(0) + "}"},
      {Empty(), pvtArray, "5:"},
      // to list
      {Text("a\rb"), pvtList, "6:a\\rb"},
      {Variable("a\rb"), pvtList, "6:a\\rb"},
      {Text(""), pvtList, "6:"},
      {Integer(-2), pvtList, "6:-2"},
      {Float(0.5), pvtList, "6:0.5000"},
      {Array("{x=1}"), pvtList, "6:{x=1}"},
      {Array(""), pvtList, "6:"},
      {Seconds(0), pvtList, "6:" + DateText(0)},
      // to date-time
      {Text("5/3/2010 7:04:09"), pvtDateTime, "7:05/03/2010 07:04:09"},
      {List({"5/3/2010 7:04:09", "x"}), pvtDateTime, "7:05/03/2010 07:04:09"},
      {Integer(-1), pvtDateTime, "7:" + DateText(4294967295UL)},
      {Float(-5.5), pvtDateTime, "7:" + DateText(0)},
      {Float(86400.9), pvtDateTime, "7:" + DateText(86400)},
      // unreadable: the date-time field stays as it was (the scale's origin for
      // a new variable)
      {Text("soon"), pvtDateTime, "7:" + NewDateText()},
      {Array("{1}"), pvtDateTime, "7:" + NewDateText()},
      {Empty(), pvtDateTime, "7:" + NewDateText()},
      // no change
      {Integer(5), pvtEmpty, "2:5"},
      {Integer(5), pvtInteger, "2:5"},
      {Integer(5), static_cast<enumPluginVarType>(8), "2:5"},
  };
  zqvtest::ScopedTimeZone zone("UTC");
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    clsSingleVar v;
    cases[i].make(v);
    // The name is set before the conversion and checked after it, so in every row CoerceVarType
    // changes type and value but keeps the name.
    v.SetName("keep");
    const std::string before = Show(v);
    v.CoerceVarType(cases[i].to);
    EXPECT_EQ(cases[i].result, Show(v)) << "case " << i << " from " << before;
    EXPECT_EQ("keep", Utf8(v.GetName()));
  }
}

TEST(ValueCoercion, DifferentItemsBecomeDifferentShapes) {
  // Text splits at line ends; a variable keeps its text as one item.
  clsSingleVar text;
  // Text splits at CR into two items, while a variable's text stays one item.
  Text("a\rb")(text);
  text.CoerceVarType(pvtList);
  EXPECT_EQ(2u, text.GetListValue()->Count());
  clsSingleVar variable;
  Variable("a\rb")(variable);
  variable.CoerceVarType(pvtList);
  EXPECT_EQ(1u, variable.GetListValue()->Count());

  // A list moves into the new array as its one unnamed element.
  clsSingleVar list;
  List({"a", "b", "c"})(list);
  // The pointer is taken before the coercion to show that the same list object ends up inside the
  // array's one unnamed element.
  UniStringList* items = list.GetListValue();
  list.CoerceVarType(pvtArray);
  ASSERT_NE(nullptr, list.GetArrayValue());
  ASSERT_EQ(1u, list.GetArrayValue()->Count());
  const clsSingleVar& element = *list.GetArrayValue()->begin();
  EXPECT_EQ(pvtList, element.GetType());
  EXPECT_EQ("", Utf8(element.GetName()));
  EXPECT_EQ(items, element.GetListValue());
  EXPECT_EQ(3u, element.GetListValue()->Count());

  // A list variable without a list becomes an empty array.
  clsSingleVar bare;
  clsMultiVar holder;
  // The list variable is created with no list object behind it.
  holder.SetListVar("b", nullptr, true);
  bare = *holder.begin();
  bare.CoerceVarType(pvtArray);
  ASSERT_NE(nullptr, bare.GetArrayValue());
  EXPECT_TRUE(bare.GetArrayValue()->IsEmpty());
}

TEST(ValueCoercion, ByNameOnASet) {
  clsMultiVar set;
  set.AddStringVar("n", "42", false);
  // The name is trimmed and matched ignoring case, so " N " finds "n". An empty result means
  // success, and failures return a message, with a blank name giving its own message.
  EXPECT_EQ("", Utf8(set.CoerceVarType(" N ", pvtInteger)));
  EXPECT_EQ(42, set.begin()->GetIntegerValue());
  EXPECT_EQ("Could not find a variable named Missing", Utf8(set.CoerceVarType("Missing", pvtString)));
  EXPECT_EQ("You must specify the name of the variable to coerce.", Utf8(set.CoerceVarType("  ", pvtString)));
}

std::vector<std::string> Dump(const std::function<void()>& write) {
  XDebugCaptureSink sink;
  // The debug log is restarted so each dump starts fresh, and it is shut down again after writing.
  // The sink exists before InitDebug.
  ShutdownDebug();
  InitDebug();
  {
    zqvtest::ScopedDebugLevel debugLevel(dlFull);
    write();
  }
  ShutdownDebug();
  std::vector<std::string> lines;
  for (const UniString& line : sink.Lines()) lines.push_back(Utf8(line).substr(15));  // after "HH:MM:SS Full: "
  return lines;
}

TEST(ValueCoercion, DebugDump) {
  clsMultiVar set;
  set.AddArrayVar("A", UniString("{b=1}"), false);
  set.AddListVar("L", UniString("x\ry"), false);
  set.AddStringVar("", "t", false);
  set.AddFloatVar("f", 1.5, false);
  EXPECT_EQ((std::vector<std::string>{"A = {", "  b = 1;", "};"}),
            Dump([&] { set.begin()->OutputToDebug(UniString()); }));
  // A set dump is wrapped in braces. List items are quoted with a trailing comma, an unnamed
  // string prints quoted with a semicolon, and an empty set writes no lines at all.
  EXPECT_EQ((std::vector<std::string>{"{", "  A = {", "    b = 1;", "  };", "  L = [", "   \"x\",",
                                      "   \"y\",", "  ];", "  \"t\";", "  f = 1.5000;", "}"}),
            Dump([&] { set.OutputToDebug(); }));
  EXPECT_TRUE(Dump([] { clsMultiVar().OutputToDebug(); }).empty());

  // Below level Full nothing is written.
  XDebugCaptureSink sink;
  InitDebug();
  {
    // dlInfo is below dlFull, so OutputToDebug writes nothing to the sink.
    zqvtest::ScopedDebugLevel debugLevel(dlInfo);
    set.OutputToDebug();
  }
  ShutdownDebug();
  EXPECT_TRUE(sink.Lines().empty());
}

}  // namespace
