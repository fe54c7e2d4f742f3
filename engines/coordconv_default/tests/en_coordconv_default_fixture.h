#pragma once
// The engine as its callers meet it: a process with the acceleration services (an engine
// loader) and the built plug-in loaded from the build tree once for the whole test binary.
// Operations are reached by name through the fastlet registry only.
#include <dlfcn.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "acc_image2d_support.h"
#include "acc_service_engine_loader.h"
#include "acc_service_registry_fastlet.h"
#include "core_console.h"
#include "core_service_manager.h"
#include "en_coordconv_default_fastlets.h"
#include "tq_test.h"

namespace tqccdtest {

using tqmath::Vec2d;
using tqmath::Vec3d;
using tqmath::Vec4d;
using namespace tq_en_coordconv_default;

inline const std::string& PluginPath() {
  static const std::string path = std::string(TQ_TEST_LIB_DIR) + "/plugins/engines/tq_orvantis_en_coordconv_default.so";
  return path;
}

// The twelve names in registration order.
inline const std::vector<std::string>& OperationNames() {
  static const std::vector<std::string> names = {
      TQ_FASTLET_COORD_CONV_DEFAULT_ENCODE_EPSG,     TQ_FASTLET_COORD_CONV_DEFAULT_UTMUPSFORWARD,
      TQ_FASTLET_COORD_CONV_DEFAULT_UTMUPSFORWARDEX, TQ_FASTLET_COORD_CONV_DEFAULT_UTMUPSREVERSE,
      TQ_FASTLET_COORD_CONV_DEFAULT_LATLONH2UTM,     TQ_FASTLET_COORD_CONV_DEFAULT_LATLONH2UTMEX,
      TQ_FASTLET_COORD_CONV_DEFAULT_UTM2LATLONH,     TQ_FASTLET_COORD_CONV_DEFAULT_CARTESIAN2LATLONH,
      TQ_FASTLET_COORD_CONV_DEFAULT_LATLONH2CARTESIAN, TQ_FASTLET_COORD_CONV_DEFAULT_INCIDENCE_ANGLE,
      TQ_FASTLET_COORD_CONV_DEFAULT_LOOK_ANGLE,      TQ_FASTLET_COORD_CONV_DEFAULT_LATLONSHIFT};
  return names;
}

inline tqacc::CCSFastletRegistry& Registry() {
  return tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSFastletRegistry>();
}

// The services and the plug-in, made before the first test and kept to the end.
class CEngineEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    m_pLoader = new tqacc::CCSEngineLoader();
    auto valid = m_pLoader->isValidEngine(PluginPath());
    ASSERT_FALSE(valid.isError()) << valid.error().message();
    auto exp = m_pLoader->loadEngine(PluginPath());
    ASSERT_FALSE(exp.isError()) << exp.error().message();
  }
  void TearDown() override {
    // The loader keeps engines loaded; its services go with it.
    delete m_pLoader;
    m_pLoader = nullptr;
  }

 private:
  tqacc::CCSEngineLoader* m_pLoader = nullptr;
};

// An entry point of the loaded plug-in.
inline void CallEntry(const char* symbol) {
  void* handle = ::dlopen(PluginPath().c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
  ASSERT_NE(nullptr, handle) << ::dlerror();
  auto* entry = reinterpret_cast<void (*)()>(::dlsym(handle, symbol));
  ASSERT_NE(nullptr, entry) << symbol;
  entry();
  ::dlclose(handle);
}
inline void Init() { CallEntry("tq_acc_plugin_init"); }
inline void Teardown() { CallEntry("tq_acc_plugin_teardown"); }

template <typename Sig>
std::function<Sig> Op(const char* name) {
  return Registry().__fastlet<std::function<Sig>>(name, tqcore::CCoreTrace::Empty());
}

// The message of an error result (empty for a value); the error counts as inspected.
template <typename T>
std::string ErrorText(tqcore::CExpected<T, tqcore::CError>& exp) {
  if (!exp.isError()) return std::string();
  return exp.error().messageOnly();
}
template <typename T>
std::string ErrorText(tqcore::CExpected<T, tqcore::CError>&& exp) {
  return ErrorText(exp);
}

// True for a value; an error is a test failure with its message (never a report from get()).
template <typename T>
bool Ok(tqcore::CExpected<T, tqcore::CError>&& exp) {
  if (!exp.isError()) return true;
  ADD_FAILURE() << exp.error().message();
  return false;
}

// Removes one operation for the lifetime of the guard; init puts it back.
class CWithout {
 public:
  explicit CWithout(const char* name) {
    auto exp = Registry().fastletRemove(name);
    EXPECT_FALSE(exp.isError()) << exp.error().message();
  }
  ~CWithout() { Init(); }
  CWithout(const CWithout&) = delete;
  CWithout& operator=(const CWithout&) = delete;
};

using tqacctest::CConsoleCapture;

inline bool HaveProgram(const char* path) { return std::ifstream(path).good(); }

// The text in a file of the test's folder (large inputs go to the tools as files: a pipe
// filled both ways at once would block).
inline std::string InputFile(const std::string& text) {
  static int serial = 0;
  const std::string path = tqtest::TempDir() + "/input" + std::to_string(++serial) + ".txt";
  tqtest::WriteFile(path, text);
  return path;
}

// Standard output of a program, or a skip when the program is missing.
#define TQCCD_RUN(out, program, args)                                            \
  do {                                                                           \
    if (!::tqccdtest::HaveProgram(program)) GTEST_SKIP() << program << " missing"; \
    std::vector<std::string> tqArgv = {program};                                 \
    for (const auto& a : args) tqArgv.push_back(a);                              \
    const auto tqR = tqtest::RunProcess(tqArgv);                                 \
    ASSERT_EQ(0, tqR.exitCode) << tqR.err;                                       \
    out = tqR.out;                                                               \
  } while (0)

}  // namespace tqccdtest
