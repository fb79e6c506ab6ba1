// Control metrics: the two platforms' tables, measured sizes, the spacing table,
// the fixed-pitch measurement and the PNG header.
#include <gtest/gtest.h>

#include <vector>

#include "dynwin/DWMetrics.h"

namespace {

// A measurer that answers one fixed extent for every text.
DWTextMeasurer FixedExtent(int width, int height) {
  return [width, height](const UniString&, int, int& w, int& h) {
    w = width;
    h = height;
  };
}

TEST(DWMetrics, MacSizesOfMeasuredAndUnmeasuredKinds) {
  // The fixed-pitch measurer gives 7 pixels per character and 16 per line, so each expected width
  // below is a table margin plus 7 × the character count: a check box with "Do not show" gives 26
  // + 11 × 7 = 103.
  XDWTableMetrics mac(g_udtDWMacMetricsTables, XDWFixedPitchMeasurer{7, 16});
  struct Case {
    enumDWLOType kind;
    const char* text;
    int wrap;
    int width, height;
  };
  // A measured width is raised to the kind's minimum: "x" in a check box gives 26 + 7 = 33, which
  // is lifted to 80. The edit, combo and list kinds take the table size whatever their text, and
  // the box kind gets no size at all.
  const Case cases[] = {
      {DWLO_Button, "OK", 0, 68, 20},                    // 28 + 14, raised to 68
      {DWLO_Button, "Do it now please", 0, 28 + 112, 20},
      {DWLO_Label, "Hello", 0, 2 + 35, 16},
      {DWLO_Label, "", 0, 2, 16},
      {DWLO_Label, "aaaa bbbb cccc", 70, 2 + 63, 32},   // wraps into two lines
      {DWLO_CheckBox, "Do not show", 0, 26 + 77, 18},
      {DWLO_CheckBox, "x", 0, 80, 18},
      {DWLO_RadioButton, "Yes", 0, 80, 18},
      {DWLO_SmallButton, "+", 0, 20, 20},
      {DWLO_Edit, "long text is not measured", 0, 60, 18},
      {DWLO_ComboBox, "anything", 0, 69, 20},
      {DWLO_ListBox, "", 0, 69, 20},
      {DWLO_ProgressBar, "", 0, 100, 16},
      {DWLO_Separator, "", 0, 50, 3},
      {DWLO_HBox, "caption", 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " text " << c.text);
    // The wrap width goes in through the width argument, so it is set before the call. With 70,
    // "aaaa bbbb" (9 × 7 = 63) fills the first line and "cccc" goes to a second, giving two
    // 16-pixel lines.
    int w = c.wrap;
    int h = 0;
    mac.GetControlTypeSize(c.kind, c.text, w, h);
    EXPECT_EQ(w, c.width);
    EXPECT_EQ(h, c.height);
  }
}

TEST(DWMetrics, WindowsSizesAddTwentyToEveryMeasuredText) {
  struct Case {
    enumDWLOType kind;
    int textWidth, textHeight;
    int width, height;
  };
  const Case cases[] = {
      {DWLO_Button, 40, 13, 75, 22},     // 10 + 40 + 20 = 70, raised to 75
      {DWLO_CheckBox, 100, 13, 156, 20},
      {DWLO_Button, 0, 0, 75, 22},
      {DWLO_CheckBox, 0, 0, 56, 20},     // an empty text still gets 36 + 20
      {DWLO_Label, 30, 13, 51, 16},      // text + 21
      {DWLO_Label, 200, 39, 221, 39},    // three wrapped lines
      {DWLO_Edit, 500, 50, 60, 20},      // not measured: the table size
      {DWLO_ComboBox, 500, 50, 60, 20},
      {DWLO_ListBox, 500, 50, 60, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " text width " << c.textWidth);
    // A provider is built per case so that each case can set its own text extent. A check box's
    // 100 becomes 36 + 100 + 20 = 156. The label whose text is 39 high keeps that height over the
    // table's 16.
    XDWTableMetrics windows(g_udtDWWindowsMetricsTables, FixedExtent(c.textWidth, c.textHeight));
    int w = 0;
    int h = 0;
    windows.GetControlTypeSize(c.kind, "text", w, h);
    EXPECT_EQ(w, c.width);
    EXPECT_EQ(h, c.height);
  }
}

TEST(DWMetrics, UnknownKindsHaveZeroMetricsAndTheTabControlExpands) {
  for (const stcDWMetricsTables* tables : {&g_udtDWMacMetricsTables, &g_udtDWWindowsMetricsTables}) {
    XDWTableMetrics provider(*tables, FixedExtent(10, 10));
    for (int kind : {0, -1, -2, -3, -4, -6, 11, 15, 99, -99}) {
      SCOPED_TRACE(kind);
      stcDWControlMetrics m;
      // The fields are preset to non-zero values so that a call which left them untouched would
      // fail the checks below.
      m.intHeight = 7;
      m.bolExpandH = true;
      provider.GetControlTypeMetrics(static_cast<enumDWLOType>(kind), m);
      EXPECT_FALSE(m.bolMeasureText);
      EXPECT_EQ(m.intHeight + m.intRowGap + m.intMinWidth + m.intTextMargin, 0);
      EXPECT_FALSE(m.bolExpandH);
      EXPECT_FALSE(m.bolExpandV);
    }
    stcDWControlMetrics tab;
    // The tab control has no size of its own but expands both ways, on either platform's tables.
    provider.GetControlTypeMetrics(DWLO_TabControl, tab);
    EXPECT_EQ(tab.intHeight + tab.intMinWidth + tab.intTextMargin, 0);
    EXPECT_TRUE(tab.bolExpandH);
    EXPECT_TRUE(tab.bolExpandV);
  }
  XDWTableMetrics mac(g_udtDWMacMetricsTables, FixedExtent(0, 0));
  stcDWControlMetrics group;
  mac.GetControlTypeMetrics(DWLO_RadioGroup, group);
  // On the Mac tables a radio group is measured and has an 18-pixel row height with a 7-pixel row
  // gap.
  EXPECT_TRUE(group.bolMeasureText);
  EXPECT_EQ(group.intHeight, 18);
  EXPECT_EQ(group.intRowGap, 7);
  EXPECT_TRUE(group.bolExpandH);
}

TEST(DWMetrics, SpacingTablesAndOutOfRangeIndexes) {
  const int mac[14][2] = {{20, 14}, {20, 20}, {16, 28}, {16, 14}, {12, 16}, {20, 20}, {12, 12},
                          {6, 6},   {3, 4},   {3, 4},   {8, 8},   {8, 6},   {22, 46}, {22, 18}};
  const int windows[14][2] = {{14, 14}, {14, 14}, {8, 22}, {10, 10}, {8, 8}, {14, 14}, {4, 4},
                              {4, 4},   {6, 0},   {6, 0},  {8, 4},   {4, 4}, {6, 28},  {14, 10}};
  // Spacing lookups are tested without a measurer, so none is given.
  XDWTableMetrics macProvider(g_udtDWMacMetricsTables, nullptr);
  XDWTableMetrics windowsProvider(g_udtDWWindowsMetricsTables, nullptr);
  for (int i = 0; i < 14; ++i) {
    SCOPED_TRACE(i);
    // -7 marks an output the call did not write; each valid index overwrites both outputs.
    int a = -7, b = -7;
    macProvider.GetControlSpacing(static_cast<enumControlSpaceType>(i), a, b);
    EXPECT_EQ(a, mac[i][0]);
    EXPECT_EQ(b, mac[i][1]);
    windowsProvider.GetControlSpacing(static_cast<enumControlSpaceType>(i), a, b);
    EXPECT_EQ(a, windows[i][0]);
    EXPECT_EQ(b, windows[i][1]);
  }
  // Both bounds are guarded: the outputs keep what the caller put there.
  for (int i : {-1, -1000, 14, 15, 1000}) {
    SCOPED_TRACE(i);
    int a = -7, b = -8;
    // Both providers write into the same pair, so either one writing an out-of-range row would
    // show.
    macProvider.GetControlSpacing(static_cast<enumControlSpaceType>(i), a, b);
    windowsProvider.GetControlSpacing(static_cast<enumControlSpaceType>(i), a, b);
    EXPECT_EQ(a, -7);
    EXPECT_EQ(b, -8);
  }
}

TEST(DWMetrics, TheFreeFunctionsForwardToTheInstalledProvider) {
  int a = 0, b = 0;
  XDWTableMetrics windows(g_udtDWWindowsMetricsTables, FixedExtent(40, 13));
  {
    // Until the end of this block, the free functions go to the Windows tables.
    // DWSPACE_TabInsetLeftTop is row 12, which gives 6, 28 there and 22, 46 in the Mac tables.
    XDWScopedMetricsProvider use(windows);
    GetControlSpacing(DWSPACE_TabInsetLeftTop, a, b);
    EXPECT_EQ(a, 6);
    EXPECT_EQ(b, 28);
    int w = 0, h = 0;
    GetControlTypeSize(DWLO_Button, "OK", w, h);
    EXPECT_EQ(w, 75);
    stcDWControlMetrics m;
    GetControlTypeMetrics(DWLO_ListBox, m);
    EXPECT_EQ(m.intHeight, 50);
    a = b = -1;
    // The free function keeps the provider's range guard: index 14 leaves the outputs as they were
    // set.
    GetControlSpacing(static_cast<enumControlSpaceType>(14), a, b);
    EXPECT_EQ(a, -1);
  }
  // Back to the default provider: the Mac tables.
  GetControlSpacing(DWSPACE_TabInsetLeftTop, a, b);
  EXPECT_EQ(a, 22);
  EXPECT_EQ(b, 46);
}

TEST(DWMetrics, FixedPitchMeasurerWrapsAtBlanksAndCutsLongWords) {
  // The measurer uses 10 pixels per character and 20 per line; a wrap of 0 means no wrapping, so
  // "abc def" stays on one 70-pixel line.
  const XDWFixedPitchMeasurer measure{10, 20};
  struct Case {
    const char* text;
    int wrap;
    int width, height;
  };
  // An empty text still counts as one 20-pixel line. With wrap 50 only five characters fit, so
  // "abc def" breaks at the blank into two 30-pixel lines. A word longer than the wrap is cut at
  // the wrap.
  const Case cases[] = {
      {"", 0, 0, 20},
      {"abc", 0, 30, 20},
      {"abc def", 0, 70, 20},
      {"abc def", 50, 30, 40},
      {"abc def ghi", 70, 70, 40},
      {"abcdefghij", 40, 40, 60},      // cut into 4 + 4 + 2
      {"one\rtwo\r\nthree\nx", 0, 50, 80},
      {"a\r", 0, 10, 40},
  };
  // CR, CR LF and LF each end one line, so the mixed text has four lines (80 high), and its widest
  // line, "three", gives 50. A trailing CR starts an empty second line, which is why "a\r" is 40
  // high.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.text << " wrap " << c.wrap);
    int w = -1, h = -1;
    measure(c.text, c.wrap, w, h);
    EXPECT_EQ(w, c.width);
    EXPECT_EQ(h, c.height);
  }
}

// Builds the first 29 bytes of a PNG: the 8-byte signature, the IHDR chunk's length (13) and type,
// the width and height, then five one-byte header fields, with no checksum after them.
std::vector<unsigned char> PngHeader(unsigned width, unsigned height) {
  std::vector<unsigned char> bytes = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  for (unsigned value : {width, height}) {
    // Most significant byte first: 0x12345 becomes 00 01 23 45.
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<unsigned char>(value >> shift));
  }
  for (unsigned char tail : {8, 6, 0, 0, 0}) bytes.push_back(tail);
  return bytes;
}

TEST(DWMetrics, PngHeaderGivesThePictureSize) {
  int w = 0, h = 0;
  std::vector<unsigned char> png = PngHeader(640, 0x12345);
  EXPECT_TRUE(DWReadPngSize(png.data(), png.size(), w, h));
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 0x12345);

  std::vector<unsigned char> bad = png;
  bad[1] = 'p';
  EXPECT_FALSE(DWReadPngSize(bad.data(), bad.size(), w, h));
  bad = png;
  // Byte 13 lies inside the chunk type, which spans bytes 12 to 15.
  bad[13] = 'X';  // not the IHDR chunk
  EXPECT_FALSE(DWReadPngSize(bad.data(), bad.size(), w, h));
  // 23 bytes stop one short of the end of the height, which needs bytes 20 to 23 (24 bytes in
  // all).
  EXPECT_FALSE(DWReadPngSize(png.data(), 23, w, h));
  EXPECT_FALSE(DWReadPngSize(nullptr, 0, w, h));
  // A zero width is refused, and so is a width above the largest int.
  std::vector<unsigned char> empty = PngHeader(0, 10);
  EXPECT_FALSE(DWReadPngSize(empty.data(), empty.size(), w, h));
  std::vector<unsigned char> huge = PngHeader(0x80000000u, 10);
  EXPECT_FALSE(DWReadPngSize(huge.data(), huge.size(), w, h));
}

TEST(DWMetrics, PictureSizeComesFromTheSourceHook) {
  // The hook fills the byte vector and reports a status; the provider reads the size from whatever
  // bytes come back.
  const DWPictureSource source = [](const UniString& name, int, std::vector<unsigned char>& bytes) {
    if (name == UniString("logo.png")) {
      bytes = PngHeader(48, 32);
      return DWPIC_OK;
    }
    if (name == UniString("text.txt")) {
      bytes = {'h', 'e', 'l', 'l', 'o'};
      return DWPIC_OK;
    }
    return DWPIC_NoResource;
  };
  XDWTableMetrics mac(g_udtDWMacMetricsTables, nullptr, source);
  int w = -1, h = -1;
  EXPECT_EQ(mac.GetPictureSize("logo.png", 0, w, h), DWPIC_OK);
  EXPECT_EQ(w, 48);
  EXPECT_EQ(h, 32);
  // Bytes that are not a PNG give DWPIC_NotImage, and the sizes that held 48 and 32 are reset, so
  // they sum to zero.
  EXPECT_EQ(mac.GetPictureSize("text.txt", 0, w, h), DWPIC_NotImage);
  EXPECT_EQ(w + h, 0);
  EXPECT_EQ(mac.GetPictureSize("missing.png", 0, w, h), DWPIC_NoResource);
  XDWTableMetrics noSource(g_udtDWMacMetricsTables, nullptr);
  // Without a source hook the lookup gives DWPIC_NoBundle, even for a name the hook above would
  // have served.
  EXPECT_EQ(noSource.GetPictureSize("logo.png", 0, w, h), DWPIC_NoBundle);
}

}  // namespace
