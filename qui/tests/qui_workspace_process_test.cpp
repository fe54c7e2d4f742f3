// The workspace over the real core-link transport: a stand-in render server receives the
// packets in order, answers one, and ends when the workspace goes.
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core_corelink.h"
#include "core_service_configuration.h"
#include "core_service_globals.h"
#include "core_service_manager.h"
#include "qui_test_support.h"
#include "qui_workspace.h"
#include "qui_workspace_support.h"
#include "tq_test.h"

namespace {

std::string gAnswer;  // what the render server sent on global/render_server_bug

class CTestWorkspace : public tqqui::CCSWorkspace {
 public:
  explicit CTestWorkspace(const QString& program) : tqqui::CCSWorkspace(program, "/opt/tq/etc/app.cfg", false) {}
  using tqqui::CCSWorkspace::slotOnTimeout;
};

std::vector<std::string> Lines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool Ended(int pid) {
  if (::kill(pid, 0) != 0) return true;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  std::getline(stat, text);
  const size_t close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z';
}

TEST(WorkspaceProcess, StubReceivesPacketsInOrderAnswersAndEndsWithTheWorkspace) {
  auto& services = tqcore::CCoreServiceManager::GetInstance();
  auto& globals = services.service<tqcore::CCSGlobals>();
  const std::string folder = tqtest::TempDir() + "/workspace process";
  ASSERT_EQ(0, ::mkdir(folder.c_str(), 0700));
  const std::string workingDir = globals.get<std::string>("working_dir", ".");
  globals.set<std::string>("working_dir", folder);
  tqcore::CCSConfiguration* pConfiguration = &services.service<tqcore::CCSConfiguration>();
  tqcore::CCSConfiguration configuration;
  configuration.set<std::string>("system.log", folder);
  quitest::SwapService(tqcore::CCSConfiguration::Type(), configuration);
  tqqui::detail::SetWorkspaceStampForTesting(&quitest::FakePid, &quitest::FakeLocalTime);
  static const bool registered = services.service<tqcore::CCSCoreLink>().registerProperty(
      "global", "render_server_bug", "string", [](const tqcore::CCoreLinkProperty&, const uint8_t* p, uint64_t n) {
        gAnswer.assign(reinterpret_cast<const char*>(p), n);
      });
  ASSERT_TRUE(registered);
  gAnswer.clear();

  const std::string log = folder + "/render-server_20240102_030405_4242.log";
  std::vector<std::string> lines;
  {
    CTestWorkspace workspace(QString::fromStdString(tqtest::BinPath("tq_qui_render_server_stub")));
    for (const char* text : {"q1", "q2", "q3"}) workspace.corelinkEnqueue("g", "p", QByteArray(text), "string");
    workspace.corelinkSend("g", "p", QByteArray("d1"), "string");
    workspace.corelinkEnqueue("g", "p", QByteArray("q4"), "string");
    // Bounded wait for the other process; no time is asserted.
    for (int i = 0; i < 30000; ++i) {
      workspace.slotOnTimeout();
      lines = Lines(log);
      if (lines.size() >= 6 && gAnswer == "stub-ready") break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(workspace.stats().u64Dequeued, 4u);
  }
  tqqui::detail::SetWorkspaceStampForTesting(nullptr, nullptr);
  quitest::SwapService(tqcore::CCSConfiguration::Type(), *pConfiguration);
  globals.set<std::string>("working_dir", workingDir);

  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()),
            (std::vector<std::string>{"d1", "q1", "q2", "q3", "q4"}));
  EXPECT_EQ(gAnswer, "stub-ready");
  ASSERT_EQ(lines[0].rfind("pid ", 0), 0u);
  const int pid = std::stoi(lines[0].substr(4));
  bool ended = false;
  for (int i = 0; i < 10000 && !ended; ++i) {
    ended = Ended(pid);
    if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(ended);
}

}  // namespace
