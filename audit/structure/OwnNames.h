// The names the plug-in gives its own tables and fields inside the user's
// database files, in one place: every reader and writer of them takes them
// from here.
#pragma once

#include "core/UniString.h"

// The tables the plug-in makes in the user's file.
inline constexpr char kAuditLogTable[] = "ZQV Audit Log";
inline constexpr char kAccessLogTable[] = "ZQV Access Log";
inline constexpr char kPrefsTable[] = "ZQV Audit Prefs";
// One record holding the file's identity.
inline constexpr char kFileIDTable[] = "ZQV Audit File";
inline constexpr char kFileIDField[] = "File ID";

// Every one of them, in the order in which they are listed to users.
inline constexpr const char* kOwnTables[] = {kAuditLogTable, kAccessLogTable, kPrefsTable, kFileIDTable};

// The two fields a developer adds to every audited table: the trigger text
// that the capture answers, and the record's modification time stamp.
inline constexpr char kTriggerField[] = "ZQV Audit Trigger";
inline constexpr char kTimestampField[] = "ZQV Audit Timestamp";

// The log action of an entry that tells of a change whose capture failed
// (logged on the trigger field). Each such entry is a loss of its own: it
// is never dropped as a repeat of the value logged before it.
inline constexpr char kChangeLost[] = "Change Lost";

// Whether a name is one of the plug-in's tables (ASCII case ignored; a name
// with a blank at either end is another table's).
bool IsOwnTable(const UniString& name);
