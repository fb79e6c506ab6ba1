// What Get(FilePath) answers for a file: "file:" and the file's full path with
// "/" between the names, a Windows path starting with its drive after a "/"
// ("file:/C:/dir/x").
#pragma once

#include <filesystem>
#include <string>

inline std::string ExpectedFilePath(const std::string& path) {
  const std::string full = std::filesystem::canonical(std::filesystem::u8path(path)).generic_u8string();
  return "file:" + std::string(full[0] == '/' ? "" : "/") + full;
}
