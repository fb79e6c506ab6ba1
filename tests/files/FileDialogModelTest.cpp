// The file dialogs' model: type menu, preselection, filter, save-name rewrite,
// saved file type and the failure texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/FileDialogModel.h"
#include "tests/support/ShowUniString.h"

using zqvtest::Utf8;

namespace {

const char* const kText = "Text Files|.txt|TEXT";
const char* const kHtml = "HTML Files|.htm/.html|MOSS";
const char* const kAll = "All Files|.*|";

UniStringList Records(const std::vector<const char*>& records) {
  UniStringList list;
  for (const char* record : records) list.Add(UniString(record));
  return list;
}

std::vector<std::string> Menu(const XFileDialogModel& model) {
  std::vector<std::string> menu;
  for (const UniString& entry : model.MenuEntries()) menu.push_back(Utf8(entry));
  return menu;
}

// On the open dialog the menu starts with "All Readable Files" and a "-" separator, so record i
// sits at menu index i+2; the save dialog lists the records alone, so record i sits at index i. A
// record with no bars, or with an empty name before its first bar, shows as "Unknown Type". An
// empty text from Prepare means success.
TEST(FileDialogModelTest, MenuEntries) {
  XFileDialogModel model;
  UniStringList records = Records({kText, kHtml, "No Bars", "|.x|ABCD"});
  EXPECT_EQ(Utf8(model.Prepare(fdkOpen, &records, nullptr, false, UniString())), "");
  EXPECT_EQ(Menu(model), (std::vector<std::string>{"All Readable Files", "-", "Text Files", "HTML Files",
                                                   "Unknown Type", "Unknown Type"}));
  EXPECT_TRUE(model.ShowsTypeMenu());
  EXPECT_EQ(Utf8(model.Prepare(fdkSave, &records, nullptr, false, UniString())), "");
  EXPECT_EQ(Menu(model), (std::vector<std::string>{"Text Files", "HTML Files", "Unknown Type", "Unknown Type"}));
  // With the hide flag set, Prepare still succeeds, but ShowsTypeMenu turns false.
  EXPECT_EQ(Utf8(model.Prepare(fdkSave, &records, nullptr, true, UniString())), "");
  EXPECT_FALSE(model.ShowsTypeMenu());
}

TEST(FileDialogModelTest, ChosenIndexAndPreselection) {
  // The sentinel lies outside every preferred value the cases use; the loop turns it into a null
  // pointer, meaning that no preferred index is passed.
  const int none = 1000;  // no preferred index given
  // In the cases, {kHtml, kText} with ".txt" selects record 1 at menu index 3, but ".TXT" falls
  // back to record 0. The extension is therefore matched with its case, and a miss or an empty
  // extension gives the first record. A preferred index of 9 is clamped to the last record.
  const struct {
    int kind;
    std::vector<const char*> records;
    int preferred;
    const char* extension;
    int menuIndex, recordIndex;
  } cases[] = {
      {fdkOpen, {kText, kHtml}, none, ".txt", 2, 0},
      {fdkOpen, {kText, kHtml}, none, ".html", 3, 1},
      {fdkOpen, {kHtml, kText}, none, ".txt", 3, 1},
      {fdkOpen, {kHtml, kText}, none, ".TXT", 2, 0},   // the preselection keeps case
      {fdkOpen, {kText, kHtml}, none, "", 2, 0},
      {fdkOpen, {kText, kHtml}, 1, ".txt", 3, 1},       // a preferred index wins
      {fdkOpen, {kText, kHtml}, -1, ".html", 3, 1},     // -1 asks for the preselection
      {fdkOpen, {kText, kHtml}, -7, ".html", 3, 1},     // below -1 counts as -1
      {fdkOpen, {kText, kHtml}, 9, "", 3, 1},           // past the list: the last record
      {fdkOpen, {"Logs|.log", kText}, none, ".log", 2, 0},  // one bar stands for ".*" here
      {fdkSave, {kText, kHtml}, none, ".htm", 1, 1},
      {fdkSave, {kText, kHtml}, 0, ".htm", 0, 0},
  };
  for (const auto& c : cases) {
    XFileDialogModel model;
    UniStringList records = Records(c.records);
    // The preferred value is copied into a local so that its address stays valid for the whole
    // Prepare call.
    const int preferred = c.preferred;
    ASSERT_EQ(Utf8(model.Prepare(c.kind, &records, c.preferred == none ? nullptr : &preferred, false,
                                 UniString(c.extension))),
              "");
    // The kind, the preferred index and the extension are streamed so that a failing row can be
    // identified among the cases.
    EXPECT_EQ(model.ChosenMenuIndex(), c.menuIndex) << c.kind << " " << c.preferred << " " << c.extension;
    EXPECT_EQ(model.ChosenRecordIndex(), c.recordIndex) << c.kind << " " << c.preferred << " " << c.extension;
  }
}

TEST(FileDialogModelTest, Filter) {
  // As the cases show, entry 0 admits a file whose extension matches any record's, ignoring case
  // ("b.HTML", "a.TxT"). A record also admits a file whose Mac type equals its own exactly.
  // Extensions match whole, so ".jpeg" does not admit "x.peg". An empty record list admits
  // everything.
  const struct {
    std::vector<const char*> records;
    bool hide;
    int menuIndex;
    const char* name;
    const char* macType;
    bool shown;
  } cases[] = {
      {{kText, kHtml}, false, 0, "a.txt", "", true},  // All Readable Files: any record
      {{kText, kHtml}, false, 0, "b.HTML", "", true},
      {{kText, kHtml}, false, 0, "c.jpg", "", false},
      {{kText, kHtml}, false, 0, "noext", "", false},
      {{kText, kHtml}, false, 1, "a.txt", "", false},  // the separator admits no file
      {{kText, kHtml}, false, 2, "a.TxT", "", true},
      {{kText, kHtml}, false, 2, "b.html", "", false},
      {{kText, kHtml}, false, 2, "readme", "TEXT", true},  // the Mac type decides too
      {{kText, kHtml}, false, 2, "readme", "TEX", false},
      {{kText, kHtml}, false, 3, "b.htm", "", true},
      {{kText, kHtml}, false, 9, "b.htm", "", false},   // an entry past the menu
      {{kText, kHtml}, true, 2, "b.html", "", true},    // hidden menu: any record
      {{kAll}, false, 2, "noext", "", true},            // "All Files" admits every file
      {{kAll}, false, 2, "x.bin", "", true},
      {{"Pics|.jpg/.jpeg|"}, false, 2, "x.peg", "", false},
      {{}, false, 0, "anything", "", true},             // no types: everything
  };
  for (const auto& c : cases) {
    XFileDialogModel model;
    UniStringList records = Records(c.records);
    // The hide flag comes from the case, so the hidden-menu row checks that any record's extension
    // passes whichever entry is named.
    ASSERT_EQ(Utf8(model.Prepare(fdkOpen, &records, nullptr, c.hide, UniString())), "");
    // On the open dialog the name argument is ignored, so an empty name is enough to set the
    // chosen entry.
    model.ChooseMenuEntry(c.menuIndex, UniString());
    // EntryShowsFile tests the given entry directly; ShowsFile below tests the chosen one.
    EXPECT_EQ(model.EntryShowsFile(c.menuIndex, UniString(c.name), UniString(c.macType)), c.shown)
        << c.menuIndex << " " << c.name;
    // Only indices inside the menu are checked through ShowsFile, because choosing an index past
    // the menu does not move the choice.
    if (c.menuIndex < static_cast<int>(model.MenuEntries().size())) {
      EXPECT_EQ(model.ShowsFile(UniString(c.name), UniString(c.macType)), c.shown) << c.menuIndex << " " << c.name;
    }
  }
}

// Choosing a type on the save dialog keeps a name that already ends in one of that record's
// extensions, ignoring case. Otherwise it swaps the last extension for the record's first, so
// "notes.txt" with entry 1 becomes "notes.htm" and "archive.tar.gz" becomes "archive.tar.txt", and
// a name without an extension has the new one appended.
TEST(FileDialogModelTest, SaveNameFollowsTheTypeChoice) {
  const struct {
    const char* name;
    int menuIndex;
    const char* result;
    int chosen;
  } cases[] = {
      {"notes.txt", 1, "notes.htm", 1},
      {"notes.txt", 0, "notes.txt", 0},
      {"notes.TXT", 0, "notes.TXT", 0},  // compared without regard to case
      {"notes.HTML", 1, "notes.HTML", 1},
      {"notes", 0, "notes.txt", 0},
      {"archive.tar.gz", 0, "archive.tar.txt", 0},
      {"notes.txt", 2, "notes.txt", 2},  // "All Files" keeps the name
      {"notes.txt", 7, "notes.txt", 1},  // outside the menu: nothing changes
  };
  for (const auto& c : cases) {
    XFileDialogModel model;
    UniStringList records = Records({kText, kHtml, kAll});
    // A preferred index of 1 starts each case on the HTML record, which is the chosen index that
    // the out-of-menu row expects to remain.
    const int preferred = 1;
    ASSERT_EQ(Utf8(model.Prepare(fdkSave, &records, &preferred, false, UniString())), "");
    // ChooseMenuEntry returns the name, rewritten or not, for the dialog to show.
    EXPECT_EQ(Utf8(model.ChooseMenuEntry(c.menuIndex, UniString(c.name))), c.result) << c.name << " " << c.menuIndex;
    EXPECT_EQ(model.ChosenMenuIndex(), c.chosen);
  }
  // The open dialog never touches a name.
  XFileDialogModel open;
  UniStringList records = Records({kText, kHtml});
  ASSERT_EQ(Utf8(open.Prepare(fdkOpen, &records, nullptr, false, UniString())), "");
  // Menu index 3 on the open dialog is record 1, because of the two leading entries.
  EXPECT_EQ(Utf8(open.ChooseMenuEntry(3, UniString("notes.txt"))), "notes.txt");
  EXPECT_EQ(open.ChosenRecordIndex(), 1);
}

// With no preferred index the first record, kText, is chosen, so its type is reported. A type
// shorter than four characters ("AB") and the empty type of kAll both come back as "****".
TEST(FileDialogModelTest, SavedFileType) {
  XFileDialogModel model;
  UniStringList records = Records({kText, "Short|.s|AB", kAll});
  ASSERT_EQ(Utf8(model.Prepare(fdkSave, &records, nullptr, false, UniString())), "");
  EXPECT_EQ(Utf8(model.SaveFileType()), "TEXT");
  model.ChooseMenuEntry(1, UniString());
  EXPECT_EQ(Utf8(model.SaveFileType()), "****");
  model.ChooseMenuEntry(2, UniString());
  EXPECT_EQ(Utf8(model.SaveFileType()), "****");
}

TEST(FileDialogModelTest, FailureTexts) {
  XFileDialogModel model;
  UniStringList empty;
  // A save dialog needs at least one record, whether the list is empty or null.
  EXPECT_EQ(Utf8(model.Prepare(fdkSave, &empty, nullptr, false, UniString())),
            "You must specify at least one File Type for 'Save As' dialogs.");
  EXPECT_EQ(Utf8(model.Prepare(fdkSave, nullptr, nullptr, false, UniString())),
            "You must specify at least one File Type for 'Save As' dialogs.");
  // With the type menu hidden, a null record list is accepted even for a save dialog.
  EXPECT_EQ(Utf8(model.Prepare(fdkSave, nullptr, nullptr, true, UniString())), "");
  EXPECT_EQ(Utf8(model.Prepare(7, nullptr, nullptr, false, UniString())), "Unknown Dialog Type.");

  const struct {
    int kind;
    enumFileDialogOutcome outcome;
    const char* text;
  } cases[] = {
      {fdkOpen, fdoChosen, ""},
      {fdkOpen, fdoCanceled, "Dialog Canceled."},
      {fdkChooseFolder, fdoCanceled, "Dialog Canceled."},
      {fdkOpen, fdoCannotCreate, "Could not create Get File Dialog."},
      {fdkSave, fdoCannotCreate, "Could not create Put File Dialog."},
      {fdkChooseFolder, fdoCannotCreate, "Could not create Choose Folder Dialog."},
      {fdkOpen, fdoShowError, "Error Showing Dialog; MacError: -43 (File Not Found)"},
      {fdkOpen, fdoNoSelection, "Could not get Selected File; MacError: -43 (File Not Found)"},
      {fdkSave, fdoNoSelection, "Could not get Selected Folder; MacError: -43 (File Not Found)"},
      {fdkChooseFolder, fdoNoSelection, "Could not get Selected Folder; MacError: -43 (File Not Found)"},
      {fdkSave, fdoInvalidChoice, "Selected Item was not Valid."},
  };
  for (const auto& c : cases) {
    // The dialog is prepared again for each row, with the menu hidden so that null records pass,
    // because OutcomeText words its message by the prepared kind. The code passed as the second
    // argument is embedded in the text together with its description.
    ASSERT_EQ(Utf8(model.Prepare(c.kind, nullptr, nullptr, true, UniString())), "");
    EXPECT_EQ(Utf8(model.OutcomeText(c.outcome, -43)), c.text) << c.kind << " " << c.outcome;
  }
}

}  // namespace
