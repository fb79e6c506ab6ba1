#include "files/win/WinFileDialogs.h"

#include <commdlg.h>
#include <objbase.h>
#include <shlobj.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/SystemText.h"
#include "core/win/ThisModule.h"
#include "files/win/FilePlatform.h"

namespace {

class XWinFileDialogBackEnd : public XFileDialogBackEnd {
 public:
  void Run(const stcFileDialogRequest& request, stcFileDialogReply* reply) override;
};

XWinFileDialogBackEnd m_udtWinFileDialogs;

WinFileDialogScript& ScriptSlot() {
  static WinFileDialogScript slot;
  return slot;
}

void RunScript(HWND dialog, enumWinFileDialogEvent event) {
  if (ScriptSlot()) ScriptSlot()(dialog, event);
}

// Room for the longest path the system knows, with its terminating NUL.
constexpr DWORD kPathRoom = 32768;

std::wstring WideOfUtf8(const std::string& text) { return FilePlatform::ToWide(UTF8ToUniString(text)); }
std::string Utf8OfWide(const std::wstring& text) { return UniStringToUTF8(FilePlatform::FromWide(text)); }

// ---------------------------------------------------------------- owner window

const wchar_t kOwnerClass[] = L"ZQVFileDialogOwner";

// A borderless 5 x 5 window at the centre of the screen that owns one dialog;
// gone again with the object, which then activates the window that was active
// before. When it cannot be made the dialog runs without an owner.
class XDialogOwner {
 public:
  XDialogOwner() : m_hwndActive(GetActiveWindow()) {
    const HINSTANCE module = WinThisModule();
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = module;
    windowClass.lpszClassName = kOwnerClass;
    if (!RegisterClassExW(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return;
    const int size = 5;
    const int left = (GetSystemMetrics(SM_CXSCREEN) - size) / 2;
    const int top = (GetSystemMetrics(SM_CYSCREEN) - size) / 2;
    m_hwnd = CreateWindowExW(WS_EX_TOOLWINDOW, kOwnerClass, L"", WS_POPUP, left, top, size, size, nullptr, nullptr,
                             module, nullptr);
    if (m_hwnd) ShowWindow(m_hwnd, SW_SHOW);
  }
  ~XDialogOwner() {
    if (m_hwnd) DestroyWindow(m_hwnd);
    if (m_hwndActive && IsWindow(m_hwndActive)) SetActiveWindow(m_hwndActive);
  }
  XDialogOwner(const XDialogOwner&) = delete;
  XDialogOwner& operator=(const XDialogOwner&) = delete;

  HWND Handle() const { return m_hwnd; }

 private:
  HWND m_hwndActive;
  HWND m_hwnd = nullptr;
};

// ---------------------------------------------------------------- filter

// The pattern of a record: "*" before each of its extensions, joined by ";"
// (".txt/.csv" gives "*.txt;*.csv"). A record without a second "|" stands for
// every file (".*"); one trailing ";" of the extensions is dropped.
UniString PatternOf(const XFileDialogModel::stcRecord& record) {
  UniString extensions = record.extensionsEnded ? record.extensions : UniString(".*");
  const int length = extensions.Length();
  if (length > 0 && extensions.GetBytes()[length - 1] == ';') extensions = extensions.Left(length - 1);
  return UniString("*") + extensions.StrSub(UniString("/"), UniString(";*"));
}

// The system's form of a filter: NUL in place of each "|", two NULs at the end.
std::wstring SystemFilter(const UniString& filter) {
  std::wstring text = FilePlatform::ToWide(filter);
  for (wchar_t& unit : text)
    if (unit == L'|') unit = L'\0';
  text.push_back(L'\0');
  return text;  // the string's own terminator is the second NUL
}

// ---------------------------------------------------------------- file dialogs

struct stcFileRun {
  XFileDialogModel* model = nullptr;
};

std::wstring ControlText(HWND dialog, int id) {
  const HWND control = GetDlgItem(dialog, id);
  if (!control) return std::wstring();
  const int length = GetWindowTextLengthW(control);
  if (length <= 0) return std::wstring();
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(control, &text[0], length + 1)));
  return text;
}

// The save dialog's typed name follows the type the user picked: only its last
// element (after the last delimiter) changes, a folder typed before it stays.
void FollowTypeChoice(HWND dialog, const OPENFILENAMEW& ofn, XFileDialogModel* model) {
  const int menuIndex = static_cast<int>(ofn.nFilterIndex) - 1;
  if (model->Kind() != fdkSave) {
    model->ChooseMenuEntry(menuIndex, UniString());
    return;
  }
  const int box = WinFileDialogNameBoxId(dialog);
  const std::wstring typed = ControlText(dialog, box);
  const size_t cut = typed.find_last_of(L"\\/");
  const std::wstring folder = cut == std::wstring::npos ? std::wstring() : typed.substr(0, cut + 1);
  const UniString name = FilePlatform::FromWide(typed.substr(folder.size()));
  const UniString renamed = model->ChooseMenuEntry(menuIndex, name);
  // Nothing typed: nothing to rename.
  if (name.IsEmpty() || renamed == name) return;
  const std::wstring text = folder + FilePlatform::ToWide(renamed);
  SendMessageW(dialog, CDM_SETCONTROLTEXT, static_cast<WPARAM>(box), reinterpret_cast<LPARAM>(text.c_str()));
}

UINT_PTR CALLBACK FileDialogHook(HWND child, UINT message, WPARAM, LPARAM lParam) {
  if (message != WM_NOTIFY || !lParam) return 0;
  const OFNOTIFYW* note = reinterpret_cast<const OFNOTIFYW*>(lParam);
  if (!note->lpOFN) return 0;
  stcFileRun* run = reinterpret_cast<stcFileRun*>(note->lpOFN->lCustData);
  if (!run || !run->model) return 0;
  // The hook runs in a child of the dialog; the dialog is its parent.
  const HWND dialog = GetParent(child);
  try {
    switch (note->hdr.code) {
      case CDN_INITDONE:
        if (run->model->HidesTypeMenu()) SendMessageW(dialog, CDM_HIDECONTROL, kWinFileTypeBox, 0);
        RunScript(dialog, wfeInitDone);
        break;
      case CDN_TYPECHANGE:
        FollowTypeChoice(dialog, *note->lpOFN, run->model);
        RunScript(dialog, wfeTypeChange);
        break;
      default:
        break;
    }
  } catch (...) {
    // Nothing may cross into the system's dialog code.
  }
  return 0;
}

void RunFileDialog(const stcFileDialogRequest& request, stcFileDialogReply* reply) {
  XFileDialogModel* model = request.model;
  const bool save = request.kind == fdkSave;
  const UniString filter = WinFileDialogFilter(*model);
  const std::wstring systemFilter = SystemFilter(filter);
  // The entry in force, counted from 1: the first one for a hidden menu.
  if (model->HasTypes() && model->HidesTypeMenu()) model->ChooseMenuEntry(0, UniString());
  const std::wstring title =
      FilePlatform::ToWide(request.prompt.IsNotEmpty() ? request.prompt
                                                       : UniString(save ? "Save As..." : "Select a File..."));
  const std::wstring startFolder = WideOfUtf8(request.startFolder);
  std::wstring proposed = FilePlatform::ToWide(request.proposedName);

  stcFileRun run;
  run.model = model;
  XDialogOwner owner;
  std::vector<wchar_t> file(kPathRoom, L'\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::fill(file.begin(), file.end(), L'\0');
    if (proposed.size() < kPathRoom) proposed.copy(file.data(), proposed.size());

    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = owner.Handle();
    ofn.lpstrFilter = filter.IsEmpty() ? nullptr : systemFilter.c_str();
    ofn.nFilterIndex = filter.IsEmpty() ? 0 : static_cast<DWORD>(model->ChosenMenuIndex() + 1);
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = kPathRoom;
    ofn.lpstrInitialDir = startFolder.empty() ? nullptr : startFolder.c_str();
    ofn.lpstrTitle = title.c_str();
    // The host's working folder is left as it is.
    ofn.Flags = OFN_EXPLORER | OFN_ENABLEHOOK | OFN_ENABLESIZING | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY |
                OFN_NOCHANGEDIR | (save ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST);
    ofn.lpfnHook = FileDialogHook;
    ofn.lCustData = reinterpret_cast<LPARAM>(&run);

    const BOOL chosen = save ? GetSaveFileNameW(&ofn) : GetOpenFileNameW(&ofn);
    if (ofn.lpstrFilter) model->ChooseMenuEntry(static_cast<int>(ofn.nFilterIndex) - 1, UniString());
    if (chosen) {
      const std::wstring path(file.data());
      reply->outcome = fdoChosen;
      if (save) {
        // The folder to save in and the name given in it.
        const size_t offset = ofn.nFileOffset <= path.size() ? ofn.nFileOffset : path.size();
        reply->path = Utf8OfWide(path.substr(0, offset));
        reply->name = Utf8OfWide(path.substr(offset));
      } else {
        reply->path = Utf8OfWide(path);
      }
      return;
    }
    const DWORD error = CommDlgExtendedError();
    if (error == 0) {
      reply->outcome = fdoCanceled;
      return;
    }
    // A proposed name the system refuses: the dialog opens again without it.
    if (error != FNERR_INVALIDFILENAME || proposed.empty()) break;
    proposed.clear();
  }
  reply->outcome = fdoCannotCreate;
}

// ---------------------------------------------------------------- folder dialog

struct stcFolderRun {
  std::wstring startFolder;
};

// The folder dialog running on this thread (they are modal), for its timer.
thread_local const stcFolderRun* m_pRunningFolderDialog = nullptr;

constexpr UINT_PTR kReselectTimer = 0x5A51;

void SelectStartFolder(HWND dialog, const stcFolderRun* run) {
  if (run && !run->startFolder.empty())
    SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(run->startFolder.c_str()));
}

// Selects the start folder once more when the dialog's own loop runs: a tree
// still filling in the background can lose the selection made at the start.
void CALLBACK ReselectStartFolder(HWND dialog, UINT, UINT_PTR id, DWORD) {
  KillTimer(dialog, id);
  SelectStartFolder(dialog, m_pRunningFolderDialog);
}

int CALLBACK FolderDialogCallback(HWND dialog, UINT message, LPARAM, LPARAM data) {
  if (message != BFFM_INITIALIZED) return 0;
  try {
    const stcFolderRun* run = reinterpret_cast<const stcFolderRun*>(data);
    SelectStartFolder(dialog, run);
    SetTimer(dialog, kReselectTimer, 100, ReselectStartFolder);
    RunScript(dialog, wfeFolderInit);
  } catch (...) {
    // Nothing may cross into the system's dialog code.
  }
  return 0;
}

// Keeps COM started on this thread for the folder dialog when it was not
// already; a thread that runs COM in another model keeps it.
class XComScope {
 public:
  XComScope() : m_bolStarted(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
  ~XComScope() {
    if (m_bolStarted) CoUninitialize();
  }
  XComScope(const XComScope&) = delete;
  XComScope& operator=(const XComScope&) = delete;

 private:
  bool m_bolStarted;
};

void RunFolderDialog(const stcFileDialogRequest& request, stcFileDialogReply* reply) {
  stcFolderRun run;
  run.startFolder = WideOfUtf8(request.startFolder);
  const std::wstring title = FilePlatform::ToWide(request.prompt);
  std::vector<wchar_t> display(MAX_PATH, L'\0');

  XComScope com;
  XDialogOwner owner;
  BROWSEINFOW info{};
  info.hwndOwner = owner.Handle();
  info.pidlRoot = nullptr;
  info.pszDisplayName = display.data();
  info.lpszTitle = title.empty() ? nullptr : title.c_str();
  info.ulFlags = BIF_RETURNONLYFSDIRS;
  info.lpfn = FolderDialogCallback;
  info.lParam = reinterpret_cast<LPARAM>(&run);
  const stcFolderRun* outer = m_pRunningFolderDialog;
  m_pRunningFolderDialog = &run;
  PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&info);
  m_pRunningFolderDialog = outer;
  if (!chosen) {
    reply->outcome = fdoCanceled;
    return;
  }
  std::vector<wchar_t> path(MAX_PATH, L'\0');
  const bool named = SHGetPathFromIDListW(chosen, path.data()) && path[0] != L'\0';
  CoTaskMemFree(chosen);
  if (!named) {
    reply->outcome = fdoInvalidChoice;  // a shell item that is no folder on disk
    return;
  }
  reply->outcome = fdoChosen;
  reply->path = Utf8OfWide(std::wstring(path.data()));
}

void XWinFileDialogBackEnd::Run(const stcFileDialogRequest& request, stcFileDialogReply* reply) {
  reply->outcome = fdoCannotCreate;
  if (!request.model) return;
  if (request.kind == fdkChooseFolder)
    RunFolderDialog(request, reply);
  else if (request.kind == fdkOpen || request.kind == fdkSave)
    RunFileDialog(request, reply);
}

}  // namespace

XFileDialogBackEnd& WinFileDialogBackEnd() { return m_udtWinFileDialogs; }

UniString WinFileDialogFilter(const XFileDialogModel& model) {
  const std::vector<XFileDialogModel::stcRecord>& records = model.Records();
  if (records.empty()) return UniString();
  UniString entries, allPatterns;
  for (const XFileDialogModel::stcRecord& record : records) {
    const UniString pattern = PatternOf(record);
    if (entries.IsNotEmpty()) {
      entries += "|";
      allPatterns += ";";
    }
    entries += record.description + " (" + pattern + ")|" + pattern;
    allPatterns += pattern;
  }
  if (model.Kind() == fdkOpen)
    entries = UniString(XFileDialogModel::kAllReadableFiles) + "|" + allPatterns + "|" + XFileDialogModel::kSeparator +
              "| |" + entries;
  return entries;
}

int WinFileDialogNameBoxId(HWND dialog) {
  return GetDlgItem(dialog, kWinFileNameCombo) ? kWinFileNameCombo : kWinFileNameEdit;
}

void SetWinFileDialogScript(WinFileDialogScript script) { ScriptSlot() = std::move(script); }
