// The calculation engine inside the emulated host: ExprEnv::Evaluate, the
// current environment, and calculations that call a plug-in's functions.
#include <gtest/gtest.h>

#include "host/Fixtures.h"
#include "host/FunctionRegistry.h"
#include "host/HostBridge.h"
#include "host/HostCalc.h"
#include "host/HostCallbacks.h"
#include "host/HostSettings.h"
#include "host/MessageDriver.h"
#include "tests/support/TestEnv.h"

namespace {

using namespace zqvhost;

fmx::Text T(const std::string& s) {
  fmx::Text t;
  t.Assign(s.c_str(), static_cast<fmx::uint32>(s.size()), fmx::Text::kEncoding_UTF8);
  return t;
}

class HostCalc : public ::testing::Test {
 protected:
  HostCalc() : bridge(registry), wiring(bridge, settings, registry, files) {
    settings.SetClock(1718460309);  // 2024-06-15 14:05:09 UTC
  }

  void OpenFixture() {
    std::unique_ptr<clsDatabaseFile> file;
    ASSERT_EQ("", CreateFixture(kFixtureOneTable, zqvtest::MakeTempDir("hostcalc") + "/Audit.zqvdb", &file));
    ASSERT_EQ("", files.Adopt(std::move(file)));
  }

  // Evaluates in the front window; "#" and the code on an error.
  std::string Eval(const std::string& calculation) {
    clsHostValue result;
    int code = wiring.EvaluateInFront(calculation, &result);
    return code ? "#" + std::to_string(code) : result.AsText();
  }

  clsHostSettings settings;
  clsFunctionRegistry registry;
  clsHostBridge bridge;
  clsOpenFiles files;
  clsHostCalcWiring wiring;
};

// A function that leaves its result alone.
fmx::errcode Untouched(fmx::int16, const fmx::ExprEnv&, const fmx::DataVect&, fmx::Data&) { return 0; }

}  // namespace

TEST_F(HostCalc, ExprEnvEvaluatesInTheFrontWindow) {
  fmx::ExprEnv env;
  EXPECT_EQ(100, clsHostCallbacks::AttachCurrentEnvironment(env));  // no file open
  fmx::Data result;
  EXPECT_EQ(100, env.Evaluate(T("1+1"), result));

  OpenFixture();
  ASSERT_EQ(0, clsHostCallbacks::AttachCurrentEnvironment(env));
  ASSERT_EQ(0, env.Evaluate(T("Get(FileName) & \" \" & Get(LayoutName) & \" \" & First Name"), result));
  EXPECT_EQ("Audit Contacts Ada", result.GetAsText().GetUTF8());
  ASSERT_EQ(0, env.Evaluate(T("ZQV Audit Timestamp"), result));
  EXPECT_EQ(fmx::Data::kDTTimeStamp, result.GetNativeType());
  EXPECT_EQ(2024, result.GetAsTimeStamp().GetYear());
  EXPECT_EQ(9, result.GetAsTimeStamp().GetSec());
  ASSERT_EQ(0, env.Evaluate(T("Amount"), result));
  EXPECT_EQ(fmx::Data::kDTNumber, result.GetNativeType());
  EXPECT_EQ("12.5", result.GetAsText().GetUTF8());
  ASSERT_EQ(0, env.Evaluate(T("Get(CurrentTimeStamp)"), result));
  EXPECT_EQ("6/15/2024 14:05:09", result.GetAsText().GetUTF8());

  // An error leaves the result empty, so that the caller names the code.
  EXPECT_EQ(102, env.Evaluate(T("No Such Field"), result));
  EXPECT_TRUE(result.GetAsText().IsEmpty());

  // An environment whose file has been closed finds no file.
  ASSERT_EQ("", files.Close("Audit"));
  EXPECT_EQ(100, env.Evaluate(T("1+1"), result));
}

TEST_F(HostCalc, CalculationsCallThePlugInsFunctions) {
  OpenFixture();
  clsMessageDriver driver(settings, registry);
  ASSERT_EQ("", driver.Load(ZQV_FIXTURE_PLUGIN));
  fmx::int32 answer = 0;
  ASSERT_EQ("", driver.Init(&answer));
  ASSERT_EQ(52, answer);

  // Arguments arrive with their own types: time stamp 5, text 1, number 2,
  // date 3, time 4.
  EXPECT_EQ("5:6/15/2024 14:05:09|1:Ada|2:12.5|3:12/10/1815|4:7:30:00",
            Eval("Fixture_Echo(ZQV Audit Timestamp; First Name; Amount; Born; Alarm)"));
  EXPECT_EQ("6", Eval("fixture_add(2, 3) + 1"));
  EXPECT_EQ("#1201", Eval("Fixture_Add(1)"));
  EXPECT_EQ("#1202", Eval("Fixture_Add(1; 2; 3)"));
  EXPECT_EQ("#1200", Eval("Fixture_Throw"));
  // The callback's environment is bound to the calculation's file, layout and record.
  EXPECT_EQ("Contacts 1 Ada", Eval("Fixture_Env(\"Get(LayoutName) & \\\" \\\" & Get(RecordID) & \\\" \\\" & First Name\")"));
  // A function without arguments needs no parentheses.
  EXPECT_EQ("init=1", Eval("Fixture_Status").substr(0, 6));
  EXPECT_EQ("init=1", Eval("Left(Fixture_Status; 6)"));
  EXPECT_EQ("1", Eval("EvaluationError(Evaluate(\"Fixture_Nope(1)\")) = 1208"));

  // A result the callback leaves alone is an empty text.
  stcRegisteredFunction untouched;
  untouched.pluginId = fmx::QuadChar('Z', 'Q', 'V', 't');
  untouched.functionId = 1;
  untouched.name = T("Test_Untouched");
  untouched.prototype = T("Test_Untouched");
  untouched.callback = &Untouched;
  ASSERT_EQ(0, registry.Register(untouched));
  EXPECT_EQ("1", Eval("IsEmpty(Test_Untouched) and Test_Untouched & \"x\" = \"x\""));

  ASSERT_EQ("", driver.Shutdown());
  EXPECT_EQ("#1208", Eval("Fixture_Add(1; 2)"));
}

// A calculation is parsed once and kept; what it names may change meanwhile.
// Each change below must reach the next evaluation of the same text.
TEST_F(HostCalc, AKeptCalculationFollowsChangesOfTheFileAndTheFunctions) {
  OpenFixture();
  clsDatabaseFile* file = files.Find("Audit");
  ASSERT_NE(file, nullptr);
  const stcOccurrence* contacts = file->Catalogue().FindOccurrence("Contacts");
  ASSERT_NE(contacts, nullptr);
  const long occurrenceId = contacts->id;
  const long tableId = contacts->baseTableId;

  // A field added after the text failed, and a calculation field in it.
  EXPECT_EQ("#102", Eval("Nickname"));
  stcFieldDef nickname;
  nickname.name = "Nickname";
  nickname.kind = kFieldCalculation;
  nickname.stored = false;
  nickname.formula = "First Name & \"!\"";
  ASSERT_EQ("", file->AddField(tableId, nickname));
  EXPECT_EQ("Ada!", Eval("Nickname"));
  EXPECT_EQ("Ada!", Eval("Nickname"));

  // An occurrence renamed: its old name no longer resolves, the new one does.
  EXPECT_EQ("Ada", Eval("Contacts::First Name"));
  ASSERT_EQ("", file->RenameOccurrence(occurrenceId, "People"));
  EXPECT_EQ("#102", Eval("Contacts::First Name"));
  EXPECT_EQ("Ada", Eval("People::First Name"));

  // A function registered, then unregistered, under a text kept all along.
  const std::string call = "Test_Untouched & \"x\"";
  EXPECT_EQ("#102", Eval(call));
  stcRegisteredFunction untouched;
  untouched.pluginId = fmx::QuadChar('Z', 'Q', 'V', 't');
  untouched.functionId = 1;
  untouched.name = T("Test_Untouched");
  untouched.prototype = T("Test_Untouched");
  untouched.callback = &Untouched;
  ASSERT_EQ(0, registry.Register(untouched));
  EXPECT_EQ("x", Eval(call));
  ASSERT_EQ(0, registry.Unregister(untouched.pluginId, untouched.functionId));
  EXPECT_EQ("#102", Eval(call));

  // The same text in another file resolves against that file.
  std::unique_ptr<clsDatabaseFile> other;
  ASSERT_EQ("", CreateFixture(kFixtureTwoOccurrences, zqvtest::MakeTempDir("hostcalc") + "/Other.zqvdb", &other));
  ASSERT_EQ("", files.Adopt(std::move(other)));
  EXPECT_EQ("#102", Eval("People::First Name"));
}
