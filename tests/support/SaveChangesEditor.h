// A modal editor whose Close button asks "Save Changes?" when the text
// changed: Yes saves and closes, No closes, Cancel keeps the editor open. The
// two-level modal flow that the dialog tests of every back end play.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "dynwin/DWLayout.h"
#include "dynwin/DynamicWindow.h"
#include "dynwin/MessageDialog.h"

class XSaveChangesEditor : public clsDWEvents {
 public:
  UniString ustrSaved = UniString("draft");
  bool bolDirty = false;
  std::vector<int> vecAnswers;

  void Run() {
    clsDWLayout layout;
    layout.udtRoot.MakeMeAVBox(100, UniString());
    layout.udtRoot.AddEdit(10, ustrSaved, 200);
    clsDWLayoutObject* row = layout.udtRoot.AddHBox(20, UniString());
    row->AddButton(1, UniString("Close"));
    row->AddButton(2, UniString("Discard"), 0, 0, false, true, true);
    layout.SetTitle(UniString("Editor"));
    m_udtWindow.SetWindowType(kDWModalWindow);
    m_udtWindow.SetEventsObject(this);
    ASSERT_TRUE(m_udtWindow.BuildWindow(layout, 0, 0, 0, 0));
    m_udtWindow.MyShow();
  }

  void EditChange(long) override { bolDirty = true; }

  void ButtonClick(long id, bool* close) override {
    if (id != 1) return;
    if (!bolDirty) {
      *close = true;
      return;
    }
    const int answer = MessageDialog(UniString("Do you want to save these changes?"), MsgDlg_YesNoCancel,
                                     UniString("Save Changes?"), nullptr, UniString(), 0);
    vecAnswers.push_back(answer);
    if (answer == kMsgDlgYes) ustrSaved = m_udtWindow.GetEditText(10);
    *close = answer == kMsgDlgYes || answer == kMsgDlgNo;
  }

 private:
  clsDynamicWindow m_udtWindow;
};
