// The scripted dialog driver on the headless back end.
//
// XDWMemDriver plays its scripts inside the modal loops of the headless windows and
// answers their pop-up menus; XDWMemUserSide is the user's side of one headless
// window. A dialog test makes the back end, chooses it, makes the driver, queues a
// script for every modal window and runs the dialog (DWDialogTest.h does this for
// GoogleTest).
#pragma once

#include <memory>

#include "dynwin/mem/DWMemBackEnd.h"
#include "tests/support/DWDialogDriver.h"

class XDWMemUserSide : public XDWUserSide {
 public:
  explicit XDWMemUserSide(XDWMemWindow& window) : m_udtWindow(window) {}

  UniString Title() const override;
  bool HasControl(long id) const override;
  clsDynamicWindow* Window() const override;
  bool Click(long id) override { return m_udtWindow.Click(id); }
  bool ChooseRadio(long id, int index) override { return m_udtWindow.ChooseRadio(id, index); }
  bool ChooseComboItem(long id, int index) override { return m_udtWindow.ChooseComboItem(id, index); }
  bool Focus(long id) override { return m_udtWindow.Focus(id); }
  bool Type(long id, const UniString& text, int modifiers) override { return m_udtWindow.Type(id, text, modifiers); }
  bool Paste(long id, const UniString& text) override { return m_udtWindow.Paste(id, text); }
  bool SelectText(long id, int start, int end) override { return m_udtWindow.SelectText(id, start, end); }
  bool SelectRows(long id, const std::vector<int>& rows) override { return m_udtWindow.SelectRows(id, rows); }
  bool DoubleClickRow(long id, int row) override { return m_udtWindow.DoubleClickRow(id, row); }
  bool SwitchTab(long id, int page) override { return m_udtWindow.SwitchTab(id, page); }
  bool MoveSlider(long id, int value) override { return m_udtWindow.MoveSlider(id, value); }
  bool ContextClick(long id, int x, int y) override { return m_udtWindow.ContextClick(id, x, y); }
  bool RequestClose() override { return m_udtWindow.RequestClose(); }
  bool ResizeContent(int width, int height) override { return m_udtWindow.ResizeContent(width, height); }
  bool DragTo(int x, int y) override { return m_udtWindow.DragTo(x, y); }

  XDWMemWindow& Native() const { return m_udtWindow; }

 private:
  XDWMemWindow& m_udtWindow;
};

class XDWMemDriver : public XDWDialogDriver {
 public:
  // Takes over the back end's modal and menu handlers for its lifetime.
  explicit XDWMemDriver(XDWMemBackEnd& backEnd);
  ~XDWMemDriver() override;

  XDWMemBackEnd& BackEnd() const { return m_udtBackEnd; }

 protected:
  std::unique_ptr<XDWUserSide> FindShownWindow(const XDWScript& script) override;

 private:
  XDWMemBackEnd& m_udtBackEnd;
  XDWMemBackEnd::ModalHandler m_fnPreviousModal;
  XDWMemBackEnd::MenuHandler m_fnPreviousMenu;
};
