// The dialog back end of the process.
#include "dynwin/DWBackEnd.h"

namespace {
XDWBackEnd* m_pDWBackEnd = nullptr;
}

// Selecting the current back end again returns it untouched; otherwise the old one is deactivated
// before the new one is activated.
XDWBackEnd* DWSelectBackEnd(XDWBackEnd* backEnd) {
  XDWBackEnd* previous = m_pDWBackEnd;
  if (previous == backEnd) return previous;
  if (previous) previous->Deactivate();
  m_pDWBackEnd = backEnd;
  if (backEnd) backEnd->Activate();
  return previous;
}

XDWBackEnd* DWCurrentBackEnd() { return m_pDWBackEnd; }
