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

#include <cctype>
#include <cstdio>
#include <vector>

#include "core_crc.h"
#include "shm_semaphore.h"

namespace tqshmtest {

// Removes the semaphore objects of an area's nodes when the test ends: they outlive processes.
// inProcess: a registered buffer's names carry this process's id.
struct SSemaphoreCleaner {
  std::vector<std::string> names;
  SSemaphoreCleaner(const std::string& area, const std::vector<std::string>& nodes, bool inProcess)
      : names(Names(area, nodes, inProcess)) {
    clean();
  }
  // The semaphore object names of an area's nodes.
  static std::vector<std::string> Names(const std::string& area, const std::vector<std::string>& nodes,
                                        bool inProcess) {
    std::vector<std::string> names;
    std::string bytes = area;
    for (char& c : bytes) {
      if (c == '/' || c == '\\') c = '_';
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    const uint32_t prefix = tqcore::CRC32OfData(bytes.c_str(), bytes.size() + 1, 0x87432f4fu);
    const std::string tag = inProcess ? "P" + std::to_string(::getpid()) + "_" : "";
    for (const std::string& node : nodes) {
      for (const char* kind : {"R", "W"}) {
        char name[64];
        std::snprintf(name, sizeof(name), "S%08X_%s%s_%s", prefix, tag.c_str(), node.c_str(), kind);
        names.push_back(name);
      }
    }
    return names;
  }
  ~SSemaphoreCleaner() { clean(); }
  void clean() {
    for (const std::string& n : names) tqshm::CSemaphore::Unlink(n);
  }
  std::string name(size_t i) const { return names.at(i); }
};

}  // namespace tqshmtest
