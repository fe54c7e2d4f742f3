// Test environment of the kit: Qt off-screen with a private runtime folder, one application
// object for the whole run, and the notifier service the registries publish through.
#include <QApplication>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core_service_manager.h"
#include "core_service_notifier.h"
#include "qui_test_support.h"

namespace {

class CQuiEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    char runtime[] = "/tmp/tq_qui_runtime_XXXXXX";  // mkdtemp makes it 0700
    if (::mkdtemp(runtime) != nullptr) {
      m_runtimeDir = runtime;
      ::setenv("XDG_RUNTIME_DIR", runtime, 1);
    }
    static int argc = 1;
    static char name[] = "tq_orvantis_qui_tests";
    static char* argv[] = {name, nullptr};
    m_app = std::make_unique<QApplication>(argc, argv);
    auto& manager = tqcore::CCoreServiceManager::GetInstance();
    if (!manager.exists(tqcore::CCSNotifier::Type())) {
      m_notifier = std::make_unique<tqcore::CCSNotifier>();
      auto registered = manager.registerService(*m_notifier);
      ASSERT_FALSE(registered.isError()) << registered.error().message();
    }
  }
  void TearDown() override {
    if (m_notifier) {
      auto unregistered = tqcore::CCoreServiceManager::GetInstance().unregisterService(tqcore::CCSNotifier::Type());
      if (unregistered.isError()) (void)unregistered.error();
      m_notifier.reset();
    }
    m_app.reset();
    if (!m_runtimeDir.empty()) ::rmdir(m_runtimeDir.c_str());
  }

 private:
  std::string m_runtimeDir;
  std::unique_ptr<QApplication> m_app;
  std::unique_ptr<tqcore::CCSNotifier> m_notifier;
};

[[maybe_unused]] ::testing::Environment* const gEnvironment =
    ::testing::AddGlobalTestEnvironment(new CQuiEnvironment);

}  // namespace

// Qt's off-screen platform plugin never frees the screen it makes for the application; the leak
// checker of sanitizer builds reads this list and leaves that one alone.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
  return "leak:libqoffscreen.so\n";
}
