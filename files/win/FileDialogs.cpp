// The Windows half of XFileSpec's dialog operations: the dialog starts in the
// location's folder (the folder dialog on the location itself) and shows the
// location's own name; the Windows path the dialog answers becomes the
// location. After a cancel the caller's type index still receives the type in
// force, as the system's dialogs leave it.
#include <string>

#include "core/SystemText.h"
#include "files/FileDialogPlatform.h"

namespace FileDialogPlatform {

const bool kTypeIndexAfterCancel = true;

UniString CurrentExtension(XFileSpec* spec) { return XFileSpec::GetFileExt(spec->GetFileOrDirName(psWindows)); }

void DescribeStart(XFileSpec* spec, bool isValid, bool isFolder, bool isFile, stcFileDialogRequest* request) {
  if (isValid) {
    const bool full = request->kind == fdkChooseFolder || isFolder;
    const UniString folder = spec->GetPath(psWindows, full);
    if (folder.IsNotEmpty()) request->startFolder = UniStringToUTF8(folder);
  }
  // The name box shows the location's own name, decoded as Windows shows it:
  // an existing file for the open dialog, anything but a folder for the save
  // dialog.
  const bool showName = (request->kind == fdkOpen && isFile) || (request->kind == fdkSave && !isFolder);
  if (showName) request->proposedName = spec->GetFileOrDirName(psWindows);
}

bool ChoiceLocation(const stcFileDialogRequest& request, const stcFileDialogReply& reply, XFileSpec* choice) {
  std::string chosen = reply.path;
  if (request.kind == fdkSave) {
    const std::string& name = reply.name;
    if (name.empty() || name.find_first_of("\\/") != std::string::npos || name == "." || name == "..") return false;
    if (chosen.empty()) return false;
    if (chosen.back() != '\\') chosen += '\\';
    chosen += name;
  }
  if (chosen.empty()) return false;
  choice->Clear();
  return choice->Set(UTF8ToUniString(chosen));
}

UniString CannotCreateText(const XFileDialogModel& model) {
  switch (model.Kind()) {
    case fdkOpen: return UniString("Could not create Open File Dialog.");
    case fdkSave: return UniString("Could not create Save File Dialog.");
    default: return model.OutcomeText(fdoCannotCreate, 0);
  }
}

}  // namespace FileDialogPlatform
