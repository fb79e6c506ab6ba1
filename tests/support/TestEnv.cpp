// The neutral part of the test environment: the private folder's name and the
// folders made inside it.
#include "tests/support/TestEnv.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace zqvtest {

std::string& TempRootStorage() {
  static std::string root;
  return root;
}

const std::string& TempRoot() { return TempRootStorage(); }

std::string MakeTempDir(const std::string& hint) {
  static int counter = 0;
  fs::path dir = fs::u8path(TempRoot()) / "tmp" / fs::u8path(hint + "-" + std::to_string(++counter));
  fs::create_directories(dir);
  return dir.u8string();
}

std::string NativeJoin(const std::string& folder, const std::string& name) {
  return (fs::u8path(folder) / fs::u8path(name)).make_preferred().u8string();
}

}  // namespace zqvtest
