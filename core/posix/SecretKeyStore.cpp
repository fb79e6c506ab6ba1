// POSIX body of the secret key store: the key is a file of 32 random bytes,
// mode 0600, in the plug-in's own preferences folder
// ($XDG_CONFIG_HOME or ~/.config, then "ZQV" and "ZQV Audit").
#include "core/SecretKeyStore.h"

#include <sodium.h>

#include <errno.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/ProductInfo.h"

namespace {

constexpr char kKeyFileName[] = "Secret Key";

UniString Text(const std::string& text) { return UniString(text.c_str(), 1, -1); }

std::string SystemError(int code) { return std::string(std::strerror(code)); }

// The preferences folder of the system: $XDG_CONFIG_HOME when it is an
// absolute path, else the home folder's ".config".
bool PreferencesFolder(std::string* folder) {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config != nullptr && config[0] == '/') {
    *folder = config;
    return true;
  }
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/') {
    struct passwd entry;
    struct passwd* found = nullptr;
    char buffer[4096];
    if (getpwuid_r(geteuid(), &entry, buffer, sizeof buffer, &found) != 0 || found == nullptr ||
        found->pw_dir == nullptr || found->pw_dir[0] != '/')
      return false;
    *folder = std::string(found->pw_dir) + "/.config";
    return true;
  }
  *folder = std::string(home) + "/.config";
  return true;
}

// Makes the folder and its missing parents; folders made here are private.
bool MakeFolders(const std::string& path) {
  std::string::size_type slash = 0;
  while (slash != std::string::npos) {
    slash = path.find('/', slash + 1);
    const std::string part = path.substr(0, slash);
    if (part.empty()) continue;
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool ReadAll(int fd, unsigned char* bytes, std::size_t count) {
  while (count > 0) {
    const ssize_t got = read(fd, bytes, count);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    bytes += got;
    count -= static_cast<std::size_t>(got);
  }
  return true;
}

bool WriteAll(int fd, const unsigned char* bytes, std::size_t count) {
  while (count > 0) {
    const ssize_t put = write(fd, bytes, count);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    bytes += put;
    count -= static_cast<std::size_t>(put);
  }
  return true;
}

class XFileSecretKeyStore final : public XSecretKeyStore {
 public:
  UniString GetKey(unsigned char* key, bool create) override {
    std::string folder;
    if (!PreferencesFolder(&folder)) return Text("Could not find the preferences folder for the secret key.");
    folder += "/ZQV/";
    folder += kProductName;
    const std::string path = folder + "/" + kKeyFileName;

    int error = ReadKey(path, key);
    if (error == 0) return UniString();
    if (error != ENOENT) return Failure("Could not read the secret key ", path, error);
    if (!create) return Text("There is no secret key at " + path + ".");

    if (!MakeFolders(folder)) return Failure("Could not create the folder ", folder, errno);
    error = CreateKey(folder, path, key);
    if (error == EEXIST) error = ReadKey(path, key);  // another process made it first
    if (error != 0) return Failure("Could not create the secret key ", path, error);
    return UniString();
  }

 private:
  static UniString Failure(const char* what, const std::string& path, int code) {
    return Text(std::string(what) + path + "; " + SystemError(code));
  }

  // 0, or the reason the key could not be read (ENOENT: there is none).
  static int ReadKey(const std::string& path, unsigned char* key) {
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno;
    struct stat info;
    int result = 0;
    if (fstat(fd, &info) != 0)
      result = errno;
    else if (!S_ISREG(info.st_mode) || info.st_size != kKeyBytes || !ReadAll(fd, key, kKeyBytes))
      result = EINVAL;  // not a key file of this system
    close(fd);
    if (result != 0) sodium_memzero(key, kKeyBytes);
    return result;
  }

  // Writes a new key under a temporary name and links it into place, so that
  // a reader never sees a part of a key and a key once made is never replaced.
  static int CreateKey(const std::string& folder, const std::string& path, unsigned char* key) {
    std::string pattern = folder + "/.Secret Key.XXXXXX";
    const int fd = mkstemp(&pattern[0]);  // mode 0600
    if (fd < 0) return errno;
    randombytes_buf(key, kKeyBytes);
    int result = 0;
    errno = 0;
    if (fchmod(fd, 0600) != 0 || !WriteAll(fd, key, kKeyBytes) || fsync(fd) != 0)
      result = errno != 0 ? errno : EIO;
    if (close(fd) != 0 && result == 0) result = errno;
    if (result == 0 && link(pattern.c_str(), path.c_str()) != 0) result = errno;
    unlink(pattern.c_str());
    if (result != 0) sodium_memzero(key, kKeyBytes);
    return result;
  }
};

}  // namespace

std::unique_ptr<XSecretKeyStore> CreatePlatformSecretKeyStore() {
  return std::unique_ptr<XSecretKeyStore>(new XFileSecretKeyStore);
}
