// The configuration dialog on the headless back end: the tab it opens on,
// the hidden Debug tab, the debug level applied at once, what OK and Cancel
// keep, the guard of Show, and that no stored secret reaches the window or
// the log.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/HostCall.h"
#include "core/OSVersion.h"
#include "dialogs/NewCfgDlg.h"
#include "dynwin/DynamicWindow.h"
#include "dynwin/mem/DWMemBackEnd.h"
#include "files/OSServices.h"
#include "prefs/Prefs.h"
#include "tests/dialogs/DialogsTestSupport.h"

namespace {

using namespace dialogstest;

// The window title every script built by Dialog() checks before its first step runs.
const char kTitle[] = "ZQV Audit - A FileMaker Pro Plug-in";

// Looks a control up by ID in the window's layout and answers null when the layout lacks it, so a
// test can tell that an optional part such as the Debug page was left out.
const clsDWLayoutObject* Object(XDWScriptContext& c, long id) {
  bool found = false;
  const clsDWLayoutObject* object = c.Window()->GetLayout().FindControlWithID(id, found);
  return found ? object : nullptr;
}

// The page the tab control shows (0-based), as the back end has it.
int ShownPage(XDWScriptContext& c) {
  // Read from the back end's record and not from the layout: the layout's value counts tabs from 1
  // (0 when no tab was named), the shown page counts from 0, and the cases check both, answering
  // -1 when the back end has no tab control.
  const stcDWMemControl* tabs = XDWMemWindow::Of(*c.Window())->Control(CfgDlgID::Tabs);
  return tabs ? tabs->intValue : -1;
}

// The shared fixture with one helper to show the dialog, one to script its window and two to check
// the debug header it writes.
class ConfigDialogTest : public DialogsTest {
 protected:
  // Shows a new dialog object on the tab and answers what Show answered.
  std::string Show(const std::string& tab) {
    // A fresh dialog object on every call, so no state from one case's Show carries into the next.
    clsNewCfgDlg dialog;
    return Utf8(dialog.Show(UniString(tab.c_str())));
  }

  static XDWScript Dialog(const std::string& name) {
    // The chained builder calls return a reference, so std::move turns the result into a value the
    // caller can queue.
    return std::move(XDWScript(name).ExpectTitle(UniString(kTitle)).ExpectControl(CfgDlgID::Tabs));
  }

  // The debug header the dialog writes when a level is chosen.
  std::vector<std::string> Header(const std::string& level) {
    // The OS line is made by the same call the dialog uses, so the expected text matches on any
    // machine; the last line matches only while g_ustrFMVersionStr holds "ZQVHost Pro 11.0v1", as
    // the level test sets it.
    return {"Debug Level Set to \"" + level + "\"", "*** ZQV Audit v.1.0.3",
            "*** " + std::string(GetOSVersionText(nullptr, nullptr, nullptr).c_str()),
            "*** FileMaker Version: ZQVHost Pro 11.0v1"};
  }

  // The log's lines that end with one of the header's texts, or begin the
  // time stamp line, in order.
  std::vector<std::string> HeaderLines() {
    // For each captured line, the first marker found keeps the text from that marker on, which
    // drops the log's time-stamp prefix; "*** " also catches the "*** File DateTime Stamp:" line,
    // so a four-line header yields five entries.
    std::vector<std::string> found;
    for (const UniString& line : capture->Lines()) {
      const std::string text = Utf8(line);
      for (const char* part : {"Debug Level Set to", "*** "}) {
        const std::size_t at = text.find(part);
        if (at != std::string::npos) {
          found.push_back(text.substr(at));
          break;
        }
      }
    }
    return found;
  }
};

// Matching ignores case and surrounding spaces (" about " opens About), Show answers the text as
// given except that an unknown name answers "", and only a text naming Debug adds the Debug page
// and its own button row.
TEST_F(ConfigDialogTest, OpensOnTheTabTheTextNames) {
  struct stcCase {
    const char* tab;
    int value;          // the tab control's value in the layout
    int shown;          // the page shown
    const char* answer;
    bool debug;
  } cases[] = {
      {"", 1, 0, "", false},
      {"Basics", 1, 0, "Basics", false},
      {" about ", 2, 1, " about ", false},
      {"ABOUT", 2, 1, "ABOUT", false},
      {"debug", 3, 2, "debug", true},
      {"nonsense", 0, 0, "", false},
  };
  for (const stcCase& t : cases) {
    SCOPED_TRACE(t.tab);
    // The script is queued before Show, and the driver plays it on the window Show opens; Cancel
    // ends each case.
    driver.Expect(Dialog(t.tab)
                      .Do(
                          [&t](XDWScriptContext& c) {
                            EXPECT_EQ(Object(c, CfgDlgID::Tabs)->intValue, t.value);
                            EXPECT_EQ(ShownPage(c), t.shown);
                            EXPECT_EQ(Object(c, CfgDlgID::DebugPage) != nullptr, t.debug);
                            // The button row ID differs with and without the Debug page, and
                            // exactly one of the two is present.
                            EXPECT_NE(Object(c, t.debug ? CfgDlgID::ButtonRowWithDebug : CfgDlgID::ButtonRow),
                                      nullptr);
                          },
                          "check the tabs")
                      .Click(CfgDlgID::Cancel));
    EXPECT_EQ(Show(t.tab), t.answer);
  }
}

// Shift and Control held together add the Debug page yet leave the first tab chosen (value 1, page
// 0); either key alone adds nothing.
TEST_F(ConfigDialogTest, ShiftAndControlHeldShowTheDebugTabWithoutChoosingIt) {
  struct stcCase {
    std::vector<short> keys;
    bool debug;
  } cases[] = {
      {{kKeyCodeShift, kKeyCodeControl}, true},
      {{kKeyCodeShift}, false},
      {{kKeyCodeControl}, false},
  };
  for (const stcCase& t : cases) {
    // The keys are held before Show, so they are down when the dialog builds its layout.
    driver.HoldKeys(t.keys);
    driver.Expect(Dialog("keys")
                      .Do(
                          [&t](XDWScriptContext& c) {
                            EXPECT_EQ(Object(c, CfgDlgID::DebugPage) != nullptr, t.debug);
                            EXPECT_EQ(Object(c, CfgDlgID::Tabs)->intValue, 1);
                            EXPECT_EQ(ShownPage(c), 0);
                            const clsDWLayoutObject* row =
                                Object(c, t.debug ? CfgDlgID::ButtonRowWithDebug : CfgDlgID::ButtonRow);
                            ASSERT_NE(row, nullptr);
                            // Each row holds three children in order, a filler whose ID follows
                            // the row, then Cancel, then OK.
                            ASSERT_EQ(row->ChildCount(), 3u);
                            EXPECT_EQ(row->Child(0).lngID, t.debug ? CfgDlgID::ButtonRowFillWithDebug
                                                                   : CfgDlgID::ButtonRowFill);
                            EXPECT_EQ(row->Child(1).lngID, CfgDlgID::Cancel);
                            EXPECT_EQ(row->Child(2).lngID, CfgDlgID::OK);
                          },
                          "check the Debug tab")
                      .Click(CfgDlgID::Cancel));
    EXPECT_EQ(Show(""), "");
  }
}

// Each combo choice sets g_intDebugLevel at once, and Cancel keeps the last one.
TEST_F(ConfigDialogTest, TheDebugLevelHoldsTheMomentItIsChosenWhateverEndsTheDialog) {
  // Saved here and put back at the end, because the header's last line reads this global.
  const UniString version = g_ustrFMVersionStr;
  g_ustrFMVersionStr = UniString("ZQVHost Pro 11.0v1");
  // Starting from None makes the first choice, Error, a change that writes the header.
  g_intDebugLevel = dlNone;
  capture->Clear();
  std::vector<std::string> expected;
  // The path box is emptied first so the test can see that choosing a level fills it with the
  // environment's log file name.
  driver.Expect(Dialog("levels")
                    .Do([](XDWScriptContext& c) { c.Window()->UpdateEditText(CfgDlgID::DebugLogPath, UniString()); },
                        "empty the path box")
                    // None to Error: the header, and the path box filled.
                    .ChooseCombo(CfgDlgID::DebugLevel, 1)
                    .Do(
                        [&](XDWScriptContext& c) {
                          EXPECT_EQ(g_intDebugLevel, dlError);
                          EXPECT_EQ(Utf8(c.Window()->GetEditText(CfgDlgID::DebugLogPath)),
                                    "/logs/ZQV Audit Debug Log.txt");
                          expected = Header("Error");
                          std::vector<std::string> lines = HeaderLines();
                          // The four header lines plus the time stamp line, which comes last and
                          // varies; only its prefix is checked before it is dropped.
                          ASSERT_EQ(lines.size(), 5u);
                          EXPECT_EQ(lines[4].rfind("*** File DateTime Stamp: ", 0), 0u) << lines[4];
                          lines.pop_back();
                          EXPECT_EQ(lines, expected);
                          capture->Clear();
                        },
                        "check the header")
                    // The same level again writes nothing.
                    .Do([](XDWScriptContext& c) { c.Window()->UpdateControlValue(CfgDlgID::DebugLevel, 0); },
                        "show None without choosing it")
                    .ChooseCombo(CfgDlgID::DebugLevel, 1)
                    .Do([this](XDWScriptContext&) { EXPECT_EQ(HeaderLines().size(), 0u); }, "nothing written")
                    // Full, then None, which the log no longer takes.
                    .ChooseCombo(CfgDlgID::DebugLevel, 5)
                    .Do([this](XDWScriptContext&) {
                      EXPECT_EQ(g_intDebugLevel, dlFull);
                      ASSERT_EQ(HeaderLines().size(), 5u);
                      EXPECT_EQ(HeaderLines()[0], "Debug Level Set to \"Full\"");
                      capture->Clear();
                    })
                    .ChooseCombo(CfgDlgID::DebugLevel, 0)
                    .Do([this](XDWScriptContext&) {
                      EXPECT_EQ(g_intDebugLevel, dlNone);
                      EXPECT_EQ(HeaderLines().size(), 0u);
                    })
                    .ChooseCombo(CfgDlgID::DebugLevel, 4)
                    .Click(CfgDlgID::Cancel));
  EXPECT_EQ(Show("Debug"), "Debug");
  // Cancel keeps the level in effect and saves nothing.
  EXPECT_EQ(g_intDebugLevel, dlInfo);
  // An empty answer shows nothing was saved, since the environment wrote an empty file or none.
  EXPECT_EQ(PrefsFile(), "");
  g_ustrFMVersionStr = version;
}

// What the preferences hold after the dialog: "NoFullAccessAudit",
// "AddHelp", "ExtraDebugInfo" (-1 when the store does not have it).
struct stcBoxes {
  // Each field holds 1 or 0 for the stored boolean, or -1 when the store has no such name.
  int noFullAccess;
  int addHelp;
  int extra;
  bool operator==(const stcBoxes& o) const {
    return noFullAccess == o.noFullAccess && addHelp == o.addHelp && extra == o.extra;
  }
};

// Lets gtest print both sides of a failed comparison of two stcBoxes.
std::ostream& operator<<(std::ostream& os, const stcBoxes& b) {
  return os << "{" << b.noFullAccess << ", " << b.addHelp << ", " << b.extra << "}";
}

// Absence is checked first, because GetBooleanPref would answer its default of false and hide the
// difference between a missing value and a stored 0.
int Stored(const char* name) {
  if (!g_udtPrefs.PrefExists(UniString(name))) return -1;
  return g_udtPrefs.GetBooleanPref(UniString(name), false) ? 1 : 0;
}

stcBoxes StoredBoxes() { return {Stored("NoFullAccessAudit"), Stored("AddHelp"), Stored("ExtraDebugInfo")}; }

// OK stores every box its page shows: on Basics, clicking both boxes turns the defaults (0, 1)
// into {1, 0}, and ExtraDebugInfo stays -1 unless the Debug page was open. Cancel and the close
// box store nothing.
TEST_F(ConfigDialogTest, OKKeepsTheShownBoxesAndNothingElseEndsSavesThem) {
  struct stcCase {
    const char* name;
    const char* tab;
    std::vector<long> clicks;
    long end;  // the button clicked last; 0: the window's close box
    stcBoxes after;
    bool saved;
  } cases[] = {
      {"OK on Basics", "", {CfgDlgID::NoFullAccessAudit, CfgDlgID::AddHelp}, CfgDlgID::OK, {1, 0, -1}, true},
      {"OK unchanged", "About", {}, CfgDlgID::OK, {0, 1, -1}, true},
      {"OK on Debug", "Debug", {CfgDlgID::ExtraDebugInfo}, CfgDlgID::OK, {0, 1, 1}, true},
      {"Cancel", "", {CfgDlgID::NoFullAccessAudit, CfgDlgID::AddHelp}, CfgDlgID::Cancel, {-1, -1, -1}, false},
      {"close box", "Debug", {CfgDlgID::ExtraDebugInfo}, 0, {-1, -1, -1}, false},
  };
  for (const stcCase& t : cases) {
    SCOPED_TRACE(t.name);
    // An empty preferences file, loaded again, so each case starts from a store with none of the
    // three names.
    WritePrefs({});
    XDWScript script = Dialog(t.name);
    for (long id : t.clicks) {
      // A box on another page than the shown one is reached through its tab.
      script.SwitchTab(CfgDlgID::Tabs, id == CfgDlgID::ExtraDebugInfo ? 2 : 0).Click(id);
    }
    if (t.end)
      script.Click(t.end);
    else
      script.CloseBox();
    driver.Expect(std::move(script));
    Show(t.tab);
    EXPECT_EQ(StoredBoxes(), t.after);
    const std::string file = PrefsFile();
    // "AddHelp" serves as the sign that the file was written, since OK stores it in every saved
    // case.
    EXPECT_EQ(file.find("AddHelp") != std::string::npos, t.saved) << file;
  }
}

// Each case takes away exactly one condition, a privilege set other than Full Access, a failed
// attach, no call record, or product 3, and each must end Show before any window opens.
TEST_F(ConfigDialogTest, ShowsNothingToWhomTheHostDoesNotGrantFullAccess) {
  struct stcCase {
    const char* name;
    const char* privilegeSet;
    fmx::errcode attach;
    std::uint8_t product;
    bool callRecord;
  } cases[] = {
      {"data entry", "[Data Entry Only]", 0, 1, true},
      {"no state to attach", "[Full Access]", 101, 1, true},
      {"no call in progress", "[Full Access]", 0, 1, false},
      {"server", "[Full Access]", 0, 3, true},
  };
  for (const stcCase& t : cases) {
    SCOPED_TRACE(t.name);
    host.privilegeSet = t.privilegeSet;
    host.attachAnswer = t.attach;
    g_fudtFMProduct = t.product;
    // The null record is restored at the end of the loop body, so later cases still have the
    // stub's record.
    if (!t.callRecord) gFMX_ExternCallPtr = nullptr;
    const int level = g_intDebugLevel;
    // No script: a window shown would fail the test.
    EXPECT_EQ(Show("About"), "");
    EXPECT_TRUE(backEnd.Windows().empty());
    EXPECT_EQ(PrefsFile(), "");
    EXPECT_EQ(g_intDebugLevel, level);
    gFMX_ExternCallPtr = &host.record;
  }
}

// When the back end cannot make a window, Show still answers the tab text, logs both failure lines
// and saves nothing.
TEST_F(ConfigDialogTest, AWindowThatCannotBeMadeIsReportedAndNothingSaved) {
  backEnd.Failures().bolNewWindow = true;
  EXPECT_EQ(Show("about"), "about");
  EXPECT_NE(Log().find("CreateConfigDialog failed."), std::string::npos) << Log();
  EXPECT_NE(Log().find("Could not build configuration dialog!"), std::string::npos) << Log();
  EXPECT_EQ(PrefsFile(), "");
}

TEST_F(ConfigDialogTest, NoStoredSecretReachesTheWindowOrTheLog) {
  const std::string secret = "hunter2-s3cret";
  g_udtPrefs.SetStringPref(UniString("MailPassword"), UniString(secret.c_str()));
  // The save must answer an empty text before the test goes on.
  ASSERT_EQ(Utf8(g_udtPrefs.SavePrefs()), "");
  capture->Clear();
  driver.Expect(Dialog("secret")
                    .Do(
                        [&secret](XDWScriptContext& c) {
                          const XDWMemWindow* window = XDWMemWindow::Of(*c.Window());
                          // Every control's text and every list item is searched, so a secret held
                          // in any field, combo or list would be found.
                          for (long id : window->ControlOrder()) {
                            const stcDWMemControl* control = window->Control(id);
                            EXPECT_EQ(Utf8(control->ustrText).find(secret), std::string::npos) << id;
                            for (const UniString& item : control->vecItems)
                              EXPECT_EQ(Utf8(item).find(secret), std::string::npos) << id;
                          }
                        },
                        "look at every control")
                    .ChooseCombo(CfgDlgID::DebugLevel, 5)
                    .Click(CfgDlgID::ExtraDebugInfo)
                    .Click(CfgDlgID::OK));
  // Full level with ExtraDebugInfo on makes the log write as much as it can, and OK makes the
  // store save, so the checks below look at the most output the dialog produces.
  Show("Debug");
  EXPECT_EQ(Log().find(secret), std::string::npos) << Log();
  EXPECT_EQ(PrefsFile().find(secret), std::string::npos);
  // The file does not hold the text as it stands, yet the store still reads the value back
  // unchanged.
  EXPECT_EQ(Utf8(g_udtPrefs.GetPref(UniString("MailPassword"), clsSingleVar()).GetStringValue()), secret);
}

}  // namespace
