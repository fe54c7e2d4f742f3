#pragma once
// Small file-system helpers of the tests: mkdir -p, rm -rf and find do the folder work (an
// independent oracle, and lighter to compile than <filesystem>).
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tq_test.h"

namespace tqtest {

inline bool PathExists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

inline bool IsFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The permission bits of path, 0 when it does not exist.
inline unsigned PermissionBits(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

inline void MakeFolders(const std::string& path) {
  EXPECT_EQ(0, RunProcess({"mkdir", "-p", path}).exitCode) << path;
}

inline void RemoveTree(const std::string& path) {
  EXPECT_EQ(0, RunProcess({"rm", "-rf", path}).exitCode) << path;
}

// Every path below folder (folder itself left out), sorted, one per line.
inline std::string ListTree(const std::string& folder) {
  SProcessResult r = RunProcess({"find", folder, "-mindepth", "1"});
  EXPECT_EQ(0, r.exitCode) << r.err;
  std::vector<std::string> lines = RegexSplit(r.out, "\n");
  std::sort(lines.begin(), lines.end());
  std::string text;
  for (const std::string& line : lines) if (!line.empty()) text += line + "\n";
  return text;
}

}  // namespace tqtest
