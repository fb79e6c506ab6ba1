// The Specify Custom Field dialog: the checks of OK in their order, names
// kept to the form an entry and a log column can carry, the "<CR>" marker
// both ways, verification by the host, and the insert buttons.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hostdata/FMError.h"
#include "tests/dialogs/SetupDialogFixture.h"

namespace {

using namespace dialogstest;
using namespace CustomFieldDlgID;

// The refusal shown when the trimmed name matches one of these, ignoring case, as " machine
// ADDRESS " and "file name" show.
const char kReserved[] =
    "You cannot use any of the following reserved Field Names:\r\rID, Local Timestamp, Host Timestamp, User Name, "
    "Account Name, Privilege Set, Action, Field Name, Field ID, Field Type, Field Value, Record ID, Table Name, "
    "Table ID, Layout Name, Layout ID, Machine Address, Notes";
// The refusal for any name holding "=", a double quote, a line break, or the marker in any case,
// such as "x<cr>y".
const char kForbidden[] = "The Custom Field name cannot contain \"=\", a double quote, a line break or \"<CR>\".";
const char kNoCalculation[] = "You must define a Calculation for the Custom Field.";

// Runs the sub-dialog through the setup helper, with one helper to script its window and one to
// replace an edit's text.
class CustomFieldDialogTest : public SetupDialogTest {
 protected:
  // Runs the sub-dialog on the name, calculation and entries in use; the
  // answer, with name and calculation as it left them.
  bool Specify(std::string* name, std::string* calculation, const std::vector<std::string>& inUse) {
    clsSetupDialogHelper helper(U("Shop"));
    UniString n = U(*name);
    UniString c = U(*calculation);
    UniStringList entries = Lines(inUse);
    // Name and calculation are copied back whatever the answer, so the Cancel test can check that
    // a refusal leaves them as they came in, apart from the marker's case.
    const bool accepted = helper.ShowSpecifyCustomFieldDialog(&n, &c, &entries);
    *name = Utf8(n);
    *calculation = Utf8(c);
    return accepted;
  }

  static XDWScript Dialog(const std::string& name) {
    return std::move(XDWScript(name).ExpectTitle(U("Specify Custom Field")).ExpectControl(Calculation));
  }
  // Replaces the text of an edit as a user does: select it all, type.
  static void Retype(XDWScript& script, long id, const std::string& text) {
    // Selecting everything first makes typing replace the old text; an empty text uses Backspace
    // instead, because typing nothing would leave the selection in place.
    script.Do([id](XDWScriptContext& c) { c.Side().SelectText(id, 0, c.Window()->GetEditText(id).Length()); },
              "select all of " + std::to_string(id));
    if (!text.empty()) script.Type(id, U(text));
    if (text.empty()) script.Key(id, kDWKeyBackspace);
  }
};

// All attempts run in one window: OK refuses an empty or blank name, then a reserved name,
// forbidden characters, a name already in use, an empty calculation, and then a calculation the
// host refuses, and it accepts only the last attempt.
TEST_F(CustomFieldDialogTest, OKChecksInOrderAndStoresTheNameTrimmed) {
  struct stcAttempt {
    const char* name;
    const char* calculation;  // lines joined by CR
    bool verify;
    const char* refusal;  // null: accepted
  };
  const std::string hostError = "Error Evaluating; FileMaker Error: " + Utf8(FMError(1204));
  const stcAttempt attempts[] = {
      {"", "1", true, "You must specify a Name for the Custom Field."},
      {"   ", "1", true, "You must specify a Name for the Custom Field."},
      {" machine ADDRESS ", "1", true, kReserved},
      {"file name", "1", true, kReserved},
      {"ID", "", true, kReserved},
      {"A=B", "1", true, kForbidden},
      {"Say \"hi\"", "1", true, kForbidden},
      {"x<cr>y", "1", true, kForbidden},
      {" dept ", "1", true,
       "The Custom Field name \"dept\" is already in use.\r\rPlease choose a different name for the Custom Field."},
      {"Area", "", true, kNoCalculation},
      {"Area", "  \r ", false, kNoCalculation},
      {"Area", "Bad(", true, nullptr},  // the host refuses it
      {" Area ", "If ( 1 ;\r\"a\" )", true, nullptr},
  };
  // Only "Bad(" fails, with code 1204 and an empty answer, so the result carries no text.
  host.evaluate = [](const std::string& calculation, std::string* answer) -> fmx::errcode {
    if (calculation == "Bad(") {
      *answer = "";
      return 1204;
    }
    return 0;
  };
  XDWScript script = Dialog("attempts");
  std::vector<XDWScript> messages;
  for (const stcAttempt& a : attempts) {
    Retype(script, Name, a.name);
    script.Do([](XDWScriptContext& c) { c.Window()->ClearMultiLineEdit(Calculation); }, "empty the calculation");
    // An empty calculation types nothing, leaving the edit just cleared.
    if (*a.calculation) script.Type(Calculation, U(a.calculation));
    script.Do(
        [verify = a.verify](XDWScriptContext& c) { c.Window()->UpdateControlValue(Verify, verify ? 1 : 0); },
        "set Verify");
    script.Click(OK);
    if (a.refusal) messages.push_back(Message(a.refusal));
    // "Bad(" passes every check of the dialog, so its only message is the host's error, queued
    // after any refusal.
    if (std::string(a.calculation) == "Bad(")
      messages.push_back(Message("There seems to be an error in the Calculation:\r\r" + hostError));
  }
  // The dialog first; each refusal's message box opens while it runs.
  driver.Expect(std::move(script));
  // Message boxes are queued after the dialog in the order the refusals occur.
  for (XDWScript& message : messages) driver.Expect(std::move(message));

  std::string name = "New";
  std::string calculation;
  // The entry "Dept=Get(AccountName)" makes "Dept" a name in use: the part before "=" is compared,
  // after trimming the new name.
  ASSERT_TRUE(Specify(&name, &calculation, {"Dept=Get(AccountName)"}));
  EXPECT_EQ(name, "Area");
  // The entry form joins lines with the "<CR>" marker, while the host verified the text with a
  // carriage return; only "Bad(" and the accepted attempt were evaluated, since earlier ones stop
  // before verification and one has Verify off.
  EXPECT_EQ(calculation, "If ( 1 ;<CR>\"a\" )");
  // Verified with a carriage return between the lines.
  EXPECT_EQ(host.evaluated, (std::vector<std::string>{"Bad(", "If ( 1 ;\r\"a\" )"}));
}

// "<cr>", "<CR>" and "<Cr>" each split lines; the trailing marker adds no line, so the dialog
// shows four lines, the second empty, and OK writes every marker back as "<CR>" with no trailing
// one.
TEST_F(CustomFieldDialogTest, TheLineBreakMarkerInAnyCaseShowsLinesAndComesBackInOneForm) {
  driver.Expect(Dialog("marker")
                    .Do(
                        [](XDWScriptContext& c) {
                          UniStringList lines;
                          c.Window()->GetMultiLineEditText(Calculation, &lines);
                          EXPECT_EQ(Utf8(lines.Text(leNone, U("|"))), "Case ( a ;||1 ;|2 )");
                          EXPECT_EQ(Utf8(c.Window()->GetEditText(Name)), "Dept");
                        },
                        "check the lines")
                    .Click(OK));
  std::string name = "Dept";
  std::string calculation = "Case ( a ;<cr><CR>1 ;<Cr>2 )<CR>";
  ASSERT_TRUE(Specify(&name, &calculation, {}));
  EXPECT_EQ(calculation, "Case ( a ;<CR><CR>1 ;<CR>2 )");
  EXPECT_EQ(host.evaluated, (std::vector<std::string>{"Case ( a ;\r\r1 ;\r2 )"}));
}

// Both endings answer false and keep the name, though the calculation still comes back with its
// marker in the one form; nothing is evaluated.
TEST_F(CustomFieldDialogTest, CancelAndTheCloseBoxLeaveNameAndCalculationAsTheyWere) {
  for (bool closeBox : {false, true}) {
    XDWScript script = Dialog("cancel");
    script.Type(Name, U("x"));
    if (closeBox)
      script.CloseBox();
    else
      script.Click(Cancel);
    driver.Expect(std::move(script));
    std::string name = "Dept";
    std::string calculation = "a<cr>b";
    EXPECT_FALSE(Specify(&name, &calculation, {}));
    EXPECT_EQ(name, "Dept");
    EXPECT_EQ(calculation, "a<CR>b");
  }
  EXPECT_TRUE(host.evaluated.empty());
}

// An attach answer of 3 makes Verify fail before any evaluation; the message names the error, and
// the scripted Cancel then ends the dialog with a false answer.
TEST_F(CustomFieldDialogTest, VerifyWithoutAnEnvironmentSaysSo) {
  host.attachAnswer = 3;
  driver.Expect(Dialog("no environment").Type(Name, U("Zone")).Type(Calculation, U("1")).Click(OK).Click(Cancel));
  driver.Expect(Message("Could not get a Calculation Environment to Verify the Calculation; FMError: " +
                        Utf8(FMError(3))));
  std::string name, calculation;
  EXPECT_FALSE(Specify(&name, &calculation, {}));
  EXPECT_TRUE(host.evaluated.empty());
}

// Selecting 1 to 2 covers "b", so the pilcrow replaces it, and each later button inserts its
// character at the caret after the previous one.
TEST_F(CustomFieldDialogTest, TheInsertButtonsTypeTheirCharacterAtTheCaret) {
  driver.Expect(Dialog("insert")
                    .Type(Calculation, U("ab"))
                    .SelectText(Calculation, 1, 2)
                    .Click(Pilcrow)
                    .Click(NotEqual)
                    .Click(GreaterOrEqual)
                    .Click(LessOrEqual)
                    .Click(OK));
  std::string name = "Ops";
  std::string calculation;
  ASSERT_TRUE(Specify(&name, &calculation, {}));
  EXPECT_EQ(calculation, "a\u00b6\u2260\u2265\u2264");
}

}  // namespace
