// XFileSpec::XListFiles on this build: the entries of a folder, read with
// readdir and sorted by name (readdir has no order of its own), walked through
// folder descriptors so that a symbolic link is never followed: a link is
// listed as a file, whatever it points to.
#include <algorithm>
#include <memory>
#include <new>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "core/DateTime.h"
#include "core/DebugLog.h"
#include "core/NamedValues.h"
#include "files/Listing.h"
#include "files/XFileSpec.h"
#include "files/posix/FilePlatform.h"
#include "files/posix/PosixPath.h"

namespace {

// Attribute bits of the clsMultiVar form.
constexpr int kAttrType = 2;
constexpr int kAttrSize = 4;
constexpr int kAttrCreationDate = 8;
constexpr int kAttrModDate = 16;

// Closes a descriptor when it goes out of scope.
class XFdGuard {
 public:
  explicit XFdGuard(int fd) : m_fd(fd) {}
  ~XFdGuard() {
    if (m_fd >= 0) close(m_fd);
  }
  int Get() const { return m_fd; }
  int Release() {
    const int fd = m_fd;
    m_fd = -1;
    return fd;
  }
  XFdGuard(const XFdGuard&) = delete;
  XFdGuard& operator=(const XFdGuard&) = delete;

 private:
  int m_fd;
};

// One entry of a folder: its native name, its name as the location model
// stores it, and what readdir told of its kind.
struct stcFolderEntry {
  std::string native;
  UniString escaped;
  unsigned char kind = DT_UNKNOWN;
};

// The element form of a native name: "%" as "%25" first, then the backslash as
// "%5C" and ":" as "%2F" (a "/" inside a name shows as ":" in native paths).
UniString EscapeNativeName(const UniString& name) {
  const unsigned short* units = name.GetBytes();
  const int length = name.Length();
  std::vector<unsigned short> out;
  out.reserve(static_cast<size_t>(length) + 8);
  const auto append = [&out](const char* ascii) {
    for (; *ascii; ++ascii) out.push_back(static_cast<unsigned char>(*ascii));
  };
  for (int i = 0; i < length; ++i) {
    switch (units[i]) {
      case '%': append("%25"); break;
      case '\\': append("%5C"); break;
      case ':': append("%2F"); break;
      default: out.push_back(units[i]);
    }
  }
  return UniString(out.data(), static_cast<int>(out.size()));
}

// A name that is not valid UTF-8, readable in the debug log: bytes outside
// printable ASCII as "\xNN".
UniString ShowRawName(const std::string& native) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string shown;
  for (unsigned char c : native) {
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      shown += static_cast<char>(c);
    } else {
      shown += "\\x";
      shown += kHex[c >> 4];
      shown += kHex[c & 15];
    }
  }
  return UniString(shown.c_str());
}

// How reading a folder's names ended.
struct stcReadResult {
  long err = 0;          // 0, or the Mac error number
  bool atOpen = false;   // the folder could not be opened for reading
  bool denied = false;   // ... because access was refused
};

// Reads the names of the folder that folderRef (a descriptor of the folder
// itself) names, leaving out "." and "..", and names that are not valid UTF-8
// (a name replaced by another text could alias a different entry); sorted by
// their bytes, which is the order of Unicode code points.
stcReadResult ReadFolderNames(int folderRef, std::vector<stcFolderEntry>* out, clsFuncDebug* trace) {
  stcReadResult result;
  out->clear();
  const int readFd = openat(folderRef, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (readFd < 0) {
    result.atOpen = true;
    result.denied = errno == EACCES || errno == EPERM;
    result.err = FilePlatform::MacErrorFromErrno(errno);
    return result;
  }
  DIR* dir = fdopendir(readFd);
  if (!dir) {
    result.atOpen = true;
    result.err = FilePlatform::MacErrorFromErrno(errno);
    close(readFd);
    return result;
  }
  for (;;) {
    errno = 0;
    const struct dirent* entry = readdir(dir);
    if (!entry) {
      if (errno != 0) result.err = FilePlatform::MacErrorFromErrno(errno);
      break;
    }
    const std::string native = entry->d_name;
    if (native == "." || native == "..") continue;
    UniString name;
    if (!PosixPath::FromNative(native, &name)) {
      trace->Output(dlWarning, UniString("Skipping a name that is not valid UTF-8: ") + ShowRawName(native));
      continue;
    }
    stcFolderEntry item;
    item.native = native;
    item.escaped = EscapeNativeName(name);
    item.kind = entry->d_type;
    out->push_back(std::move(item));
  }
  closedir(dir);
  std::sort(out->begin(), out->end(),
            [](const stcFolderEntry& a, const stcFolderEntry& b) { return a.native < b.native; });
  return result;
}

UniString MacErrorText(long err) { return XFileSpec::GetMacError(err); }

// The working state shared by every level of one listing.
struct stcXFSListFilesContext {
  UniString errorText;      // empty, or why the walk stopped
  int attributes = 0;       // the caller's attribute bits
  int maxDepth = 0;         // 0: no limit; 1: the top folder only
  int depth = 0;            // folders being read at this moment
  clsFuncDebug* trace = nullptr;
  clsDateTime dotDate;      // the date of the "." and ".." entries
};

// The "." and ".." entries that end every listed folder.
bool AddDotEntries(stcXFSListFilesContext* context, clsMultiVar* output) {
  for (const char* dotName : {".", ".."}) {
    clsMultiVar* dot = new (std::nothrow) clsMultiVar();
    if (!dot) {
      context->errorText = "Could not allocate memory for new item.";
      return false;
    }
    if (context->attributes & kAttrType) dot->AddStringVar(UniString("Type"), UniString("dir"), true);
    if (context->attributes & kAttrSize) dot->AddIntegerVar(UniString("Size"), 0L, true);
    if (context->attributes & kAttrCreationDate) dot->AddDateTimeVar(UniString("CreationDate"), context->dotDate, true);
    if (context->attributes & kAttrModDate) dot->AddDateTimeVar(UniString("ModDate"), context->dotDate, true);
    output->AddArrayVar(UniString(dotName), dot, true, true);
  }
  return true;
}

// Status of one entry, read without following a symbolic link. Answers 0 or the
// errno value.
int StatEntry(int folderRef, const std::string& name, bool wantBirth, struct statx* out) {
  unsigned mask = STATX_TYPE | STATX_SIZE | STATX_MTIME;
  if (wantBirth) mask |= STATX_BTIME;
  if (statx(folderRef, name.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, mask, out) != 0) return errno;
  return 0;
}

// Reads one folder level into output, descending into subfolders as the
// context allows. folderRef is a descriptor of the folder (not owned).
void XListFilesHelper(stcXFSListFilesContext* context, int folderRef, clsMultiVar* output) {
  if (context->maxDepth != 0 && context->depth >= context->maxDepth) return;

  std::vector<stcFolderEntry> entries;
  const stcReadResult read = ReadFolderNames(folderRef, &entries, context->trace);
  if (read.atOpen && !read.denied) {
    context->errorText = UniString("Could not get File System Iterator; MacError: ") + MacErrorText(read.err);
    return;
  }
  if (read.err != 0 && !read.denied) {
    context->errorText = UniString("There was an error iterating the files; MacError: ") + MacErrorText(read.err);
    return;
  }

  ++context->depth;
  const int attributes = context->attributes;
  const bool wantStat = (attributes & (kAttrSize | kAttrCreationDate | kAttrModDate)) != 0;
  const bool descend = context->maxDepth == 0 || context->depth < context->maxDepth;
  for (const stcFolderEntry& entry : entries) {
    std::unique_ptr<clsMultiVar> item(new (std::nothrow) clsMultiVar());
    if (!item) {
      context->errorText = "Could not allocate memory for new item.";
      break;
    }
    context->trace->Output(dlFull, entry.escaped);

    bool isFolder = entry.kind == DT_DIR;
    struct statx st = {};
    if (wantStat || entry.kind == DT_UNKNOWN) {
      const int err = StatEntry(folderRef, entry.native, (attributes & kAttrCreationDate) != 0, &st);
      if (err == ENOENT) continue;  // removed since the folder was read
      if (err != 0) {
        context->errorText = UniString("There was an error iterating the files; MacError: ") +
                             MacErrorText(FilePlatform::MacErrorFromErrno(err));
        break;
      }
      isFolder = S_ISDIR(st.stx_mode);
    }

    if (attributes & kAttrType) item->AddStringVar(UniString("Type"), UniString(isFolder ? "dir" : "file"), true);
    if (attributes & kAttrSize) {
      // Sizes of 2 GiB and more do not fit the integer variable: they are kept
      // exactly (below 2^53) as a float value instead of wrapping.
      if (st.stx_size <= static_cast<std::uint64_t>(INT32_MAX))
        item->AddIntegerVar(UniString("Size"), static_cast<long>(st.stx_size), true);
      else
        item->AddFloatVar(UniString("Size"), static_cast<double>(st.stx_size), true);
    }
    if (attributes & kAttrCreationDate) {
      // The birth time where the file system keeps one, else the modification time.
      const struct statx_timestamp& stamp = (st.stx_mask & STATX_BTIME) ? st.stx_btime : st.stx_mtime;
      clsDateTime date;
      date.Assign(std::timespec{static_cast<std::time_t>(stamp.tv_sec), static_cast<long>(stamp.tv_nsec)});
      item->AddDateTimeVar(UniString("CreationDate"), date, true);
    }
    if (attributes & kAttrModDate) {
      clsDateTime date;
      date.Assign(std::timespec{static_cast<std::time_t>(st.stx_mtime.tv_sec), static_cast<long>(st.stx_mtime.tv_nsec)});
      item->AddDateTimeVar(UniString("ModDate"), date, true);
    }

    if (isFolder && descend) {
      const int childRef =
          openat(folderRef, entry.native.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (childRef < 0) {
        if (errno == ENOENT) continue;  // removed since the folder was read
        context->errorText = UniString("Could not get File System Iterator; MacError: ") +
                             MacErrorText(FilePlatform::MacErrorFromErrno(errno));
        break;
      }
      XFdGuard childGuard(childRef);
      std::unique_ptr<clsMultiVar> children(new (std::nothrow) clsMultiVar());
      if (!children) {
        context->errorText = "Could not allocate memory for Directory List.";
        break;
      }
      XListFilesHelper(context, childRef, children.get());
      if (context->errorText.IsNotEmpty()) break;
      item->AddArrayVar(UniString("Items"), children.release(), true, true);
    }
    output->AddArrayVar(entry.escaped, item.release(), true, true);
  }
  // A folder whose contents may not be read is listed as empty.
  if (context->errorText.IsEmpty()) AddDotEntries(context, output);
  --context->depth;
}

// The common start of both forms: the location must be an existing folder,
// whose descriptor is answered in folderRef. False with the error text set.
bool OpenListedFolder(XFileSpec* spec, UniString* errorText, clsFuncDebug* trace, int* folderRef) {
  if (!Listing::CheckFolder(spec, errorText)) return false;
  const UniString path = spec->GetPath(psPosix, true);
  trace->Output(dlInfo, UniString("Examining Path: ") + path);
  std::string native;
  long err = -50;
  if (PosixPath::ToNative(path, &native)) {
    *folderRef = open(native.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (*folderRef >= 0) return true;
    err = FilePlatform::MacErrorFromErrno(errno);
  }
  *errorText = UniString("Could not make Folder Ref; MacError: ") + MacErrorText(err);
  return false;
}

}  // namespace

bool XFileSpec::XListFiles(clsMultiVar* items, bool recursive, int attributes, enumPathStyle /*style*/) {
  clsFuncDebug trace("XFileSpec::XListFiles (clsMultiVar)", dlFull);
  UniString error("Unknown Error");
  int folderRef = -1;
  if (!items) {
    error = "Output Item List is NULL.";
  } else {
    items->Clear();
    if (OpenListedFolder(this, &error, &trace, &folderRef)) {
      XFdGuard guard(folderRef);
      stcXFSListFilesContext context;
      context.attributes = attributes;
      context.maxDepth = recursive ? 0 : 1;
      context.trace = &trace;
      context.dotDate.EncodeDateTime(2000, 1, 1, 0, 0, 0);
      XListFilesHelper(&context, folderRef, items);
      if (context.errorText.IsNotEmpty())
        error = UniString("Error during recursion: ") + context.errorText;
      else
        error.Clear();
    }
  }
  m_ustrErrorString = error;
  Listing::TraceEnd(trace, error, items ? items->Count() : 0, true);
  return error.IsEmpty();
}

bool XFileSpec::XListFiles(UniStringList* names, enumPathStyle style) {
  clsFuncDebug trace("XFileSpec::XListFiles (UniStringList)", dlFull);
  UniString error("Unknown Error");
  int folderRef = -1;
  if (!names) {
    error = "Output File Name List is NULL.";
  } else {
    names->Clear();
    if (OpenListedFolder(this, &error, &trace, &folderRef)) {
      XFdGuard guard(folderRef);
      std::vector<stcFolderEntry> entries;
      const stcReadResult read = ReadFolderNames(folderRef, &entries, &trace);
      if (read.atOpen && !read.denied) {
        error = UniString("Could not create File System Iterator; MacError: ") + MacErrorText(read.err);
      } else if (read.err != 0) {
        // Access denied included: this form has no empty answer for it.
        error = UniString("There was an error iterating the files; MacError: ") + MacErrorText(read.err);
      } else {
        for (const stcFolderEntry& entry : entries) {
          trace.Output(dlInfo, entry.escaped);
          names->Add(DecodeSlashes(entry.escaped, style));
        }
        error.Clear();
      }
    }
  }
  m_ustrErrorString = error;
  Listing::TraceEnd(trace, error, names ? names->Count() : 0, false);
  return error.IsEmpty();
}
