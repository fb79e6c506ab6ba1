// XFileSpec's dialogs on Windows: the filter made from file-type records, and
// the real common dialogs and folder browser driven from inside, as a user
// would: reading the type box and the name box, picking types, confirming and
// cancelling.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <string>
#include <vector>

#include "files/FileDialogBackEnd.h"
#include "files/win/WinFileDialogs.h"
#include "tests/files/win/WinFileTestSupport.h"

namespace {

using zqvwin::Utf8;
using zqvwin::Wide;

const char* const kText = "Text|.txt/.csv|TEXT";
const char* const kImages = "Images|.png|PNGf";
const char* const kAll = "All Files|.*|";

UniStringList Records(const std::vector<const char*>& records) {
  UniStringList list;
  for (const char* record : records) list.Add(UniString(record));
  return list;
}

TEST(WinFileDialogFilterTest, EntriesAndPatterns) {
  const struct {
    int kind;
    std::vector<const char*> records;
    const char* filter;
  } cases[] = {
      // The separator's pattern is one blank: an empty one would end the list there.
      {fdkOpen, {kText, kImages},
       "All Readable Files|*.txt;*.csv;*.png|-| |Text (*.txt;*.csv)|*.txt;*.csv|Images (*.png)|*.png"},
      {fdkSave, {kText, kImages}, "Text (*.txt;*.csv)|*.txt;*.csv|Images (*.png)|*.png"},
      {fdkSave, {kAll}, "All Files (*.*)|*.*"},
      {fdkSave, {"Logs|.log"}, "Logs (*.*)|*.*"},        // no second "|": every file
      {fdkSave, {"No Bars"}, "Unknown Type (*.*)|*.*"},
      {fdkSave, {"Semi|.a/.b;|ABCD"}, "Semi (*.a;*.b)|*.a;*.b"},  // one trailing ";" dropped
      {fdkSave, {"Bare||ABCD"}, "Bare (*)|*"},
      {fdkOpen, {}, ""},
  };
  for (const auto& c : cases) {
    XFileDialogModel model;
    UniStringList records = Records(c.records);
    ASSERT_EQ(Utf8(model.Prepare(c.kind, &records, nullptr, true, UniString())), "");
    EXPECT_EQ(Utf8(WinFileDialogFilter(model)), c.filter);
  }
}

// ---------------------------------------------------------------- real dialogs

// Runs a step once the dialog's own message loop is running again.
std::function<void()>& PendingStep() {
  static std::function<void()> step;
  return step;
}
void CALLBACK RunPendingStep(HWND dialog, UINT, UINT_PTR id, DWORD) {
  KillTimer(dialog, id);
  std::function<void()> step;
  step.swap(PendingStep());
  if (step) step();
}
void Later(HWND dialog, std::function<void()> step) {
  PendingStep() = std::move(step);
  SetTimer(dialog, 1, 10, RunPendingStep);
}

void Press(HWND dialog, int button) {
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, button)));
}
// A dialog the script leaves open is cancelled after a while, together with a
// message box it shows (the overwrite question), so that a fault fails the
// test instead of hanging it.
void CALLBACK CancelForgotten(HWND dialog, UINT, UINT_PTR, DWORD) {
  const HWND active = GetActiveWindow();
  if (active && active != dialog) PostMessageW(active, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  Press(dialog, IDCANCEL);
}

std::string Text(HWND dialog, int id) {
  wchar_t buffer[1024] = {};
  GetDlgItemTextW(dialog, id, buffer, 1024);
  return Utf8(FilePlatform::FromWide(std::wstring(buffer)));
}
std::string NameBox(HWND dialog) { return Text(dialog, WinFileDialogNameBoxId(dialog)); }
void TypeName(HWND dialog, const std::string& name) {
  SetDlgItemTextW(dialog, WinFileDialogNameBoxId(dialog), Wide(name).c_str());
}

HWND TypeBox(HWND dialog) { return GetDlgItem(dialog, kWinFileTypeBox); }
int TypeInForce(HWND dialog) { return static_cast<int>(SendMessageW(TypeBox(dialog), CB_GETCURSEL, 0, 0)); }
std::vector<std::string> TypeEntries(HWND dialog) {
  std::vector<std::string> entries;
  const int count = static_cast<int>(SendMessageW(TypeBox(dialog), CB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    wchar_t buffer[512] = {};
    if (SendMessageW(TypeBox(dialog), CB_GETLBTEXTLEN, i, 0) < 511)
      SendMessageW(TypeBox(dialog), CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(buffer));
    entries.push_back(Utf8(FilePlatform::FromWide(std::wstring(buffer))));
  }
  return entries;
}
// Picks an entry of the type box the way the box reports a user's choice.
void PickType(HWND dialog, int entry) {
  const HWND box = TypeBox(dialog);
  SendMessageW(box, CB_SETCURSEL, entry, 0);
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(kWinFileTypeBox, CBN_SELENDOK), reinterpret_cast<LPARAM>(box));
}

class FileDialogsWinTest : public zqvwin::WinFileTest {
 protected:
  void SetUp() override {
    WinFileTest::SetUp();
    m_udtPrevious = SetFileDialogBackEnd(&WinFileDialogBackEnd());
    MakeFolder(L"sub");
    MakeFile(L"report.png", "p");
    MakeFile(L"notes.txt", "n");
    m_types = Records({kText, kImages});
  }
  void TearDown() override {
    SetWinFileDialogScript(nullptr);
    PendingStep() = nullptr;
    SetFileDialogBackEnd(m_udtPrevious);
    WinFileTest::TearDown();
  }

  // Installs the script; every event is counted and the watchdog armed.
  void Script(std::function<void(HWND, enumWinFileDialogEvent)> script) {
    SetWinFileDialogScript([this, script](HWND dialog, enumWinFileDialogEvent event) {
      m_events.push_back(event);
      if (event != wfeTypeChange) SetTimer(dialog, 2, 15000, CancelForgotten);
      script(dialog, event);
    });
  }

  std::string Path(XFileSpec& spec) { return Utf8(spec.GetPath(psWindows, true)); }
  std::string InUtf8(const std::wstring& relative) { return Utf8(FilePlatform::FromWide(In(relative))); }

  UniStringList m_types;
  std::vector<enumWinFileDialogEvent> m_events;

 private:
  XFileDialogBackEnd* m_udtPrevious = nullptr;
};

TEST_F(FileDialogsWinTest, OpenListsEveryTypeAndAnswersTheChoice) {
  std::vector<std::string> entries;
  int inForce = -1;
  std::string shownName;
  Script([&](HWND dialog, enumWinFileDialogEvent event) {
    if (event != wfeInitDone) return;
    Later(dialog, [&, dialog] {
      entries = TypeEntries(dialog);
      inForce = TypeInForce(dialog);
      shownName = NameBox(dialog);
      PickType(dialog, 2);
      TypeName(dialog, "notes.txt");
      Press(dialog, IDOK);
    });
  });
  XFileSpec spec = At(In(L"report.png"));
  int index = -1;
  ASSERT_TRUE(spec.SelectFileNameDlg(fdkOpen, &m_types, &index, false, UniString())) << Utf8(spec.ErrorString());
  EXPECT_EQ(entries, (std::vector<std::string>{"All Readable Files", "-", "Text (*.txt;*.csv)", "Images (*.png)"}));
  EXPECT_EQ(inForce, 3);  // report.png preselects Images
  EXPECT_EQ(shownName, "report.png");
  EXPECT_EQ(index, 0);
  EXPECT_EQ(Path(spec), InUtf8(L"notes.txt"));
  EXPECT_EQ(Utf8(spec.ErrorString()), "");
}

TEST_F(FileDialogsWinTest, SaveNameFollowsTheType) {
  const struct {
    const char* typed;
    int type;
    const char* shown;
  } cases[] = {
      {"notes.txt", 1, "notes.png"},
      {"notes.png", 0, "notes.txt"},
      {"notes.CSV", 0, "notes.CSV"},      // Text lists .csv, whatever its case
      {"notes", 1, "notes.png"},
      {"a.b.txt", 1, "a.b.png"},
      {"notes.txt", 2, "notes.txt"},      // ".*" keeps any name
      {"sub\\notes.txt", 1, "sub\\notes.png"},  // a typed folder stays
      {"", 1, ""},                        // nothing typed: nothing to rename
  };
  std::vector<std::string> shown;
  std::string startName;
  int startType = -1;
  Script([&](HWND dialog, enumWinFileDialogEvent event) {
    if (event != wfeInitDone) return;
    Later(dialog, [&, dialog] {
      startName = NameBox(dialog);
      startType = TypeInForce(dialog);
      for (const auto& c : cases) {
        PickType(dialog, c.type == 2 ? 0 : 2);  // a type change before each row
        TypeName(dialog, c.typed);
        PickType(dialog, c.type);
        shown.push_back(NameBox(dialog));
      }
      Press(dialog, IDCANCEL);
    });
  });
  UniStringList types = Records({kText, kImages, kAll});
  XFileSpec spec = At(In(L"notes.txt"));
  int index = 0;
  EXPECT_FALSE(spec.SelectFileNameDlg(fdkSave, &types, &index, false, UniString()));
  EXPECT_EQ(Utf8(spec.ErrorString()), "Dialog Canceled.");
  EXPECT_EQ(index, 1);  // the type in force when the user cancelled
  EXPECT_EQ(startName, "notes.txt");
  EXPECT_EQ(startType, 0);
  ASSERT_EQ(shown.size(), std::size(cases));
  for (size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(shown[i], cases[i].shown) << cases[i].typed;
}

TEST_F(FileDialogsWinTest, SaveUnderTheNameTheTypeGave) {
  // The name box shows the name as Windows writes it ("%" itself, not its
  // escape), and the choice comes back as the same name.
  std::string shownName;
  Script([&](HWND dialog, enumWinFileDialogEvent event) {
    if (event != wfeInitDone) return;
    Later(dialog, [&, dialog] {
      shownName = NameBox(dialog);
      PickType(dialog, 1);
      Press(dialog, IDOK);
    });
  });
  XFileSpec spec = At(In(L"Gr\u00FC\u00DFe 50%.txt"));
  int index = -1;
  ASSERT_TRUE(spec.SelectFileNameDlg(fdkSave, &m_types, &index, false, UniString("Keep it")))
      << Utf8(spec.ErrorString());
  EXPECT_EQ(shownName, "Gr\xC3\xBC\xC3\x9F" "e 50%.txt");
  EXPECT_EQ(Path(spec), InUtf8(L"Gr\u00FC\u00DFe 50%.png"));
  EXPECT_EQ(index, 1);
}

TEST_F(FileDialogsWinTest, WithoutBackEnd) {
  SetFileDialogBackEnd(nullptr);
  const struct {
    int kind;
    const char* text;
  } cases[] = {
      {fdkOpen, "Could not create Open File Dialog."},
      {fdkSave, "Could not create Save File Dialog."},
      {fdkChooseFolder, "Could not create Choose Folder Dialog."},
  };
  for (const auto& c : cases) {
    XFileSpec spec = At(In(L"notes.txt"));
    const bool answer = c.kind == fdkChooseFolder
                            ? spec.SelectDirNameDlg(UniString())
                            : spec.SelectFileNameDlg(c.kind, &m_types, nullptr, false, UniString());
    EXPECT_FALSE(answer) << c.text;
    EXPECT_EQ(Utf8(spec.ErrorString()), c.text);
    EXPECT_EQ(Path(spec), InUtf8(L"notes.txt"));
  }
}

TEST_F(FileDialogsWinTest, SaveWithoutTypes) {
  Script([](HWND dialog, enumWinFileDialogEvent) { Press(dialog, IDCANCEL); });
  XFileSpec spec = At(In(L"notes.txt"));
  EXPECT_FALSE(spec.SelectFileNameDlg(fdkSave, nullptr, nullptr, false, UniString()));
  EXPECT_EQ(Utf8(spec.ErrorString()), "You must specify at least one File Type for 'Save As' dialogs.");
  EXPECT_TRUE(m_events.empty());  // nothing was shown

  // With the type menu hidden the dialog runs, without a filter and a type box.
  bool typeBoxShown = true;
  Script([&](HWND dialog, enumWinFileDialogEvent event) {
    if (event != wfeInitDone) return;
    Later(dialog, [&, dialog] {
      typeBoxShown = IsWindowVisible(TypeBox(dialog)) != FALSE;
      TypeName(dialog, "plain.dat");
      Press(dialog, IDOK);
    });
  });
  ASSERT_TRUE(spec.SelectFileNameDlg(fdkSave, nullptr, nullptr, true, UniString())) << Utf8(spec.ErrorString());
  EXPECT_FALSE(typeBoxShown);
  EXPECT_EQ(Path(spec), InUtf8(L"plain.dat"));
}

TEST_F(FileDialogsWinTest, HiddenTypeMenuUsesTheFirstEntry) {
  int inForce = -1;
  bool typeBoxShown = true;
  Script([&](HWND dialog, enumWinFileDialogEvent event) {
    if (event != wfeInitDone) return;
    Later(dialog, [&, dialog] {
      inForce = TypeInForce(dialog);
      typeBoxShown = IsWindowVisible(TypeBox(dialog)) != FALSE;
      Press(dialog, IDCANCEL);
    });
  });
  XFileSpec spec = At(In(L"notes.txt"));
  int index = 1;
  EXPECT_FALSE(spec.SelectFileNameDlg(fdkOpen, &m_types, &index, true, UniString()));
  EXPECT_EQ(inForce, 0);
  EXPECT_FALSE(typeBoxShown);
  EXPECT_EQ(index, -2);  // "All Readable Files"
}

TEST_F(FileDialogsWinTest, CancelAtInitDone) {
  Script([](HWND dialog, enumWinFileDialogEvent) { Press(dialog, IDCANCEL); });
  for (int kind : {fdkOpen, fdkSave, fdkChooseFolder}) {
    m_events.clear();
    XFileSpec spec = At(In(L"notes.txt"));
    const bool answer = kind == fdkChooseFolder ? spec.SelectDirNameDlg(UniString("Where?"))
                                                : spec.SelectFileNameDlg(kind, &m_types, nullptr, false, UniString());
    EXPECT_FALSE(answer) << kind;
    EXPECT_EQ(Utf8(spec.ErrorString()), "Dialog Canceled.") << kind;
    EXPECT_EQ(Path(spec), InUtf8(L"notes.txt")) << kind;
    EXPECT_EQ(m_events, std::vector<enumWinFileDialogEvent>{kind == fdkChooseFolder ? wfeFolderInit : wfeInitDone})
        << kind;
  }
}

// The text of the folder dialog's selected tree item.
std::string SelectedFolderName(HWND dialog) {
  const HWND tree = FindWindowExW(dialog, nullptr, WC_TREEVIEWW, nullptr);
  const HTREEITEM item = tree ? TreeView_GetSelection(tree) : nullptr;
  if (!item) return std::string();
  wchar_t buffer[MAX_PATH] = {};
  TVITEMW data{};
  data.mask = TVIF_TEXT;
  data.hItem = item;
  data.pszText = buffer;
  data.cchTextMax = MAX_PATH;
  SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&data));
  return Utf8(FilePlatform::FromWide(std::wstring(buffer)));
}

// Confirms the folder dialog once its tree shows the wanted folder selected
// (the tree fills in the background), or after two seconds.
void ConfirmWhenSelected(HWND dialog, const std::string& name, int triesLeft) {
  Later(dialog, [dialog, name, triesLeft] {
    if (SelectedFolderName(dialog) == name || triesLeft == 0)
      Press(dialog, IDOK);
    else
      ConfirmWhenSelected(dialog, name, triesLeft - 1);
  });
}

TEST_F(FileDialogsWinTest, ChooseFolderStartsOnTheLocation) {
  Script([](HWND dialog, enumWinFileDialogEvent event) {
    if (event == wfeFolderInit) ConfirmWhenSelected(dialog, "sub", 200);
  });
  XFileSpec spec = At(In(L"sub"));
  ASSERT_TRUE(spec.SelectDirNameDlg(UniString("Where?"))) << Utf8(spec.ErrorString());
  EXPECT_EQ(Path(spec), InUtf8(L"sub"));
}

}  // namespace
