// The measured metric table, the Pango text measurement and the text helpers.
#include "dynwin/gtk/DWGtkMetrics.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "dynwin/gtk/DWGtkText.h"
#include "gtkcommon/GtkStartup.h"

namespace {

class DWGtkMetricsTest : public testing::Test {
 protected:
  void SetUp() override {
    // Without a display, SetUp stops every test in the fixture.
    ASSERT_TRUE(EnsureGtkStarted()) << "needs an X display (the test command runs xvfb-run)";
    ASSERT_TRUE(m_metrics.EnsureMeasured());
    int width = 0;
    // The unwrapped height of "Xg" serves as the reference line height for every test in the
    // fixture.
    m_metrics.MeasureText(UniString("Xg"), 0, width, m_intLine);
  }
  XDWGtkMetrics m_metrics;
  int m_intLine = 0;
};

TEST_F(DWGtkMetricsTest, TextKindsAreAtLeastALineHighAndHaveRoomBesideTheirText) {
  EXPECT_GT(m_intLine, 8);
  const enumDWLOType kinds[] = {DWLO_Button, DWLO_SmallButton, DWLO_Label, DWLO_CheckBox, DWLO_RadioButton,
                                DWLO_RadioGroup};
  for (enumDWLOType kind : kinds) {
    SCOPED_TRACE(kind);
    stcDWControlMetrics row;
    m_metrics.GetControlTypeMetrics(kind, row);
    // Every text-bearing kind, labels included, is expected to measure its text and to be at least
    // one line high.
    EXPECT_TRUE(row.bolMeasureText);
    EXPECT_GE(row.intHeight, m_intLine);
    // Labels are the only kind with no required room beside the text.
    if (kind != DWLO_Label) {
      EXPECT_GT(row.intTextMargin, 0);
    }
  }
  stcDWControlMetrics edit;
  m_metrics.GetControlTypeMetrics(DWLO_Edit, edit);
  // An edit field must be taller than a bare line of text and must stretch across; a list box must
  // stretch both ways.
  EXPECT_GT(edit.intHeight, m_intLine);
  EXPECT_TRUE(edit.bolExpandH);
  stcDWControlMetrics list;
  m_metrics.GetControlTypeMetrics(DWLO_ListBox, list);
  EXPECT_TRUE(list.bolExpandH && list.bolExpandV);
}

TEST_F(DWGtkMetricsTest, ContainerInsetsLieInsideTheMeasuredBorders) {
  const stcDWGtkOffsets& offsets = m_metrics.Offsets();
  // Each group and tab inset must exceed the measured border on the same side, so children are
  // placed inside the frame or page border and not on it.
  int l = 0, t = 0, r = 0, b = 0;
  m_metrics.GetControlSpacing(DWSPACE_GroupInsetLeftTop, l, t);
  m_metrics.GetControlSpacing(DWSPACE_GroupInsetRightBottom, r, b);
  EXPECT_GT(offsets.intFrameChildTop, 0);  // the frame's title
  EXPECT_GT(l, offsets.intFrameChildLeft);
  EXPECT_GT(t, offsets.intFrameChildTop);
  EXPECT_GT(r, offsets.intFrameChildRight);
  EXPECT_GT(b, offsets.intFrameChildBottom);
  m_metrics.GetControlSpacing(DWSPACE_TabInsetLeftTop, l, t);
  m_metrics.GetControlSpacing(DWSPACE_TabInsetRightBottom, r, b);
  // The page's top offset must be taller than one line, which leaves room for the tabs.
  EXPECT_GT(offsets.intPageTop, m_intLine);  // the tabs
  EXPECT_GT(l, offsets.intPageLeft);
  EXPECT_GT(t, offsets.intPageTop);
  EXPECT_GT(r, offsets.intPageRight);
  EXPECT_GT(b, offsets.intPageBottom);
}

TEST_F(DWGtkMetricsTest, MeasuresLinesAndWraps) {
  int oneWidth = 0, oneHeight = 0;
  m_metrics.MeasureText(UniString("Save the changes"), 0, oneWidth, oneHeight);
  // A single unwrapped line matches the reference height taken in SetUp.
  EXPECT_EQ(oneHeight, m_intLine);
  EXPECT_GT(oneWidth, 40);

  struct Case {
    const char* text;
    int wrap;
    int lines;
    bool exact;  // else at least that many lines
  } const cases[] = {
      {"", 0, 1, true},
      {"one\rtwo\rthree", 0, 3, true},
      {"one\r\ntwo\nthree", 0, 3, true},
      {"Save the changes Save the changes Save the changes", 120, 3, false},
      {"Averyveryveryveryverylongwordwithoutblanks", 60, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    int width = -1, height = -1;
    m_metrics.MeasureText(UniString(c.text), c.wrap, width, height);
    if (c.exact) {
      EXPECT_EQ(height, c.lines * m_intLine);
    } else {
      EXPECT_GE(height, c.lines * m_intLine);
    }
    if (c.wrap > 0) {
      EXPECT_LE(width, c.wrap);
    }
  }
  int emptyWidth = -1, emptyHeight = -1;
  m_metrics.MeasureText(UniString(), 0, emptyWidth, emptyHeight);
  // The empty string measures zero wide even though it is one line high.
  EXPECT_EQ(emptyWidth, 0);
}

TEST_F(DWGtkMetricsTest, ControlSizesFollowTheirTexts) {
  int shortWidth = 0, height = 0, longWidth = 0;
  m_metrics.GetControlTypeSize(DWLO_Button, UniString("OK"), shortWidth, height);
  stcDWControlMetrics button;
  m_metrics.GetControlTypeMetrics(DWLO_Button, button);
  // A short caption is widened to the button's minimum width, and the height is always the row's
  // fixed height.
  EXPECT_EQ(shortWidth, button.intMinWidth);  // a short caption gets the smallest button
  EXPECT_EQ(height, button.intHeight);
  m_metrics.GetControlTypeSize(DWLO_Button, UniString("Specify User Defined Fields..."), longWidth, height);
  int textWidth = 0, textHeight = 0;
  m_metrics.MeasureText(UniString("Specify User Defined Fields..."), 0, textWidth, textHeight);
  // A long caption gives the width of its text plus the button's text margin.
  EXPECT_EQ(longWidth, textWidth + button.intTextMargin);
}

TEST(DWGtkMetricsNoDisplay, AnswersTheDefaultTables) {
  // The threadsafe style runs the statement in a freshly started child process, so unsetting
  // DISPLAY there cannot affect the other tests.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        unsetenv("DISPLAY");
        XDWGtkMetrics metrics;
        int left = 0;
        int top = 0;
        metrics.GetControlSpacing(DWSPACE_WindowMarginLeftTop, left, top);
        std::exit(!metrics.EnsureMeasured() && left == 20 && top == 14 ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST(DWGtkText, ConvertsBetweenUTF16AndUTF8) {
  // The face is a surrogate pair, so the five UTF-16 units hold four characters.
  const unsigned short units[] = {'a', 0x00E9, 0xD83D, 0xDE00, 'z'};  // a, e acute, a face, z
  const UniString text(units, 5);
  const std::string bytes = DWGtkUTF8(text);
  EXPECT_EQ(bytes, "a\xC3\xA9\xF0\x9F\x98\x80z");
  EXPECT_TRUE(DWGtkFromUTF8(bytes.c_str()) == text);
  // A lone surrogate still converts to three bytes rather than being dropped.
  EXPECT_EQ(DWGtkUTF8(UniString(units + 2, 1)), "\xEF\xBF\xBD");  // a lone surrogate

  // Positions: the pair is one character of two units.
  const int charsOfUnits[][2] = {{0, 0}, {2, 2}, {3, 3}, {4, 3}, {5, 4}, {9, 4}};
  for (const auto& c : charsOfUnits) EXPECT_EQ(DWGtkCharsOfUnits(text, c[0]), c[1]) << c[0];
  const int unitsOfChars[][2] = {{0, 0}, {2, 2}, {3, 4}, {4, 5}, {9, 5}};
  for (const auto& c : unitsOfChars) EXPECT_EQ(DWGtkUnitsOfChars(text, c[0]), c[1]) << c[0];
}

}  // namespace
