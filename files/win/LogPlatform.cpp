// The log files on this build: CR LF line ends, kept paths in style 3, the
// root folder "C:\"; while a log is written no share is connected.
#include "files/LogPlatform.h"

#include "files/win/FilePlatform.h"

enumLineEndingType LogPlatform::LineEnding() { return leCRLF; }
enumPathStyle LogPlatform::PathStyle() { return psWindows; }
UniString LogPlatform::RootFolder() { return UniString("C:\\"); }
LogPlatform::XNoShareConnection::XNoShareConnection() { FilePlatform::SuspendShareConnections(true); }
LogPlatform::XNoShareConnection::~XNoShareConnection() { FilePlatform::SuspendShareConnections(false); }
