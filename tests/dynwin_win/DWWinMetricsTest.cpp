// The Win32 control metrics on a real display: the Windows tables with texts
// measured by DrawTextW in the font the controls draw with, and the pictures
// kept as resources.
// (The table arithmetic with a faked measurer is tested in tests/dynwin.)
#include <gtest/gtest.h>
#include <windows.h>

#include "dynwin/win/DWWinMetrics.h"
#include "dynwin/win/DWWinPictures.h"

namespace {

TEST(DWWinMetrics, AnOkButtonIsSeventyFiveByTwentyTwo) {
  int width = 0;
  int height = 0;
  DWWinMetrics().GetControlTypeSize(DWLO_Button, UniString("OK"), width, height);
  EXPECT_EQ(width, 75);
  EXPECT_EQ(height, 22);
  // A caption wider than the minimum: its extent + 10 + 20.
  const UniString caption("Specify User Defined Fields and more");
  int textWidth = 0;
  int textHeight = 0;
  DWWinMeasureText(caption, 0, textWidth, textHeight);
  ASSERT_GT(textWidth, 75);
  width = 0;  // no wrapping
  DWWinMetrics().GetControlTypeSize(DWLO_Button, caption, width, height);
  EXPECT_EQ(width, textWidth + 30);
  EXPECT_EQ(height, 22);
}

TEST(DWWinMetrics, MeasuredKindsAddTheirMarginAndTwentyToTheFontExtent) {
  const UniString text("Do not show this message again");
  int textWidth = 0;
  int textHeight = 0;
  DWWinMeasureText(text, 0, textWidth, textHeight);
  ASSERT_GT(textWidth, 0);
  ASSERT_GT(textHeight, 0);
  struct Case {
    enumDWLOType kind;
    const char* text;
    int width;
    int height;
  };
  const Case cases[] = {
      {DWLO_CheckBox, "Do not show this message again", textWidth + 56, 20},
      {DWLO_Label, "Do not show this message again", textWidth + 21, textHeight > 16 ? textHeight : 16},
      {DWLO_CheckBox, "", 56, 20},  // an empty text still gets 36 + 20
      {DWLO_Button, "", 75, 22},
      {DWLO_Edit, "Do not show this message again", 60, 20},  // not measured: the table size
      {DWLO_ComboBox, "Do not show this message again", 60, 20},
      {DWLO_ListBox, "", 60, 50},
      {DWLO_HBox, "caption", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " \"" << c.text << "\"");
    int width = 0;
    int height = 0;
    DWWinMetrics().GetControlTypeSize(c.kind, UniString(c.text), width, height);
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
  }
}

TEST(DWWinMetrics, ALabelWrapsAtWordsAndGrowsByLines) {
  const UniString word("Audit");
  int wordWidth = 0;
  int lineHeight = 0;
  DWWinMeasureText(word, 0, wordWidth, lineHeight);
  ASSERT_GT(lineHeight, 0);
  // Three words, room for one on a line: three lines, none wider than the room.
  const UniString text("Audit Audit Audit");
  int width = 0;
  int height = 0;
  DWWinMeasureText(text, wordWidth + 2, width, height);
  EXPECT_EQ(height, 3 * lineHeight);
  EXPECT_LE(width, wordWidth + 2);
  // Through the label's metrics: the height of the lines, the widest line + 21.
  width = wordWidth + 2;
  DWWinMetrics().GetControlTypeSize(DWLO_Label, text, width, height);
  EXPECT_EQ(height, 3 * lineHeight);
  EXPECT_EQ(width, wordWidth + 21);
  // Without wrapping (and with a negative width, taken as none) one line.
  for (int wrap : {0, -5}) {
    DWWinMeasureText(text, wrap, width, height);
    EXPECT_EQ(height, lineHeight) << wrap;
    EXPECT_GT(width, 2 * wordWidth) << wrap;
  }
  // Line breaks count without wrapping; tabs are expanded.
  DWWinMeasureText(UniString("Audit\rAudit"), 0, width, height);
  EXPECT_EQ(height, 2 * lineHeight);
  int tabbed = 0;
  DWWinMeasureText(UniString("a\tb"), 0, tabbed, height);
  int plain = 0;
  DWWinMeasureText(UniString("ab"), 0, plain, height);
  EXPECT_GT(tabbed, plain + 8);
}

TEST(DWWinMetrics, SpacingIsTheWindowsTable) {
  int first = -1;
  int second = -1;
  DWWinMetrics().GetControlSpacing(DWSPACE_GroupInsetLeftTop, first, second);
  EXPECT_EQ(first, 8);
  EXPECT_EQ(second, 22);
  first = second = -7;
  DWWinMetrics().GetControlSpacing(static_cast<enumControlSpaceType>(14), first, second);
  EXPECT_EQ(first, -7);
  EXPECT_EQ(second, -7);
}

// --- Pictures --------------------------------------------------------------------------

TEST(DWWinPictures, TheLogoIsAResourceUnderBothNames) {
  // Resource names compare without case.
  for (const char* name : {"Plugin_Logo.png", "ID_LOGO", "plugin_logo.PNG"}) {
    SCOPED_TRACE(name);
    int width = 0;
    int height = 0;
    EXPECT_EQ(DWWinPictureSize(UniString(name), width, height), DWPIC_OK);
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 64);
    width = height = 0;
    EXPECT_EQ(DWWinMetrics().GetPictureSize(UniString(name), 0, width, height), DWPIC_OK);
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 64);
  }
}

TEST(DWWinPictures, TheLogoDecodesOverTheDialogFace) {
  const HBITMAP picture = DWWinLoadPicture(UniString("Plugin_Logo.png"));
  ASSERT_NE(picture, nullptr);
  DIBSECTION dib = {};
  ASSERT_EQ(GetObjectW(picture, sizeof(dib), &dib), static_cast<int>(sizeof(dib)));
  EXPECT_EQ(dib.dsBm.bmWidth, 64);
  EXPECT_EQ(dib.dsBm.bmHeight, 64);
  EXPECT_EQ(dib.dsBm.bmBitsPixel, 32);
  // The logo's rounded-off corner shows the dialog's face colour; its middle
  // is its own blue; every pixel is opaque.
  const unsigned char* bits = static_cast<const unsigned char*>(dib.dsBm.bmBits);
  ASSERT_NE(bits, nullptr);
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  const unsigned char* corner = bits;  // top-down: row 0, column 0
  EXPECT_EQ(RGB(corner[2], corner[1], corner[0]), face);
  const unsigned char* middle = bits + 4 * (32 * 64 + 8);
  EXPECT_GT(middle[0], middle[2]);  // more blue than red
  bool opaque = true;
  for (int i = 0; i < 64 * 64; ++i) opaque = opaque && bits[4 * i + 3] == 255;
  EXPECT_TRUE(opaque);
  DeleteObject(picture);
  // The same through the source kind of a PNG picture.
  const HBITMAP again = DWWinLoadPicture(UniString("ID_LOGO"), 0);
  EXPECT_NE(again, nullptr);
  if (again) DeleteObject(again);
}

TEST(DWWinPictures, AMissingPictureStaysEmpty) {
  // A bitmap picture (source kind 3) naming a bitmap that does not exist, a
  // PNG that does not exist, an empty name, a name with a 0 in it, and the PNG
  // asked for as a bitmap: no picture, nothing thrown.
  const UniString withZero(reinterpret_cast<const unsigned short*>(u"ID\0LOGO"), 7);
  struct Case {
    UniString name;
    int kind;
  };
  const Case cases[] = {
      {UniString("No_Such_Bitmap"), kDWWinBitmapPicture},
      {UniString("Plugin_Logo.png"), kDWWinBitmapPicture},
      {UniString("No_Such_Picture.png"), 0},
      {UniString(), 0},
      {UniString(), kDWWinBitmapPicture},
      {withZero, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " length " << c.name.Length());
    EXPECT_EQ(DWWinLoadPicture(c.name, c.kind), nullptr);
    int width = -1;
    int height = -1;
    EXPECT_EQ(DWWinMetrics().GetPictureSize(c.name, c.kind, width, height), DWPIC_NoResource);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
  }
  int width = -1;
  int height = -1;
  EXPECT_EQ(DWWinPictureSize(UniString("No_Such_Picture.png"), width, height), DWPIC_NoResource);
  EXPECT_EQ(width, 0);
  EXPECT_EQ(DWWinLoadPicture(UniString("No_Such_Picture.png")), nullptr);
}

}  // namespace
