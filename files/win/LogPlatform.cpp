// The log files on this build: CR LF line ends, kept paths in style 3, the
// root folder "C:\"; while a log is written no share is connected.
#include "files/LogPlatform.h"

#include "files/win/FilePlatform.h"

enumLineEndingType LogPlatform::LineEnding() { return leCRLF; }
enumPathStyle LogPlatform::PathStyle() { return psWindows; }
UniString LogPlatform::RootFolder() { return UniString("C:\\"); }

namespace {
// The suspensions this thread's log writes hold.
thread_local int t_intHeldSuspensions = 0;
}  // namespace

LogPlatform::XNoShareConnection::XNoShareConnection() {
  FilePlatform::SuspendShareConnections(true);
  ++t_intHeldSuspensions;
}
LogPlatform::XNoShareConnection::~XNoShareConnection() {
  if (t_intHeldSuspensions == 0) return;  // abandoned already
  --t_intHeldSuspensions;
  FilePlatform::SuspendShareConnections(false);
}
void LogPlatform::AbandonShareSuspensions() noexcept {
  for (; t_intHeldSuspensions > 0; --t_intHeldSuspensions) FilePlatform::SuspendShareConnections(false);
}
