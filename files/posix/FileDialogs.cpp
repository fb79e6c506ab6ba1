// XFileSpec::SelectFileNameDlg and XFileSpec::SelectDirNameDlg on this build:
// the model prepares the type menu, the installed back end shows the dialog,
// and the native path it answers becomes the location.
#include "core/DebugLog.h"
#include "files/FileDialogBackEnd.h"
#include "files/FileDialogModel.h"
#include "files/XFileSpec.h"
#include "files/posix/PosixPath.h"

namespace {

XFileDialogBackEnd* m_udtFileDialogBackEnd = nullptr;

// Clears the running dialog's type list when the operation ends, whatever way.
class XRunningTypesGuard {
 public:
  explicit XRunningTypesGuard(UniStringList** slot) : m_slot(slot) {}
  ~XRunningTypesGuard() { *m_slot = nullptr; }
  XRunningTypesGuard(const XRunningTypesGuard&) = delete;
  XRunningTypesGuard& operator=(const XRunningTypesGuard&) = delete;

 private:
  UniStringList** m_slot;
};

}  // namespace

XFileDialogBackEnd* SetFileDialogBackEnd(XFileDialogBackEnd* backEnd) {
  XFileDialogBackEnd* previous = m_udtFileDialogBackEnd;
  m_udtFileDialogBackEnd = backEnd;
  return previous;
}

XFileDialogBackEnd* GetFileDialogBackEnd() { return m_udtFileDialogBackEnd; }

// Runs a prepared dialog and, on a choice, points the location at it. Answers
// the error text (empty on success); the location is changed only on success.
static UniString RunFileDialog(XFileSpec* spec, XFileDialogModel* model, const UniString& prompt, bool isValid,
                               bool isFolder) {
  stcFileDialogRequest request;
  request.kind = model->Kind();
  request.prompt = prompt;
  request.model = model;
  // Start in the location's folder (its parent when it names a file or an
  // absent entry); the save dialog proposes the location's own name, decoded.
  if (isValid) {
    const UniString folder = spec->GetPath(psPosix, isFolder);
    std::string native;
    if (folder.IsNotEmpty() && PosixPath::ToNative(folder, &native)) request.startFolder = native;
  }
  if (request.kind == fdkSave && !isFolder) request.proposedName = spec->GetFileOrDirName(psPosix);

  stcFileDialogReply reply;
  if (XFileDialogBackEnd* backEnd = GetFileDialogBackEnd()) backEnd->Run(request, &reply);
  if (reply.outcome != fdoChosen) return model->OutcomeText(reply.outcome, reply.err);

  std::string chosen = reply.path;
  if (request.kind == fdkSave) {
    if (reply.name.empty() || reply.name.find('/') != std::string::npos || reply.name == "." ||
        reply.name == "..")
      return model->OutcomeText(fdoInvalidChoice, 0);
    if (chosen.empty() || chosen.back() != '/') chosen += '/';
    chosen += reply.name;
  }
  XFileSpec choice;
  FSRef ref{chosen};
  if (chosen.empty() || chosen[0] != '/' || !choice.Set(&ref)) return model->OutcomeText(fdoInvalidChoice, 0);
  *spec = choice;
  return UniString();
}

bool XFileSpec::SelectFileNameDlg(int kind, UniStringList* types, int* typeIndex, bool hideTypeMenu,
                                  UniString prompt) {
  clsFuncDebug trace("XFileSpec::SelectFileNameDlg", dlFull);
  m_ustrErrorString.Clear();
  bool isFolder = false, isFile = false;
  const bool isValid = IsValid(&isFolder, &isFile, false);
  m_intDialogType = kind;
  m_bolHideTypeMenu = hideTypeMenu;

  UniString extension;
  if (isValid && !isFolder) extension = GetFileExt(GetFileName(psInternal));
  XFileDialogModel model;
  UniString error = model.Prepare(kind, types, typeIndex, hideTypeMenu, extension);
  if (error.IsEmpty() && kind != fdkOpen && kind != fdkSave) error = "Unknown Dialog Type.";
  XRunningTypesGuard running(&m_ulstFileTypes);
  if (error.IsEmpty()) {
    if (model.HasTypes()) m_ulstFileTypes = types;
    m_intFileTypeIndex = model.ChosenMenuIndex();
    trace.Output(dlInfo, kind == fdkOpen ? "Creating GetFile Dialog" : "Creating SaveFile Dialog");
    error = RunFileDialog(this, &model, prompt, isValid, isFolder);
    m_intFileTypeIndex = model.ChosenMenuIndex();
    if (error.IsEmpty() && typeIndex) *typeIndex = model.ChosenRecordIndex();
  }

  m_ustrErrorString = error;
  if (error.IsNotEmpty())
    trace.Output(dlError, error);
  else
    trace.Output(dlResult, GetPath(psInternal, true));
  return error.IsEmpty();
}

bool XFileSpec::SelectDirNameDlg(UniString prompt) {
  clsFuncDebug trace("XFileSpec::SelectDirNameDlg", dlFull);
  m_ustrErrorString.Clear();
  bool isFolder = false, isFile = false;
  const bool isValid = IsValid(&isFolder, &isFile, false);
  m_intDialogType = fdkChooseFolder;

  XFileDialogModel model;
  UniString error = model.Prepare(fdkChooseFolder, nullptr, nullptr, false, UniString());
  if (error.IsEmpty()) error = RunFileDialog(this, &model, prompt, isValid, isFolder);

  m_ustrErrorString = error;
  if (error.IsNotEmpty())
    trace.Output(dlError, error);
  else if (!HasPath())
    trace.Output(dlResult, "A Dir was not Chosen");
  else
    trace.Output(dlResult, GetPath(psInternal, true));
  return error.IsEmpty();
}
