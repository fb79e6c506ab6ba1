// Control metrics: the figures from which the layout engine starts.
//
// The engine asks three questions of the back end: the natural metrics of a kind
// of control (GetControlTypeMetrics), the natural size of a control that shows a
// text (GetControlTypeSize) and the margins, insets and gaps between neighbours
// (GetControlSpacing). They forward to the installed metrics provider. The usual
// provider is a table provider: two fixed tables in pixels plus a text-measuring
// hook and a picture hook, so that each back end brings only its own tables and
// its own text measurement. The default provider holds the Mac OS X tables with a
// fixed-pitch text measurement, which also serves the headless back end.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "core/UniString.h"
#include "dynwin/DWLayoutObject.h"

// The figures of one kind of control.
struct stcDWControlMetrics {
  bool bolMeasureText = false;  // the caption's text is measured to size the control
  int intHeight = 0;            // natural height
  int intRowGap = 0;            // gap between the rows of a radio group
  int intMinWidth = 0;          // smallest natural width
  int intTextMargin = 0;        // width added to the measured text
  bool bolExpandH = false;      // the kind may take spare width
  bool bolExpandV = false;      // the kind may take spare height
};

// Index into the spacing table. Each entry is a pair; for margins and insets the
// even index holds left and top, the odd one right and bottom; for the gaps the
// first number applies side by side (in an HBox), the second one above the other.
enum enumControlSpaceType : int {
  DWSPACE_WindowMarginLeftTop = 0,
  DWSPACE_WindowMarginRightBottom = 1,
  DWSPACE_GroupInsetLeftTop = 2,
  DWSPACE_GroupInsetRightBottom = 3,
  DWSPACE_GapUnlike = 4,        // between controls of different kinds
  DWSPACE_GapBox = 5,           // next to a box
  DWSPACE_GapButtons = 6,
  DWSPACE_GapSmallButtons = 7,
  DWSPACE_GapRadios = 8,        // two radio groups or two radio buttons
  DWSPACE_GapCheckBoxes = 9,
  DWSPACE_GapEdits = 10,
  DWSPACE_Unused = 11,
  DWSPACE_TabInsetLeftTop = 12,
  DWSPACE_TabInsetRightBottom = 13
};
constexpr int kDWSpacingCount = 14;

// Outcome of looking up a picture's pixel size. The first four failures are
// written to the debug log by the engine; DWPIC_Silent is a failure that is not.
enum enumDWPictureStatus : int {
  DWPIC_OK = 0,
  DWPIC_NoBundle = 1,     // the plug-in's own resources cannot be found
  DWPIC_NoResource = 2,   // no resource of that name
  DWPIC_CannotOpen = 3,   // the resource cannot be read
  DWPIC_NotImage = 4,     // not a PNG image
  DWPIC_Silent = 5        // no picture, nothing to report
};

class XDWMetricsProvider {
 public:
  virtual ~XDWMetricsProvider() = default;
  virtual void GetControlTypeMetrics(enumDWLOType kind, stcDWControlMetrics& metrics) const = 0;
  // On entry width is the wrap width (0: no wrapping); on return width and height
  // hold the control's natural size.
  virtual void GetControlTypeSize(enumDWLOType kind, const UniString& text, int& width, int& height) const = 0;
  // Stores the pair of the table; leaves both outputs untouched for an index
  // outside 0..13.
  virtual void GetControlSpacing(enumControlSpaceType index, int& first, int& second) const = 0;
  // The pixel size of the picture named `name` (source kind as stored in the
  // picture's value).
  virtual enumDWPictureStatus GetPictureSize(const UniString& name, int sourceKind, int& width,
                                             int& height) const = 0;
  // Engine offsets some platforms apply: every label placed this much lower in
  // its box, every tab page this much below the top of its tab control.
  virtual int LabelTopOffset() const { return 0; }
  virtual int TabPageTopOffset() const { return 0; }
};

// --- Table provider ------------------------------------------------------------------

struct stcDWMetricsRow {
  int intKind;
  stcDWControlMetrics udtMetrics;
};

// One platform's tables. Kinds missing from the rows get all-zero metrics.
struct stcDWMetricsTables {
  const stcDWMetricsRow* pRows;
  std::size_t uintRowCount;
  int aintSpacing[kDWSpacingCount][2];
  int intMeasuredTextExtra;  // added to every measured text on top of the margin
  int intLabelTopOffset;
  int intTabPageTopOffset;
};

extern const stcDWMetricsTables g_udtDWMacMetricsTables;
extern const stcDWMetricsTables g_udtDWWindowsMetricsTables;

// Measures a text in the system font: width and height of its extent, wrapped to
// wrapWidth when that is not 0.
using DWTextMeasurer = std::function<void(const UniString& text, int wrapWidth, int& width, int& height)>;
// Finds the picture's data: answers DWPIC_OK with at least the leading bytes of the
// file in `bytes`, or the reason why it cannot.
using DWPictureSource = std::function<enumDWPictureStatus(const UniString& name, int sourceKind,
                                                          std::vector<unsigned char>& bytes)>;

class XDWTableMetrics : public XDWMetricsProvider {
 public:
  XDWTableMetrics(const stcDWMetricsTables& tables, DWTextMeasurer measurer, DWPictureSource pictures = nullptr);

  void GetControlTypeMetrics(enumDWLOType kind, stcDWControlMetrics& metrics) const override;
  void GetControlTypeSize(enumDWLOType kind, const UniString& text, int& width, int& height) const override;
  void GetControlSpacing(enumControlSpaceType index, int& first, int& second) const override;
  enumDWPictureStatus GetPictureSize(const UniString& name, int sourceKind, int& width,
                                     int& height) const override;
  int LabelTopOffset() const override { return m_udtTables.intLabelTopOffset; }
  int TabPageTopOffset() const override { return m_udtTables.intTabPageTopOffset; }

 private:
  const stcDWMetricsTables& m_udtTables;
  DWTextMeasurer m_fnMeasurer;
  DWPictureSource m_fnPictures;
};

// Fixed-pitch text measurement: every UTF-16 unit is `charWidth` wide and every
// line `lineHeight` high. Lines end at CR, LF and CR LF; with a wrap width, lines
// wrap at blanks, and a word longer than the wrap width is cut. An empty text is
// one empty line.
struct XDWFixedPitchMeasurer {
  int intCharWidth = 7;
  int intLineHeight = 16;
  void operator()(const UniString& text, int wrapWidth, int& width, int& height) const;
};

// Width and height from the header of a PNG file (signature and IHDR chunk);
// false when the bytes are not the start of a PNG image.
bool DWReadPngSize(const unsigned char* bytes, std::size_t count, int& width, int& height);

// --- The installed provider ---------------------------------------------------------

// Installs a provider (not owned; null puts back the default one) and answers the
// one installed before.
XDWMetricsProvider* DWInstallMetricsProvider(XDWMetricsProvider* provider);
XDWMetricsProvider& DWMetricsProvider();

// Installs a provider for the lifetime of this object.
class XDWScopedMetricsProvider {
 public:
  explicit XDWScopedMetricsProvider(XDWMetricsProvider& provider)
      : m_pPrevious(DWInstallMetricsProvider(&provider)) {}
  ~XDWScopedMetricsProvider() { DWInstallMetricsProvider(m_pPrevious); }
  XDWScopedMetricsProvider(const XDWScopedMetricsProvider&) = delete;
  XDWScopedMetricsProvider& operator=(const XDWScopedMetricsProvider&) = delete;

 private:
  XDWMetricsProvider* m_pPrevious;
};

// The back-end functions of the engine; each forwards to the installed provider.
void GetControlTypeMetrics(enumDWLOType kind, stcDWControlMetrics& metrics);
void GetControlTypeSize(enumDWLOType kind, UniString text, int& width, int& height);
void GetControlSpacing(enumControlSpaceType index, int& first, int& second);
