// XFileSpec::SelectFileNameDlg and XFileSpec::SelectDirNameDlg: the model
// prepares the type menu, the installed back end shows the dialog, and the
// platform half of the file layer (FileDialogPlatform.h) says where the dialog
// starts and turns the back end's reply into the location.
#include "core/DebugLog.h"
#include "files/FileDialogBackEnd.h"
#include "files/FileDialogModel.h"
#include "files/FileDialogPlatform.h"
#include "files/XFileSpec.h"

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

// Runs a prepared dialog and, on a choice, points the location at it. Answers
// the error text (empty on success); the location is changed only on success.
// outcome: how the back end said the dialog ended.
UniString RunFileDialog(XFileSpec* spec, XFileDialogModel* model, const UniString& prompt, bool isValid,
                        bool isFolder, bool isFile, enumFileDialogOutcome* outcome) {
  stcFileDialogRequest request;
  request.kind = model->Kind();
  request.prompt = prompt;
  request.model = model;
  FileDialogPlatform::DescribeStart(spec, isValid, isFolder, isFile, &request);

  stcFileDialogReply reply;
  if (XFileDialogBackEnd* backEnd = GetFileDialogBackEnd()) backEnd->Run(request, &reply);
  *outcome = reply.outcome;
  if (reply.outcome == fdoCannotCreate) return FileDialogPlatform::CannotCreateText(*model);
  if (reply.outcome != fdoChosen) return model->OutcomeText(reply.outcome, reply.err);

  XFileSpec choice;
  if (!FileDialogPlatform::ChoiceLocation(request, reply, &choice)) return model->OutcomeText(fdoInvalidChoice, 0);
  *spec = choice;
  return UniString();
}

}  // namespace

XFileDialogBackEnd* SetFileDialogBackEnd(XFileDialogBackEnd* backEnd) {
  XFileDialogBackEnd* previous = m_udtFileDialogBackEnd;
  m_udtFileDialogBackEnd = backEnd;
  return previous;
}

XFileDialogBackEnd* GetFileDialogBackEnd() { return m_udtFileDialogBackEnd; }

bool XFileSpec::SelectFileNameDlg(int kind, UniStringList* types, int* typeIndex, bool hideTypeMenu,
                                  UniString prompt) {
  clsFuncDebug trace("XFileSpec::SelectFileNameDlg", dlFull);
  m_ustrErrorString.Clear();
  bool isFolder = false, isFile = false;
  const bool isValid = IsValid(&isFolder, &isFile, false);
  m_intDialogType = kind;
  m_bolHideTypeMenu = hideTypeMenu;

  UniString extension;
  if (isValid && !isFolder) extension = FileDialogPlatform::CurrentExtension(this);
  XFileDialogModel model;
  UniString error = model.Prepare(kind, types, typeIndex, hideTypeMenu, extension);
  if (error.IsEmpty() && kind != fdkOpen && kind != fdkSave) error = "Unknown Dialog Type.";
  XRunningTypesGuard running(&m_ulstFileTypes);
  if (error.IsEmpty()) {
    if (model.HasTypes()) m_ulstFileTypes = types;
    m_intFileTypeIndex = model.ChosenMenuIndex();
    trace.Output(dlInfo, kind == fdkOpen ? "Creating GetFile Dialog" : "Creating SaveFile Dialog");
    enumFileDialogOutcome outcome = fdoCannotCreate;
    error = RunFileDialog(this, &model, prompt, isValid, isFolder, isFile, &outcome);
    m_intFileTypeIndex = model.ChosenMenuIndex();
    if (typeIndex && (error.IsEmpty() || (outcome == fdoCanceled && FileDialogPlatform::kTypeIndexAfterCancel)))
      *typeIndex = model.ChosenRecordIndex();
  }

  m_ustrErrorString = error;
  if (error.IsNotEmpty())
    trace.Output(dlError, error);
  else if (!HasPath())
    trace.Output(dlResult, "A File was not Chosen");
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
  enumFileDialogOutcome outcome = fdoCannotCreate;
  if (error.IsEmpty()) error = RunFileDialog(this, &model, prompt, isValid, isFolder, isFile, &outcome);

  m_ustrErrorString = error;
  if (error.IsNotEmpty())
    trace.Output(dlError, error);
  else if (!HasPath())
    trace.Output(dlResult, "A Dir was not Chosen");
  else
    trace.Output(dlResult, GetPath(psInternal, true));
  return error.IsEmpty();
}
