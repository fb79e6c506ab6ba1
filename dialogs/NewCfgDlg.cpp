#include "dialogs/NewCfgDlg.h"

#include <new>

namespace {

NewCfgDlgMaker& Maker() {
  static NewCfgDlgMaker maker;
  return maker;
}

}  // namespace

UniString clsNewCfgDlg::Show(UniString) { return UniString(); }

clsNewCfgDlg* NewConfigDialog() noexcept {
  try {
    if (Maker()) return Maker()();
    return new clsNewCfgDlg();
  } catch (...) {
    return nullptr;
  }
}

void SetNewCfgDlgMaker(NewCfgDlgMaker maker) { Maker() = std::move(maker); }
