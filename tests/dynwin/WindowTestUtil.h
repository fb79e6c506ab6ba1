// Helpers of the window tests: a fixture that builds windows on the headless back
// end, and an events object that records what the window raises.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "dynwin/DWBackEnd.h"
#include "dynwin/DynamicWindow.h"
#include "dynwin/mem/DWMemBackEnd.h"
#include "tests/core/TextTestUtil.h"

using zqvtest::Utf8;

inline std::vector<std::string> Items(const UniStringList* list) {
  std::vector<std::string> result;
  if (list) {
    for (const UniString& item : *list) result.push_back(Utf8(item));
  }
  return result;
}

inline std::vector<std::string> Texts(const std::vector<UniString>& texts) {
  std::vector<std::string> result;
  for (const UniString& text : texts) result.push_back(Utf8(text));
  return result;
}

// Records every operation raised, one line each.
class RecordingEvents : public clsDWEvents {
 public:
  std::vector<std::string> log;
  std::function<void()> onShow;

  void WindowShow() override {
    log.push_back("WindowShow");
    if (onShow) onShow();
  }
  void RadioControllerChange(long id) override { log.push_back("RadioControllerChange " + std::to_string(id)); }
  void EditChange(long id) override { log.push_back("EditChange " + std::to_string(id)); }
  void ListBoxChange(long id, int index, bool several) override {
    log.push_back("ListBoxChange " + std::to_string(id) + " " + std::to_string(index) + (several ? " several" : ""));
  }
  void ListBoxDoubleClick(long id, int index, bool several) override {
    log.push_back("ListBoxDoubleClick " + std::to_string(id) + " " + std::to_string(index) +
                  (several ? " several" : ""));
  }
};

class WindowTest : public testing::Test {
 protected:
  WindowTest() : m_use(backEnd) { layout.udtRoot.MakeMeAVBox(100, UniString()); }

  clsDWLayoutObject& root() { return layout.udtRoot; }

  // Builds the window from the layout with the given type and the recording
  // events object; the headless window behind it.
  XDWMemWindow& Build(int type = kDWModelessWindow) {
    window.SetWindowType(type);
    window.SetEventsObject(&events);
    EXPECT_TRUE(window.BuildWindow(layout, 0, 0, 0, 0));
    XDWMemWindow* native = XDWMemWindow::Of(window);
    EXPECT_NE(native, nullptr);
    return *native;
  }

  // Builds a modeless window and shows it.
  XDWMemWindow& Show() {
    XDWMemWindow& native = Build(kDWModelessWindow);
    window.MyShow();
    return native;
  }

  // An object of the window's copy of the layout.
  clsDWLayoutObject& Obj(long id) {
    bool found = false;
    clsDWLayoutObject* object = window.GetLayout().FindControlWithID(id, found);
    EXPECT_TRUE(found) << "id " << id;
    return *object;
  }

  const stcDWMemControl& Native(long id) {
    const stcDWMemControl* control = XDWMemWindow::Of(window)->Control(id);
    EXPECT_NE(control, nullptr) << "id " << id;
    return *control;
  }

  XDWMemBackEnd backEnd;
  XDWScopedBackEnd m_use;
  clsDWLayout layout;
  RecordingEvents events;
  clsDynamicWindow window;
};
