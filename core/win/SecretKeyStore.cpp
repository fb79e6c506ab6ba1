// Windows body of the secret key store: the key is 32 random bytes sealed for
// this user by the system's data protection (CryptProtectData), kept in the
// file "Secret Key" of the plug-in's folder in the user's local application
// data ("ZQV", then "ZQV Audit"). Only this user on this machine can open it.
#include "core/win/SecretKeyStore.h"

#include <sodium.h>

#include <windows.h>

#include <shlobj.h>
#include <wincrypt.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/ProductInfo.h"

namespace {

constexpr wchar_t kKeyFileName[] = L"Secret Key";
constexpr wchar_t kDescription[] = L"ZQV Audit secret key";

UniString Text(const char* text) { return UniString(text, 1, -1); }

UniString Wide(const std::wstring& text) {
  UniString result;
  result.Assign(text.c_str(), static_cast<int>(text.size()));
  return result;
}

// The system's text for an error code, without its closing line break.
UniString SystemError(DWORD code) {
  wchar_t* buffer = nullptr;
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text = length && buffer ? std::wstring(buffer, length) : L"error " + std::to_wstring(code);
  if (buffer) LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) text.pop_back();
  return Wide(text);
}

UniString Failure(const char* what, const std::wstring& path, DWORD code) {
  return Text(what) + Wide(path) + Text("; ") + SystemError(code);
}

// Closes a file handle when it goes.
class XHandle {
 public:
  explicit XHandle(HANDLE handle) : m_hndFile(handle) {}
  ~XHandle() {
    if (m_hndFile != INVALID_HANDLE_VALUE) CloseHandle(m_hndFile);
  }
  XHandle(const XHandle&) = delete;
  XHandle& operator=(const XHandle&) = delete;
  HANDLE Get() const { return m_hndFile; }
  bool Close() {
    const HANDLE handle = m_hndFile;
    m_hndFile = INVALID_HANDLE_VALUE;
    return CloseHandle(handle) != 0;
  }

 private:
  HANDLE m_hndFile;
};

// Frees what the data protection functions answer, wiped first.
class XSealedBlob {
 public:
  XSealedBlob() = default;
  ~XSealedBlob() {
    if (udtBlob.pbData) {
      SecureZeroMemory(udtBlob.pbData, udtBlob.cbData);
      LocalFree(udtBlob.pbData);
    }
  }
  XSealedBlob(const XSealedBlob&) = delete;
  XSealedBlob& operator=(const XSealedBlob&) = delete;
  DATA_BLOB udtBlob{};
};

bool LocalAppDataFolder(std::wstring* folder) {
  wchar_t path[MAX_PATH] = {};
  if (SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, path) != S_OK)
    return false;
  *folder = path;
  return !folder->empty();
}

// Makes the folder and its missing parents below an existing base.
DWORD MakeFolder(const std::wstring& folder) {
  if (CreateDirectoryW(folder.c_str(), nullptr)) return 0;
  const DWORD error = GetLastError();
  if (error == ERROR_ALREADY_EXISTS) {
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) ? 0
                                                                                             : ERROR_DIRECTORY;
  }
  return error;
}

bool ReadAll(HANDLE file, std::vector<unsigned char>* bytes) {
  LARGE_INTEGER size{};
  // A sealed key is a few hundred bytes; anything large is no key file.
  if (!GetFileSizeEx(file, &size) || size.QuadPart <= 0 || size.QuadPart > 65536) return false;
  bytes->resize(static_cast<size_t>(size.QuadPart));
  DWORD read = 0;
  return ReadFile(file, bytes->data(), static_cast<DWORD>(bytes->size()), &read, nullptr) &&
         read == bytes->size();
}

class XProtectedKeyStore final : public XSecretKeyStore {
 public:
  // An empty base folder stands for the user's local application data.
  explicit XProtectedKeyStore(std::wstring baseFolder) : m_wstrBaseFolder(std::move(baseFolder)) {}

  UniString GetKey(unsigned char* key, bool create) override {
    std::wstring folder = m_wstrBaseFolder;
    if (folder.empty() && !LocalAppDataFolder(&folder))
      return Text("Could not find the local application data folder for the secret key.");
    const std::wstring zqv = folder + L"\\ZQV";
    const std::wstring product = zqv + L"\\" + Wide(kProductName);
    const std::wstring path = product + L"\\" + kKeyFileName;

    DWORD error = ReadKey(path, key);
    if (error == 0) return UniString();
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)
      return Failure("Could not read the secret key ", path, error);
    if (!create) return Text("There is no secret key at ") + Wide(path) + Text(".");

    error = MakeFolder(zqv);
    if (error == 0) error = MakeFolder(product);
    if (error != 0) return Failure("Could not create the folder ", product, error);
    error = CreateKey(product, path, key);
    if (error == ERROR_ALREADY_EXISTS) error = ReadKey(path, key);  // another process made it first
    if (error != 0) return Failure("Could not create the secret key ", path, error);
    return UniString();
  }

 private:
  static std::wstring Wide(const char* utf8) {
    const int count = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
    std::wstring text(count > 0 ? count - 1 : 0, L'\0');
    if (count > 1) MultiByteToWideChar(CP_UTF8, 0, utf8, -1, &text[0], count);
    return text;
  }
  static UniString Wide(const std::wstring& text) { return ::Wide(text); }

  // 0, or the reason the key could not be read (ERROR_FILE_NOT_FOUND: there
  // is none).
  static DWORD ReadKey(const std::wstring& path, unsigned char* key) {
    XHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.Get() == INVALID_HANDLE_VALUE) return GetLastError();
    std::vector<unsigned char> sealed;
    if (!ReadAll(file.Get(), &sealed)) return ERROR_INVALID_DATA;
    DATA_BLOB in{static_cast<DWORD>(sealed.size()), sealed.data()};
    XSealedBlob out;
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out.udtBlob))
      return GetLastError() != 0 ? GetLastError() : ERROR_INVALID_DATA;
    if (out.udtBlob.cbData != static_cast<DWORD>(kKeyBytes)) return ERROR_INVALID_DATA;  // not a key of this system
    std::memcpy(key, out.udtBlob.pbData, kKeyBytes);
    return 0;
  }

  // Seals a new key into a file of a temporary name and moves it into place
  // (never over an existing file), so that a reader never sees a part of a key
  // and a key once made is never replaced.
  static DWORD CreateKey(const std::wstring& folder, const std::wstring& path, unsigned char* key) {
    randombytes_buf(key, kKeyBytes);
    DATA_BLOB in{static_cast<DWORD>(kKeyBytes), key};
    XSealedBlob sealed;
    if (!CryptProtectData(&in, kDescription, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &sealed.udtBlob)) {
      sodium_memzero(key, kKeyBytes);
      return GetLastError() != 0 ? GetLastError() : ERROR_ENCRYPTION_FAILED;
    }
    wchar_t temporary[MAX_PATH] = {};
    if (!GetTempFileNameW(folder.c_str(), L"key", 0, temporary)) {
      const DWORD error = GetLastError();
      sodium_memzero(key, kKeyBytes);
      return error;
    }
    DWORD error = 0;
    {
      XHandle file(CreateFileW(temporary, GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
      DWORD written = 0;
      if (file.Get() == INVALID_HANDLE_VALUE ||
          !WriteFile(file.Get(), sealed.udtBlob.pbData, sealed.udtBlob.cbData, &written, nullptr) ||
          written != sealed.udtBlob.cbData || !FlushFileBuffers(file.Get()) || !file.Close())
        error = GetLastError() != 0 ? GetLastError() : ERROR_WRITE_FAULT;
    }
    if (error == 0 && !MoveFileExW(temporary, path.c_str(), MOVEFILE_WRITE_THROUGH)) error = GetLastError();
    DeleteFileW(temporary);
    if (error == ERROR_FILE_EXISTS) error = ERROR_ALREADY_EXISTS;
    if (error != 0) sodium_memzero(key, kKeyBytes);
    return error;
  }

  std::wstring m_wstrBaseFolder;
};

}  // namespace

std::unique_ptr<XSecretKeyStore> CreateProtectedKeyStore(const std::wstring& baseFolder) {
  return std::unique_ptr<XSecretKeyStore>(new XProtectedKeyStore(baseFolder));
}

std::unique_ptr<XSecretKeyStore> CreatePlatformSecretKeyStore() { return CreateProtectedKeyStore(std::wstring()); }
