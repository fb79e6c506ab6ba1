// XFileSpec: the element model, its escapes and the small edits of the list.
#include "files/XFileSpec.h"

#include <new>
#include <vector>

#include "core/DebugLog.h"
#include "files/PathText.h"

using namespace PathText;

XFileSpec::XFileSpec() = default;

// The copy gets a list of its own filled by Assign, so later edits of either object leave the
// other's elements alone; the dialog settings keep their defaults. If that list cannot be
// allocated, the copy has no location.
XFileSpec::XFileSpec(const XFileSpec& other)
    : m_ustrErrorString(other.m_ustrErrorString), m_ustrProtocol(other.m_ustrProtocol) {
  for (int i = 0; i < 5; ++i) m_ustrPathStrings[i] = other.m_ustrPathStrings[i];
  if (other.m_ulstPathList) {
    m_ulstPathList.reset(new (std::nothrow) UniStringList());
    if (m_ulstPathList) m_ulstPathList->Assign(other.m_ulstPathList.get());
  }
}

XFileSpec& XFileSpec::operator=(const XFileSpec& other) {
  // Without this guard, the reset below would free the very list that is about to be copied.
  if (this == &other) return *this;
  // The old list is dropped before anything is copied; the dialog settings of this object are left
  // as they are.
  m_ulstPathList.reset();
  m_ustrErrorString = other.m_ustrErrorString;
  m_ustrProtocol = other.m_ustrProtocol;
  for (int i = 0; i < 5; ++i) m_ustrPathStrings[i] = other.m_ustrPathStrings[i];
  if (other.m_ulstPathList) {
    m_ulstPathList.reset(new (std::nothrow) UniStringList());
    if (m_ulstPathList) m_ulstPathList->Assign(other.m_ulstPathList.get());
  }
  return *this;
}

XFileSpec::~XFileSpec() { Clear(); }

void XFileSpec::Clear() {
  m_ulstPathList.reset();
  m_ustrErrorString.Clear();
  m_ustrProtocol.Clear();
  ClearPathStrings();
}

void XFileSpec::ClearPathStrings() {
  for (auto& cached : m_ustrPathStrings) cached.Clear();
}

// An existing list is reused and emptied rather than replaced, so the list object stays the same
// one.
bool XFileSpec::MakeEmptyPathList() {
  if (!m_ulstPathList) {
    m_ulstPathList.reset(new (std::nothrow) UniStringList());
    if (!m_ulstPathList) {
      m_ustrErrorString = "Could not allocate memory for Path List.";
      return false;
    }
  }
  m_ulstPathList->Clear();
  return true;
}

// ------------------------------------------------------------------ names

UniString XFileSpec::GetFileOrDirName(enumPathStyle style) {
  UniString name;
  if (m_ulstPathList && m_ulstPathList->Count() > 0) {
    const unsigned count = m_ulstPathList->Count();
    const int root = RootKind(m_ulstPathList->At(0));
    // These are the leading elements that only mark the root: "~" alone, "Volumes" or "Network"
    // with the volume or server name, or none for a list under "/". For example,
    // ["Volumes","Data","a.txt"] has 3 elements, which is more than 2, so the name is "a.txt";
    // ["Volumes","Data"] gives an empty name.
    const unsigned kept = root == rkHome ? 1 : (root == rkOther ? 0 : 2);
    if (count > kept) name = m_ulstPathList->At(count - 1);
  }
  name = DecodeSlashes(name, style);
  if (DebugLevelWanted(dlResult)) DebugOutput(dlResult, UniString("XFileSpec::GetFileOrDirName: ") + name);
  return name;
}

UniString XFileSpec::GetFileExt(UniString name) {
  // The search runs backwards from the end. When it answers 0 the extension is empty; otherwise
  // the text from the dot on is returned, dot included.
  const int dot = name.Pos(static_cast<unsigned short>('.'), false, name.Length(), -1);
  if (dot == 0) return UniString();
  return name.SubString(dot, -1);
}

bool XFileSpec::Set(UniString path) { return ParsePath(path); }

void XFileSpec::AddFileOrDirName(UniString name) {
  // Without a list there is no location to extend.
  if (!m_ulstPathList) return;
  const UniString escaped = EncodeSlashes(name);
  if (DebugLevelWanted(dlInfo))
    DebugOutput(dlInfo, UniString("XFileSpec::AddFileOrDirName: Adding: ") + escaped);
  m_ulstPathList->Add(escaped);
  // Any rendering cached before the edit now names the wrong location.
  ClearPathStrings();
}

void XFileSpec::RemoveFileOrDirName() {
  if (!m_ulstPathList || m_ulstPathList->Count() == 0) return;
  const unsigned count = m_ulstPathList->Count();
  const int root = RootKind(m_ulstPathList->At(0));
  // A list whose first element marks no root is left as it is, and its cached renderings are not
  // cleared.
  if (root == rkOther) return;
  const unsigned kept = root == rkHome ? 1 : 2;
  // For example, ["~","Docs"] loses "Docs", while ["~"] alone stays whole.
  if (count > kept) m_ulstPathList->Delete(count - 1);
  ClearPathStrings();
}

bool XFileSpec::SelectDirName(UniString name) {
  const UniString escaped = EncodeSlashes(name);
  if (DebugLevelWanted(dlInfo)) DebugOutput(dlInfo, UniString("XFileSpec::SelectDirName: Selecting: ") + escaped);
  // An empty name would add an empty element, which names no folder.
  const bool exists = escaped.IsNotEmpty() && XDirExists(UniString()) && XDirExists(escaped) && m_ulstPathList;
  if (exists) {
    m_ulstPathList->Add(escaped);
    ClearPathStrings();
  }
  DebugOutput(dlResult, exists ? "XFileSpec::SelectDirName: DirName Existed"
                               : "XFileSpec::SelectDirName: DirName did not Exist");
  return exists;
}

// ------------------------------------------------------------------ escapes

UniString XFileSpec::EncodeSlashes(UniString name) {
  const int length = name.Length();
  if (length == 0) return UniString();
  const unsigned short* units = name.GetBytes();
  std::vector<unsigned short> out;
  out.reserve(static_cast<size_t>(length) + 8);
  for (int i = 0; i < length; ++i) {
    const unsigned short unit = units[i];
    // Encoding is idempotent. "50%/x" becomes "50%25%2Fx", and encoding that result again leaves
    // it unchanged, since its escapes survive.
    if (unit == '%') {
      // A "%" in the last two units can never start an escape, so it is encoded as "%25".
      if (IsEscapeAt(units, length, i)) {
        // An escape the name already holds survives, its digits upper-cased.
        out.push_back('%');
        out.push_back(AsciiUpper(units[i + 1]));
        out.push_back(AsciiUpper(units[i + 2]));
        i += 2;
      } else {
        AppendAscii(&out, "%25");
      }
    } else if (unit == '\\') {
      AppendAscii(&out, "%5C");
    } else if (unit == '/') {
      AppendAscii(&out, "%2F");
    } else {
      out.push_back(unit);
    }
  }
  return MakeString(out);
}

UniString XFileSpec::DecodeSlashes(UniString text, enumPathStyle style) {
  // What "%5C", "%2F" and "%25" become in each style; 0 leaves the escape as it is.
  struct stcDecoding {
    unsigned short backslash, slash, percent;
  };
  stcDecoding map;
  switch (style) {
    // For example, "a%2Fb" renders as "a:b" in this style.
    case psPosix: map = {'\\', ':', '%'}; break;   // a "/" in a name shows as ":"
    case psMacOS9: map = {'\\', '/', '%'}; break;
    case psWindows: map = {'-', '-', '%'}; break;  // Windows allows neither in names
    // The host style turns only the backslash escape back into its character; "%2F" and "%25" stay
    // escaped there.
    case psHost: map = {'\\', 0, 0}; break;
    default: return text;
  }
  const int length = text.Length();
  if (length == 0) return text;
  const unsigned short* units = text.GetBytes();
  std::vector<unsigned short> out;
  out.reserve(static_cast<size_t>(length));
  for (int i = 0; i < length; ++i) {
    unsigned short replacement = 0;
    // Only upper-case hexadecimal digits match here, which is the form EncodeSlashes stores, so
    // "%2f" passes through as text.
    if (units[i] == '%' && i + 2 < length) {
      const unsigned short a = units[i + 1], b = units[i + 2];
      if (a == '5' && b == 'C') replacement = map.backslash;
      else if (a == '2' && b == 'F') replacement = map.slash;
      else if (a == '2' && b == '5') replacement = map.percent;
    }
    // A replacement of 0 keeps the "%" and lets the two digits follow as plain units.
    if (replacement != 0) {
      out.push_back(replacement);
      i += 2;
    } else {
      out.push_back(units[i]);
    }
  }
  return MakeString(out);
}

UniString XFileSpec::AddEndingPathDelim(UniString path, enumPathStyle style) {
  unsigned short delimiter;
  switch (style) {
    case psInternal:
    case psPosix:
    case psHost: delimiter = '/'; break;
    case psMacOS9: delimiter = ':'; break;
    case psWindows: delimiter = '\\'; break;
    default: return path;
  }
  const int length = path.Length();
  // An empty path gets the delimiter alone; in the posix style, "" becomes "/".
  if (length > 0 && path.GetBytes()[length - 1] == delimiter) return path;
  return path + UniString(delimiter);
}

// ------------------------------------------------------------------ Mac error texts

namespace {

struct stcMacErrorText {
  long err;
  const char* text;
};

// These are searched in order by exact code; codes missing from the table get no reason text.
const stcMacErrorText kMacErrorTexts[] = {
    {0, " (No Error)"},
    {-33, " (Directory Full)"},
    {-34, " (Disk Full)"},
    {-35, " (No Such Volume)"},
    {-42, " (Too Many Files Open)"},
    {-43, " (File Not Found)"},
    {-44, " (Disk is Write Protected)"},
    {-45, " (File is Locked)"},
    {-46, " (Volume is Locked)"},
    {-47, " (File/Folder is in use)"},
    {-48, " (Duplicate Filename)"},
    {-50, " (Parameter Error)"},
    {-53, " (Volume was Ejected)"},
    {-54, " (Permission Error)"},
    {-56, " (No Such Drive)"},
    {-61, " (Write Permission Error)"},
    {-120, " (Folder Not Found)"},
    {-124, " (Volume was Disconnected)"},
};

}  // namespace

UniString XFileSpec::GetMacError(long err) {
  // The text starts as the number itself, so an unknown code such as -99 answers just "-99".
  UniString text(err);
  for (const stcMacErrorText& entry : kMacErrorTexts)
    if (entry.err == err) return text + entry.text;
  return text;
}
