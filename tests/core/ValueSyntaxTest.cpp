// The value text syntax: reading entries into a set, writing a set as lines,
// and the round trip of the preferences files.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/NamedValues.h"
#include "tests/core/VarTestUtil.h"

namespace {

struct stcMode {
  bool add;
  bool commas;
  bool lineEnds;
};
// How the preferences store reads its files.
constexpr stcMode kPrefs{true, false, true};
// The same with commas delimiting.
constexpr stcMode kCommas{true, true, true};
// How the inside of an array is read: setting, semicolons only, no line ends.
constexpr stcMode kInside{false, false, false};
constexpr stcMode kSetLines{false, false, true};
constexpr stcMode kAddJoined{true, false, false};

UniStringList Lines(const std::vector<std::string>& lines) {
  UniStringList list;
  for (const std::string& line : lines) list.Add(UniString(line.c_str()));
  return list;
}

struct stcCase {
  std::vector<std::string> lines;
  stcMode mode;
  std::string variables;  // Describe() of the set afterwards
  std::string error;
};

TEST(ValueSyntax, ReadingTable) {
  const stcCase cases[] = {
      // Lines of a preferences file.
      {{"UseNewFunctions=1"}, kPrefs, "UseNewFunctions:2:1", ""},
      {{"LastStatusLeft=-20"}, kPrefs, "LastStatusLeft:2:-20", ""},
      {{"Ratio=1.5000"}, kPrefs, "Ratio:3:1.5000", ""},
      {{"Path=/tmp/x"}, kPrefs, "Path:1:/tmp/x", ""},
      {{"When=01/02/2003 04:05:06"}, kPrefs, "When:1:01/02/2003 04:05:06", ""},
      {{"Name=\"Jo \\\"B\\\"\""}, kPrefs, "Name:1:Jo \"B\"", ""},
      {{"  Spaced Name  =  7  "}, kPrefs, "Spaced Name:2:7", ""},
      {{"a=1 b"}, kPrefs, "a:1:1 b", ""},
      {{"a=-"}, kPrefs, "a:1:-", ""},
      {{"a=1.2.3"}, kPrefs, "a:1:1.2.3", ""},
      {{"a=.5"}, kPrefs, "a:3:0.5000", ""},
      // Quotes and escapes.
      {{"a = 'x'"}, kPrefs, "a:1:x", ""},
      {{"a='x;y'"}, kPrefs, "", "Ending Quote not Found for Variable named a."},
      {{"a=x\\;y"}, kPrefs, "a:1:x;y", ""},
      {{"a=\"x\\\\y\\,z\\q\\'\""}, kPrefs, "a:1:x\\y,z\\q'", ""},
      {{"a=\"it's\""}, kPrefs, "a:1:it's", ""},
      {{"'abc"}, kPrefs, "", "Ending Quote not Found for Unnamed Variable 'abc."},
      {{"'Total' = 5"}, kPrefs, "'Total':4:5", ""},
      {{"'Total'=5"}, kPrefs, "'Total':4:5", ""},
      {{"'x' y"}, kPrefs, "", "Expected a Delimiter after the Value 'x'."},
      {{"a='x' y"}, kPrefs, "", "Expected a Semicolon after the Value for the Variable named a."},
      {{"'a'='b'=c"}, kPrefs, "", "Unexpected Equals after the Value for the Variable named 'a'."},
      {{"x 'y'"}, kPrefs, ":1:x 'y'", ""},
      // Names.
      {{"=5"}, kPrefs, ":2:5", ""},
      {{"hello"}, kPrefs, ":1:hello", ""},
      {{"a$=1"}, kPrefs, "",
       "Invalid Variable Name: a$; Variable Names cannot contain the following: \",',$,{,},;"},
      {{"a=1", "A=2"}, kPrefs, "a:2:1", "Duplicate Variable Name: A"},
      {{"a=1", "A=2"}, kSetLines, "A:2:2", ""},
      {{"a=1;A=2"}, kInside, "A:2:2", ""},
      // Arrays.
      {{"a={b=1; c=two}"}, kPrefs, "a:5:{b=1; c=two }", ""},
      {{"a={b=1; c={d=2}}"}, kPrefs, "a:5:{b=1; c={d=2}}", ""},
      {{"a={}"}, kPrefs, "a:5:", ""},
      {{"a={b=1"}, kPrefs, "",
       "The number of closing Curly Brackets does not Match the number of opening Curly Brackets "
       "for Variable named a."},
      {{"{abc"}, kPrefs, "",
       "The number of closing Curly Brackets does not Match the number of opening Curly Brackets "
       "for Unnamed Variable {abc ."},
      {{"a={b=1;", "c=2}", "d=3"}, kPrefs, "a:5:{b=1; c=2} | d:2:3", ""},
      {{"a={b='x}"}, kPrefs, "", "Ending Quote not Found for Variable named b."},
      // A quoted text inside brackets is passed over whole where a value or a
      // name starts; an apostrophe inside a word stays a letter.
      {{"Arr={x=\"a\\;b\"; y=\"c}\"}"}, kPrefs, "Arr:5:{x=a;b; y=c}}", ""},
      {{"a={n=O'Brien}", "b={n=O'Brien; m='}'}"}, kPrefs, "a:5:{n=O'Brien } | b:5:{n=O'Brien; m=}}", ""},
      {{"a={t= \"{\\\"\"; 'q}'=1; {\"}\"}}"}, kPrefs, "a:5:{t={\"; 'q}'=1; {}}}", ""},
      {{"a={b=\"x", "y}\"}"}, kPrefs, "", "Expected a Semicolon after the Value for the Variable named a."},
      {{"{7; 8}"}, kPrefs, ":5:{7; 8}", ""},
      // A bracketed text before "=" is a name, written as it was read: one in
      // which a quote that could open a text opens none is refused, since a
      // quote of its value would close it on the line it is written on.
      {{"{a}=1", "{'b}'} = x"}, kPrefs, "{a}:2:1 | {'b}'}:1: x", ""},
      {{"{\"}=", "{a;'x}=1", "a={{'}=1}"}, kPrefs, "",
       "Invalid Variable Name: {\"}; Variable Names cannot contain the following: \",',$,{,},;"},
      {{"a={{'}=1}"}, kPrefs, "",
       "Invalid Variable Name: {'}; Variable Names cannot contain the following: \",',$,{,},;"},
      {{"{{\"", "}\"}=1"}, kAddJoined, "",
       "Invalid Variable Name: {{\" }\"}; Variable Names cannot contain the following: \",',$,{,},;"},
      // The values of quoted names are written bare, brackets and all: an
      // array whose bare values would not pair up as written is refused.
      {{"a={'c'=x{; 'd'=}y}"}, kPrefs, "a:5:{'c'=x{; 'd'=}y}", ""},
      {{"a={'c'=x{; 'c'=}y}", "b={b=x{; 'c'=}y}", "c=1"}, kPrefs, "c:2:1",
       "The Curly Brackets in the Values of Array Variable named a do not Match."},
      {{"a={'c'=x{; 'c'=}y}"}, kSetLines, "",
       "The Curly Brackets in the Values of Array Variable named a do not Match."},
      {{"{'c'=x{; 'c'=}y}"}, kPrefs, "", "The Curly Brackets in the Values of Array Variable do not Match."},
      {{"a=" + std::string(100, '{') + std::string(100, '}')}, kPrefs,
       "a:5:" + std::string(99, '{') + std::string(99, '}'), ""},
      {{"a=" + std::string(101, '{') + std::string(101, '}'), "b=1"}, kPrefs, "b:2:1",
       "Curly Brackets are nested too deeply for Variable named a."},
      {{std::string(20000, '{')}, kPrefs, "", "Curly Brackets are nested too deeply for Unnamed Variable."},
      // Empty entries.
      {{"a=1;", "", "b=2"}, kPrefs, "a:2:1 | :1: | :1: | b:2:2", ""},
      {{"a=1;;b=2"}, kPrefs, "a:2:1 | :1: | b:2:2", ""},
      {{"a="}, kPrefs, "a:1:", ""},
      {{"   "}, kPrefs, ":1:", ""},
      {{"a=1", "b=2"}, kPrefs, "a:2:1 | b:2:2", ""},
      // Commas.
      {{"a=1,b=2"}, kPrefs, "a:1:1,b=2", ""},
      {{"a=1,b=2"}, kCommas, "a:2:1 | b:2:2", ""},
      {{"a=\"x,y\""}, kCommas, "", "Ending Quote not Found for Variable named a."},
      {{"a=\"x\\,y\""}, kCommas, "a:1:x,y", ""},
      // Line ends that do not end entries.
      {{"a=\"x", "y\""}, kAddJoined, "a:1:x \\ry", ""},
      {{"a=x", "y"}, kAddJoined, "a:6:x \\ry", ""},
      {{"a=1;", "b=2"}, kAddJoined, "a:2:1 | b:2:2", ""},
      // After a failed line, reading goes on with the next one.
      {{"a=1", "b='x;y'", "c=3", "a=4", "d=5"}, kPrefs, "a:2:1 | c:2:3 | d:2:5",
       "Ending Quote not Found for Variable named b."},
      {{"a=1;b$=2;c=3", "d=4"}, kPrefs, "a:2:1 | d:2:4",
       "Invalid Variable Name: b$; Variable Names cannot contain the following: \",',$,{,},;"},
      // Without line ends the first error ends the reading.
      {{"a=1;b$=2;c=3"}, kInside, "a:2:1",
       "Invalid Variable Name: b$; Variable Names cannot contain the following: \",',$,{,},;"},
  };
  for (const stcCase& c : cases) {
    std::string label;
    for (const std::string& line : c.lines) label += "[" + line + "]";
    SCOPED_TRACE(label);
    clsMultiVar set;
    UniStringList lines = Lines(c.lines);
    const std::string error = Utf8(set.ParseVariables(&lines, c.mode.add, c.mode.commas, c.mode.lineEnds));
    EXPECT_EQ(c.error, error);
    EXPECT_EQ(c.variables, Describe(set));
  }
}

TEST(ValueSyntax, EmptyInputsAndTheTextForm) {
  clsMultiVar set;
  EXPECT_EQ("", Utf8(set.ParseVariables(static_cast<const UniStringList*>(nullptr), true, false, true)));
  UniStringList none;
  EXPECT_EQ("", Utf8(set.ParseVariables(&none, true, false, true)));
  UniStringList oneEmpty = Lines({""});
  EXPECT_EQ("", Utf8(set.ParseVariables(&oneEmpty, true, false, true)));
  EXPECT_TRUE(set.IsEmpty());

  // The text form is one line: its line breaks are ordinary characters.
  EXPECT_EQ("", Utf8(set.ParseVariables(UniString("a=1;b=x\ry"), true, false, true)));
  EXPECT_EQ("a:2:1 | b:6:x\\ry", Describe(set));
}

TEST(ValueSyntax, SingleValues) {
  clsMultiVar set;
  EXPECT_EQ("", Utf8(set.SetVar("a", "  ")));
  EXPECT_TRUE(set.IsEmpty());
  EXPECT_EQ("", Utf8(set.AddVar("a", "  ", false)));
  EXPECT_EQ("a:1:", Describe(set));
  set.Clear();

  EXPECT_EQ("Ending Quote Not Found or Not Matched for String Variable named a.",
            Utf8(set.AddVar("a", "'abc", false)));
  EXPECT_EQ("Ending Quote Not Found or Not Matched for String Variable named a.",
            Utf8(set.SetVar("a", "\"abc'")));
  EXPECT_EQ("Closing Curly Bracket Not Found for Array Variable named a.", Utf8(set.AddVar("a", "{abc", false)));
  EXPECT_EQ("Start and End Curly Brackets not found for Array Variable named a.",
            Utf8(set.AddArrayVar("a", UniString("abc"), false)));
  EXPECT_EQ("Start and End Curly Brackets not found for Array Variable.",
            Utf8(set.AddArrayVar("", UniString("abc}"), false)));
  EXPECT_EQ("Start and End Curly Brackets not found for Array Variable named a.",
            Utf8(set.SetArrayVar("a", "abc")));
  EXPECT_TRUE(set.IsEmpty());

  EXPECT_EQ("", Utf8(set.AddVar("n", " 12 ", false)));
  EXPECT_EQ("", Utf8(set.AddVar("l", "x\ny", false)));
  EXPECT_EQ("", Utf8(set.AddArrayVar("e", UniString(""), false)));
  EXPECT_EQ("", Utf8(set.SetVar("'q'", " raw ")));
  EXPECT_EQ("n:2:12 | l:6:x\\ry | e:5: | 'q':4:raw", Describe(set));
  clsMultiVar::iterator it;
  ASSERT_TRUE(set.GetVar("e", it));
  EXPECT_EQ(nullptr, it->GetArrayValue());

  // An empty value keeps the type of an existing variable.
  EXPECT_EQ("", Utf8(set.SetVar("n", "")));
  EXPECT_EQ("", Utf8(set.SetVar("l", " ")));
  EXPECT_EQ("n:2:0 | l:6: | e:5: | 'q':4:raw", Describe(set));

  // Setting an array reads into it in place.
  set.Clear();
  set.AddStringVar("first", "f", false);
  EXPECT_EQ("", Utf8(set.SetArrayVar("arr", "{a=1}")));
  EXPECT_EQ("", Utf8(set.SetArrayVar("first", "{ b = 2 ; c = 'x' }")));
  EXPECT_EQ("", Utf8(set.SetArrayVar("arr", "")));
  EXPECT_EQ("first:5:{b=2; c=x} | arr:5:", Describe(set));
  EXPECT_EQ("Ending Quote not Found for Variable named d.", Utf8(set.SetArrayVar("arr", "{c=1; d='x}")));
  EXPECT_EQ("first:5:{b=2; c=x} | arr:5:{c=1}", Describe(set));
  EXPECT_EQ("Ending Quote not Found for Variable named d.", Utf8(set.SetArrayVar("new", "{c=1; d='x}")));
  EXPECT_FALSE(set.HasVar("new"));
  EXPECT_FALSE(set.IsVarDelim('x', UniString(";,")));
  EXPECT_TRUE(set.IsVarDelim(',', UniString(";,")));
}

TEST(ValueSyntax, Writing) {
  clsMultiVar set;
  set.AddStringVar("Name", "Jo \"B\"", false);
  set.AddIntegerVar("Count", 5L, false);
  set.AddFloatVar("Ratio", 1.5, false);
  set.AddVariableVar("'Total'", "5");
  set.AddArrayVar("Arr", UniString("{x=1; y='t'}"), false);
  set.AddArrayVar("Empty", UniString("{}"), false);
  set.AddListVar("List", UniString("a\rb"), false);
  set.AddStringVar("", "bare", false);
  set.AddStringVar("Odd", "a\\b;c,d", false);
  clsDateTime when;
  when.SetAsSeconds(0);
  set.AddDateTimeVar("When", when, false);

  UniStringList lines;
  lines.Add("stale");
  set.GetVarsAsList(&lines, true, true);
  const std::vector<std::string> quoted{
      "Name=\"Jo \\\"B\\\"\"", "Count=5",       "Ratio=1.5000", "'Total'=5",
      "Arr={x=1; y=\"t\"}",    "Empty={}",      "\"bare\"",     "Odd=\"a\\\\b\\;c\\,d\"",
      "When=" + Utf8(UniString(when.GetAsString()))};
  ASSERT_EQ(quoted.size(), lines.Count());
  for (unsigned int i = 0; i < lines.Count(); ++i) EXPECT_EQ(quoted[i], Utf8(lines.At(i)));

  set.GetVarsAsList(&lines, false, false);
  EXPECT_EQ("Name=Jo \"B\"", Utf8(lines.At(0)));
  EXPECT_EQ("List=a\rb", Utf8(lines.At(6)));
  EXPECT_EQ("bare", Utf8(lines.At(7)));
  set.GetVarsAsList(nullptr, true, true);  // nothing happens

  // What the preferences store writes it reads back; a date-time comes back
  // as a text.
  set.GetVarsAsList(&lines, true, true);
  clsMultiVar back;
  EXPECT_EQ("", Utf8(back.ParseVariables(&lines, true, false, true)));
  EXPECT_EQ(
      "Name:1:Jo \"B\" | Count:2:5 | Ratio:3:1.5000 | 'Total':4:5 | Arr:5:{x=1; y=t} | Empty:5: | "
      ":1:bare | Odd:1:a\\b;c,d | When:1:" + Utf8(UniString(when.GetAsString())),
      Describe(back));
}

// What the reader makes of a preferences file, written and read again, is the
// same set: texts inside arrays, the names and values of quoted names and
// lists keep every character that the syntax gives a meaning.
TEST(ValueSyntax, ReadWriteReadGivesTheSameSet) {
  struct {
    const char* line;
    const char* written;
  } const cases[] = {
      {"Arr={a=\"x\\;y{}\"; b=p\\\\q; c=it's}", "Arr={a=\"x\\;y{}\"; b=\"p\\\\q\"; c=\"it's \"}"},
      {"'Quoted'=a\\;b\\\\c", "'Quoted'=a\\;b\\\\c"},
      {"'It\\'s'=x", "'It\\'s'=x"},
      {"'V'= {x", "'V'= {x"},
      {"'W'=\\'open", "'W'=\\'open"},
      {"Nested={in={t=\"a,b\\;c\"; 'q'=\\;}; n=5}", "Nested={in={t=\"a\\,b\\;c\"; 'q'=\\;}; n=5}"},
      {"Empty={}", "Empty={}"},
      {"Arr={x=\"a\\;b\"; y=\"c}\"}", "Arr={x=\"a\\;b\"; y=\"c}\"}"},
      {"=\"un\\;named\"", "\"un\\;named\""},
      // Names in quotes or brackets that hold "=", quotes and brackets.
      {"'a=\\'}{'=\"v\"", "'a=\\'}{'=\\\"v\\\""},
      {"A={\"x='}\"=1; '{=\\'' = \"'\"}", "A={\"x=\\'}\"=1; '{=\\''=\\\"\\'\\\"}"},
      {"{'=}'; b=\"q\"}=\"it's\"", "{'=}'; b=\"q\"}=\"it's\""},
      {"A={{'=}'}=\"'\"}", "A={{'=}'}=\"'\"}"},
  };
  for (const auto& c : cases) {
    clsMultiVar first;
    UniStringList in = Lines({c.line});
    ASSERT_EQ("", Utf8(first.ParseVariables(&in, kPrefs.add, kPrefs.commas, kPrefs.lineEnds))) << c.line;
    UniStringList written;
    first.GetVarsAsList(&written, true, true);
    ASSERT_EQ(1u, written.Count()) << c.line;
    EXPECT_EQ(c.written, Utf8(written.At(0))) << c.line;
    clsMultiVar second;
    EXPECT_EQ("", Utf8(second.ParseVariables(&written, kPrefs.add, kPrefs.commas, kPrefs.lineEnds))) << c.line;
    EXPECT_EQ(DescribeDeep(first), DescribeDeep(second)) << c.line;
  }

  // A list keeps its backslashes however often it goes round (lists are read
  // where line ends do not end entries).
  clsMultiVar set;
  set.AddListVar("L", UniString("a\\b\r;c,'d'"), false);
  for (int round = 0; round < 3; ++round) {
    UniStringList lines;
    set.GetVarsAsList(&lines, true, false);
    clsMultiVar back;
    ASSERT_EQ("", Utf8(back.ParseVariables(&lines, true, false, false)));
    EXPECT_EQ("L:6:a\\b\\r;c,'d'", Describe(back));
    set = back;
  }
}

// Texts made of the characters that the syntax gives a meaning survive
// writing and reading back, in both line-per-entry modes.
TEST(ValueSyntax, TextsRoundTrip) {
  const char16_t alphabet[] = u"ab ;,\\\"'=\t{}$\u00e9";
  const char16_t nameAlphabet[] = u"abcXYZ_0 ";
  std::mt19937 random(20100503);
  auto pick = [&](const char16_t* from, size_t size, size_t length) {
    std::u16string out;
    for (size_t i = 0; i < length; ++i) out.push_back(from[random() % size]);
    return out;
  };
  for (int round = 0; round < 300; ++round) {
    clsMultiVar set;
    const int count = 1 + static_cast<int>(random() % 5);
    for (int i = 0; i < count; ++i) {
      std::u16string name = u"n" + std::u16string(1, u'a' + i) +
                            pick(nameAlphabet, sizeof nameAlphabet / 2 - 1, random() % 4) + u"z";
      std::u16string text = pick(alphabet, sizeof alphabet / 2 - 1, random() % 12);
      const UniString uname(reinterpret_cast<const unsigned short*>(name.data()), int(name.size()));
      const UniString utext(reinterpret_cast<const unsigned short*>(text.data()), int(text.size()));
      if (random() % 4 == 0) {
        set.AddIntegerVar(uname, static_cast<long>(random() % 2000) - 1000, false);
      } else {
        // Stored directly, so that the quote rule does not touch the text.
        clsSingleVar variable;
        variable.SetName(uname);
        variable.SetStringValue(utext);
        set.AddVar(&variable, false);
      }
    }
    UniStringList lines;
    set.GetVarsAsList(&lines, true, true);
    for (const stcMode& mode : {kPrefs, kCommas}) {
      clsMultiVar back;
      const UniString error = back.ParseVariables(&lines, mode.add, mode.commas, mode.lineEnds);
      ASSERT_EQ("", Utf8(error)) << Describe(set);
      ASSERT_EQ(set.Count(), back.Count());
      auto b = back.begin();
      for (const clsSingleVar& v : set) {
        EXPECT_EQ(v.GetName(), b->GetName());
        EXPECT_EQ(v.GetType(), b->GetType());
        EXPECT_EQ(v.GetValue_AsString(), b->GetValue_AsString()) << Describe(set);
        ++b;
      }
    }
  }
}

}  // namespace
