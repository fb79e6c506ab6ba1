// The message boxes the plug-in shows, with the texts, buttons and widths it
// shows them with, and the texts of its progress window: for the checks that
// each toolkit shows them whole.
#pragma once

#include <string>
#include <vector>

#include "dynwin/MessageDialog.h"

namespace dialogstest {

struct stcPluginMessage {
  const char* name;  // names the screenshot
  std::string text;  // lines joined by CR, as the plug-in writes them
  enumMsgDlgType buttons;
  int width;
  const char* checkBox;  // null: none
};

inline std::vector<stcPluginMessage> PluginMessages() {
  return {
      {"msg_init_full_access", "The ZQVAudit_Init function must be run by a Full Access user.", MsgDlg_OK, 400,
       nullptr},
      {"msg_init_log_created",
       "The ZQV Audit Log table did not exist but has now been created.  Please run the Init function again.",
       MsgDlg_OK, 400, nullptr},
      {"msg_setup_full_access",
       "Due to the level of security a plug-in like ZQV Audit requires, only Full Access users are allowed to "
       "view the Setup File Dialog.",
       MsgDlg_OK, 400, nullptr},
      {"msg_config_full_access",
       "Due to the level of security a plug-in like ZQV Audit requires, only Full Access users are allowed to view "
       "the Configuration Dialog.",
       MsgDlg_OK, 400, nullptr},
      {"msg_name_conflicts",
       "There are Layouts in your Database that have the same names as Table Occurrences in your Relationship "
       "Graph.  For ZQV Audit to work properly, you will need to rename either the Layouts or the Table "
       "Occurrences.\r\rThe following are the Layouts/Table Occurrences that have identical names:\r\rCustomers\r"
       "Orders",
       MsgDlg_CancelOKCancelDefault, 500, "Do not show this dialog again for this file."},
      {"msg_clear_custom_fields", "Are you sure you want to Clear all Custom Fields?", MsgDlg_NoYesNoDefault, 0,
       nullptr},
      {"msg_remove_custom_field", "Are you sure you want to Remove the Custom Field named \"Department\"?",
       MsgDlg_NoYesNoDefault, 0, nullptr},
  };
}

// The texts the progress window shows while the plug-in works (a long table
// name makes a long one).
inline std::vector<std::string> ProgressTexts() {
  return {"Idle.", "Initializing Customers and their Orders of the Last Ten Years...",
          "Processing Audit Cache; Please Wait..."};
}

}  // namespace dialogstest
