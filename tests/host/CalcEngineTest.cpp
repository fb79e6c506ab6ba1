/*
 * Tests the calculation engine by evaluating formula text against the fixture file's front record
 * and comparing the result with a table of expected answers. The result is the value's text, or
 * "#" and the engine's error code. Each test's fixture creates a one-table file in a temp folder,
 * adopts it into clsOpenFiles, fixes the clock and builds a stcCalcContext from the front layout;
 * a test that moves to another record calls FrontContext again before evaluating. RunCases drives
 * most tests, and RunOnStack runs the nesting cases on a thread with a bounded stack. Some tests
 * first add a calculation field or change a stored value through m_file.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <functional>

#include "host/CalcEngine.h"
#include "host/Fixtures.h"
#include "host/OpenFiles.h"
#include "tests/host/FilePathText.h"
#include "tests/support/TestEnv.h"

using namespace zqvhost;

namespace {

// The one-table fixture open in front: layout "Contacts", record 1 (Ada).
class CalcEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    std::unique_ptr<clsDatabaseFile> file;
    std::string path = zqvtest::MakeTempDir("calc") + "/Contacts.zqvdb";
    // CreateFixture and Adopt answer "" on success and a message otherwise, so a failed assertion
    // prints the message. After Adopt, m_files holds the file and m_file points to it for later
    // schema and record changes.
    ASSERT_EQ("", CreateFixture(kFixtureOneTable, path, &file));
    ASSERT_EQ("", m_files.Adopt(std::move(file), &m_file));
    m_settings.now = 1718460309;  // 2024-06-15 14:05:09 UTC
    // FrontContext answers 0 on success and fills m_context from the front layout and record.
    ASSERT_EQ(0, m_files.FrontContext(&m_settings, &m_context));
  }

  // The result as text, or "#" and the error code.
  std::string Eval(const std::string& calculation) {
    clsHostValue result;
    int error = CalcEvaluate(calculation, m_context, &result);
    // The result's text is used only when the error is 0. For example, "1 +" gives "#1203".
    return error ? "#" + std::to_string(error) : result.AsText();
  }

  // m_settings is built from m_files in its initializer, so m_files must stay declared first in
  // order to be constructed first.
  clsOpenFiles m_files;
  clsOpenFileSettings m_settings{m_files};
  clsDatabaseFile* m_file = nullptr;
  stcCalcContext m_context;
};

struct stcCase {
  const char* calculation;
  const char* expected;
};

// Runs fn on a thread of its own with a stack of `bytes`: a calculation that
// went deeper than the stack would end the test program.
void RunOnStack(size_t bytes, const std::function<void()>& fn) {
  // Sets the stack size in the thread attributes and passes fn as the void* argument. The
  // const_cast only satisfies pthread_create's signature, and the thread casts it back to const
  // before calling. pthread_join blocks until fn returns, so fn and everything it captures stay
  // alive for the whole run.
  pthread_attr_t attributes;
  ASSERT_EQ(0, pthread_attr_init(&attributes));
  ASSERT_EQ(0, pthread_attr_setstacksize(&attributes, bytes));
  pthread_t thread;
  auto run = [](void* f) -> void* {
    (*static_cast<const std::function<void()>*>(f))();
    return nullptr;
  };
  ASSERT_EQ(0, pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&fn)));
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
}

std::string Substitute(std::string text, const std::string& from, const std::string& to) {
  // The search resumes after the inserted text, so a `to` that contains `from` is not replaced
  // again. For example, with `"` replaced by `\"`, the text "ab" wrapped in quotes becomes \"ab\":
  // the first quote is replaced at 0, the search resumes at 2 and finds the second quote at 4,
  // then resumes at 6 and ends.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// The stack the engine must fit in: 1 MB as built for use; unoptimised and
// sanitised builds spend several times as much on each call.
#if defined(__OPTIMIZE__) && !defined(__SANITIZE_ADDRESS__)
constexpr size_t kEngineStack = size_t(1) << 20;
#else
constexpr size_t kEngineStack = size_t(8) << 20;
#endif

void RunCases(const std::vector<stcCase>& cases, const std::function<std::string(const std::string&)>& eval) {
  // EXPECT rather than ASSERT, so every case runs and each failure prints its calculation.
  for (const stcCase& c : cases) EXPECT_EQ(c.expected, eval(c.calculation)) << c.calculation;
}

}  // namespace

// Cases to note: 2^3^2 is 64, so ^ groups from the left as (2^3)^2. In "a" & 1 + 2, + binds
// tighter than &. -3 + 10/4 is -3 + 2.5. Text comparison ignores case. Let takes ';' or ',' and
// names in any case, and an inner Let shadows x without changing the outer one, giving "2" & "5".
// If and Case answer empty when nothing matches and there is no default.
TEST_F(CalcEngine, OperatorsLiteralsAndLet) {
  RunCases(
      {
          {"1 + 2 * 3", "7"},
          {"(1 + 2) * 3", "9"},
          {"2 ^ 3 ^ 2", "64"},
          {"-3 + 10 / 4", "-0.5"},
          {"\"a\" & 1 + 2", "a3"},
          {"1 / 0", "?"},
          {"0.1 + 0.2", "0.3"},
          {"\"x\\\"y\\\\z\\\xC2\xB6w\\n\"", "x\"y\\z\xC2\xB6w\\n"},
          {"\"a\xC2\xB6" "b\"", "a\rb"},
          {"\"a\" & \xC2\xB6 & \"b\"", "a\rb"},
          {"2 \xE2\x89\xA0 3", "1"},
          {"2 <> 2", "0"},
          {"2 \xE2\x89\xA4 2", "1"},
          {"3 >= 4", "0"},
          {"3 \xE2\x89\xA5 3 and 1 < 2 and 2 > 1", "1"},
          {"\"abc\" = \"ABC\"", "1"},
          {"\"b\" > \"A\"", "1"},
          {"1 and 0 or 1", "1"},
          {"1 xor 1", "0"},
          {"not 0", "1"},
          {"not 1 = 2", "1"},
          {"True + TRUE + false", "2"},
          {"Let(x = 2; x * x)", "4"},
          {"Let([a = 1; b = a + 1]; a & b)", "12"},
          {"let ( [ A=1 , b=a+1 ] , B )", "2"},
          {"Let(\r x = 1 ;\r\n x + 1 )", "2"},
          {"Let(x = 1; Let(x = x + 1; x)) & Let(y = 5; y)", "25"},
          {"1 /* one */ + // the rest of the line\r 2", "3"},
          {"If(1; \"y\"; \"n\") & If(0; \"y\") & IF(0, \"y\", \"n\")", "yn"},
          {"Case(0; \"a\"; 1; \"b\"; \"c\") & Case(0; \"a\"; \"d\") & Case(0; \"a\")", "bd"},
      },
      [this](const std::string& c) { return Eval(c); });
}

// Field names may contain spaces, ignore case and may take a table and "::". Alarm is 7:30:00,
// that is 27000 s, so subtracting 28000 gives -1000 s, shown as -0:16:40. Hour and Month are
// joined as texts, "14" & "6" giving "146". Adding 10^300 goes past the calendar and answers "?".
TEST_F(CalcEngine, FieldsOfTheContextRecord) {
  RunCases(
      {
          {"First Name & \" \" & Last Name", "Ada Lovelace"},
          {"first name", "Ada"},
          {"Contacts::Amount * 2", "25"},
          {"Contacts :: Last Name", "Lovelace"},
          {"Full Name", "Ada Lovelace"},
          {"Total Amount", "42.5"},
          {"IsEmpty(Greeting) & IsEmpty(Photo) & IsEmpty(First Name)", "110"},
          {"Born + 1", "12/11/1815"},
          {"Born + 10^300", "?"},  // beyond the calendar
          {"Year(ZQV Audit Timestamp + 10^300) & \"|\" & (ZQV Audit Timestamp - 10^12)", "|?"},
          {"Alarm - 28000", "-0:16:40"},
          {"ZQV Audit Timestamp - 9", "6/15/2024 14:05:00"},
          {"Month(Born) & \"/\" & Day(Born) & \"/\" & Year(Born)", "12/10/1815"},
          {"Hour(Alarm) & \":\" & Minute(Alarm) & \":\" & Seconds(Alarm)", "7:30:0"},
          {"Hour(ZQV Audit Timestamp) & Month(ZQV Audit Timestamp)", "146"},
          {"GetAsNumber(Born)", "662893"},  // day 1 is 1/1/0001
          {"ZQV Audit Timestamp = \"?\"", "0"},
          {"Let(First = 1; First Name)", "Ada"},  // the longest run of words wins
      },
      [this](const std::string& c) { return Eval(c); });

  // The second record has empty fields: calendar functions answer empty.
  ASSERT_EQ("", m_files.GoToRecord("Contacts", 2));
  // The context was built on record 1, so it is rebuilt after moving to record 2.
  ASSERT_EQ(0, m_files.FrontContext(&m_settings, &m_context));
  RunCases(
      {
          {"First Name", "Charles"},
          {"\"[\" & Month(ZQV Audit Timestamp) & Hour(ZQV Audit Timestamp) & Seconds(Born) & \"]\"", "[]"},
          {"Right(\"00\" & Month(ZQV Audit Timestamp), 2)", "00"},
      },
      [this](const std::string& c) { return Eval(c); });
}

// Cases to note: Left counts characters, not bytes. Middle with start 0 counts position 0 as the
// first of the two and so answers only "a". A count past the end takes what is there, and zero or
// a negative count takes nothing. Substitute is case-sensitive and leaves the text alone when the
// search text is empty. ValueCount skips a trailing separator but counts an empty value between
// two. MiddleValues truncates 2.9 and 1.9 to 2 and 1. Each value the Values functions return ends
// in a return.
TEST_F(CalcEngine, TextListAndConversionFunctions) {
  RunCases(
      {
          {"Left(\"h\xC3\xA9llo\"; 2)", "h\xC3\xA9"},
          {"Middle(\"abcdef\"; 2; 3) & Middle(\"abc\"; 0; 2) & Middle(\"abc\"; 3; 9)", "bcdac"},
          {"Right(\"abc\"; 5) & Right(\"abc\"; 0) & Left(\"abc\"; -1)", "abc"},
          {"Length(\"h\xC3\xA9\xC2\xB6\") & Length(12.5) & Length(\"\")", "340"},
          {"Upper(\"stra\xC3\x9F" "e \xC3\xA9t\xC3\xA9\") & Lower(\"\xC3\x89T\xC3\x89\")", "STRA\xC3\x9F" "E \xC3\x89T\xC3\x89\xC3\xA9t\xC3\xA9"},
          {"\"[\" & Trim(\"  a b  \") & \"]\"", "[a b]"},
          {"Substitute(\"a.b.c\"; \".\"; \"::\") & Substitute(\"aAa\"; \"a\"; \"x\") & Substitute(\"ab\"; \"\"; \"x\")",
           "a::b::cxAxab"},
          {"ValueCount(\"a\xC2\xB6" "b\xC2\xB6\") & ValueCount(\"\") & ValueCount(\"a\xC2\xB6\xC2\xB6" "b\")", "203"},
          {"GetValue(\"a\xC2\xB6" "b\xC2\xB6" "c\"; 2) & GetValue(\"a\"; 2) & GetValue(\"a\"; 0)", "b"},
          {"LeftValues(\"a\xC2\xB6" "b\xC2\xB6" "c\"; 2)", "a\rb\r"},
          {"MiddleValues(\"a\xC2\xB6" "b\xC2\xB6" "c\"; 2.9; 1.9)", "b\r"},
          {"MiddleValues(\"a\xC2\xB6" "b\"; 0.5; 1) & RightValues(\"a\"; 0)", ""},
          {"RightValues(\"a\xC2\xB6" "b\xC2\xB6" "c\"; 2) & LeftValues(\"a\"; 5)", "b\rc\ra\r"},
          {"GetAsNumber(\"x12.5y\") & \"|\" & GetAsNumber(\"abc\") & \"|\" & IsEmpty(GetAsNumber(\"abc\"))", "12.5||1"},
          {"GetAsText(5) & GetAsText(Born)", "512/10/1815"},
          {"Month(\"6/15/2024 14:05:09\") & Hour(\"6/15/2024 14:05:09\") & Year(\"2024-01-02\")", "6142024"},
      },
      [this](const std::string& c) { return Eval(c); });
}

// Number literals and results keep their decimal point whatever the process
// locale says.
TEST_F(CalcEngine, NumbersIgnoreTheProcessLocale) {
  // Active is false when no locale with a decimal comma can be built, and the test is then
  // skipped. Otherwise "1.25 + 1" must still answer 2.25 under that locale.
  zqvtest::ScopedDecimalCommaLocale locale;
  if (!locale.Active()) GTEST_SKIP() << "no locale with a decimal comma can be built here";
  RunCases({{"2.5 * 2", "5"}, {"1.25 + 1", "2.25"}, {".5 / 4", "0.125"}, {"GetAsNumber(\"x3.25\") * 2", "6.5"}},
           [this](const std::string& c) { return Eval(c); });
}

// A failed inner evaluation yields "?", and EvaluationError reads its code. An inner Evaluate that
// fails inside another Evaluate is caught there, so the outer one reports 0. Evaluate("") is
// empty, so "2" & "" stays "2".
TEST_F(CalcEngine, EvaluateCatchesErrorsForEvaluationError) {
  RunCases(
      {
          {"Evaluate(\"1+1\") & Evaluate(\"\")", "2"},
          {"Evaluate(\"Nope\")", "?"},
          {"EvaluationError(Evaluate(\"Nope\"))", "102"},
          {"EvaluationError(Evaluate(\"1+\"))", "1203"},
          {"EvaluationError(Evaluate(\"First Name\")) & Evaluate(\"First Name\")", "0Ada"},
          {"Let(t = Evaluate(\"Nope\"); If(t = \"?\"; \"missing\"; t))", "missing"},
          {"EvaluationError(Evaluate(\"Evaluate(\\\"1+\\\")\"))", "0"},  // caught inside, not outside
      },
      [this](const std::string& c) { return Eval(c); });
}

// An unknown name in either part of a qualified name answers 102. Too few and too many arguments
// answer 1201 and 1202. An empty calculation answers like a dangling operator, 1203. An unclosed
// bracket and a stray closing one both answer 1207.
TEST_F(CalcEngine, ErrorsAnswerTheHostsCodes) {
  RunCases(
      {
          {"Nope", "#102"},
          {"Contacts::Nope", "#102"},
          {"Nope::First Name", "#102"},
          {"First Name Nope", "#1212"},
          {"Left(\"a\")", "#1201"},
          {"Left(\"a\"; 1; 2)", "#1202"},
          {"Let(x = 1)", "#1201"},
          {"Let(x = 1; x; 2)", "#1202"},
          {"1 +", "#1203"},
          {"", "#1203"},
          {"1 + )", "#1204"},
          {"1 + @", "#1204"},
          {"1 and", "#1203"},
          {"(1 + 2", "#1207"},
          {"Left(\"a\"; 1", "#1207"},
          {"1 + 2)", "#1207"},
          {"1 2", "#1212"},
          {"Foo(1)", "#1208"},
          {"\"abc", "#1206"},
          {"1 /* no end", "#1205"},
          {"Get(Nope)", "#1215"},
          {"Get()", "#1215"},
          {"Let([a = 1; A = 2]; a)", "#1213"},
          {"Let(= 1; 2)", "#1209"},
      },
      [this](const std::string& c) { return Eval(c); });
}

TEST_F(CalcEngine, HostileInputEndsInAnErrorNotACrash) {
  std::string deep(5000, '(');
  // 5000 nested brackets and 100000 leading minus signs answer 1200, while the flat chain of
  // 200001 terms below succeeds, so the limit falls on nesting and not on the number of terms.
  EXPECT_EQ("#1200", Eval(deep + "1" + std::string(5000, ')')));
  EXPECT_EQ("#1200", Eval(std::string(100000, '-') + "1"));
  std::string longChain = "1";
  for (int i = 0; i < 200000; ++i) longChain += "+1";
  EXPECT_EQ("200001", Eval(longChain));
  // 3000 unclosed brackets reach 1200 before the missing ')' is noticed, while 30 stay within the
  // limit and answer 1207.
  EXPECT_EQ("#1200", Eval(std::string(3000, '(')));
  EXPECT_EQ("#1207", Eval(std::string(30, '(') + "1"));

  // A calculation field that uses itself, and a text that evaluates itself.
  long table = m_file->Catalogue().FindOccurrence("Contacts")->baseTableId;
  stcFieldDef self;
  self.name = "Self";
  self.kind = kFieldCalculation;
  self.type = kValueNumber;
  self.stored = false;
  self.formula = "Self + 1";
  ASSERT_EQ("", m_file->AddField(table, self));
  // A calculation field whose formula uses itself answers 1219 instead of recursing without end.
  EXPECT_EQ("#1219", Eval("Self"));
  long greeting = m_file->Catalogue().FindField(table, "Greeting")->id;
  // Stores, in record 1's Greeting, a text that evaluates Greeting; evaluating it answers "?"
  // instead of looping.
  ASSERT_EQ("", m_file->SetFields(table, 1, {{greeting, clsHostValue::Text("Evaluate(Greeting)")}}));
  EXPECT_EQ("?", Eval("Evaluate(Greeting)"));
}

// Texts stay within the limit: a short calculation that would make a text of
// gigabytes answers 1200 before it asks for the memory, and the engine goes on.
TEST_F(CalcEngine, TextsThatWouldGrowPastTheLimitAnswer1200) {
  std::string tenfold = "\"xxxxxxxxxx\"";
  // Each Substitute wrapper makes the text ten times longer: it starts at 10 characters and
  // reaches 10^11 after ten rounds. It answers 1200 directly, and inside Evaluate it gives "?"
  // with EvaluationError 1200.
  for (int i = 0; i < 10; ++i) tenfold = "Substitute(" + tenfold + "; \"x\"; \"xxxxxxxxxx\")";
  EXPECT_EQ("#1200", Eval(tenfold));
  EXPECT_EQ("?", Eval("Evaluate(\"" + Substitute(tenfold, "\"", "\\\"") + "\")"));
  EXPECT_EQ("1200", Eval("EvaluationError(Evaluate(\"" + Substitute(tenfold, "\"", "\\\"") + "\"))"));
  // 10 MB, joined eight times over.
  std::string ten = "\"xxxxxxxxxx\"";
  // Six rounds give 10^7 characters, which is within the limit. Eight copies joined come to 8×10^7
  // and exceed it, and "1 + 1" afterwards shows the engine still works.
  for (int i = 0; i < 6; ++i) ten = "Substitute(" + ten + "; \"x\"; \"xxxxxxxxxx\")";
  EXPECT_EQ("10000000", Eval("Length(" + ten + ")"));
  EXPECT_EQ("#1200", Eval("Let(t = " + ten + "; t & t & t & t & t & t & t & t)"));
  EXPECT_EQ("2", Eval("1 + 1"));
}

// Nesting of every kind shares one budget that fits the stack: deep brackets,
// arguments, Let and Case, a calculation field with a deep formula that uses
// itself, and a text that evaluates itself inside deep brackets over and over.
TEST_F(CalcEngine, NestingOfEveryKindFitsTheStack) {
  long table = m_file->Catalogue().FindOccurrence("Contacts")->baseTableId;
  // Builds depth copies of open, then inner, then depth ')'; each open text must leave exactly one
  // bracket open. nested("If(1; ", 2, "x") is "If(1; If(1; x))".
  auto nested = [](const char* open, int depth, const char* inner) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += open;
    return text + inner + std::string(static_cast<size_t>(depth), ')');
  };
  stcFieldDef self;
  self.name = "Self";
  self.kind = kFieldCalculation;
  self.type = kValueText;
  self.stored = false;
  // Self sits 250 If calls deep inside its own formula, so the recursion adds that depth at every
  // level and must still end in 1219 within the stack.
  self.formula = nested("If(1; ", 250, "Self");
  ASSERT_EQ("", m_file->AddField(table, self));
  // A text that evaluates itself inside forty calls each time.
  long greeting = m_file->Catalogue().FindField(table, "Greeting")->id;
  // Stored in Greeting itself, so each evaluation adds 40 Upper calls before it evaluates Greeting
  // again.
  const std::string selfEvaluating = nested("Upper(", 40, "Evaluate(Greeting)");
  ASSERT_EQ("", m_file->SetFields(table, 1, {{greeting, clsHostValue::Text(selfEvaluating)}}));

  struct {
    std::string calculation;
    const char* expected;
  } const cases[] = {
      {nested("(", 5000, "1"), "#1200"},
      {nested("If(1; ", 5000, "1"), "#1200"},
      {nested("Upper(", 5000, "1"), "#1200"},
      {nested("Case(0; 1; ", 5000, "1"), "#1200"},
      {nested("Let(a = 1; ", 5000, "1"), "#1200"},
      {nested("1 + (2 * ", 5000, "1"), "#1200"},
      {nested("(", 250, "1"), "1"},
      {nested("If(1; ", 250, "2"), "2"},
      {"Self", "#1219"},
      {"Evaluate(Greeting)", "?"},
      {"Evaluate(\"Self\") & EvaluationError(Evaluate(\"Self\"))", "?1219"},
  };
  for (const auto& c : cases) {
    std::string answer;
    // Each case runs on its own thread with kEngineStack bytes; answer is written there and read
    // only after the join.
    RunOnStack(kEngineStack, [&] { answer = Eval(c.calculation); });
    // Only the first 60 characters are printed, because these calculations run to tens of
    // thousands of characters.
    EXPECT_EQ(c.expected, answer) << c.calculation.substr(0, 60);
  }
}

TEST_F(CalcEngine, GetNamesAndSchemaFunctions) {
  // These settings are changed after SetUp built the context. The expected
  // Get(CurrentHostTimeStamp) is 3600 s after Get(CurrentTimeStamp), and each
  // Get(SystemNICAddress) value is separated by a return.
  m_settings.hostOffset = 3600;
  m_settings.nicAddresses = {"00:11:22:33:44:55", "66:77:88:99:aa:bb"};
  m_settings.ipAddresses = {"192.168.1.10"};
  m_settings.privilegeSetName = "[Full Access]";
  m_settings.userName = "Ada L";
  RunCases(
      {
          {"Get(FileName)", "Contacts"},
          {"get ( filename )", "Contacts"},
          {"Get(LayoutName) & \"|\" & Get(LayoutTableName) & \"|\" & Get(RecordID)", "Contacts|Contacts|1"},
          {"Get(CurrentTimeStamp)", "6/15/2024 14:05:09"},
          {"Get(CurrentHostTimeStamp)", "6/15/2024 15:05:09"},
          {"Get(UserName) & Get(AccountName) & Get(PrivilegeSetName) & Get(CurrentPrivilegeSetName)",
           "Ada LAdmin[Full Access][Full Access]"},
          {"Get(SystemNICAddress)", "00:11:22:33:44:55\r66:77:88:99:aa:bb"},
          {"GetValue(Get(SystemNICAddress); 1) & Get(SystemIPAddress)", "00:11:22:33:44:55192.168.1.10"},
          {"TableNames(Get(FileName)) & TableIDs(\"contacts\")", "Contacts1000001"},
          {"LayoutNames(\"\") & LayoutIDs(Get(FileName))", "Contacts2000001"},
          {"TableNames(\"Not Open\") & FieldNames(\"Not Open\"; \"Contacts\")", ""},
          {"FieldType(Get(FileName); \"Contacts::Born\")", "Standard Date Indexed 1"},
          {"FieldType(Get(FileName); \"Born\")", "Standard Date Indexed 1"},
          {"FieldType(Get(FileName); \"Contacts::Nope\") & FieldType(Get(FileName); \"Nope::Born\")", ""},
          {"ValueCount(FieldNames(Get(FileName); \"Contacts\"))", "6"},  // the layout wins
          {"FieldIDs(Get(FileName); \"Contacts\")", "1\r2\r3\r4\r10\r11"},
      },
      [this](const std::string& c) { return Eval(c); });
  // Compared with the text ExpectedFilePath derives from the file's actual path, which lies in a
  // temp folder and so cannot be written into the table.
  EXPECT_EQ(ExpectedFilePath(m_file->Path()), Eval("Get(FilePath)"));
}
