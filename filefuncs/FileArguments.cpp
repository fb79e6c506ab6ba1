/*
 * Screens path and name arguments unit by unit and builds the common text and error answers of the
 * file functions. PathProblem refuses 0 units and unpaired surrogates, NameProblem adds the
 * refusal of "." and "..", and both phrase the refusal with the file layer's text for error -50.
 */
#include "filefuncs/FileArguments.h"

#include "files/XFileSpec.h"

namespace {

// The file layer's parameter error code, whose text ends every refusal.
constexpr long kParamErr = -50;

UniString ParameterErrorText() { return UniString("; MacError: ") + XFileSpec::GetMacError(kParamErr); }

bool IsHighSurrogate(unsigned short unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(unsigned short unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

namespace FileArguments {

UniString Text(const clsMultiVar* values, const char* name) {
  // A null set of values reads as every value missing.
  if (!values) return UniString();
  clsMultiVar::const_iterator found;
  if (!values->GetVar(UniString(name), found)) return UniString();
  return found->GetValue_AsString();
}

UniString PathProblem(const UniString& path) {
  const unsigned short* units = path.GetBytes();
  const int length = path.Length();
  for (int i = 0; i < length; ++i) {
    const unsigned short unit = units[i];
    bool bad = unit == 0;
    if (IsHighSurrogate(unit)) {
      // A high surrogate at the end, or followed by anything but a low one, is unpaired.
      bad = i + 1 >= length || !IsLowSurrogate(units[i + 1]);
      if (!bad) ++i;  // the pair is one character
    } else if (IsLowSurrogate(unit)) {
      // A low surrogate reached here had no high one before it.
      bad = true;
    }
    if (bad) return UniString("Invalid File or Folder Name") + ParameterErrorText();
  }
  return UniString();
}

UniString NameProblem(const UniString& name) {
  UniString problem = PathProblem(name);
  if (problem.IsNotEmpty()) return problem;
  // Checked after PathProblem, so a name with a 0 unit gets that reason instead; ". " or "..." are
  // not refused here.
  if (name == UniString(".") || name == UniString(".."))
    return UniString("Invalid File or Folder Name: ") + name + ParameterErrorText();
  return UniString();
}

UniString ErrorText(const char* function, const UniString& reason) {
  // Example: ("File_Copy", "Source File does not exist.") gives "ERROR: File_Copy: Source File
  // does not exist.".
  return UniString("ERROR: ") + UniString(function) + UniString(": ") + reason;
}

clsSingleVar TextAnswer(const UniString& text) {
  clsSingleVar answer;
  answer.SetStringValue(text);
  return answer;
}

clsSingleVar ErrorAnswer(const char* function, const UniString& reason) {
  return TextAnswer(ErrorText(function, reason));
}

}  // namespace FileArguments
