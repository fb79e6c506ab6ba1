// What the log files (LogFiles.cpp) take from the platform: the line end of
// files written for people to read, the path style of the kept paths, the
// root folder among the places, and a scope in which no share is connected
// (a log write must never open the system's credentials dialog).
#pragma once

#include "core/UniString.h"
#include "files/XFileSpec.h"

namespace LogPlatform {

enumLineEndingType LineEnding();
enumPathStyle PathStyle();
UniString RootFolder();

// While one lives, validity tests on this thread connect to no share.
// AbandonShareSuspensions ends every one this thread still holds, after a
// fault cut off the writes that made them (their destructors never ran).
class XNoShareConnection {
 public:
  XNoShareConnection();
  ~XNoShareConnection();
  XNoShareConnection(const XNoShareConnection&) = delete;
  XNoShareConnection& operator=(const XNoShareConnection&) = delete;
};
void AbandonShareSuspensions() noexcept;

}  // namespace LogPlatform
