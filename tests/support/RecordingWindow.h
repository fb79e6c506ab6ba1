// A dynamic window that records the facts its native window reports, for the
// window tests of the native back ends; a key it is told to refuse is refused.
#pragma once

#include <string>
#include <vector>

#include "dynwin/DynamicWindow.h"

// Each override appends a text fact and then forwards to clsDynamicWindow, so the base behaviour
// is kept and the facts follow the order the events arrived in; character 13 on control 5 with
// modifiers 0 reads "key 5 13 0".
class RecordingWindow : public clsDynamicWindow {
 public:
  std::vector<std::string> facts;

  void OnControlActivated(long id) override {
    facts.push_back("activated " + std::to_string(id));
    clsDynamicWindow::OnControlActivated(id);
  }
  void OnFocusLeft(long id) override {
    facts.push_back("focus left " + std::to_string(id));
    clsDynamicWindow::OnFocusLeft(id);
  }
  bool OnKeyTyped(long id, unsigned short character, int modifiers) override {
    facts.push_back("key " + std::to_string(id) + " " + std::to_string(character) + " " + std::to_string(modifiers));
    // The key is recorded before it is refused, so a refused key still shows in facts, but the
    // base handler never sees it and false is answered.
    if (refuse == character) return false;
    return clsDynamicWindow::OnKeyTyped(id, character, modifiers);
  }
  void OnCloseRequested() override {
    facts.push_back("close requested");
    clsDynamicWindow::OnCloseRequested();
  }
  void OnContentResized(int width, int height) override {
    facts.push_back("resized " + std::to_string(width) + " x " + std::to_string(height));
    clsDynamicWindow::OnContentResized(width, height);
  }
  void OnComboChosen(long id) override {
    facts.push_back("combo " + std::to_string(id));
    clsDynamicWindow::OnComboChosen(id);
  }
  void OnListSelectionChanged(long id) override {
    facts.push_back("list " + std::to_string(id));
    clsDynamicWindow::OnListSelectionChanged(id);
  }
  void OnListDoubleClick(long id, int row) override {
    facts.push_back("double click " + std::to_string(id) + " " + std::to_string(row));
    clsDynamicWindow::OnListDoubleClick(id, row);
  }
  void OnSliderMoved(long id) override {
    facts.push_back("slider " + std::to_string(id));
    clsDynamicWindow::OnSliderMoved(id);
  }
  void OnContextMenuRequested(long id, int x, int y) override {
    facts.push_back("menu " + std::to_string(id) + " at " + std::to_string(x) + ", " + std::to_string(y));
    clsDynamicWindow::OnContextMenuRequested(id, x, y);
  }

  // With the default 0, only a character code of 0 is refused.
  unsigned short refuse = 0;  // a key the window refuses
};
