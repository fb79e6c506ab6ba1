// What XFileSpec's dialog operations (FileDialogs.cpp) ask of the platform
// half of the file layer: how a location becomes the dialog's start and how
// the back end's reply becomes a location. Each platform folder has one body.
#pragma once

#include "core/UniString.h"
#include "files/FileDialogBackEnd.h"
#include "files/FileDialogModel.h"
#include "files/XFileSpec.h"

namespace FileDialogPlatform {

// The extension of the location's own name, which preselects a file type.
UniString CurrentExtension(XFileSpec* spec);

// Fills the request's start folder and the name shown at the start from the
// location (isValid, isFolder, isFile: what IsValid answered, existence of the
// location itself not required).
void DescribeStart(XFileSpec* spec, bool isValid, bool isFolder, bool isFile, stcFileDialogRequest* request);

// The location the reply of a dialog that ended with a choice names; false
// when it names none.
bool ChoiceLocation(const stcFileDialogRequest& request, const stcFileDialogReply& reply, XFileSpec* choice);

// The text a dialog fails with when the back end could not make it.
UniString CannotCreateText(const XFileDialogModel& model);

// Whether the caller's type index receives the type in force also when the
// user cancels (otherwise only after a choice).
extern const bool kTypeIndexAfterCancel;

}  // namespace FileDialogPlatform
