// The file function module: seventeen external functions (File_Copy,
// File_Export, File_Import and their siblings), registered with the host only
// when a selection mask chooses them, one bit per function:
//
//   bit  0 File_Copy            bit  7 File_GetPath (with its three old
//   bit  1 File_CreateFolder            aliases File_GetPathToDB,
//   bit  2 File_Delete                  File_GetPathToFM, File_GetRoot)
//   bit  3 File_DeleteFolder    bit  8 File_Import
//   bit  4 File_Exists          bit  9 File_Move
//   bit  5 File_Export          bit 10 File_Rename
//   bit  6 File_FolderExists    bit 11 File_SelectFileWithDialog
//                               bit 12 File_SelectFolderWithDialog
//                               bit 13 File_Size
//
// The product chooses none of them; a build that chooses others (the test
// build of the plug-in) does so before the shell registers its functions.
#pragma once

#include "sdk/FMXData.h"
#include "sdk/FMXExprEnv.h"
#include "sdk/FMXTypes.h"

// Every function the mask can choose.
constexpr unsigned long kAllFileFuncs = 0x3FFF;

// Stores the selection mask that RegisterFileFuncs registers from and that
// FileFuncCallback serves. Registrations made with an earlier mask stay
// until UnregisterFileFuncs.
void ChooseFileFuncs(unsigned long mask);
// Whether a mask has been chosen since the module was loaded.
bool FileFuncMaskChosen();

// Registers the chosen functions under the plug-in id, in the order of the
// module's table, stopping at the first registration the host refuses, whose
// code it answers; 0 when all were registered or none is chosen. With
// addHelp each prototype carries its help comment; showInAllDialogs lets the
// functions appear in every calculation dialog.
fmx::errcode RegisterFileFuncs(bool addHelp, bool showInAllDialogs);

// Unregisters every file-function ID, whatever the mask, without looking at
// the host's answers.
void UnregisterFileFuncs();

// The host's callback of every file function: checks the arguments, turns
// them into named values, calls the function's worker and puts its answer (or
// an error text) into the result. Answers 0 to the host in every case; an
// exception becomes a crash log and the answer "ERROR: FileFuncCallback:
// Crash Log Generated: " + the crash log's path.
fmx::errcode FileFuncCallback(fmx::int16 functionId, const fmx::ExprEnv& environment, const fmx::DataVect& arguments,
                              fmx::Data& result);
