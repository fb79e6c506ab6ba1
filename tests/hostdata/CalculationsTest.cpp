// Host calculations through the emulated host: DoEvaluate in both forms, its
// error texts and its quiet mode, and the Full Access test.
#include "hostdata/Calculations.h"

#include <gtest/gtest.h>

#include "tests/hostdata/HostDataHarness.h"

namespace {

using hostdatatest::Items;
using hostdatatest::U;
using hostdatatest::U8;

// Each test starts under host profile 11, which the harness sets, with the Sales fixture open in
// front and env attached to it.
class Calculations : public hostdatatest::XHostDataTest {
 protected:
  Calculations() { Open(kFixtureTwoOccurrences, "Sales"); }
};

// A case expects success when its error text is empty; result is the text the output holds
// afterwards.
TEST_F(Calculations, TextFormAnswersTheValueOrTheHostsError) {
  struct {
    const char* calculation;
    const char* result;
    const char* error;
  } const cases[] = {
      {"1 + 2", "3", ""},
      {"Get(FileName) & \" \" & Get(LayoutName)", "Sales Invoice List", ""},
      {"\"\"", "", ""},
      // The host answers no text with its error: the text comes from the error list.
      {"Nonexistent Field", "", "Error Evaluating; FileMaker Error: Field is missing (102)"},
      {"\"open", "", "Error Evaluating; FileMaker Error: Text constant must end with a quotation mark (1206)"},
      {"Get(NoSuchThing)", "", "Error Evaluating; FileMaker Error: This parameter is an invalid Get function parameter (1215)"},
      {"", "untouched", "You must specify a Calculation."},
  };
  // Every case starts with "untouched" in the output. Only the empty calculation leaves it there,
  // so that refusal comes before the output is cleared; every other case, failing ones included,
  // expects the output cleared.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.calculation);
    UniString result = U("untouched");
    EXPECT_EQ(U8(DoEvaluate(env, U(c.calculation), &result, false)), c.error);
    EXPECT_EQ(U8(result), c.result);  // cleared before the host is asked
  }
  // With both the calculation empty and the output null, the calculation message wins, so the
  // calculation is checked before the output pointer.
  EXPECT_EQ(U8(DoEvaluate(env, UniString(), static_cast<UniString*>(nullptr), false)),
            "You must specify a Calculation.");
  EXPECT_EQ(U8(DoEvaluate(env, U("1"), static_cast<UniString*>(nullptr), false)), "Output String is NULL.");

  // An environment the host never attached: no file to evaluate in.
  fmx::ExprEnv detached;
  UniString result;
  // A detached environment makes the host answer error 100. The quiet flag changes only logging,
  // not the returned error text.
  EXPECT_EQ(U8(DoEvaluate(detached, U("1"), &result, true)), "Error Evaluating; FileMaker Error: File is missing (100)");
}

// The first case, where the host gives its own text, expects "Error Evaluating:" followed by that
// text. The other two cases get no text from the host and take their words from the error list,
// behind "Error Evaluating;". Codes -1 and 305 have no entry in the list, so both become "Unknown
// Error".
TEST_F(Calculations, AHostErrorWithItsOwnTextKeepsIt) {
  struct {
    fmx::errcode code;
    const char* hostText;
    const char* error;
  } const cases[] = {
      {1200, "Nesting too deep", "Error Evaluating: FileMaker Error: Nesting too deep (1200)"},
      {-1, "", "Error Evaluating; FileMaker Error: Unknown Error (-1)"},
      {305, "", "Error Evaluating; FileMaker Error: Unknown Error (305)"},
  };
  for (const auto& c : cases) {
    // The evaluator replaces the host's evaluation for the rest of this test. It captures the
    // current case by reference, so each pass answers with that case's text and code.
    bridge.SetEvaluator([&c](const fmx::ExprEnv&, const fmx::Text&, fmx::Data& result) {
      fmx::Text text;
      text.Assign(c.hostText);
      result.SetAsText(text, fmx::Locale());
      return c.code;
    });
    UniString result;
    EXPECT_EQ(U8(DoEvaluate(env, U("1"), &result, true)), c.error);
    EXPECT_EQ(U8(result), "");  // the host's text never becomes the result
  }
}

// The list is filled in advance to show that DoEvaluate clears it: only the three layout names
// remain afterwards.
TEST_F(Calculations, ListFormGivesOneItemPerValue) {
  UniStringList items;
  items.Add(U("left over"));
  EXPECT_EQ(U8(DoEvaluate(env, U("LayoutNames(Get(FileName))"), &items, false)), "");
  EXPECT_EQ(Items(items), (std::vector<std::string>{"Invoice List", "Archive", "Note List"}));
  // Two returns in a row give an empty middle item, so empty values between returns are kept as
  // items.
  EXPECT_EQ(U8(DoEvaluate(env, U("\"a\" & ¶ & ¶ & \"c\""), &items, false)), "");
  EXPECT_EQ(Items(items), (std::vector<std::string>{"a", "", "c"}));

  EXPECT_EQ(U8(DoEvaluate(env, U("Nonexistent Field"), &items, false)),
            "Error Evaluating; FileMaker Error: Field is missing (102)");
  // On an error the list is left empty, not holding the previous answer.
  EXPECT_TRUE(Items(items).empty());
  EXPECT_EQ(U8(DoEvaluate(env, U("1"), static_cast<UniStringList*>(nullptr), false)), "Output List is NULL.");
}

TEST_F(Calculations, AQuietCallWritesNothingToTheLog) {
  hostdatatest::XDebugCapture log(dlFull);
  UniString result;
  UniStringList items;
  DoEvaluate(env, U("Nonexistent Field"), &result, true);
  DoEvaluate(env, U("1"), &items, true);
  EXPECT_EQ(log.Count(), 0u) << log.Text();

  // Traced: the first 100 characters of the calculation, and the error.
  const std::string longCalculation = "Nonexistent Field & \"" + std::string(120, 'x') + "\"";
  // The calculation is 142 characters long: a 21-character prefix, 120 x's and a closing quote.
  // The trace therefore shows the prefix and 79 x's.
  DoEvaluate(env, U(longCalculation), &result, false);
  const std::string lines = log.Text();
  EXPECT_NE(lines.find("DoEvaluate (UniString): Evaluate (first 100 chars): " + longCalculation.substr(0, 100) + "\n"),
            std::string::npos)
      << lines;
  EXPECT_NE(lines.find("DoEvaluate (UniString): Error Evaluating; FileMaker Error: Field is missing (102)"),
            std::string::npos);
}

// These cases show that the brackets are required, letter case is ignored and surrounding spaces
// are trimmed: " [full access] " counts, but "Full Access" without brackets does not.
TEST_F(Calculations, FullAccessIsThePrivilegeSetFullAccessInAnyCase) {
  struct {
    const char* privilegeSet;
    bool fullAccess;
  } const cases[] = {
      {"[Full Access]", true},
      {" [full access] ", true},
      {"Full Access", false},
      {"[Data Entry Only]", false},
      {"", false},
  };
  // Host 11 asks Get(CurrentPrivilegeSetName), older hosts Get(PrivilegeSetName).
  for (const char* profile : {"10", "11"}) {
    UseProfile(profile);
    for (const auto& c : cases) {
      settings.privilegeSet = c.privilegeSet;
      EXPECT_EQ(RunningUnderFullAccess(env), c.fullAccess) << profile << " \"" << c.privilegeSet << "\"";
    }
  }
  // The privilege set is set to Full Access so that the false below can only come from the failed
  // evaluation in the detached environment, not from the name.
  settings.privilegeSet = "[Full Access]";
  hostdatatest::XDebugCapture log(dlWarning);
  fmx::ExprEnv detached;
  EXPECT_FALSE(RunningUnderFullAccess(detached));
  EXPECT_NE(log.Text().find("RunningUnderFullAccess: Evaluation returned an error: 100"), std::string::npos);
}

}  // namespace
