// The control metrics of the GTK back end: measured, not guessed.
//
// The first time the layout engine asks (with GTK started), prototypes of every
// kind of control are built in an off-screen window of our style, and their
// natural sizes give the metric table: heights, the room a control needs beside
// its text, and where a group box and a tab control put their contents. Texts
// are measured with Pango in the font of our labels, wrapped the way our labels
// wrap them, so that a control sized by the engine shows its text whole.
//
// Without a display nothing can be measured: the provider then answers the
// default tables of the layout engine (no GTK window can be built anyway).
#pragma once

#include <memory>
#include <vector>

#include "dynwin/DWMetrics.h"

// Where the native containers put their contents, relative to their own frame.
struct stcDWGtkOffsets {
  int intFrameChildLeft = 0;  // a group box's (a titled frame's) inner area
  int intFrameChildTop = 0;
  int intFrameChildRight = 0;  // the frame's border right of and below the inner area
  int intFrameChildBottom = 0;
  int intPageLeft = 0;  // a tab control's page area
  int intPageTop = 0;
  int intPageRight = 0;
  int intPageBottom = 0;
};

class XDWGtkMetrics : public XDWMetricsProvider {
 public:
  XDWGtkMetrics();
  ~XDWGtkMetrics() override;
  XDWGtkMetrics(const XDWGtkMetrics&) = delete;
  XDWGtkMetrics& operator=(const XDWGtkMetrics&) = delete;

  void GetControlTypeMetrics(enumDWLOType kind, stcDWControlMetrics& metrics) const override;
  void GetControlTypeSize(enumDWLOType kind, const UniString& text, int& width, int& height) const override;
  void GetControlSpacing(enumControlSpaceType index, int& first, int& second) const override;
  enumDWPictureStatus GetPictureSize(const UniString& name, int sourceKind, int& width,
                                     int& height) const override;
  int LabelTopOffset() const override;
  int TabPageTopOffset() const override;

  // Measures now when it has not been done and GTK can be started; answers
  // whether the measured tables are in use.
  bool EnsureMeasured() const;
  // The container offsets measured (all 0 before measuring).
  const stcDWGtkOffsets& Offsets() const { return m_udtOffsets; }
  // How many lines of text a control of that kind shows at that height (at
  // least 1).
  int LinesFitting(enumDWLOType kind, int height) const;
  // Width and height of a text in our labels' font, wrapped to wrapWidth when
  // that is not 0 (at word boundaries, a word longer than a line at characters).
  void MeasureText(const UniString& text, int wrapWidth, int& width, int& height) const;

 private:
  void Measure() const;
  const XDWMetricsProvider& Current() const;

  mutable bool m_bolMeasured = false;
  mutable std::vector<stcDWMetricsRow> m_vecRows;
  mutable stcDWMetricsTables m_udtTables{};
  mutable stcDWGtkOffsets m_udtOffsets;
  mutable std::unique_ptr<XDWTableMetrics> m_udtMeasured;
  std::unique_ptr<XDWTableMetrics> m_udtFallback;
  mutable void* m_pLayout = nullptr;  // the PangoLayout of the measuring font
  // The room above and below a text of several lines in a control, by kind.
  mutable std::vector<std::pair<int, int>> m_vecVerticalMargins;
  mutable int m_intLineHeight = 0;
};

// The pixel size of a PNG picture compiled into the plug-in, or why there is none.
enumDWPictureStatus DWGtkPictureBytes(const UniString& name, std::vector<unsigned char>& bytes);
