/*
 * Reads and writes the file reference of a container value, either from its "FNAM" stream (decoded
 * and encoded by clsFNAMParser) or from the reference lines of its text form parsed through
 * XFileSpec. GetContainerFileInfo picks the form, and the two readers each clear their outputs
 * before filling them. SetContainerFileInfo_BinaryData reads the old stream back through
 * GetContainerFileInfo_BinaryData to fill missing parts, builds a new stream with the parser and
 * swaps it in through ReplaceStream. File names travel escaped between callers and these
 * functions, and are unescaped only when written into a stream.
 */
#include "filefuncs/ContainerInfo.h"

#include <climits>
#include <new>
#include <string>
#include <vector>

#include "core/DebugLog.h"
#include "filefuncs/ByteBuffers.h"
#include "filefuncs/ContainerPlatform.h"
#include "filefuncs/FileFuncPlatform.h"
#include "filefuncs/FNAMParser.h"
#include "filefuncs/FileArguments.h"
#include "files/XFileSpec.h"

namespace {

// The stream tag searched for and replaced in container data.
const fmx::QuadChar kFNAM('F', 'N', 'A', 'M');

// Every unit of a host text, 0 units included, so that a name holding one is
// seen (and refused) rather than cut short.
UniString FromHostText(const fmx::Text& text) {
  const std::u16string units = text.GetUTF16();
  // UniString takes an int length, so a text longer than INT_MAX units is clamped to its first
  // INT_MAX units.
  const int length = units.size() > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(units.size());
  return UniString(reinterpret_cast<const unsigned short*>(units.data()), length);
}

void ToHostText(const UniString& text, fmx::Text& out) {
  // The UniString's units go straight to the host text; the length is the unit count, not a byte
  // count.
  out.AssignUnicode(reinterpret_cast<const fmx::unichar16*>(text.GetBytes()), static_cast<fmx::uint32>(text.Length()));
}

// A null pointer marks an output not asked for and is skipped.
void ClearOutputs(UniString* protocol, UniString* path, UniString* fileName) {
  if (protocol) protocol->Clear();
  if (path) path->Clear();
  if (fileName) fileName->Clear();
}

// The lines of a text, cut at carriage returns (a final one adds an empty
// last line), every unit kept.
std::vector<UniString> SplitLines(const UniString& text) {
  // Example: "a\rb\r" (length 4) pushes "a" at i=1 and "b" at i=3, then the pass with i equal to
  // length pushes the empty text after the last carriage return, giving three lines.
  std::vector<UniString> lines;
  const unsigned short* units = text.GetBytes();
  const int length = text.Length();
  int start = 0;
  for (int i = 0; i <= length; ++i) {
    // The last pass (i == length) always closes the final line, so an empty text still gives one
    // empty line.
    if (i < length && units[i] != 13) continue;
    lines.push_back(UniString(units + start, i - start));
    start = i + 1;
  }
  return lines;
}

// Puts a new "FNAM" stream in place of the old one. The old stream is set
// aside first, so that it returns when the new one cannot be added.
UniString ReplaceStream(fmx::BinaryData& data, const unsigned char* stream, unsigned length) {
  // A copy of the old stream's bytes, kept so restore can add it back after it has been removed.
  std::vector<unsigned char> old;
  bool removed = false;
  // Restores only after a successful Remove; before that the data still holds its old stream.
  auto restore = [&] {
    if (!removed) return;
    try {
      data.Add(kFNAM, static_cast<fmx::uint32>(old.size()), old.data());
    } catch (const std::bad_alloc&) {
      // The old stream is lost only when not even its own bytes fit again.
    }
  };
  try {
    const fmx::int32 index = data.GetIndex(kFNAM);
    if (index >= 0) {
      // A size of 0 reads nothing, so GetData is skipped for an empty old stream.
      old.resize(data.GetSize(index));
      if (!old.empty() && data.GetData(index, 0, static_cast<fmx::uint32>(old.size()), old.data()) != 0)
        return UniString("Error Reading FileName Stream.");
      removed = data.Remove(kFNAM);
    }
    // The new stream is added only after the old one is gone, so the data never holds two "FNAM"
    // streams from here.
    const fmx::errcode added = data.Add(kFNAM, length, stream);
    if (added != 0) {
      restore();
      // Example: an error code 7 answers "There was an error adding the FileName Stream: 7".
      return UniString("There was an error adding the FileName Stream: ") + UniString(static_cast<long>(added));
    }
  } catch (const std::bad_alloc&) {
    restore();
    return UniString("Could not allocate memory for New FNAM Stream.");
  }
  // The empty text means success to every caller.
  return UniString();
}

}  // namespace

UniString EscapeContainerFileName(const UniString& name) {
  // "%" is replaced first, so the "%" of the "%5C" and "%2F" inserted afterwards is not escaped
  // again; "a%/b" becomes "a%25%2Fb".
  return name.StrSub(UniString("%"), UniString("%25"))
      .StrSub(UniString("\\"), UniString("%5C"))
      .StrSub(UniString("/"), UniString("%2F"));
}

UniString UnescapeContainerFileName(const UniString& name) {
  // "%25" is undone last, so an escaped "%5C" ("%255C") comes back as "%5C" rather than as a
  // backslash.
  return name.StrSub(UniString("%5C"), UniString("\\"))
      .StrSub(UniString("%2F"), UniString("/"))
      .StrSub(UniString("%25"), UniString("%"));
}

UniString GetContainerFileInfo(const fmx::Data& container, UniString* protocol, UniString* path, UniString* fileName,
                               bool* isTextReference, bool quiet) {
  // The trace object logs entry and exit at dlFull; Output adds lines under it.
  clsFuncDebug trace("GetContainerFileInfo", dlFull);
  UniString answer;
  // Outputs are cleared first, so on any failure they stay empty.
  ClearOutputs(protocol, path, fileName);
  if (isTextReference) *isTextReference = false;
  // A container holding any stream takes the stream way, even without an "FNAM" stream; its text
  // is then never tried.
  if (container.GetBinaryData().GetCount() > 0) {
    answer = GetContainerFileInfo_BinaryData(container.GetBinaryData(), protocol, path, fileName, quiet);
  } else {
    const fmx::Text text = container.GetAsText();
    if (!text.IsEmpty()) {
      answer = GetContainerFileInfo_Text(text, protocol, path, fileName, quiet);
      // The text form is reported only when its parse succeeded.
      if (answer.IsEmpty() && isTextReference) *isTextReference = true;
    } else if (!quiet) {
      answer = "Container is empty.";
    }
  }
  if (answer.IsNotEmpty()) {
    trace.Output(dlError, answer);
  } else if (DebugLevelWanted(dlResult)) {
    // Outputs not asked for show as "NULL" in the result trace.
    const UniString null("NULL");
    trace.Output(dlResult,
                 (protocol ? *protocol : null) + "; " + (path ? *path : null) + "; " + (fileName ? *fileName : null));
  }
  return answer;
}

UniString GetContainerFileInfo_BinaryData(const fmx::BinaryData& data, UniString* protocol, UniString* path,
                                          UniString* fileName, bool quiet) {
  clsFuncDebug trace("GetContainerFileInfo_BinaryData", dlFull);
  // Cleared here too, since this function is also called directly.
  ClearOutputs(protocol, path, fileName);
  UniString answer;
  const fmx::int32 index = data.GetIndex(kFNAM);
  if (index < 0) {
    if (!quiet) answer = "The Container did not have a File Name Stream.";
  } else {
    const fmx::uint32 size = data.GetSize(index);
    // A stream of size 0 still gets a one-byte buffer; the parser then refuses it as damaged,
    // since it is shorter than 4 bytes.
    std::unique_ptr<unsigned char[]> stream = ByteBuffers::Allocate(size);
    clsFNAMParser parser;
    if (!stream) {
      answer = "Could not allocate memory for File Name.";
    } else if (data.GetData(index, 0, size, stream.get()) != 0) {
      answer = "Error Reading FileName Stream.";
    } else if (!parser.Set(stream.get(), size)) {
      // The parser's reason is answered as is, for example "The FileName Stream is damaged.".
      answer = UniString(parser.ErrorString());
    } else {
      if (protocol) {
        *protocol = FromHostText(parser.Protocol());
        trace.Output(dlInfo, UniString("Protocol: ") + *protocol);
      }
      if (path) {
        *path = FromHostText(parser.Path());
        trace.Output(dlInfo, UniString("Path: ") + *path);
      }
      if (fileName) {
        *fileName = EscapeContainerFileName(FromHostText(parser.FileName()));
        trace.Output(dlInfo, UniString("FileName: ") + *fileName);
      }
    }
  }
  if (answer.IsNotEmpty()) trace.Output(dlError, answer);
  return answer;
}

UniString GetContainerFileInfo_Text(const fmx::Text& text, UniString* protocol, UniString* path, UniString* fileName,
                                    bool /*quiet*/) {
  clsFuncDebug trace("GetContainerFileInfo_Text", dlFull);
  ClearOutputs(protocol, path, fileName);
  // Searched in this order; the outer loop over names means a "FILE:" line that comes before an
  // "IMAGEWIN:" line still loses to it.
  static const char* const kReferenceNames[] = {"IMAGEMAC", "IMAGEWIN", "MOVIEMAC", "MOVIEWIN", "FILEMAC",
                                                "FILEWIN",  "IMAGE",    "MOVIE",    "FILE"};
  UniString answer;
  try {
    // Every unit is kept, so a 0 unit inside the text reaches PathProblem instead of ending the
    // text early.
    const std::vector<UniString> lines = SplitLines(FromHostText(text));
    const UniString* chosen = nullptr;
    for (const char* name : kReferenceNames) {
      const UniString wanted(name);
      for (const UniString& line : lines) {
        // The line's name is compared upper-cased, so "ImageMac" matches "IMAGEMAC".
        if (line.GetName(':').UpperCase() == wanted) {
          chosen = &line;
          break;
        }
      }
      if (chosen) break;
    }
    // The whole chosen line, name and colon included, is trimmed and given to the file spec as the
    // reference.
    UniString reference = chosen ? chosen->Trim() : UniString();
    if (reference.IsEmpty()) {
      answer = "No Path Found.";
    } else if ((answer = FileArguments::PathProblem(*chosen)).IsEmpty()) {
      // A backslash belongs to a name here, never separates two.
      reference = reference.StrSub(UniString("\\"), UniString("%5C"));
      XFileSpec file;
      UniString folder;
      // A reference that parses but yields an empty folder path is refused too.
      if (!file.Set(reference) || (folder = file.GetPath(FileFuncPathStyle(), false)).IsEmpty()) {
        // The file spec's own reason wins; "No Path Found." only stands in when it gives none.
        answer = file.ErrorString().IsNotEmpty() ? file.ErrorString() : UniString("No Path Found.");
      } else {
        if (protocol) *protocol = file.GetProtocol();
        if (path) *path = folder;
        // The file name comes in the internal path style, unlike the folder, which uses the file
        // functions' style.
        if (fileName) *fileName = file.GetFileOrDirName(psInternal);
      }
    }
  } catch (const std::bad_alloc&) {
    // Any allocation failure while splitting or parsing ends here with the outputs still cleared.
    answer = "Could not allocate memory for File Info.";
  }
  if (answer.IsNotEmpty()) trace.Output(dlError, answer);
  return answer;
}

UniString SetContainerFileInfo_BinaryData(fmx::BinaryData& data, UniString protocol, UniString path,
                                          UniString fileName) {
  clsFuncDebug trace("SetContainerFileInfo_BinaryData", dlFull);
  // Trimming comes before the empty tests, so a text of only spaces counts as not given.
  protocol = protocol.Trim();
  path = path.Trim();
  fileName = fileName.Trim();
  trace.Output(dlInfo, UniString("Protocol: ") + protocol);
  trace.Output(dlInfo, UniString("Path: ") + path);
  trace.Output(dlInfo, UniString("FileName: ") + fileName);

  UniString answer;
  // Only checked for presence; the old stream is read below only when something is missing.
  const bool hasOld = data.GetIndex(kFNAM) >= 0;
  if (hasOld && (protocol.IsEmpty() || path.IsEmpty() || fileName.IsEmpty())) {
    // The old reference fills what was not given; when it cannot be read,
    // the defaults do. Its file name comes escaped, as a given one does.
    UniString oldProtocol, oldPath, oldName;
    // Read quietly; a failure here is ignored and the defaults below fill the gaps.
    if (GetContainerFileInfo_BinaryData(data, &oldProtocol, &oldPath, &oldName, true).IsEmpty()) {
      if (protocol.IsEmpty()) protocol = oldProtocol;
      if (path.IsEmpty()) path = oldPath;
      if (fileName.IsEmpty()) fileName = oldName;
    }
  }
  // Defaults apply after the old stream, so they fill only what neither the caller nor the old
  // stream gave.
  if (protocol.IsEmpty()) protocol = kContainerFileProtocol;
  if (path.IsEmpty()) path = "/";

  // The file name has no default: without one, nothing is built and the data is untouched.
  if (fileName.IsEmpty()) {
    answer = "A File Name was not supplied for the container.";
  } else {
    clsFNAMParser parser;
    ToHostText(protocol, parser.Protocol());
    ToHostText(path, parser.Path());
    // Stored unescaped: a given "a%2Fb" is written as "a/b".
    ToHostText(UnescapeContainerFileName(fileName), parser.FileName());
    unsigned length = 0;
    // Fails when any text exceeds 255 units or memory runs short; the data is then untouched.
    std::unique_ptr<unsigned char[]> stream = parser.Get(&length);
    if (!stream) {
      answer = UniString(parser.ErrorString());
    } else {
      answer = ReplaceStream(data, stream.get(), length);
    }
  }
  // Traced even when empty, as the result of the call.
  trace.Output(dlResult, answer);
  return answer;
}
