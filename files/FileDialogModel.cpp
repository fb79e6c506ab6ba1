/*
 * Holds one dialog's type records and menu state. Prepare parses each
 * "description|extensions|type" record with ParseRecord, builds the menu (with two leading entries
 * on the open dialog) and picks the starting entry. Later calls map menu indices back to record
 * indices through RecordOfEntry. The filtering, save-name and save-type queries all read the same
 * m_vecRecords and m_intChosen, so Prepare must run first. After it, ChooseMenuEntry is the only
 * call that changes the chosen entry. Extension lists are wrapped in "/" so that a part of an
 * extension does not count as a match.
 */
#include "files/FileDialogModel.h"

#include <new>

#include "files/PathText.h"
#include "files/XFileSpec.h"

using PathText::AsciiUpper;

const char* const XFileDialogModel::kAllReadableFiles = "All Readable Files";
const char* const XFileDialogModel::kSeparator = "-";

namespace {

constexpr unsigned short kBar = '|';

// Whether text holds part, optionally without regard to ASCII case (the
// dialogs compare extensions so; other letters keep their case).
bool Contains(const UniString& text, const UniString& part, bool ignoreAsciiCase) {
  // Plain substring search in time proportional to n*m; an empty part is found in any text.
  const int n = text.Length(), m = part.Length();
  if (m == 0) return true;
  const unsigned short* a = text.GetBytes();
  const unsigned short* b = part.GetBytes();
  for (int start = 0; start + m <= n; ++start) {
    int i = 0;
    for (; i < m; ++i) {
      const unsigned short x = ignoreAsciiCase ? AsciiUpper(a[start + i]) : a[start + i];
      const unsigned short y = ignoreAsciiCase ? AsciiUpper(b[i]) : b[i];
      if (x != y) break;
    }
    if (i == m) return true;
  }
  return false;
}

// "/" + extensions + "/" holds "/" + extension + "/".
bool ListsExtension(const UniString& extensions, const UniString& extension, bool ignoreAsciiCase) {
  // With extensions ".jpg/.jpeg", the text "/.jpg/.jpeg/" holds "/.jpeg/" but not "/.jp/", so
  // ".jp" is not listed.
  return Contains(UniString("/") + extensions + "/", UniString("/") + extension + "/", ignoreAsciiCase);
}

// The record admits every file: one of its extensions is ".*" (the record
// "All Files|.*|").
bool AdmitsAll(const UniString& extensions) { return ListsExtension(extensions, UniString(".*"), false); }

}  // namespace

// Pos answers a 1-based position, 0 when absent: for "JPEG Images|.jpg/.jpeg|JPEG", first is 12,
// Left(11) is "JPEG Images", and the rest is ".jpg/.jpeg|JPEG".
XFileDialogModel::stcRecord XFileDialogModel::ParseRecord(const UniString& record) {
  stcRecord fields;
  const int first = record.Pos(kBar);
  // A record without any "|" keeps no fields and so reads as "Unknown Type" with no extensions; a
  // leading "|" also leaves the description empty.
  if (first > 0) {
    fields.description = record.Left(first - 1);
    const UniString rest = record.SubString(first + 1, -1);
    const int second = rest.Pos(kBar);
    if (second > 0) {
      fields.extensions = rest.Left(second - 1);
      fields.extensionsEnded = true;
      fields.type = rest.SubString(second + 1, -1);
    } else {
      // Without a second bar, extensionsEnded stays false and type stays empty.
      fields.extensions = rest;
    }
  }
  if (fields.description.IsEmpty()) fields.description = "Unknown Type";
  return fields;
}

UniString XFileDialogModel::Prepare(int kind, const UniStringList* types, const int* preferredIndex,
                                    bool hideTypeMenu, const UniString& currentExtension) {
  m_intKind = kind;
  m_bolHideTypeMenu = hideTypeMenu;
  m_vecRecords.clear();
  m_vecMenu.clear();
  m_intChosen = 0;

  // A choose-folder dialog ignores any types it is given.
  const bool withTypes = kind != fdkChooseFolder && types && types->Count() > 0;
  if (withTypes) {
    try {
      const int count = static_cast<int>(types->Count());
      // Clamping: with 3 records, 7 becomes 2 and -5 becomes -1, where -1 means no preference, so
      // the extension preselection below may still pick a record.
      int chosen = preferredIndex ? *preferredIndex : -1;
      if (chosen < -1) chosen = -1;
      if (chosen >= count) chosen = count - 1;
      m_vecRecords.reserve(static_cast<size_t>(count));
      m_vecMenu.reserve(static_cast<size_t>(count) + 2);
      // These two leading entries put record i at menu index i+2.
      if (kind == fdkOpen) {
        m_vecMenu.emplace_back(kAllReadableFiles);
        m_vecMenu.emplace_back(kSeparator);
      }
      for (int i = 0; i < count; ++i) {
        stcRecord record = ParseRecord(types->At(static_cast<unsigned>(i)));
        m_vecMenu.push_back(record.description);
        // The preselection compares with case; a record without a second "|"
        // stands for ".*" here.
        if (chosen == -1 && currentExtension.IsNotEmpty() &&
            ListsExtension(record.extensionsEnded ? record.extensions : UniString(".*"), currentExtension, false))
          chosen = i;
        m_vecRecords.push_back(std::move(record));
      }
      // Without a preselection the first record is chosen; on the open dialog that is menu index
      // 2, not "All Readable Files".
      if (chosen < 0) chosen = 0;
      m_intChosen = kind == fdkOpen ? chosen + 2 : chosen;
    } catch (const std::bad_alloc&) {
      // reserve or push_back may throw; both vectors are emptied so HasTypes answers false.
      m_vecRecords.clear();
      m_vecMenu.clear();
      return UniString("Could not allocate memory for File Type Strings.");
    }
  } else if (kind == fdkSave && !hideTypeMenu) {
    // A save dialog may go without types only when its type menu is hidden.
    return UniString("You must specify at least one File Type for 'Save As' dialogs.");
  }
  // An unknown kind still has its menu built above before it fails here.
  if (kind != fdkOpen && kind != fdkSave && kind != fdkChooseFolder) return UniString("Unknown Dialog Type.");
  return UniString();
}

int XFileDialogModel::RecordOfEntry(int menuIndex) const {
  // Open dialog: menu 2 gives record 0, while menu 0 ("All Readable Files") and 1 (the separator)
  // give -1.
  const int record = m_intKind == fdkOpen ? menuIndex - 2 : menuIndex;
  if (record < 0 || record >= static_cast<int>(m_vecRecords.size())) return -1;
  return record;
}

UniString XFileDialogModel::SaveNameForEntry(int menuIndex, const UniString& saveName) const {
  // Open and folder dialogs never change the name.
  if (m_intKind != fdkSave) return saveName;
  const int record = RecordOfEntry(menuIndex);
  if (record < 0) return saveName;
  const UniString& extensions = m_vecRecords[static_cast<size_t>(record)].extensions;
  const UniString extension = XFileSpec::GetFileExt(saveName);
  // A ".*" record keeps any name, and so does a listed extension, with case ignored: "photo.JPG"
  // stays under ".jpg/.jpeg".
  if (AdmitsAll(extensions) || ListsExtension(extensions, extension, true)) return saveName;
  const int slash = extensions.Pos(static_cast<unsigned short>('/'));
  // The first extension is the text before the first "/": ".jpg/.jpeg" gives ".jpg"; ".png" is
  // taken whole.
  const UniString newExtension = slash > 0 ? extensions.Left(slash - 1) : extensions;
  // The old extension is cut off and the new one appended: "photo.png" under ".jpg/.jpeg" becomes
  // "photo.jpg".
  return saveName.Left(saveName.Length() - extension.Length()) + newExtension;
}

UniString XFileDialogModel::ChooseMenuEntry(int menuIndex, const UniString& saveName) {
  // An index outside the menu leaves the chosen entry as it was.
  if (menuIndex < 0 || menuIndex >= static_cast<int>(m_vecMenu.size())) return saveName;
  m_intChosen = menuIndex;
  return SaveNameForEntry(menuIndex, saveName);
}

bool XFileDialogModel::RecordMatches(const stcRecord& record, const UniString& extension,
                                     const UniString& macType) const {
  // A four-character type matches on its own, compared with case, whatever the extension.
  if (record.type.Length() == 4 && record.type == macType) return true;
  if (record.extensions.IsEmpty()) return false;
  if (AdmitsAll(record.extensions)) return true;
  // Only a closing "/" is added here, and case is ignored: ".JPEG" matches ".jpg/.jpeg".
  return extension.IsNotEmpty() && Contains(record.extensions + "/", extension + "/", true);
}

bool XFileDialogModel::EntryShowsFile(int menuIndex, const UniString& name, const UniString& macType) const {
  // No records (a folder dialog, or no types given): every file is shown.
  if (m_vecRecords.empty()) return true;
  const UniString extension = XFileSpec::GetFileExt(name);
  // "All Readable Files" or a hidden menu shows a file when any record matches it.
  if ((m_intKind == fdkOpen && menuIndex == 0) || m_bolHideTypeMenu) {
    for (const stcRecord& record : m_vecRecords)
      if (RecordMatches(record, extension, macType)) return true;
    return false;
  }
  const int record = RecordOfEntry(menuIndex);
  // The separator entry maps to -1, so it shows no files.
  return record >= 0 && RecordMatches(m_vecRecords[static_cast<size_t>(record)], extension, macType);
}

UniString XFileDialogModel::SaveFileType() const {
  // On the open dialog, "All Readable Files" maps to -1 and gives "****".
  const int record = RecordOfEntry(m_intChosen);
  if (record >= 0 && m_vecRecords[static_cast<size_t>(record)].type.Length() == 4)
    return m_vecRecords[static_cast<size_t>(record)].type;
  return UniString("****");
}

// The cannot-create text depends on the dialog kind; a value outside the enum falls through to
// "Unknown Error".
UniString XFileDialogModel::OutcomeText(enumFileDialogOutcome outcome, long err) const {
  switch (outcome) {
    case fdoChosen:
      return UniString();
    case fdoCanceled:
      return UniString("Dialog Canceled.");
    case fdoCannotCreate:
      if (m_intKind == fdkOpen) return UniString("Could not create Get File Dialog.");
      if (m_intKind == fdkSave) return UniString("Could not create Put File Dialog.");
      return UniString("Could not create Choose Folder Dialog.");
    case fdoShowError:
      return UniString("Error Showing Dialog; MacError: ") + XFileSpec::GetMacError(err);
    case fdoNoSelection:
      return UniString(m_intKind == fdkOpen ? "Could not get Selected File; MacError: "
                                            : "Could not get Selected Folder; MacError: ") +
             XFileSpec::GetMacError(err);
    case fdoInvalidChoice:
      return UniString("Selected Item was not Valid.");
  }
  return UniString("Unknown Error");
}
