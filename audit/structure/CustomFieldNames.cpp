// Which custom log fields are made: the one rule that File Setup, the log
// tables' extension and the cache mover share (OwnNames.h).
#include "audit/structure/OwnNames.h"

namespace {

const unsigned short kEquals = '=';

// The own fields of "ZQV Audit Log" and, last, the one field of "ZQV Access
// Log" that the audit log lacks.
const char* const kTakenNames[] = {
    "ID",          "Local Timestamp", "Host Timestamp", "User Name",   "Account Name", "Privilege Set", "Action",
    "Field Name",  "Field ID",        "Field Type",     "Field Value", "Record ID",    "File Name",     "Table Name",
    "Table ID",    "Layout Name",     "Layout ID",      "Machine Address", "Notes",
};

}  // namespace

bool IsTakenCustomFieldName(const UniString& name) {
  const UniString key = name.Trim().UpperCase();
  for (const char* taken : kTakenNames)
    if (key == UniString(taken).UpperCase()) return true;
  return false;
}

enumCustomFieldLine CustomFieldLineKind(const UniString& line, UniString* name) {
  const UniString found = line.GetName(kEquals);
  if (name) *name = found;
  if (line.Pos(kEquals) == 0) return cflNoField;
  if (found.IsEmpty()) return cflNameless;
  return IsTakenCustomFieldName(found) ? cflTaken : cflField;
}
