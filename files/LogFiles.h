// The plug-in's two log files: the file half of the debug log and the crash
// log.
//
// Both are text files in UTF-8 without a byte-order mark, with one line end
// (LF on this build) after every line, found afresh for every write in a fixed
// order of places: the path written last while that file still exists, then
// the desktop, (the debug log only) the folder holding the plug-in, the root
// folder, the plug-in's folder in the preferences folder (its folders made
// when missing) and the temporary folder; the first place where the file
// exists or can be created is taken. A new file is emptied before its first
// line; an existing one is appended to. The file is opened for each write and
// closed again, without following a symbolic link, and only a regular file of
// the current user is written to.
//
// The debug log's file writer plugs into the sink of the debug log core
// (core/DebugLog.h). Nothing installs it on its own: the plug-in's start-up
// calls InstallDebugLogFile before it sets up the debug log (InitDebug), and so
// does a test or a benchmark that wants the lines in the file. Until then the
// debug log writes nowhere.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/UniString.h"

class XFileSpec;

// "ZQV Audit Debug Log.txt" and "ZQV Audit Crash Log.txt".
UniString DebugLogFileName();
UniString CrashLogFileName();

// Full path of the crash log written last; empty until a record was written.
extern UniString g_ustrCrashLogFileName;

// Appends one record naming the crashing function to the crash log and keeps
// its path in g_ustrCrashLogFileName. Writes nothing while the debug log is
// writing a line (its busy flag is shared). Never throws.
void DoCrashLog(UniString crashingFunction) noexcept;

// The writing half of a crash record, for a caller that reports more than the
// crashing function (the Windows build's account of a structured exception):
// finds the crash log, appends the four header lines, an empty line and the
// report's lines (ASCII; a report ends with its own two empty lines), and
// keeps the file's path. The caller holds the debug log's busy flag and keeps
// shares from being connected (LogPlatform::XNoShareConnection) meanwhile.
// Throws what the file layer throws.
void AppendCrashRecord(const UniString& crashingFunction, const std::vector<std::string>& report);

// Makes the debug log write its lines to its file (replacing any other sink),
// and lets its recovery from a fault inside a write end the write's share
// suspensions.
void InstallDebugLogFile() noexcept;

// The places of the search, in their order.
enum enumLogPlace : int {
  lpDesktop = 0,
  lpPluginFolder,
  lpRoot,
  lpPreferences,  // the plug-in's folder in the preferences folder
  lpTemporary,
};

// Points *folder at a place's folder (made when it is the plug-in's folder in
// the preferences folder); false when the place cannot be had. Tests replace
// the real resolver (an empty function puts it back) so that no log reaches a
// real desktop or the root folder.
using LogPlaceResolver = std::function<bool(enumLogPlace place, XFileSpec* folder)>;
void SetLogPlaceResolver(LogPlaceResolver resolver);
bool RealResolveLogPlace(enumLogPlace place, XFileSpec* folder);
