#pragma once
// Helpers shared by the shared-memory tests.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace tqshmtest {

// The current directory is the given folder while this lives (the maker writes its header there).
struct SInFolder {
  std::string previous;
  explicit SInFolder(const std::string& folder) {
    char area[4096];
    previous = ::getcwd(area, sizeof(area)) ? area : "/";
    EXPECT_EQ(0, ::chdir(folder.c_str()));
  }
  ~SInFolder() { (void)::chdir(previous.c_str()); }
  SInFolder(const SInFolder&) = delete;
  SInFolder& operator=(const SInFolder&) = delete;
};

}  // namespace tqshmtest
