/*
 * Builds a private temporary folder on the first call to Folder(), points the home, XDG, temporary
 * and time-zone variables into it, and removes it at exit. PrivateCopy copies files into that
 * folder and remembers each copy by source path. PluginModule loads such a copy once and keeps it
 * loaded. Bytes and Lines cut a fuzz input, and Fail aborts with a message.
 */
#include "fuzz/FuzzSupport.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>

namespace fs = std::filesystem;

namespace zqvfuzz {

namespace {

// Declared ahead because MakePrivateFolder registers it with atexit.
void RemovePrivateFolder();

std::string MakePrivateFolder() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/zqv-fuzz-XXXXXX";
  // mkdtemp rewrites the trailing XXXXXX in place, so pattern then holds the real folder's path.
  if (!mkdtemp(pattern.data())) Fail("cannot make the private folder in " + pattern);
  const fs::path root(pattern);
  const struct {
    const char* name;
    const char* sub;
  } vars[] = {{"HOME", "home"},
              {"XDG_CONFIG_HOME", "home/.config"},
              {"XDG_DATA_HOME", "home/.local/share"},
              {"XDG_CACHE_HOME", "home/.cache"},
              {"XDG_RUNTIME_DIR", "run"},
              {"TMPDIR", "tmp"}};
  for (const auto& v : vars) {
    fs::create_directories(root / v.sub);
    setenv(v.name, (root / v.sub).c_str(), 1);
  }
  // The runtime folder is made owner-only (0700), replacing any other bits.
  fs::permissions(root / "run", fs::perms::owner_all, fs::perm_options::replace);
  unsetenv("XDG_DESKTOP_DIR");
  unsetenv("XDG_DOCUMENTS_DIR");
  setenv("TZ", "UTC", 1);
  // tzset makes the local-time functions pick up the new TZ.
  tzset();
  std::atexit(RemovePrivateFolder);
  return pattern;
}

// Never destroyed: the folder is removed at exit, after the statics are gone.
const std::string& Folder() {
  // The local static makes the folder and the environment changes happen once, even with
  // concurrent first calls.
  static const std::string* folder = new std::string(MakePrivateFolder());
  return *folder;
}

void RemovePrivateFolder() {
  std::error_code ignored;
  // Failures are ignored, since the process is already ending.
  fs::remove_all(Folder(), ignored);
}

}  // namespace

const std::string& PrivateFolder() { return Folder(); }

const std::string& PrivateCopy(const std::string& source, const std::string& folder) {
  // Never destroyed, as the folder: the copies are used until the process ends.
  static auto* copies = new std::map<std::string, std::string>;
  // The cache key is the source alone: a later call with another folder still answers the first
  // copy's path.
  auto found = copies->find(source);
  if (found != copies->end()) return found->second;
  const fs::path path = fs::path(Folder()) / folder / fs::path(source).filename();
  std::error_code error;
  fs::create_directories(path.parent_path(), error);
  if (!fs::copy_file(source, path, fs::copy_options::overwrite_existing, error))
    Fail("cannot copy " + source + " into the private folder: " + error.message());
  return copies->emplace(source, path.string()).first->second;
}

const std::string& PluginModule(const std::string& source) {
  const std::string& path = PrivateCopy(source, "plugin");
  // The host's loader opens the same path, and so the same loaded module; one
  // reference that is never closed and the flag that keeps the module through
  // every close.
  static void* const kept = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (!kept) {
    const char* reason = dlerror();
    Fail("cannot load " + path + ": " + (reason ? reason : "unknown error"));
  }
  return path;
}

std::string Bytes(const uint8_t* data, size_t size) {
  // An empty input never reads data, which may then be null.
  return size ? std::string(reinterpret_cast<const char*>(data), size) : std::string();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.push_back(text.substr(start, i - start));
    // CR LF counts as one break: "a\r\nb" gives "a","b", while "a\n\nb" gives "a","","b".
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  // Text after the last break is a line too; "a\n" gives only "a".
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

void Fail(const std::string& what) {
  std::fprintf(stderr, "zqv fuzz target: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

}  // namespace zqvfuzz
