// XFileSpec::XRenameFile, XCopyFile and XMoveFile on this build. Only files
// are copied, moved or renamed. Every case that finds the target name taken
// fails before anything is written, and the system steps themselves never
// replace an entry (FileTransfer.h), so a name taken in between fails too.
#include <cerrno>
#include <string>

#include "core/DebugLog.h"
#include "files/XFileSpec.h"
#include "files/posix/FileCalls.h"
#include "files/posix/FilePlatform.h"
#include "files/posix/FileTransfer.h"
#include "files/posix/PosixPath.h"

namespace {

// What IsValid says of a location.
enum enumLocationState { lsNotUsable, lsFolder, lsFile, lsAbsent };

enumLocationState StateOf(XFileSpec& spec) {
  bool isFolder = false, isFile = false;
  if (!spec.IsValid(&isFolder, &isFile, false)) return lsNotUsable;
  return isFolder ? lsFolder : isFile ? lsFile : lsAbsent;
}

constexpr long kParamErr = -50;
constexpr long kDifferentVolumes = -1303;

UniString CodeText(long code) { return UniString("; MacError: ") + XFileSpec::GetMacError(code); }
UniString ErrnoText(int err) { return CodeText(FilePlatform::MacErrorFromErrno(err)); }

// "." and ".." name a folder and its parent, never a file.
bool IsDotName(const UniString& escaped) {
  const int length = escaped.Length();
  const unsigned short* units = escaped.GetBytes();
  return (length == 1 && units[0] == '.') || (length == 2 && units[0] == '.' && units[1] == '.');
}

UniString DotNameText(const UniString& escaped) {
  return UniString("Invalid File or Folder Name: ") + escaped + CodeText(kParamErr);
}

// The native path of the entry `escaped` inside the folder at `folderPath`.
UniString ChildOf(const UniString& folderPath, const UniString& escaped) {
  return XFileSpec::AddEndingPathDelim(folderPath, psPosix) + XFileSpec::DecodeSlashes(escaped, psPosix);
}

// The native form of a path rendered in style 1; empty when it has none.
std::string Native(const UniString& path) {
  std::string native;
  if (!PosixPath::ToNative(path, &native)) native.clear();
  return native;
}

// The native path of the entry (the location itself, or its child of that
// escaped name) when that entry is a symbolic link; empty otherwise.
UniString LinkPath(XFileSpec& spec, const UniString& escaped) {
  if (IsDotName(escaped)) return UniString();
  const UniString location = spec.GetPath(psPosix, true);
  if (location.IsEmpty() || location.GetBytes()[0] != '/') return UniString();
  const UniString entry = escaped.IsEmpty() ? location : ChildOf(location, escaped);
  return PosixPath::IsLink(entry) ? entry : UniString();
}

// Probes a path: 1 folder, 2 file, 0 absent or unreachable.
enum enumProbe { prAbsent = 0, prFolder, prFile };
enumProbe ProbeKind(const UniString& path) {
  bool isFolder = false;
  if (PosixPath::Probe(path, &isFolder) != 0) return prAbsent;
  return isFolder ? prFolder : prFile;
}

// The trace labels of the probes of a copy or a move.
struct stcProbeLabels {
  const char* destNamed;       // folder + destination name
  const char* innerByName;     // inner folder + source name, source given by name
  const char* innerLocation;   // inner folder + source name, source is the location
  const char* folderByName;    // folder + source name (no destination name), source given by name
  const char* folderLocation;  // ... source is the location
};

const stcProbeLabels kCopyLabels = {"Checking Dest ", "Checking New Dest ", "Checking New Dest: ", "Checking Dest ",
                                    "Checking New Dest "};
const stcProbeLabels kMoveLabels = {"Checking Dest: ", "Checking Dest ", "Checking New Dest ", "Checking Dest ",
                                    "Checking New Dest "};

// Where a copy or a move takes its file.
struct stcTransferPlan {
  UniString srcText;     // the source in messages
  UniString srcPath;     // its native path (style 1)
  UniString dstText;     // the destination name in messages (named transfers)
  UniString targetPath;  // the native path the file gets
  bool named = false;    // named transfer, else into-folder (keeping its name)
  bool link = false;     // a move of a symbolic link itself
};

// A copy or a move as asked: the two locations, the names (escaped), and
// which of the two it is.
struct stcTransferRequest {
  XFileSpec& source;
  XFileSpec& destination;
  UniString sourceName;
  UniString destName;
  bool isMove;
  clsFuncDebug& trace;

  bool SourceByName() const { return sourceName.IsNotEmpty(); }
};

// The source of a copy or a move: its path and its text in messages. A move
// takes a link itself, whatever it points to; a copy reads through it. False
// with the reason in *error.
bool PlanSource(const stcTransferRequest& request, enumLocationState sourceState, stcTransferPlan* plan,
                UniString* error) {
  XFileSpec& source = request.source;
  const UniString& sourceName = request.sourceName;
  const UniString sourceLocationName = source.GetFileOrDirName(psInternal);
  const bool sourceByName = request.SourceByName();
  if (request.isMove) {
    plan->srcPath = LinkPath(source, sourceName);
    plan->link = plan->srcPath.IsNotEmpty();
    if (plan->link) {
      plan->srcText = sourceByName ? sourceName : sourceLocationName;
      return true;
    }
  }
  switch (sourceState) {
    case lsFolder:
      if (!sourceByName) {
        *error = UniString("Source File is not a File (it's a Folder): ") + sourceLocationName;
        return false;
      } else {
        plan->srcPath = ChildOf(source.GetPath(psPosix, true), sourceName);
        request.trace.Output(dlInfo, UniString("Checking Src ") + plan->srcPath);
        const enumProbe kind = ProbeKind(plan->srcPath);
        if (kind == prAbsent) *error = UniString("Source File does not exist: ") + sourceName;
        if (kind == prFolder) *error = UniString("Source File is not a File (it's a Folder): ") + sourceName;
        if (kind != prFile) return false;
        plan->srcText = sourceName;
      }
      return true;
    case lsFile:
      if (sourceByName) {
        *error = UniString("Source Parent Folder is not a Folder (it's a File): ") + sourceLocationName;
        return false;
      }
      plan->srcPath = source.GetPath(psPosix, true);
      plan->srcText = sourceLocationName;
      return true;
    default:
      *error = sourceByName ? UniString("Source Parent Folder does not exist: ") + sourceLocationName
                            : UniString("Source File does not exist: ") + sourceLocationName;
      return false;
  }
}

// The name the file keeps in the into-folder cases; false (with the reason
// in *error) when there is none.
bool KeptName(const stcTransferRequest& request, UniString* name, UniString* error) {
  *name = request.SourceByName() ? request.sourceName : request.source.GetFileName(psInternal);
  if (name->IsEmpty()) *error = "Error getting Source File Name";
  return name->IsNotEmpty();
}

// The destination of a copy or a move: where the file goes and under which
// name. No entry of the target's name may exist. False with the reason in
// *error.
bool PlanDestination(const stcTransferRequest& request, enumLocationState destState, stcTransferPlan* plan,
                     UniString* error) {
  XFileSpec& destination = request.destination;
  const UniString& destName = request.destName;
  const stcProbeLabels& labels = request.isMove ? kMoveLabels : kCopyLabels;
  const bool sourceByName = request.SourceByName();
  const UniString destLocationName = destination.GetFileOrDirName(psInternal);
  UniString folderPath;  // the folder the file goes into
  switch (destState) {
    case lsFile:
      *error = destName.IsEmpty() ? UniString("Destination File already exists: ") + destLocationName
                                  : UniString("Destination Parent Folder is not a Folder (it's a File): ") +
                                        destLocationName;
      return false;
    case lsAbsent:
      if (destName.IsNotEmpty()) {
        *error = UniString("Destination Parent Folder does not exist: ") + destLocationName;
        return false;
      }
      folderPath = destination.GetPath(psPosix, false);
      if (ProbeKind(folderPath) != prFolder) {
        *error = "Could not make FSRef for Destination Folder.";
        return false;
      }
      if (destLocationName.IsEmpty()) {
        *error = !request.isMove && sourceByName ? "Error getting Destination File Name."
                                                 : "Could not get Destination File Name.";
        return false;
      }
      plan->named = true;
      plan->dstText = destLocationName;
      plan->targetPath = ChildOf(folderPath, destLocationName);
      return true;
    default: {  // a folder
      folderPath = destination.GetPath(psPosix, true);
      UniString keptName;
      if (destName.IsNotEmpty()) {
        const UniString named = ChildOf(folderPath, destName);
        request.trace.Output(dlInfo, UniString(labels.destNamed) + named);
        const enumProbe kind = ProbeKind(named);
        if (kind == prFile) {
          *error = UniString("Destination File already exists: ") + destName;
          return false;
        }
        if (kind == prAbsent) {
          plan->named = true;
          plan->dstText = destName;
          plan->targetPath = named;
          return true;
        }
        // A folder of that name: the file goes into it under its own name.
        folderPath = named;
        if (!KeptName(request, &keptName, error)) return false;
        plan->targetPath = ChildOf(folderPath, keptName);
        request.trace.Output(dlInfo, UniString(sourceByName ? labels.innerByName : labels.innerLocation) +
                                         plan->targetPath);
      } else {
        if (!KeptName(request, &keptName, error)) return false;
        plan->targetPath = ChildOf(folderPath, keptName);
        request.trace.Output(dlInfo, UniString(sourceByName ? labels.folderByName : labels.folderLocation) +
                                         plan->targetPath);
      }
      const enumProbe kind = ProbeKind(plan->targetPath);
      if (kind == prFolder) {
        *error = UniString("Destination File Name conflicts with an existing Folder Name: ") + plan->srcText;
        return false;
      }
      if (kind == prFile) {
        *error = UniString("Destination File already exists: ") + plan->srcText;
        return false;
      }
      if (ProbeKind(folderPath) != prFolder) {
        *error = "Could not make FSRef for Destination Folder.";
        return false;
      }
      plan->dstText = keptName;
      return true;
    }
  }
}

// Finds the source and the destination of a copy or a move (the steps shared
// by both): the two locations, the source, then the destination. False with
// the reason in *error.
bool PlanTransfer(XFileSpec& source, XFileSpec& destination, UniString sourceName, UniString destName, bool isMove,
                  clsFuncDebug& trace, stcTransferPlan* plan, UniString* error) {
  const enumLocationState sourceState = StateOf(source);
  if (sourceState == lsNotUsable) {
    *error = source.ErrorString();
    return false;
  }
  const enumLocationState destState = StateOf(destination);
  if (destState == lsNotUsable) {
    *error = UniString("File Destination is invalid: ") + destination.ErrorString();
    return false;
  }
  const stcTransferRequest request{source, destination, XFileSpec::EncodeSlashes(sourceName),
                                   XFileSpec::EncodeSlashes(destName), isMove, trace};
  for (const UniString* name : {&request.sourceName, &request.destName}) {
    if (IsDotName(*name)) {
      *error = DotNameText(*name);
      return false;
    }
  }
  if (!PlanSource(request, sourceState, plan, error)) return false;
  if (!PlanDestination(request, destState, plan, error)) return false;

  // A link of the target's name is an entry there, also when it points
  // nowhere: nothing is written through it.
  if (PosixPath::IsLink(plan->targetPath)) {
    *error = UniString("Destination File already exists: ") + (plan->named ? plan->dstText : plan->srcText);
    return false;
  }
  // A source that is the location itself is made sure of last.
  if (!request.SourceByName() && !plan->link && ProbeKind(plan->srcPath) != prFile) {
    *error = "Could not make FSRef for Source File.";
    return false;
  }
  return true;
}

// The texts of a failed copy step.
UniString CopyFailureText(FileTransfer::enumCopyStage stage, bool isMove, const stcTransferPlan& plan, int err) {
  if (!plan.named) return UniString(isMove ? "Could not move File: " : "Could not copy File: ") + plan.srcText + ErrnoText(err);
  const char* prefix;
  switch (stage) {
    case FileTransfer::csPreflight:
      prefix = isMove ? "Could not move (copy) File (PreFlight): " : "Could not copy File (Preflight): ";
      break;
    case FileTransfer::csCatInfo:
      prefix = isMove ? "Could not move (copy) File (CatInfo): " : "Could not copy File (CatInfo): ";
      break;
    default:
      prefix = isMove ? "Could not move File: " : "Could not copy File: ";
      break;
  }
  return UniString(prefix) + plan.srcText + " to: " + plan.dstText + ErrnoText(err);
}

// Copies along a plan: 0 or the errno, with the failure text in *error.
int CopyAlongPlan(const stcTransferPlan& plan, bool isMove, const std::string& from, const std::string& to,
                  UniString* error) {
  FileTransfer::enumCopyStage stage = FileTransfer::csNone;
  const int err = FileTransfer::CopyFile(from, to, &stage);
  if (err != 0) *error = CopyFailureText(stage, isMove, plan, err);
  return err;
}

}  // namespace

bool XFileSpec::XCopyFile(XFileSpec& destination, UniString sourceName, UniString destName) {
  clsFuncDebug trace("XFileSpec::XCopyFile", dlFull);
  UniString error("Unknown Error");
  stcTransferPlan plan;
  if (PlanTransfer(*this, destination, sourceName, destName, false, trace, &plan, &error)) {
    const std::string from = Native(plan.srcPath), to = Native(plan.targetPath);
    if (from.empty() || to.empty())
      error = CopyFailureText(FileTransfer::csCopy, false, plan, EINVAL);
    else if (CopyAlongPlan(plan, false, from, to, &error) == 0)
      error.Clear();
  }
  m_ustrErrorString = error;
  if (error.IsNotEmpty())
    trace.Output(dlError, error);
  else
    trace.Output(dlResult, "Copied File");
  return error.IsEmpty();
}

bool XFileSpec::XMoveFile(XFileSpec& destination, UniString sourceName, UniString destName) {
  clsFuncDebug trace("XFileSpec::XMoveFile", dlFull);
  UniString error("Unknown Error");
  stcTransferPlan plan;
  if (PlanTransfer(*this, destination, sourceName, destName, true, trace, &plan, &error)) {
    const std::string from = Native(plan.srcPath), to = Native(plan.targetPath);
    const int err = from.empty() || to.empty() ? EINVAL : FileTransfer::RenameNoReplace(from, to);
    if (err == 0) {
      error.Clear();
    } else if (FilePlatform::MacErrorFromErrno(err) != kDifferentVolumes) {
      error = UniString("Could not move File: ") + plan.srcText;
      if (plan.named) error += UniString(" to: ") + plan.dstText;
      error += ErrnoText(err);
    } else if (plan.link) {
      // Another file system: the link is made anew there, then the old one goes.
      const int linkErr = FileTransfer::CopyLink(from, to);
      if (linkErr != 0) {
        error = UniString("Could not move File: ") + plan.srcText;
        if (plan.named) error += UniString(" to: ") + plan.dstText;
        error += ErrnoText(linkErr);
      } else {
        error.Clear();
        if (FileCalls::Unlink(from) != 0) {
          const int unlinkErr = errno;
          trace.Output(dlWarning, UniString("Deleting Link after Copy failed: ") + plan.srcText + ErrnoText(unlinkErr));
        }
      }
    } else if (CopyAlongPlan(plan, true, from, to, &error) == 0) {
      // Another file system: the copy is complete and closed; only now does
      // the source go. A source that stays is no failure of the move.
      error.Clear();
      if (FileCalls::Unlink(from) != 0) {
        const int unlinkErr = errno;
        trace.Output(dlWarning, UniString("Deleting File after Copy failed: ") + plan.srcText + ErrnoText(unlinkErr));
      }
    }
  }
  m_ustrErrorString = error;
  if (error.IsNotEmpty())
    trace.Output(dlError, error);
  else
    trace.Output(dlResult, "Moved File");
  return error.IsEmpty();
}

bool XFileSpec::XRenameFile(UniString newName, UniString sourceName) {
  clsFuncDebug trace("XFileSpec::XRenameFile", dlFull);
  UniString error("Unknown Error");
  bool renamed = false;
  const enumLocationState state = StateOf(*this);
  if (state == lsNotUsable) {
    error = m_ustrErrorString;
  } else {
    newName = EncodeSlashes(newName);
    sourceName = EncodeSlashes(sourceName);
    const UniString locationName = GetFileOrDirName(psInternal);
    const bool byName = sourceName.IsNotEmpty();
    UniString sourcePath, folderPath;
    error.Clear();
    // A link is renamed itself, whatever it points to.
    const UniString linkPath = LinkPath(*this, sourceName);
    if (IsDotName(sourceName) || IsDotName(newName)) {
      error = DotNameText(IsDotName(sourceName) ? sourceName : newName);
    } else if (linkPath.IsNotEmpty()) {
      sourcePath = linkPath;
      folderPath = GetPath(psPosix, byName);
    } else if (state == lsFolder) {
      if (!byName) {
        error = UniString("File is not a File (it's a Folder): ") + locationName;
      } else {
        folderPath = GetPath(psPosix, true);
        sourcePath = ChildOf(folderPath, sourceName);
        trace.Output(dlInfo, UniString("Checking Src ") + sourcePath);
        const enumProbe kind = ProbeKind(sourcePath);
        if (kind == prAbsent) error = UniString("File does not exist: ") + sourceName;
        if (kind == prFolder) error = UniString("File is not a File (it's a Folder): ") + sourceName;
      }
    } else if (state == lsFile) {
      if (byName) {
        error = UniString("Parent Folder is not a Folder (it's a File): ") + locationName;
      } else {
        sourcePath = GetPath(psPosix, true);
        folderPath = GetPath(psPosix, false);
        if (ProbeKind(sourcePath) != prFile) error = "Could not make Source File Ref";
      }
    } else {
      error = UniString(byName ? "Parent Folder does not exist: " : "File does not exist: ") + locationName;
    }

    if (error.IsEmpty() && newName.IsEmpty()) error = "You must specify a New Name for the File.";
    if (error.IsEmpty()) {
      const UniString targetPath = ChildOf(folderPath, newName);
      trace.Output(dlInfo, UniString("Checking Dest ") + targetPath);
      const enumProbe kind = ProbeKind(targetPath);
      if (kind == prFolder) {
        error = UniString("A Folder with that name already exists: ") + newName;
      } else if (kind == prFile || PosixPath::IsLink(targetPath)) {
        error = UniString("A File with that name already exists: ") + newName;
      } else {
        const std::string from = Native(sourcePath), to = Native(targetPath);
        const int err = from.empty() || to.empty() ? EINVAL : FileTransfer::RenameNoReplace(from, to);
        if (err != 0) {
          error = UniString("Could not rename File: ") + (byName ? sourceName : locationName) + " to: " + newName +
                  ErrnoText(err);
        } else {
          renamed = true;
          if (!byName) {
            // The location keeps naming the file.
            RemoveFileOrDirName();
            AddFileOrDirName(newName);
          }
        }
      }
    }
  }
  m_ustrErrorString = error;
  if (error.IsNotEmpty())
    trace.Output(dlError, error);
  else
    trace.Output(dlResult, renamed ? "Success" : "Failure");
  return renamed && error.IsEmpty();
}
