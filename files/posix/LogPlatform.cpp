// The log files on this build: LF line ends, kept paths in the native "/"
// style, the root folder "/"; shares are never connected here.
#include "files/LogPlatform.h"

enumLineEndingType LogPlatform::LineEnding() { return leLF; }
enumPathStyle LogPlatform::PathStyle() { return psPosix; }
UniString LogPlatform::RootFolder() { return UniString("/"); }
LogPlatform::XNoShareConnection::XNoShareConnection() = default;
LogPlatform::XNoShareConnection::~XNoShareConnection() = default;
void LogPlatform::AbandonShareSuspensions() noexcept {}
