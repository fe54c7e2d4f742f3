// The parent link's runner with a program that cannot be started: it keeps trying, with a
// pause between the attempts, until the link is shut down; the shutdown then ends cleanly.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>

#include "core_console.h"
#include "core_service_globals.h"
#include "core_service_manager.h"
#include "shm_duplex_link_shm.h"
#include "tq_test.h"

namespace {

// Collects the console's error output; the runner writes from its own thread.
class CCollect : public tqcore::CConsole {
 public:
  CCollect() {
    (void)tqcore::CConsole::GetInstance();
    tqcore::CConsole::RegisterConsole(this);
  }
  ~CCollect() override { tqcore::CConsole::ResetConsole(); }
  void out(const char*) override {}
  void err(const char* text) override {
    std::lock_guard<std::mutex> hold(lock);
    errText += text;
  }
  void flushOut() override {}
  void flushErr() override {}
  std::string text() {
    std::lock_guard<std::mutex> hold(lock);
    return errText;
  }

 private:
  std::mutex lock;
  std::string errText;
};

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(DuplexLinkRunner, UnstartableProgramIsTriedAgainUntilShutdown) {
  auto& globals = tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSGlobals>();
  globals.set<std::string>("working_dir", tqtest::TempDir());
  CCollect console;
  {
    tqshm::CDuplexLinkSHM link(std::vector<std::string>{"/no/such/folder/render_server"});
    auto started = link.start();
    ASSERT_FALSE(started.isError()) << started.error().message();
    EXPECT_FALSE(link.isNIL());
    EXPECT_EQ("/no/such/folder/render_server", link.processName());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (Count(console.text(), "[SHM]: render_server TERMINATED\n") < 3 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    link.shutdown();
    EXPECT_TRUE(link.isNIL());
  }
  const std::string text = console.text();
  EXPECT_GE(Count(text, "[SHM]: STARTING render_server...\n"), 3u) << text;
  EXPECT_GE(Count(text, "[SHM]: render_server TERMINATED\n"), 3u) << text;
  // Each attempt is a start and an end, in turn.
  EXPECT_LE(Count(text, "TERMINATED"), Count(text, "STARTING")) << text;
  EXPECT_TRUE(tqtest::RegexSearch(text, "\\[DUPLEX 0x[0-9a-f]{16}\\]: Trying to kill process\\(/no/such/folder/render_server\\)")) << text;
  globals.set<std::string>("working_dir", ".");
}

}  // namespace
