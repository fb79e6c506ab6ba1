// XFileSpec: turning path texts of every accepted form into the element list.
//
// Accepted, after an optional host prefix ("FILE:", "FILEMAC:", ...): the home
// form "~/...", server paths "//server/share/..." and "/Network/server/...",
// absolute paths with or without "/Volumes", Mac OS 9 paths with ":", Windows
// paths with backslashes and drive letters, and relative paths (host
// references against the front database's folder, others against the root).
#include <vector>

#include "core/DebugLog.h"
#include "files/PathText.h"
#include "files/XFileSpec.h"

using namespace PathText;

namespace {

// The host's path prefixes, tested in this order.
const char* const kHostPrefixes[] = {"FILE:",    "IMAGE:",    "MOVIE:",
                                     "FILEMAC:", "IMAGEMAC:", "MOVIEMAC:",
                                     "FILEWIN:", "IMAGEWIN:", "MOVIEWIN:"};

// Length of the host prefix that the text begins with (colon included), 0 for none.
int HostPrefixLength(const UniString& path) {
  const unsigned short* units = path.GetBytes();
  const int length = path.Length();
  for (const char* prefix : kHostPrefixes) {
    int i = 0;
    while (prefix[i] != 0 && i < length &&
           AsciiUpper(units[i]) == static_cast<unsigned short>(prefix[i]))
      ++i;
    if (prefix[i] == 0) return i;
  }
  return 0;
}

bool StartsWith(const UniString& text, const char* ascii, bool ignoreCase) {
  const unsigned short* units = text.GetBytes();
  const int length = text.Length();
  for (int i = 0; ascii[i] != 0; ++i) {
    if (i >= length) return false;
    const unsigned short b = static_cast<unsigned char>(ascii[i]);
    if (ignoreCase ? AsciiUpper(units[i]) != AsciiUpper(b) : units[i] != b) return false;
  }
  return true;
}

unsigned short FirstUnit(const UniString& text) { return text.Length() > 0 ? text.GetBytes()[0] : 0; }

UniString DropTrailingSlash(const UniString& text) {
  const int length = text.Length();
  if (length > 0 && text.GetBytes()[length - 1] == '/') return text.Left(length - 1);
  return text;
}

// Whether a path begins with a drive letter: "X:" followed by a delimiter or
// nothing, or the host form "/X:" followed by "/" or nothing.
bool StartsWithDrive(const UniString& path) {
  const unsigned short* units = path.GetBytes();
  int at = 0;
  const int length = path.Length();
  if (length > 0 && units[0] == '/') at = 1;
  if (length < at + 2) return false;
  const unsigned short letter = AsciiUpper(units[at]);
  if (letter < 'A' || letter > 'Z' || units[at + 1] != ':') return false;
  if (length == at + 2) return true;
  const unsigned short next = units[at + 2];
  return next == '/' || (at == 0 && next == '\\');
}

// Cuts the text at every "/", leaving out empty and "." elements; with
// foldParents, ".." removes itself and the element before it (when there is one).
std::vector<UniString> SplitElements(const UniString& text, bool foldParents) {
  std::vector<UniString> elements;
  const unsigned short* units = text.GetBytes();
  const int length = text.Length();
  int start = 0;
  for (int i = 0; i <= length; ++i) {
    if (i < length && units[i] != '/') continue;
    const int count = i - start;
    const bool dot = count == 1 && units[start] == '.';
    const bool dotdot = count == 2 && units[start] == '.' && units[start + 1] == '.';
    if (count > 0 && !dot) {
      if (dotdot && foldParents) {
        if (!elements.empty()) elements.pop_back();
      } else {
        elements.emplace_back(units + start, count);
      }
    }
    start = i + 1;
  }
  return elements;
}

// A volume name as an element: escaped, like every element.
UniString VolumeElement(const stcVolumeName& volume) { return XFileSpec::EncodeSlashes(volume.name); }

// The last part of a mount point (after its last "/"), upper-cased.
UniString MountFolderUpper(const UniString& mountPoint) {
  const int slash = mountPoint.Pos(static_cast<unsigned short>('/'), false, mountPoint.Length(), -1);
  return XFileSpec::EncodeSlashes(mountPoint.SubString(slash + 1, -1)).UpperCase();
}

// The trace of ParsePath. Its many Info lines are built only when the debug
// level would write them: parsing runs for every location that is set.
class XParseTrace {
 public:
  XParseTrace() : m_udtTrace("XFileSpec::ParsePath", dlFull), m_bolInfo(DebugLevelWanted(dlInfo)) {}
  void Info(const char* text) {
    if (m_bolInfo) m_udtTrace.Output(dlInfo, UniString(text));
  }
  void Info(const char* before, const UniString& text, const char* after = "") {
    if (m_bolInfo) m_udtTrace.Output(dlInfo, UniString(before) + text + after);
  }
  void Output(enumDebugLevel level, const UniString& text) { m_udtTrace.Output(level, text); }

 private:
  clsFuncDebug m_udtTrace;
  bool m_bolInfo;
};

bool ParseResolvedPath(const UniString& path, const std::vector<stcVolumeName>& volumes,
                       UniStringList& list, UniString* error, XParseTrace& trace);

}  // namespace

// ------------------------------------------------------------------ delimiters

UniString XFileSpec::NormalizePathDelimiters(UniString path) {
  enum { kNone, kPosix, kWindows, kMac9 } mode = kNone;
  std::vector<unsigned short> text(path.GetBytes(), path.GetBytes() + path.Length());
  // Escapes found in the scan: they are kept as they are (digits upper-cased)
  // and never escaped again. One pass, so no marker text can collide with a name.
  std::vector<char> escape(text.size(), 0);
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned short unit = text[i];
    if (mode == kNone && (unit == '/' || unit == '\\' || unit == ':')) {
      if (unit == '/') {
        mode = kPosix;
        if (i + 2 < text.size() && text[i + 2] == ':') {  // "/C:/dir" becomes "/C/dir"
          text.erase(text.begin() + static_cast<long>(i) + 2);
          escape.erase(escape.begin() + static_cast<long>(i) + 2);
        }
      } else if (unit == '\\') {
        mode = kWindows;
      } else if (i + 1 >= text.size()) {
        mode = kMac9;
      } else if (text[i + 1] == '/' || text[i + 1] == '\\') {  // "C:/dir", "C:\dir"
        mode = text[i + 1] == '/' ? kPosix : kWindows;
        text.erase(text.begin() + static_cast<long>(i));
        escape.erase(escape.begin() + static_cast<long>(i));
        // The delimiter that follows now stands at i; it is taken as it is.
      } else {
        mode = kMac9;
      }
      continue;
    }
    if (unit == '%' && IsEscapeAt(text.data(), static_cast<int>(text.size()), static_cast<int>(i))) {
      escape[i] = 1;
      text[i + 1] = AsciiUpper(text[i + 1]);
      text[i + 2] = AsciiUpper(text[i + 2]);
      i += 2;
    }
  }

  std::vector<unsigned short> out;
  out.reserve(text.size() + 16);
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned short unit = text[i];
    if (escape[i]) {
      out.insert(out.end(), text.begin() + static_cast<long>(i), text.begin() + static_cast<long>(i) + 3);
      i += 2;
      continue;
    }
    if (unit == '%') {
      AppendAscii(&out, "%25");
    } else if (unit == '\\') {
      if (mode == kWindows) out.push_back('/');
      else AppendAscii(&out, "%5C");
    } else if (unit == '/' && (mode == kWindows || mode == kMac9)) {
      AppendAscii(&out, "%2F");
    } else if (unit == ':' && mode == kPosix) {
      AppendAscii(&out, "%2F");  // a ":" in a POSIX name is a "/" in the name
    } else if (unit == ':' && mode == kMac9) {
      out.push_back('/');
    } else {
      out.push_back(unit);
    }
  }
  return MakeString(out);
}

// ------------------------------------------------------------------ parsing

bool XFileSpec::ParsePath(UniString path) {
  XParseTrace trace;
  trace.Info("Attempting to parse: \"", path, "\"");
  m_ustrErrorString.Clear();
  ClearPathStrings();

  bool ok = false;
  bool drive = false;
  const std::vector<stcVolumeName>* volumes = nullptr;
  if (path.IsEmpty()) {
    m_ustrErrorString = "No path or file name was specified.";
  } else {
    m_ustrProtocol.Clear();
    const int prefix = HostPrefixLength(path);
    if (prefix > 0) {
      m_ustrProtocol = path.Left(prefix - 1);
      path = path.SubString(prefix + 1, -1);
      drive = DriveLetterNamesVolume() && StartsWithDrive(path);
      path = path.StrSub(UniString(":/"), UniString("/"));
      trace.Info("Found FM protocol:", m_ustrProtocol);
    } else {
      drive = DriveLetterNamesVolume() && StartsWithDrive(path);
    }
    if (path.IsEmpty()) m_ustrErrorString = "No path or file name was specified.";
  }

  if (m_ustrErrorString.IsEmpty()) {
    path = NormalizePathDelimiters(path);
    if (drive) {
      // "X:\a" names drive X: whether or not it is there, never a folder "X".
      if (FirstUnit(path) == '/') path = path.SubString(2, -1);
      path = UniString("/Volumes/") + path;
    }
    // "~abc" is a folder named "~abc" on the root volume, not another user's home.
    if (FirstUnit(path) == '~' && path.Length() >= 2 && path.GetBytes()[1] != '/')
      path = UniString("/") + path;

    const unsigned short first = FirstUnit(path);
    if (first != '/' && first != '~') {
      if (m_ustrProtocol.IsNotEmpty()) {
        trace.Info("Attempting to resolve relative filemaker path");
        XFileSpec front = GetFrontDatabaseLocation();
        XFileSpec app;
        if (front.IsValid(nullptr, nullptr, true)) {
          path = AddEndingPathDelim(front.GetPath(psInternal, false), psInternal) + path;
        } else {
          trace.Output(dlWarning, "Could not get Front Database Location");
          if (My_GetAppLocationX(&app)) {
            path = AddEndingPathDelim(app.GetPath(psInternal, false), psInternal) + path;
          } else {
            trace.Output(dlWarning, "Could not get FM App Location; using Root.");
            path = UniString("/") + path;
          }
        }
      } else {
        path = UniString("/") + path;
      }
    }
    if (StartsWith(path, "/Network/", true)) path = UniString("/") + path.SubString(9, -1);
    trace.Info("Transformed path: \"", path, "\"");

    volumes = GetVolumeList();
    if (!volumes || volumes->empty()) {
      m_ustrErrorString = "Could not get Volume Names.";
    } else {
      trace.Info("Found ", UniString(static_cast<long>(volumes->size())), " Volumes (Root Volume counted twice.)");
      ok = MakeEmptyPathList() &&
           ParseResolvedPath(path, *volumes, *m_ulstPathList, &m_ustrErrorString, trace);
    }
  }

  if (!ok) {
    // Nothing may act on a location that was not asked for: no element list.
    DropPathList();
    trace.Output(dlError, UniString("Error: ") + m_ustrErrorString);
  } else if (DebugLevelWanted(dlResult)) {
    trace.Output(dlResult, UniString("Final Path: ") + GetPath(psInternal, true));
  }
  return ok;
}

namespace {

// Steps of ParsePath after the path has been normalised and resolved: the home
// form, the server form and the absolute form, matched against the volumes.
bool ParseResolvedPath(const UniString& path, const std::vector<stcVolumeName>& volumes,
                       UniStringList& list, UniString* error, XParseTrace& trace) {
  const auto addAll = [&list](const std::vector<UniString>& elements) {
    for (const auto& element : elements) list.Add(element);
  };
  const auto traceCount = [&trace](size_t count) {
    trace.Info("Path list has ", UniString(static_cast<long>(count)), " items");
  };

  const unsigned short first = FirstUnit(path);
  if (first == '~') {
    trace.Info("Path starts with '~', so it's a User Path");
    UniString rest = path.SubString(2, -1);
    if (FirstUnit(rest) == '/') rest = rest.SubString(2, -1);
    rest = DropTrailingSlash(rest);
    if (rest.IsNotEmpty()) {
      trace.Info("Path is not empty");
      // ".." stays: it is resolved when the home folder is expanded.
      const std::vector<UniString> elements = SplitElements(rest, false);
      traceCount(elements.size());
      trace.Info("... Adding \"~\"");
      addAll(elements);
    }
    list.Insert(0, UniString("~"));
    return true;
  }

  if (path.Length() >= 2 && first == '/' && path.GetBytes()[1] == '/') {
    trace.Info("Path starts with \"//\", so it's a UNC path");
    // Completeness is judged after "." and ".." are folded: "//.." names no server.
    const std::vector<UniString> elements = SplitElements(DropTrailingSlash(path.SubString(3, -1)), true);
    if (elements.empty()) {
      *error = "UNC Path does not appear to be complete (missing server name and share name).";
      return false;
    }
    trace.Info("Path is not empty");
    traceCount(elements.size());
    trace.Info("... Adding \"Network\"");
    addAll(elements);
    list.Insert(0, UniString("Network"));
    return true;
  }

  if (first != '/') {
    *error = "Path does not start with / or ~";
    return false;
  }

  trace.Info("Path starts with '/', so it's Absolute");
  const UniString rest = DropTrailingSlash(path.SubString(2, -1));
  const UniString rootElement = VolumeElement(volumes.front());
  if (rest.IsEmpty()) {
    list.Add(UniString("Volumes"));
    list.Add(rootElement);
    trace.Info("Path is empty, must be the root drive: \"/Volumes/", rootElement, "\"");
    return true;
  }
  trace.Info("Path is not empty");
  std::vector<UniString> elements = SplitElements(rest, true);
  traceCount(elements.size());
  if (elements.empty()) return true;  // the root itself

  UniString item = elements.front().UpperCase();
  trace.Info("First path item: \"", item, "\"");
  const bool namedVolume = item == UniString("VOLUMES");
  if (namedVolume) {
    trace.Info("... is \"Volumes\"; removing");
    elements.erase(elements.begin());
    if (elements.empty()) return true;
    item = elements.front().UpperCase();
    trace.Info("New first path item: \"", item, "\"");
  }

  bool found = false;
  for (const stcVolumeName& volume : volumes) {
    const UniString name = VolumeElement(volume);
    const UniString nameUpper = name.UpperCase();
    trace.Info("... compared to \"", nameUpper, "\"");
    if (item == nameUpper) {
      trace.Info("... match!");
      found = true;
      break;
    }
    const UniString mountFolder = MountFolderUpper(volume.mountPoint);
    if (mountFolder.IsNotEmpty()) {
      trace.Info("... compared to \"", mountFolder, "\"");
      if (item == mountFolder) {
        trace.Info("... match!");
        elements.front() = name;
        found = true;
        break;
      }
    }
  }
  addAll(elements);
  if (!found) {
    if (namedVolume) {
      // "/Volumes/Name/..." names a volume: when it is not mounted the location
      // stays on it (and is refused by the file operations) instead of quietly
      // becoming a folder of the root volume.
      trace.Info("... Volume Not found, keeping it: \"", elements.front(), "\"");
    } else {
      list.Insert(0, rootElement);
      trace.Info("... Volume Not found, adding Root Volume: \"", rootElement, "\"");
    }
  }
  trace.Info("... Adding \"Volumes\"");
  list.Insert(0, UniString("Volumes"));
  return true;
}

}  // namespace
