// XFileSpec::XListFiles on this build: the entries of a folder as the system
// enumerates them, "." and ".." first when it reports them, the others sorted
// by name without regard to case (the order NTFS gives, on every file system).
// A reparse point (a junction, a symbolic link) is listed with its own kind
// and never walked into, so that a loop of junctions cannot recurse for ever.
// An empty folder lists empty.
#include <windows.h>

#include <algorithm>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "core/DateTime.h"
#include "core/DebugLog.h"
#include "core/NamedValues.h"
#include "files/Listing.h"
#include "files/XFileSpec.h"
#include "files/win/FilePlatform.h"

namespace {

constexpr int kAttrType = 2;
constexpr int kAttrSize = 4;
constexpr int kAttrCreationDate = 8;
constexpr int kAttrModDate = 16;

UniString WinErrorText(unsigned long code) { return UniString("; WinError: ") + XFileSpec::GetWinError(code); }

// A name as the location model stores it: every "%" as "%25".
UniString Escaped(const std::wstring& name) {
  std::wstring out;
  out.reserve(name.size() + 4);
  for (const wchar_t unit : name) {
    if (unit == L'%') out += L"%25";
    else out += unit;
  }
  return FilePlatform::FromWide(out);
}

bool IsDots(const std::wstring& name) { return name == L"." || name == L".."; }

// Reads a folder's entries; 0 or the system's error code. A folder without
// entries answers 0 and none.
unsigned long ReadFolder(const std::wstring& folder, std::vector<WIN32_FIND_DATAW>* entries) {
  const std::wstring pattern = (folder.empty() || folder.back() != L'\\' ? folder + L"\\" : folder) + L"*";
  WIN32_FIND_DATAW data;
  const HANDLE find = FindFirstFileW(pattern.c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    return code == ERROR_FILE_NOT_FOUND || code == ERROR_NO_MORE_FILES ? 0 : (code != 0 ? code : ERROR_GEN_FAILURE);
  }
  DWORD code = 0;
  do {
    entries->push_back(data);
  } while (FindNextFileW(find, &data));
  code = GetLastError();
  FindClose(find);
  if (code != ERROR_NO_MORE_FILES && code != 0) return code;
  const auto rank = [](const WIN32_FIND_DATAW& entry) {
    const std::wstring name(entry.cFileName);
    return name == L"." ? 0 : name == L".." ? 1 : 2;
  };
  std::stable_sort(entries->begin(), entries->end(), [&](const WIN32_FIND_DATAW& a, const WIN32_FIND_DATAW& b) {
    const int ra = rank(a), rb = rank(b);
    if (ra != rb) return ra < rb;
    return CompareStringOrdinal(a.cFileName, -1, b.cFileName, -1, TRUE) == CSTR_LESS_THAN;
  });
  return 0;
}

std::uint64_t Ticks(const FILETIME& time) {
  return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// The first of the times that converts to local time; the current time when none does.
clsDateTime FirstDate(std::initializer_list<std::uint64_t> times) {
  clsDateTime date;
  if (!FilePlatform::FirstFileTime(times, &date)) date.SetToNow();
  return date;
}

struct stcXFSListFilesContext {
  UniString errorText;
  int attributes = 0;
  int maxDepth = 0;  // 0: no limit
  int depth = 0;
};

// One folder level: its entries into output, sub-folders walked depth first.
void XListFilesHelper(stcXFSListFilesContext* context, const std::wstring& folder, clsMultiVar* output) {
  if (context->maxDepth != 0 && context->depth >= context->maxDepth) return;
  std::vector<WIN32_FIND_DATAW> entries;
  const unsigned long code = ReadFolder(folder, &entries);
  if (code != 0) {
    context->errorText = UniString("There was an error iterating the files") + WinErrorText(code);
    return;
  }
  ++context->depth;
  for (const WIN32_FIND_DATAW& entry : entries) {
    const std::wstring name(entry.cFileName);
    const UniString escaped = Escaped(name);
    DebugOutput(dlFull, escaped);
    std::unique_ptr<clsMultiVar> item(new (std::nothrow) clsMultiVar());
    if (!item) {
      context->errorText = "Could not allocate memory for new item.";
      break;
    }
    const bool isFolder = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const bool reparse = (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    if (context->attributes & kAttrType) item->AddStringVar(UniString("Type"), UniString(isFolder ? "dir" : "file"), true);
    if (context->attributes & kAttrSize) {
      const unsigned long long size =
          isFolder ? 0ULL : (static_cast<unsigned long long>(entry.nFileSizeHigh) << 32) | entry.nFileSizeLow;
      item->AddIntegerVar(UniString("Size"), UniString(std::to_string(size).c_str()), true);
    }
    if (context->attributes & kAttrCreationDate)
      item->AddDateTimeVar(UniString("CreationDate"),
                           FirstDate({Ticks(entry.ftCreationTime), Ticks(entry.ftLastAccessTime), Ticks(entry.ftLastWriteTime)}), true);
    if (context->attributes & kAttrModDate)
      item->AddDateTimeVar(UniString("ModDate"),
                           FirstDate({Ticks(entry.ftLastWriteTime), Ticks(entry.ftLastAccessTime), Ticks(entry.ftCreationTime)}), true);
    if (isFolder && !reparse && !IsDots(name) && (context->maxDepth == 0 || context->maxDepth > context->depth)) {
      std::unique_ptr<clsMultiVar> children(new (std::nothrow) clsMultiVar());
      if (!children) {
        context->errorText = "Could not allocate memory for Directory List.";
        break;
      }
      XListFilesHelper(context, (folder.back() == L'\\' ? folder : folder + L"\\") + name, children.get());
      if (context->errorText.IsNotEmpty()) break;
      item->AddArrayVar(UniString("Items"), children.release(), true, true);
    }
    output->AddArrayVar(escaped, item.release(), true, true);
  }
  --context->depth;
}

// The common start of both forms: the location must be an existing folder,
// whose long-path form is answered. False with the error text set.
bool ListedFolder(XFileSpec* spec, UniString* errorText, clsFuncDebug* trace, std::wstring* folder) {
  if (!Listing::CheckFolder(spec, errorText)) return false;
  const UniString path = spec->GetPath(psWindows, true);
  trace->Output(dlInfo, UniString("Examining Path: ") + path);
  *folder = FilePlatform::LongPath(FilePlatform::ToWide(path));
  return true;
}

}  // namespace

bool XFileSpec::XListFiles(clsMultiVar* items, bool recursive, int attributes, enumPathStyle /*style*/) {
  clsFuncDebug trace("XFileSpec::XListFiles (clsMultiVar)", dlFull);
  UniString error("Unknown Error");
  std::wstring folder;
  if (!items) {
    error = "Output Item List is NULL.";
  } else {
    items->Clear();
    if (ListedFolder(this, &error, &trace, &folder)) {
      stcXFSListFilesContext context;
      context.attributes = attributes;
      context.maxDepth = recursive ? 0 : 1;
      XListFilesHelper(&context, folder, items);
      if (context.errorText.IsNotEmpty()) error = UniString("Error during recursion: ") + context.errorText;
      else error.Clear();
    }
  }
  m_ustrErrorString = error;
  Listing::TraceEnd(trace, error, items ? items->Count() : 0, true);
  return error.IsEmpty();
}

bool XFileSpec::XListFiles(UniStringList* names, enumPathStyle style) {
  clsFuncDebug trace("XFileSpec::XListFiles (UniStringList)", dlFull);
  UniString error("Unknown Error");
  std::wstring folder;
  if (!names) {
    error = "Ouput File Name List is NULL.";
  } else {
    names->Clear();
    if (ListedFolder(this, &error, &trace, &folder)) {
      std::vector<WIN32_FIND_DATAW> entries;
      const unsigned long code = ReadFolder(folder, &entries);
      if (code != 0) {
        error = UniString("There was an error iterating the files") + WinErrorText(code);
      } else {
        for (const WIN32_FIND_DATAW& entry : entries) {
          const UniString escaped = Escaped(entry.cFileName);
          trace.Output(dlInfo, escaped);
          names->Add(DecodeSlashes(escaped, style));
        }
        error.Clear();
      }
    }
  }
  m_ustrErrorString = error;
  Listing::TraceEnd(trace, error, names ? names->Count() : 0, false);
  return error.IsEmpty();
}
