// The file function module (see FileFuncModule.h): the registration table as
// data, the mask, and the callback that serves every row of the table.
#include "filefuncs/FileFuncModule.h"

#include <vector>

#include "core/DebugLog.h"
#include "filefuncs/FileFolderFunctions.h"
#include "filefuncs/FileFuncPlatform.h"
#include "filefuncs/ImportExport.h"
#include "callframe/CallbackFrame.h"
#include "callframe/FunctionResult.h"

namespace {

unsigned long m_ulngFileFuncMask = 0;
bool m_bolFileFuncMaskChosen = false;

// Registration and unregistration both use this id, so each function is removed under the same
// pair of plug-in id and function id it was registered with.
const fmx::QuadChar kPluginID('Z', 'Q', 'V', 'a');
// Each registered name and prototype starts with prefix, separator and the row's text, e.g.
// "ZQVAudit_File_Size( File )".
const char kNamePrefix[] = "ZQVAudit";
const char kNameSeparator[] = "_";

// Flags of the host SDK: shown in every calculation dialog; may be evaluated
// on a server.
constexpr fmx::uint32 kAllDialogs = 0xFF00;
constexpr fmx::uint32 kServerCompatible = 0x0001;

// How a worker is called.
enum enumFileWorker {
  fwPlain,   // named values in, a value out
  fwExport,  // the first argument (the container) goes apart
  fwImport,  // the result slot goes apart; an error text comes back
};

// A help comment: several lines ("/*", each line on its own, "*/") or one
// ("/*" + the line + "*/").
struct stcHelp {
  bool several;
  const char* lines[3];
};

// One row of the registration table: what the host is told (id, name, prototype, argument range,
// flags, help) and how Dispatch reads the arguments and picks a worker.
struct stcFileFunction {
  // The mask bit that chooses the row; the four File_GetPath rows share bit 7, so they register
  // and are served together.
  unsigned bit;
  fmx::int16 id;
  const char* name;
  const char* shown;  // the prototype after the prefix
  // Handed to the host unchanged; Dispatch checks only its own lower bound, required.
  fmx::int16 minArgs, maxArgs;
  // RegisterFileFuncs takes the first when showInAllDialogs is set and the second otherwise;
  // neither value of the dialog rows includes kServerCompatible.
  fmx::uint32 flagsAllDialogs, flagsOtherwise;
  const stcHelp* help;  // null: none
  // The callback's own count check: the arguments before this index are
  // required; those from it on are read only when present and not empty.
  fmx::uint32 required;
  // Dispatch reads at most four arguments, index i naming argument i; for File_Export the null
  // first entry keeps the container out, and Path, SaveAs and ReqType come from indices 1 to 3.
  const char* names[4];  // the named value of each argument; null: not read
  // Alias rows take no arguments; Dispatch adds "Type" with this text, so DoFileGetPath sees e.g.
  // Type = "DB".
  const char* aliasType; // an old alias of File_GetPath: its fixed "Type"
  enumFileWorker kind;
  // Null for the export and import rows, whose kind sends them to DoFileExport and DoFileImport
  // instead.
  clsSingleVar (*worker)(clsMultiVar*);
};

const stcHelp kCopyHelp = {
    true,
    {"Source = The Path and File Name of the File you want to Copy.",
     "Destination = The Path to the Folder where you want the Copy. [You can optionally specify a File Name to Rename "
     "the File.]",
     nullptr}};
const stcHelp kCreateFolderHelp = {false, {"Folder = The Path and Folder Name of the Folder you want to create."}};
const stcHelp kDeleteHelp = {false, {"File = The Path and File Name of the File you want to Delete."}};
const stcHelp kDeleteFolderHelp = {false, {"Folder = The Path of the Folder you want to Delete."}};
const stcHelp kExistsHelp = {false, {"File = The Path and File Name of the File you want to Find."}};
const stcHelp kExportHelp = {true,
                             {"Container = The Container that contains the File you are Exporting.",
                              "Path = The Path to the Folder where you want the Exported File.",
                              "SaveAs = The File Name you want the Exported File to have."}};
const stcHelp kFolderExistsHelp = {false, {"Folder = The Path of the Folder you want to Find."}};
const stcHelp kGetPathHelp = {
    false,
    {"Type = Which Path Type you need. Specify \"Database\", \"FileMaker\", \"Root\", \"System\", \"Desktop\", "
     "\"Preferences\", \"Temporary\", \"Applications\", or \"Documents\"."}};
const stcHelp kImportHelp = {false, {"File = The Path and File Name of the File you want to Import."}};
const stcHelp kMoveHelp = {
    true,
    {"Source = The Path and File Name of the File you want to Move.",
     "Destination = The Path to the Folder where you want the File. [You can optionally specify a File Name to Rename "
     "the File.]",
     nullptr}};
const stcHelp kRenameHelp = {true,
                             {"File = The Path and File Name of the File you want to Rename.",
                              "NewName = The New Name for the File.", nullptr}};
const stcHelp kSelectFileHelp = {true,
                                 {"StartPath = The Path to the Folder to display when the dialog first opens.",
                                  "Prompt = An optional Prompt or Message to display on the dialog.", nullptr}};
const stcHelp kSelectFolderHelp = {true,
                                   {"StartPath = The Path to the Folder to display when the dialog first opens.",
                                    "Prompt = An optional Prompt or Message to display on the Dialog.", nullptr}};
const stcHelp kSizeHelp = {false, {"File = The Path and File Name of the File you need the size of."}};

// Flags of most rows when showInAllDialogs is set; without it they keep only kServerCompatible.
constexpr fmx::uint32 kUsual = kAllDialogs | kServerCompatible;

// In the order of registration. Note the IDs: File_Size (2110) comes last,
// and File_GetPathToDB (2060) after File_GetPath (2065).
const stcFileFunction kFileFunctions[] = {
    {0, 2010, "File_Copy", "File_Copy( Source ; Destination )", 2, 2, kUsual, kServerCompatible, &kCopyHelp, 2,
     {"Source", "Destination"}, nullptr, fwPlain, DoFileCopy},
    {1, 2020, "File_CreateFolder", "File_CreateFolder( Folder )", 1, 1, kUsual, kServerCompatible, &kCreateFolderHelp,
     1, {"Folder"}, nullptr, fwPlain, DoFileCreateFolder},
    {2, 2030, "File_Delete", "File_Delete( File )", 1, 1, kUsual, kServerCompatible, &kDeleteHelp, 1, {"File"},
     nullptr, fwPlain, DoFileDelete},
    {3, 2035, "File_DeleteFolder", "File_DeleteFolder( Folder )", 1, 1, kUsual, kServerCompatible,
     &kDeleteFolderHelp, 1, {"Folder"}, nullptr, fwPlain, DoFileDeleteFolder},
    {4, 2040, "File_Exists", "File_Exists( File )", 1, 1, kUsual, kServerCompatible, &kExistsHelp, 1, {"File"},
     nullptr, fwPlain, DoFileExists},
    {5, 2050, "File_Export", "File_Export( Container ; Path {; SaveAs} )", 1, -1, kUsual, kServerCompatible,
     &kExportHelp, 2, {nullptr, "Path", "SaveAs", "ReqType"}, nullptr, fwExport, nullptr},
    {6, 2055, "File_FolderExists", "File_FolderExists( Folder )", 1, 1, kUsual, kServerCompatible,
     &kFolderExistsHelp, 1, {"Folder"}, nullptr, fwPlain, DoFileFolderExists},
    {7, 2065, "File_GetPath", "File_GetPath( Type )", 1, 1, kUsual, kServerCompatible, &kGetPathHelp, 1, {"Type"},
     nullptr, fwPlain, DoFileGetPath},
    {7, 2060, "File_GetPathToDB", "File_GetPathToDB", 0, 0, kServerCompatible, kServerCompatible, nullptr, 0, {},
     "DB", fwPlain, DoFileGetPath},
    {7, 2070, "File_GetPathToFM", "File_GetPathToFM", 0, 0, kServerCompatible, kServerCompatible, nullptr, 0, {},
     "FM", fwPlain, DoFileGetPath},
    {7, 2075, "File_GetRoot", "File_GetRoot", 0, 0, kServerCompatible, kServerCompatible, nullptr, 0, {}, "Root",
     fwPlain, DoFileGetPath},
    {8, 2080, "File_Import", "File_Import( File )", 0, -1, kUsual, kServerCompatible, &kImportHelp, 1,
     {"File", "Type"}, nullptr, fwImport, nullptr},
    {9, 2090, "File_Move", "File_Move( Source ; Destination )", 2, 2, kUsual, kServerCompatible, &kMoveHelp, 2,
     {"Source", "Destination"}, nullptr, fwPlain, DoFileMove},
    {10, 2100, "File_Rename", "File_Rename( File ; NewName )", 2, 2, kUsual, kServerCompatible, &kRenameHelp, 2,
     {"File", "NewName"}, nullptr, fwPlain, DoFileRename},
    // The dialogs never run on a server.
    {11, 2115, "File_SelectFileWithDialog", "File_SelectFileWithDialog{( StartPath {; Prompt } )}", 0, -1,
     kAllDialogs, 0, &kSelectFileHelp, 0, {"StartPath", "Prompt"}, nullptr, fwPlain, DoFileSelectFileWithDialog},
    {12, 2116, "File_SelectFolderWithDialog", "File_SelectFolderWithDialog{( StartPath {; Prompt } )}", 0, -1,
     kAllDialogs, 0, &kSelectFolderHelp, 0, {"StartPath", "Prompt"}, nullptr, fwPlain, DoFileSelectFolderWithDialog},
    {13, 2110, "File_Size", "File_Size( File )", 1, 1, kUsual, kServerCompatible, &kSizeHelp, 1, {"File"}, nullptr,
     fwPlain, DoFileSize},
};

// Every file-function ID, in the order they are unregistered.
const fmx::int16 kUnregisterOrder[] = {2010, 2020, 2030, 2035, 2040, 2050, 2055, 2065, 2060,
                                       2070, 2075, 2080, 2090, 2100, 2115, 2116, 2110};

const stcCallbackStyle kFileFuncStyle = {"FileFuncCallback", "FileFuncCallback", atErrorsAtError, false};

// Example: mask 0x80 chooses only bit 7, so File_GetPath and its three aliases and nothing else.
bool Chosen(const stcFileFunction& row) { return (m_ulngFileFuncMask >> row.bit) & 1UL; }

// The parameter extractor ends a text at a 0 unit. A path or a name cut
// short there would name another entry, so a text argument that holds one
// goes to the worker whole, for FileArguments to refuse.
void KeepWholeText(const fmx::Data& argument, const UniString& name, clsMultiVar& values) {
  // Works on the host's own text, since the named value already holds the extractor's copy,
  // possibly cut at a 0 unit.
  const fmx::Text& text = argument.GetAsText();
  const fmx::uint32 size = text.GetSize();
  std::vector<fmx::unichar16> units(size);
  // An empty text holds no 0 unit, and a short read leaves the extracted value as it was.
  if (size == 0 || text.GetUnicode(units.data(), 0, size) != size) return;
  bool zero = false;
  for (fmx::unichar16 unit : units) zero = zero || unit == 0;
  clsMultiVar::iterator read;
  // Only a named value that ReadArgument stored is replaced, nothing is added; it gets all size
  // units, so "a", 0, "b" reaches the worker as three units, not as "a".
  if (zero && values.GetVar(name, read))
    read->SetStringValue(UniString(reinterpret_cast<const unsigned short*>(units.data()), static_cast<int>(size)));
}

UniString Prototype(const stcFileFunction& row, bool addHelp) {
  UniString prototype = UniString(kNamePrefix) + kNameSeparator + row.shown;
  if (!addHelp || !row.help) return prototype;
  // The line ending comes from the platform layer, so the help's line breaks follow the host's
  // platform.
  const UniString lineEnd(FileFuncHelpLineEnd());
  if (!row.help->several) return prototype + lineEnd + "/*" + row.help->lines[0] + "*/";
  prototype += lineEnd + "/*";
  for (const char* line : row.help->lines)
    if (line) prototype += lineEnd + line;
  return prototype + lineEnd + "*/";
}

// Searches the table in order; each id occurs in one row only, so the first match is the row.
const stcFileFunction* FindFunction(fmx::int16 id) {
  for (const stcFileFunction& row : kFileFunctions)
    if (row.id == id) return &row;
  return nullptr;
}

void Dispatch(fmx::int16 functionId, const fmx::DataVect& arguments, fmx::Data& result, clsCallbackFrame& frame) {
  // Preset so that an unknown id, or one whose bit is not in the current mask, answers this error;
  // the mask can change after registration.
  frame.SetError(UniString("ERROR: FileFuncCallback: Unknown File Function."));
  const stcFileFunction* row = FindFunction(functionId);
  if (!row || !Chosen(*row)) return;
  const UniString label(row->name);
  // Set before any argument is read, so a crash log names the function that was running.
  frame.SetCrashLabel(row->name);
  frame.Trace(dlInfo, label);
  frame.SetError(UniString());

  const fmx::uint32 count = frame.ArgumentCount();
  // Only the lower bound is checked here: File_Copy with one argument ends with the frame's count
  // error before any value is read.
  if (count < row->required) {
    frame.SetCountError(label);
    return;
  }
  if (row->kind == fwExport) {
    const fmx::Data::DataType type = arguments.At(0).GetNativeType();
    // Runs before any named value is read; a text in the first argument passes as well as a binary
    // one.
    if (type != fmx::Data::kDTBinary && type != fmx::Data::kDTText) {
      frame.SetError(UniString("ERROR: File_Export: The 'Container' parameter must be a container field."));
      return;
    }
  }
  // Arguments past the fourth are never read, whatever the row's maxArgs.
  for (fmx::uint32 i = 0; i < count && i < 4; ++i) {
    if (!row->names[i]) continue;
    // An empty optional argument is left out altogether, so the worker finds it missing, which it
    // treats as empty.
    if (i >= row->required && frame.IsEmptyArgument(i)) continue;
    const UniString name(row->names[i]);
    // A failed read ends the call with whatever the frame holds, and no worker runs.
    if (!frame.ReadArgument(i, label, name, petText)) return;
    KeepWholeText(arguments.At(i), name, frame.Parameters());
  }
  clsMultiVar* values = &frame.Parameters();
  // Alias rows have no names, so their "Type" comes only from here, after the loop.
  if (row->aliasType) values->AddStringVar(UniString("Type"), UniString(row->aliasType), true);

  switch (row->kind) {
    case fwImport: {
      // The import writes its container straight into result and reports failure as a text; an
      // empty text means success.
      const UniString error = DoFileImport(values, result);
      if (error.IsNotEmpty()) {
        frame.SetError(error);
      } else {
        // The container is in the result already; an empty text answer
        // leaves it there.
        frame.Answer().SetStringValue(UniString());
      }
      break;
    }
    case fwExport:
      // The container goes in as the host's data, since its null name kept it out of the named
      // values.
      frame.Answer() = DoFileExport(arguments.At(0), values);
      break;
    case fwPlain:
      // Every fwPlain row has a worker; only the export and import rows leave it null.
      frame.Answer() = row->worker(values);
      break;
  }
}

}  // namespace

// Neither registers nor unregisters: RegisterFileFuncs uses the new mask next time, and Dispatch
// at once.
void ChooseFileFuncs(unsigned long mask) {
  m_ulngFileFuncMask = mask;
  // Set even for a mask of 0, so FileFuncMaskChosen tells "none chosen" from "not yet chosen".
  m_bolFileFuncMaskChosen = true;
}

bool FileFuncMaskChosen() { return m_bolFileFuncMaskChosen; }

fmx::errcode RegisterFileFuncs(bool addHelp, bool showInAllDialogs) {
  fmx::errcode answer = 0;
  for (const stcFileFunction& row : kFileFunctions) {
    if (!Chosen(row)) continue;
    DebugOutput(dlInfo, UniString("Adding ") + row.name + " Function");
    // The host gets the bare prefixed name, while the prototype carries the argument list and
    // perhaps help.
    const UniString name = UniString(kNamePrefix) + kNameSeparator + row.name;
    answer = fmx::ExprEnv::RegisterExternalFunction(
        kPluginID, row.id, HostTextOf(name), HostTextOf(Prototype(row, addHelp)), row.minArgs, row.maxArgs,
        showInAllDialogs ? row.flagsAllDialogs : row.flagsOtherwise, FileFuncCallback);
    // Rows registered before a refusal stay registered; answer keeps the host's code.
    if (answer != 0) break;
  }
  return answer;
}

void UnregisterFileFuncs() {
  // Also unregisters ids that this mask never registered, so a mask changed between registering
  // and unregistering leaves none behind.
  for (fmx::int16 id : kUnregisterOrder) fmx::ExprEnv::UnRegisterExternalFunction(kPluginID, id);
}

fmx::errcode FileFuncCallback(fmx::int16 functionId, const fmx::ExprEnv&, const fmx::DataVect& arguments,
                              fmx::Data& result) {
  // The lambda captures by reference and runs inside the frame, which turns Dispatch's error or
  // answer into result.
  return RunCallbackFrame(kFileFuncStyle, arguments, result,
                          [&](clsCallbackFrame& frame) { Dispatch(functionId, arguments, result, frame); });
}
