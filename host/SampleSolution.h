// "Sample": the audited solution the demo and the scenarios work on.
//
//   Contacts        audited: text, number, date, container, calculation,
//                   summary and global fields beside the two audit fields;
//                   its deletions go through ZQVAudit_RecordDelete.
//   Orders          audited, shown in a portal of the contact layout.
//   Notes           without the audit fields; its deletions also ask
//                   ZQVAudit_RecordDelete, which denies them.
//   ZQV Audit Prefs the plug-in's table preferences (none yet), as setting
//                   the file up leaves it.
//   Contact Cards   a second occurrence of Contacts, with a layout of its own.
// Layouts: "Contact Detail" (Contacts, with the Orders portal), "Contact
// Card" (Contact Cards), "Order List" (Orders) and "Note List" (Notes). The file starts the
// plug-in's work on it when it opens (ZQVAudit_StartupFile) and ends it
// before it closes (ZQVAudit_ShutdownFile).
#pragma once

#include <memory>
#include <string>

#include "host/DatabaseFile.h"

namespace zqvhost {

// Makes the file at `path` (which must not exist yet).
std::string CreateSampleSolution(const std::string& path, std::unique_ptr<clsDatabaseFile>* out);

}  // namespace zqvhost
