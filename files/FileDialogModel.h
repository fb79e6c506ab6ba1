// The display-free half of the open, save and choose-folder dialogs: the type
// menu made from file-type records ("description|extensions|type", see
// XFileSpec::GenerateFileTypeList), the chosen menu entry and the record index
// it stands for, which files the dialog shows, how the proposed save name
// follows a type choice, and the texts the dialogs answer. A back end
// (FileDialogBackEnd.h) shows the native dialog and asks the model.
//
// Menu of the open dialog: "All Readable Files", a separator "-", then one
// entry per record (menu index = record index + 2). Menu of the save dialog:
// one entry per record (menu index = record index).
#pragma once

#include <vector>

#include "core/UniString.h"
#include "core/UniStringList.h"

enum enumFileDialogKind : int {
  fdkOpen = 0,
  fdkSave = 1,
  fdkChooseFolder = 2,
};

// How a dialog ended, as the back end reports it.
enum enumFileDialogOutcome : int {
  fdoChosen = 0,        // the user chose something
  fdoCanceled = 1,      // cancelled or closed without a choice
  fdoCannotCreate = 2,  // the dialog could not be made (no display, no back end)
  fdoShowError = 3,     // the dialog failed while running (a Mac error number)
  fdoNoSelection = 4,   // a choice that names no local file or folder (a Mac error number)
  fdoInvalidChoice = 5, // a choice that cannot become a location
};

class XFileDialogModel {
 public:
  static const char* const kAllReadableFiles;  // "All Readable Files"
  static const char* const kSeparator;         // "-"

  // Prepares the model for one dialog. types: the caller's records (null or
  // empty: no type menu); preferredIndex: the preferred record index or null;
  // currentExtension: the extension (with its dot) of the file the dialog starts
  // from, which preselects the first record listing it when no index is given.
  // Answers an empty text, or the text the dialog fails with.
  UniString Prepare(int kind, const UniStringList* types, const int* preferredIndex, bool hideTypeMenu,
                    const UniString& currentExtension);

  int Kind() const { return m_intKind; }
  bool HasTypes() const { return !m_vecRecords.empty(); }
  // The dialog shows a type menu: records were given and the menu is not hidden.
  bool ShowsTypeMenu() const { return HasTypes() && !m_bolHideTypeMenu; }
  // The caller asked to hide the type menu.
  bool HidesTypeMenu() const { return m_bolHideTypeMenu; }
  const std::vector<UniString>& MenuEntries() const { return m_vecMenu; }

  // The menu entry in force (0 when there is no menu).
  int ChosenMenuIndex() const { return m_intChosen; }
  // The record index handed back to the caller: open dialog the menu index less
  // 2 (-2 for "All Readable Files"), save dialog the menu index.
  int ChosenRecordIndex() const { return m_intKind == fdkOpen ? m_intChosen - 2 : m_intChosen; }

  // The user chose a menu entry; a choice outside the menu is ignored. Answers
  // the proposed save name that follows the choice (save dialog: the record's
  // first extension replaces one it does not list; otherwise unchanged).
  UniString ChooseMenuEntry(int menuIndex, const UniString& saveName);
  // The proposed save name for a menu entry, without choosing it.
  UniString SaveNameForEntry(int menuIndex, const UniString& saveName) const;

  // Whether the dialog shows a file of this name and Mac file type (empty when
  // the file has none) with the entry in force / with a given menu entry.
  // Folders are always shown; the back end does not ask for them.
  bool ShowsFile(const UniString& name, const UniString& macType) const {
    return EntryShowsFile(m_intChosen, name, macType);
  }
  bool EntryShowsFile(int menuIndex, const UniString& name, const UniString& macType) const;

  // The Mac file type of a saved file: the chosen record's four-character type,
  // "****" when it has none.
  UniString SaveFileType() const;

  // The text a dialog fails with for an outcome of the back end (empty for
  // fdoChosen); err is the Mac error number of fdoShowError and fdoNoSelection.
  UniString OutcomeText(enumFileDialogOutcome outcome, long err) const;

  // Fields of one record as the dialogs read them.
  struct stcRecord {
    UniString description;  // "Unknown Type" when the record has none
    UniString extensions;   // ".jpg/.jpeg"; empty when none
    bool extensionsEnded = false;  // a "|" followed the extensions
    UniString type;         // takes part only when 4 characters long
  };
  static stcRecord ParseRecord(const UniString& record);
  // The records of the prepared dialog, in the caller's order.
  const std::vector<stcRecord>& Records() const { return m_vecRecords; }

 private:
  // The record a menu entry stands for, or -1 (the open dialog's first two
  // entries, an index outside the menu).
  int RecordOfEntry(int menuIndex) const;
  bool RecordMatches(const stcRecord& record, const UniString& extension, const UniString& macType) const;

  int m_intKind = fdkOpen;
  bool m_bolHideTypeMenu = false;
  std::vector<stcRecord> m_vecRecords;
  std::vector<UniString> m_vecMenu;
  int m_intChosen = 0;
};
