// The checks that every path and name argument of the file functions passes
// before it is parsed or used, and the common forms of their answers.
//
// A path or a name comes from the user (an argument) or from a container (its
// file reference). Before it reaches the file layer:
// - a text holding a 0 unit or a lone surrogate is refused: the file system
//   would see a shorter or another name than the one given;
// - a single name (the name to save under, a new name, the file name of a
//   reference) must not be "." or "..", which name a folder itself or its
//   parent, never a file inside it.
// The reasons are the file layer's own texts for a parameter error.
#pragma once

#include "core/NamedValues.h"
#include "core/UniString.h"

namespace FileArguments {

// The text of the named value ("" when the value is missing).
UniString Text(const clsMultiVar* values, const char* name);

// "" when the text may be parsed as a path; otherwise the reason
// "Invalid File or Folder Name; MacError: -50 (Parameter Error)".
UniString PathProblem(const UniString& path);

// "" when the text may name one entry; otherwise the reason of PathProblem,
// or for "." and ".." "Invalid File or Folder Name: ..; MacError: -50
// (Parameter Error)" (with the name given).
UniString NameProblem(const UniString& name);

// "ERROR: " + function + ": " + reason.
UniString ErrorText(const char* function, const UniString& reason);

// A text answer, and an error answer of ErrorText.
clsSingleVar TextAnswer(const UniString& text);
clsSingleVar ErrorAnswer(const char* function, const UniString& reason);

}  // namespace FileArguments
