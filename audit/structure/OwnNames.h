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

// ---- Custom log fields (CustomFieldNames.cpp) ----
// A custom log field is one line of a table's choice, "name=calculation",
// and of a cached entry, "name=value"; it becomes a field of both log
// tables. The names that the two log tables' own fields bear are taken, in
// both tables alike ("Notes", the access log's own, never becomes a custom
// field of the audit log either): File Setup refuses them, and a choice
// written by other means that names one is told when the file opens, closes
// or is initialised, while its field is never made and its value never
// written. A name is compared trimmed, ASCII letters in any case.
bool IsTakenCustomFieldName(const UniString& name);

// What a custom-field line names: no field (a line without "="), a field
// with no name before its "=", a taken name, or a field that is made and
// filled.
enum enumCustomFieldLine { cflNoField = 0, cflNameless = 1, cflTaken = 2, cflField = 3 };
// The kind of a line, with its field's name (the text before its first
// "=", trimmed) into `name` when it is not null.
enumCustomFieldLine CustomFieldLineKind(const UniString& line, UniString* name);
