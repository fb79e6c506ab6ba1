// Registration of the file functions (File_Copy and its siblings) with the
// host. A selection mask chooses which of them the plug-in offers, one bit
// per function (bit 0 File_Copy up to bit 13 File_Size); this product
// chooses none.
#pragma once

#include "sdk/FMXTypes.h"

// Stores the selection mask that RegisterFileFuncs registers from.
void ChooseFileFuncs(unsigned long mask);

// Registers the chosen file functions under the plug-in id, stopping at the
// first registration the host refuses, whose code it answers; 0 when all
// were registered or none is chosen.
fmx::errcode RegisterFileFuncs(bool addHelp, bool showInAllDialogs);

// Unregisters every file-function ID, whatever the mask, without looking at
// the host's answers.
void UnregisterFileFuncs();
