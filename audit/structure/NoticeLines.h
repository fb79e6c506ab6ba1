// The lines that StartupFile, ShutdownFile and Init add after their answer's
// first line: what the user should know, one notice a line, always in one
// order, whichever function gathers them and in whatever order it learns
// them. A script compares the first line only; the lines after it are for
// the user to read.
//
// The order, first to last:
//   the files the plug-in keeps: the audit cache repaired or found emptied,
//     the preferences file that could not be read whole;
//   what this host or run cannot do: a host without the file SQL call, a run
//     that could not make its run file;
//   cached entries: taken over from a moved file, waiting (and for what),
//     logged without a custom log field the host refused;
//   the tables' choices: custom log fields that are never made (a name of
//     the log tables' own fields, or no name);
//   the file's model: tables and fields not audited;
//   changes: dropped as never written or replaced, whose capture failed;
//   trigger calculations that refused the plug-in's own write (wired wrongly).
#pragma once

#include <map>

#include "core/UniString.h"

enum enumNoticeKind : int {
  nkCacheFile = 0,         // the audit cache was damaged and made anew, or found emptied
  nkPrefsFile = 1,         // the preferences file could not be read whole
  nkHostLacks = 2,         // the host cannot do what auditing needs
  nkRunFile = 3,           // this run could not make its run file
  nkEntriesTaken = 4,      // entries of a moved or renamed file were taken over
  nkEntriesWaiting = 5,    // cached entries wait, and for what
  nkLoggedWithout = 6,     // entries logged without a refused custom log field no longer chosen
  nkCustomNamesTaken = 7,  // a choice's custom log fields that are never made: a taken name, or none
  nkLeftOut = 8,           // tables and fields not audited
  nkChangesDropped = 9,    // changes dropped as never written or replaced
  nkCapturesFailed = 10,   // changes whose capture failed
  nkOwnWriteRefused = 11,  // a table's trigger calculation refused the plug-in's own write
};

class XNoticeLines {
 public:
  // Adds a notice (one or several lines) of its kind; empty text adds
  // nothing. Notices of one kind keep the order they were added in.
  void Add(enumNoticeKind kind, const UniString& text) {
    if (text.IsEmpty()) return;
    UniString& lines = m_mapLines[kind];
    if (lines.IsNotEmpty()) lines += UniString("\r");
    lines += text;
  }
  // The first line with every notice after it, in their order.
  UniString After(const UniString& firstLine) const {
    UniString answer = firstLine;
    for (const auto& [kind, lines] : m_mapLines) answer += UniString("\r") + lines;
    return answer;
  }

 private:
  std::map<int, UniString> m_mapLines;
};
