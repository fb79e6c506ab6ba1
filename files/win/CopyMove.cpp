// XFileSpec::XCopyFile and XMoveFile on this build. Only files are copied or
// moved. The location the operation is called on is the source: a folder that
// holds the file (the source name names it) or the file itself; the
// destination is a folder (the file goes in under the destination name, or
// keeps its own) or, when it does not exist yet and no name is given, the new
// file itself. Every case that finds the target taken fails before the system
// call, and the system calls themselves never replace an entry, so a target
// made in between fails with the system's own text.
#include <windows.h>

#include <string>

#include "core/DebugLog.h"
#include "files/XFileSpec.h"
#include "files/win/FilePlatform.h"

namespace {

enum enumLocationState { lsNotUsable, lsFolder, lsFile, lsAbsent };

// The words of one of the two operations.
struct stcTransferWords {
  const char* trace;       // the trace object's name
  const char* failed;      // "Could not copy File: "
  const char* failedBare;  // the same with a blank before the colon
  const char* done;        // "Copied File"
  const char* notDone;     // "Didn't Copy File"
  bool move;
};

const stcTransferWords kCopyWords = {"XFileSpec::XCopyFile", "Could not copy File: ", "Could not copy File :",
                                     "Copied File", "Didn't Copy File", false};
const stcTransferWords kMoveWords = {"XFileSpec::XMoveFile", "Could not move File: ", "Could not move File :",
                                     "Moved File", "Didn't Move File", true};

UniString Join(const UniString& path, const UniString& escaped) {
  return XFileSpec::AddEndingPathDelim(path, psWindows) + XFileSpec::DecodeSlashes(escaped, psWindows);
}

}  // namespace

// The shared body of the copy and the move.
class XFileTransfer {
 public:
  XFileTransfer(XFileSpec& source, XFileSpec& destination, const stcTransferWords& words, clsFuncDebug& trace)
      : m_source(source), m_destination(destination), m_words(words), m_trace(trace) {}

  bool Run(UniString sourceName, UniString destName) {
    UniString& error = m_source.m_ustrErrorString;
    error = "Unknown Error";
    bool srcIsDir = false, srcIsFile = false;
    if (!m_source.IsValid(&srcIsDir, &srcIsFile, false)) {
      // A refusal without a reason still fails with a text.
      if (error.IsEmpty()) error = "Unknown Error";
      return false;
    }
    bool destIsDir = false, destIsFile = false;
    if (!m_destination.IsValid(&destIsDir, &destIsFile, false)) {
      error = UniString("File Destination is invalid: ") + m_destination.ErrorString();
      return false;
    }
    // IsValid empties the text of the location it tests.
    error = "Unknown Error";
    sourceName = XFileSpec::EncodeSlashes(sourceName);
    destName = XFileSpec::EncodeSlashes(destName);
    const bool byName = sourceName.IsNotEmpty();
    const bool named = destName.IsNotEmpty();
    const UniString sourceOwn = m_source.GetFileOrDirName(psInternal);
    const UniString destOwn = m_destination.GetFileOrDirName(psInternal);

    if (srcIsDir) {
      if (!byName) return Fail(UniString("Source File is not a File (it's a Folder): ") + sourceOwn);
      const UniString src = Join(PathOf(m_source), sourceName);
      m_trace.Output(dlInfo, UniString("Checking Src: ") + src);
      if (!WinCalls::FileExists(FilePlatform::ToWide(src)))
        return Fail(UniString(WinCalls::FolderExists(FilePlatform::ToWide(src))
                                  ? "Source File is not a File (it's a Folder): "
                                  : "Source File does not exist: ") +
                    sourceName);
      if (!destIsDir) return NotIntoFolder(src, sourceName, named, destIsFile, destOwn);
      const UniString folder = PathOf(m_destination);
      if (named) return IntoNamed(src, sourceName, destName, folder, UniString(m_words.failed));
      return IntoFolder(src, sourceName, Join(folder, sourceName), "Checking Dest: ");
    }
    if (!srcIsFile)
      return Fail(UniString(byName ? "Source Parent Folder does not exist: " : "Source File does not exist: ") +
                  sourceOwn);
    if (byName) return Fail(UniString("Source Parent Folder is not a Folder (it's a File): ") + sourceOwn);
    const UniString src = PathOf(m_source);
    if (!destIsDir) return NotIntoFolder(src, sourceOwn, named, destIsFile, destOwn);
    const UniString folder = PathOf(m_destination);
    if (named) return IntoNamed(src, sourceOwn, destName, folder, UniString(m_words.failedBare));
    if (sourceOwn.IsEmpty()) return Fail("Error getting Source File Name");
    return IntoFolder(src, sourceOwn, Join(folder, sourceOwn), "Checking New Dest: ");
  }

 private:
  static UniString PathOf(XFileSpec& spec) { return spec.GetPath(psWindows, true); }

  bool Fail(const UniString& text) {
    m_source.m_ustrErrorString = text;
    return false;
  }

  bool Transfer(const UniString& src, const UniString& dst, const UniString& failure) {
    const std::wstring from = FilePlatform::ToWide(src), to = FilePlatform::ToWide(dst);
    const unsigned long code =
        m_words.move ? WinCalls::MoveFileAnywhere(from, to) : WinCalls::CopyFile(from, to);
    if (code != 0) return Fail(failure + "; WinError: " + XFileSpec::GetWinError(code));
    m_source.m_ustrErrorString.Clear();
    return true;
  }

  // The destination is not a folder: a file is never replaced; an absent
  // destination without a name is the new file itself.
  bool NotIntoFolder(const UniString& src, const UniString& item, bool named, bool destIsFile,
                     const UniString& destOwn) {
    if (destIsFile)
      return Fail(UniString(named ? "Destination Parent Folder is not a Folder (it's a File): "
                                  : "Destination File already exists: ") +
                  destOwn);
    if (named) return Fail(UniString("Destination Parent Folder does not exist: ") + destOwn);
    return Transfer(src, PathOf(m_destination), UniString(m_words.failed) + item + " to: " + destOwn);
  }

  // The destination is a folder and a name was given.
  bool IntoNamed(const UniString& src, const UniString& item, const UniString& destName, const UniString& folder,
                 const UniString& failedPrefix) {
    const UniString dst = Join(folder, destName);
    m_trace.Output(dlInfo, UniString("Checking Dest: ") + dst);
    const std::wstring wide = FilePlatform::ToWide(dst);
    if (WinCalls::FileExists(wide)) return Fail(UniString("Destination File already exists: ") + destName);
    if (WinCalls::FolderExists(wide)) {
      // A folder of that name: the file goes into it under its own name.
      if (item.IsEmpty()) return Fail("Error getting Source File Name");
      return IntoFolder(src, item, Join(dst, item), "Checking New Dest: ");
    }
    return Transfer(src, dst, failedPrefix + item + " to: " + destName);
  }

  // The file goes into a folder under its own name `item`, at `dst`.
  bool IntoFolder(const UniString& src, const UniString& item, const UniString& dst, const char* label) {
    m_trace.Output(dlInfo, UniString(label) + dst);
    const std::wstring wide = FilePlatform::ToWide(dst);
    if (WinCalls::FileExists(wide)) return Fail(UniString("Destination File already exists: ") + item);
    if (WinCalls::FolderExists(wide))
      return Fail(UniString("Destination File Name conflicts with an existing Folder Name: ") + item);
    return Transfer(src, dst, UniString(m_words.failed) + item);
  }

  XFileSpec& m_source;
  XFileSpec& m_destination;
  const stcTransferWords& m_words;
  clsFuncDebug& m_trace;
};

namespace {

bool RunTransfer(XFileSpec& source, XFileSpec& destination, const UniString& sourceName, const UniString& destName,
                 const stcTransferWords& words) {
  clsFuncDebug trace(words.trace, dlFull);
  const bool done = XFileTransfer(source, destination, words, trace).Run(sourceName, destName);
  const UniString error = source.ErrorString();
  if (error.IsNotEmpty()) trace.Output(dlError, error);
  else trace.Output(dlResult, done ? words.done : words.notDone);
  return done;
}

}  // namespace

bool XFileSpec::XCopyFile(XFileSpec& destination, UniString sourceName, UniString destName) {
  return RunTransfer(*this, destination, sourceName, destName, kCopyWords);
}

bool XFileSpec::XMoveFile(XFileSpec& destination, UniString sourceName, UniString destName) {
  return RunTransfer(*this, destination, sourceName, destName, kMoveWords);
}
