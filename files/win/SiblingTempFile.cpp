// Saving a file whole on this build: a hidden temporary file beside the
// target receives the new contents; on commit it is flushed to the disk and
// then takes the target's place in one step (ReplaceFileW, which keeps the
// target's attributes and security), so that a save failing part-way leaves
// the old file as it was.
//
// A target reached through a link (a symbolic link, a junction on the way) is
// followed when asked: the file it names is replaced, in that file's folder,
// and the link stays. A link that is not followed is replaced as an entry, by
// a new file: nothing of what it names is read or changed.
#include <windows.h>

#include <random>

#include "files/SiblingTempFile.h"
#include "files/win/FilePlatform.h"

namespace {

UniString WinErrorText(unsigned long code) { return UniString("; WinError: ") + XFileSpec::GetWinError(code); }

std::wstring RandomPart() {
  static std::mt19937 generator{std::random_device{}()};
  static const wchar_t kDigits[] = L"0123456789abcdefghijklmnopqrstuvwxyz";
  std::wstring part;
  for (int i = 0; i < 10; ++i) part += kDigits[generator() % 36];
  return part;
}

std::string Utf8(const std::wstring& wide) {
  const AnsiString bytes = FilePlatform::FromWide(wide).GetAnsiString(1);
  return std::string(bytes.c_str(), static_cast<size_t>(bytes.Length()));
}

std::wstring Wide(const std::string& utf8) { return FilePlatform::ToWide(UniString(utf8.c_str())); }

bool SameText(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

// Whether the entry at `path` is a link: a reparse point, or a name whose
// file lives elsewhere than in its own folder (links the system keeps
// outside reparse points).
bool IsLink(const std::wstring& path, size_t slash) {
  const DWORD attributes = GetFileAttributesW(FilePlatform::LongPath(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return true;
  std::wstring file, folder;
  if (WinCalls::FinalPath(path, &file) != 0 || WinCalls::FinalPath(path.substr(0, slash + 1), &folder) != 0)
    return false;
  if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
  wchar_t longName[MAX_PATH + 1] = {0};
  std::wstring name = path.substr(slash + 1);
  const DWORD length = GetLongPathNameW(path.c_str(), longName, MAX_PATH + 1);
  if (length > 0 && length <= MAX_PATH) {
    const std::wstring full(longName, length);
    name = full.substr(full.rfind(L'\\') + 1);
  }
  return !SameText(file, folder + name);
}

}  // namespace

XSiblingTempFile::~XSiblingTempFile() {
  if (m_bolPending) WinCalls::DeleteFile(Wide(m_strTempPath));
}

bool XSiblingTempFile::Create(XFileSpec& target, UniString* error, bool followLink) {
  std::wstring path = FilePlatform::ToWide(target.GetPath(psWindows, true));
  size_t slash = path.rfind(L'\\');
  if (path.empty() || slash == std::wstring::npos) {
    *error = UniString("Could not create Temporary File") + WinErrorText(ERROR_INVALID_NAME);
    return false;
  }
  m_bolReplaceEntry = false;
  if (followLink) {
    // An existing target is replaced where its links lead; a link whose
    // file is missing fails here, as opening it would.
    if (GetFileAttributesW(FilePlatform::LongPath(path).c_str()) != INVALID_FILE_ATTRIBUTES) {
      std::wstring resolved;
      if (const unsigned long code = WinCalls::FinalPath(path, &resolved)) {
        *error = UniString("Could not create Temporary File") + WinErrorText(code);
        return false;
      }
      path = resolved;
      slash = path.rfind(L'\\');
    }
  } else {
    m_bolReplaceEntry = IsLink(path, slash);
  }
  const std::wstring folder = path.substr(0, slash + 1);
  std::wstring temp;
  unsigned long code = ERROR_FILE_EXISTS;
  for (int attempt = 0; attempt < 100 && (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS); ++attempt) {
    temp = folder + L".zqv-save-" + RandomPart() + L".tmp";
    code = WinCalls::CreateNewFile(temp);
  }
  if (code != 0) {
    *error = UniString("Could not create Temporary File") + WinErrorText(code);
    return false;
  }
  SetFileAttributesW(temp.c_str(), FILE_ATTRIBUTE_HIDDEN);
  m_strTempPath = Utf8(temp);
  m_strTargetPath = Utf8(path);
  m_bolPending = true;
  if (!m_udtFile.Set(FilePlatform::FromWide(temp))) {
    *error = UniString("Could not create Temporary File") + WinErrorText(ERROR_INVALID_NAME);
    return false;
  }
  return true;
}

bool XSiblingTempFile::Commit(UniString* error) {
  if (!m_bolPending) {
    *error = UniString("Could not rename Temporary File") + WinErrorText(ERROR_FILE_NOT_FOUND);
    return false;
  }
  const std::wstring temp = Wide(m_strTempPath);
  // The contents reach the disk before the file takes the target's place.
  unsigned long code = WinCalls::Injected(WinCalls::wcFlush, temp);
  if (code == 0) {
    const HANDLE handle =
        CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE || !FlushFileBuffers(handle)) code = GetLastError();
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
  if (code == 0)
    code = m_bolReplaceEntry ? WinCalls::ReplaceEntry(Wide(m_strTargetPath), temp)
                             : WinCalls::ReplaceFile(Wide(m_strTargetPath), temp);
  if (code != 0) {
    *error = UniString("Could not rename Temporary File") + WinErrorText(code);
    return false;
  }
  SetFileAttributesW(Wide(m_strTargetPath).c_str(), GetFileAttributesW(Wide(m_strTargetPath).c_str()) &
                                                          ~static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN));
  m_bolPending = false;
  return true;
}
