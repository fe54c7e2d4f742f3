#pragma once
// A test binary's engine loader with plug-ins of the build tree loaded once, before the first
// test, as a GoogleTest environment; the loader (and the services it registered) go at the end.
#include <string>
#include <utility>
#include <vector>

#include "acc_service_engine_loader.h"
#include "tq_test.h"

namespace tqacctest {

// A plug-in built with the tests: kind "engines" or "iofilters".
inline std::string BuiltPlugin(const char* kind, const char* name) {
  return std::string(TQ_TEST_LIB_DIR) + "/plugins/" + kind + "/" + name + ".so";
}

class CEngineEnvironment : public ::testing::Environment {
 public:
  explicit CEngineEnvironment(std::vector<std::string> plugins) : m_plugins(std::move(plugins)) {}
  void SetUp() override {
    m_pLoader = new tqacc::CCSEngineLoader();
    for (const std::string& path : m_plugins) {
      auto valid = m_pLoader->isValidEngine(path);
      ASSERT_FALSE(valid.isError()) << path << ": " << valid.error().message();
      auto loaded = m_pLoader->loadEngine(path);
      ASSERT_FALSE(loaded.isError()) << path << ": " << loaded.error().message();
    }
  }
  void TearDown() override {
    delete m_pLoader;
    m_pLoader = nullptr;
  }

 private:
  std::vector<std::string> m_plugins;
  tqacc::CCSEngineLoader* m_pLoader = nullptr;
};

}  // namespace tqacctest
