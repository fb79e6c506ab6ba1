// The POSIX half of XFileSpec's dialog operations: the dialog starts in the
// location's folder, the save dialog proposes the location's own name, and the
// native path of the choice (with the typed name for the save dialog) becomes
// the location.
#include <string>

#include "files/FileDialogPlatform.h"
#include "files/posix/PosixPath.h"

namespace FileDialogPlatform {

const bool kTypeIndexAfterCancel = false;

UniString CurrentExtension(XFileSpec* spec) { return XFileSpec::GetFileExt(spec->GetFileName(psInternal)); }

void DescribeStart(XFileSpec* spec, bool isValid, bool isFolder, bool /*isFile*/, stcFileDialogRequest* request) {
  // Start in the location's folder (its parent when it names a file or an
  // absent entry); the save dialog proposes the location's own name, decoded.
  if (isValid) {
    const UniString folder = spec->GetPath(psPosix, isFolder);
    std::string native;
    if (folder.IsNotEmpty() && PosixPath::ToNative(folder, &native)) request->startFolder = native;
  }
  if (request->kind == fdkSave && !isFolder) request->proposedName = spec->GetFileOrDirName(psPosix);
}

bool ChoiceLocation(const stcFileDialogRequest& request, const stcFileDialogReply& reply, XFileSpec* choice) {
  std::string chosen = reply.path;
  if (request.kind == fdkSave) {
    if (reply.name.empty() || reply.name.find('/') != std::string::npos || reply.name == "." || reply.name == "..")
      return false;
    if (chosen.empty() || chosen.back() != '/') chosen += '/';
    chosen += reply.name;
  }
  FSRef ref{chosen};
  return !chosen.empty() && chosen[0] == '/' && choice->Set(&ref);
}

UniString CannotCreateText(const XFileDialogModel& model) { return model.OutcomeText(fdoCannotCreate, 0); }

}  // namespace FileDialogPlatform
