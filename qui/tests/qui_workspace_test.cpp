// The workspace service: the render server's command line, the packet queue and its timer,
// the disabled flag and the schedule failures, against a recording core-link manager.
#include <QByteArray>
#include <QString>
#include <string>
#include <vector>

#include "qui_test_support.h"
#include "qui_workspace.h"
#include "qui_workspace_support.h"

namespace {

using quitest::PacketIs;

class CTestWorkspace : public tqqui::CCSWorkspace {
 public:
  CTestWorkspace(bool optirun = false) : tqqui::CCSWorkspace("/opt/tq/bin/tq_render_server_ui", "/opt/tq/etc/app.cfg", optirun) {}
  using tqqui::CCSWorkspace::slotOnTimeout;
};

class WorkspaceTest : public quitest::CLinkFixture {};

const std::vector<std::string> kPLAIN_ARGS = {"/opt/tq/bin/tq_render_server_ui", "--config-file", "/opt/tq/etc/app.cfg",
                                              "--log-file", "./render-server_20240102_030405_4242.log"};

TEST_F(WorkspaceTest, ConstructionHandsTheTransportToTheManagerAndStartsNothing) {
  CTestWorkspace workspace;
  EXPECT_STREQ(workspace.type(), "tqqui::CCSWorkspace");
  ASSERT_EQ(manager.setupCalls.size(), 1u);
  EXPECT_NE(manager.setupCalls[0], nullptr);
  EXPECT_TRUE(manager.requests.empty());
  workspace.slotOnTimeout();
  EXPECT_EQ(manager.loops, 1);
  EXPECT_TRUE(manager.scheduled.empty());
  EXPECT_EQ(workspace.stats().u64Dequeued, 0u);
}

TEST_F(WorkspaceTest, FirstSetStartsTheRenderServerThenSchedulesItsPacket) {
  CTestWorkspace workspace;
  workspace.corelinkSet("global", "log_postfix", "abc", "string");
  ASSERT_EQ(manager.requests.size(), 1u);
  EXPECT_EQ(manager.requests[0], kPLAIN_ARGS);
  ASSERT_EQ(manager.order, (std::vector<std::string>{"request", "schedule"}));
  EXPECT_TRUE(PacketIs(manager.scheduled[0], "global", "log_postfix", "string", "abc"));
  // Linked now: the next packet starts nothing.
  workspace.corelinkSet("global", "log_postfix", "d", "string");
  EXPECT_EQ(manager.requests.size(), 1u);
  EXPECT_EQ(manager.scheduled.size(), 2u);
}

TEST_F(WorkspaceTest, ArgumentListFollowsAppConsoleAndOptirun) {
  struct SCase {
    const char* console;  // nullptr: key not configured
    bool optirun;
    std::vector<std::string> args;
  };
  std::vector<std::string> withConsole = kPLAIN_ARGS;
  withConsole.push_back("--app-console");
  std::vector<std::string> optirunArgs = {"optirun", "--"};
  optirunArgs.insert(optirunArgs.end(), kPLAIN_ARGS.begin(), kPLAIN_ARGS.end());
  const SCase cases[] = {
      {nullptr, false, kPLAIN_ARGS}, {"YES", false, withConsole}, {"yes", false, kPLAIN_ARGS},
      {"Y", false, kPLAIN_ARGS},     {"YES", true, optirunArgs},  {nullptr, true, optirunArgs},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(std::string(c.console ? c.console : "(unset)") + (c.optirun ? " optirun" : ""));
    manager.requests.clear();
    tqcore::CCSConfiguration fresh;
    Swap(tqcore::CCSConfiguration::Type(), fresh);
    if (c.console != nullptr) fresh.set<std::string>("app-console", c.console);
    {
      CTestWorkspace workspace(c.optirun);
      workspace.corelinkEnqueue("g", "p", QByteArray("x"), "string");
    }
    Swap(tqcore::CCSConfiguration::Type(), configuration);
    ASSERT_EQ(manager.requests.size(), 1u);
    EXPECT_EQ(manager.requests[0], c.args);
  }
}

TEST_F(WorkspaceTest, LogFolderComesFromTheConfiguration) {
  configuration.set<std::string>("system.log", "/var/log/tq");
  CTestWorkspace workspace;
  workspace.link();
  ASSERT_EQ(manager.requests.size(), 1u);
  EXPECT_EQ(manager.requests[0][4], "/var/log/tq/render-server_20240102_030405_4242.log");
}

TEST_F(WorkspaceTest, QueueHandsOverThreePacketsATickInOrder) {
  CTestWorkspace workspace;
  for (int i = 0; i < 5; ++i) workspace.corelinkEnqueue("grp", "pro", QByteArray(1, char('a' + i)), "string");
  EXPECT_EQ(manager.requests.size(), 1u);
  EXPECT_TRUE(manager.scheduled.empty());
  workspace.slotOnTimeout();
  ASSERT_EQ(manager.scheduled.size(), 3u);
  EXPECT_EQ(workspace.stats().u64Dequeued, 3u);
  workspace.slotOnTimeout();
  ASSERT_EQ(manager.scheduled.size(), 5u);
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(PacketIs(manager.scheduled[i], "grp", "pro", "string", std::string(1, char('a' + i))));
  workspace.slotOnTimeout();
  EXPECT_EQ(manager.scheduled.size(), 5u);
  EXPECT_EQ(workspace.stats().u64Unused0, 0u);
  EXPECT_EQ(workspace.stats().u64Dequeued, 5u);
  EXPECT_EQ(workspace.stats().u64Unused2, 0u);
  EXPECT_EQ(manager.loops, 3);
}

TEST_F(WorkspaceTest, DirectSendOvertakesTheQueueAndIsNotCounted) {
  CTestWorkspace workspace;
  for (int i = 0; i < 3; ++i) workspace.corelinkEnqueue("q", "p", QByteArray(1, char('0' + i)), "string");
  workspace.corelinkSend("d", "p", QByteArray("now"), "string");
  ASSERT_EQ(manager.scheduled.size(), 1u);
  EXPECT_TRUE(PacketIs(manager.scheduled[0], "d", "p", "string", "now"));
  workspace.slotOnTimeout();
  ASSERT_EQ(manager.scheduled.size(), 4u);
  EXPECT_TRUE(PacketIs(manager.scheduled[1], "q", "p", "string", "0"));
  EXPECT_EQ(workspace.stats().u64Dequeued, 3u);
}

TEST_F(WorkspaceTest, DisabledRenderServerDropsPacketsButImagesStillNotify) {
  Globals().set<bool>("disable-render_server", true);
  CTestWorkspace workspace;
  quitest::CEventRecorder events({tqqui::CCSWorkspace::kEV_IMAGE_ADDED});
  workspace.corelinkEnqueue("g", "p", QByteArray("x"), "string");
  workspace.corelinkSend("g", "p", QByteArray("x"), "string");
  workspace.corelinkSet("g", "p", "x", "string");
  workspace.commandSend("A", "roi_zoom", {QByteArray(4, '\0')});
  workspace.imageSet("A", "key");
  workspace.slotOnTimeout();
  EXPECT_TRUE(manager.requests.empty());
  EXPECT_TRUE(manager.scheduled.empty());
  EXPECT_EQ(workspace.stats().u64Dequeued, 0u);
  EXPECT_EQ(events.count(tqqui::CCSWorkspace::kEV_IMAGE_ADDED), 1u);
  // Only the packet operations consult the flag.
  workspace.link();
  EXPECT_EQ(manager.requests.size(), 1u);
}

TEST_F(WorkspaceTest, ScheduleFailuresAlertAndKeepQueuedPackets) {
  CTestWorkspace workspace;
  quitest::CEventRecorder alerts({"ALERT-CRITICAL"});
  for (int i = 0; i < 3; ++i) workspace.corelinkEnqueue("q", "p", QByteArray(1, char('0' + i)), "string");
  workspace.slotOnTimeout();  // the three go out
  manager.scheduled.clear();
  manager.scheduleFailures = 1;
  workspace.corelinkSend("d", "p", QByteArray("lost"), "string");
  ASSERT_EQ(alerts.received.size(), 1u);
  EXPECT_EQ(alerts.received[0].sender, "qui_workspace");
  EXPECT_EQ(alerts.received[0].text, "CoreLink: packet schedule failed!");
  EXPECT_TRUE(manager.scheduled.empty());
}

TEST_F(WorkspaceTest, FailedQueuedPacketStaysAtTheFront) {
  CTestWorkspace workspace;
  quitest::CEventRecorder alerts({"ALERT-CRITICAL"});
  for (int i = 0; i < 4; ++i) workspace.corelinkEnqueue("q", "p", QByteArray(1, char('0' + i)), "string");
  manager.scheduleFailures = 1;
  workspace.slotOnTimeout();
  EXPECT_EQ(alerts.received.size(), 1u);
  EXPECT_TRUE(manager.scheduled.empty());
  EXPECT_EQ(manager.loops, 1);
  workspace.slotOnTimeout();
  workspace.slotOnTimeout();
  ASSERT_EQ(manager.scheduled.size(), 4u);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(PacketIs(manager.scheduled[i], "q", "p", "string", std::string(1, char('0' + i))));
  EXPECT_EQ(workspace.stats().u64Dequeued, 4u);
}

TEST_F(WorkspaceTest, ShutdownHoldsTheQueueAndTheNextPacketLinksAgain) {
  CTestWorkspace workspace;
  workspace.corelinkEnqueue("q", "p", QByteArray("1"), "string");
  workspace.shutdown();
  workspace.slotOnTimeout();
  EXPECT_TRUE(manager.scheduled.empty());
  EXPECT_EQ(manager.loops, 1);
  workspace.corelinkEnqueue("q", "p", QByteArray("2"), "string");
  EXPECT_EQ(manager.requests.size(), 2u);
  workspace.slotOnTimeout();
  ASSERT_EQ(manager.scheduled.size(), 2u);
  EXPECT_TRUE(PacketIs(manager.scheduled[0], "q", "p", "string", "1"));
}

TEST_F(WorkspaceTest, StartFailureGoesToStandardErrorHeadlessAndStillLinks) {
  manager.requestAnswer = false;
  CTestWorkspace workspace;
  ::testing::internal::CaptureStderr();
  workspace.corelinkSet("g", "p", "x", "string");
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Could not start DoruzaDuraziDA"), std::string::npos) << err;
  EXPECT_EQ(manager.scheduled.size(), 1u);
  workspace.corelinkSet("g", "p", "y", "string");
  EXPECT_EQ(manager.requests.size(), 1u);
  EXPECT_EQ(manager.scheduled.size(), 2u);
}

TEST_F(WorkspaceTest, LongPayloadIsCutToOnePacket) {
  CTestWorkspace workspace;
  const QByteArray payload(300, 'z');
  workspace.corelinkSend("g", "p", payload, "string");
  ASSERT_EQ(manager.scheduled.size(), 1u);
  EXPECT_TRUE(PacketIs(manager.scheduled[0], "g", "p", "string", std::string(231, 'z')));
}

TEST_F(WorkspaceTest, EmptyPayloadMakesAnEmptyPacket) {
  CTestWorkspace workspace;
  workspace.corelinkSet("g", "p", "", "string");
  workspace.corelinkEnqueue("g", "q", QByteArray(), "string");
  workspace.slotOnTimeout();
  ASSERT_EQ(manager.scheduled.size(), 2u);
  EXPECT_TRUE(PacketIs(manager.scheduled[0], "g", "p", "string", ""));
  EXPECT_TRUE(PacketIs(manager.scheduled[1], "g", "q", "string", ""));
  EXPECT_EQ(manager.scheduled[0].au1Payload[0], 0u);
}

TEST_F(WorkspaceTest, DestructionLeavesTheManagerWithoutTheTransport) {
  {
    CTestWorkspace workspace;
    workspace.link();
  }
  ASSERT_EQ(manager.setupCalls.size(), 2u);
  EXPECT_EQ(manager.setupCalls[1], nullptr);
}

}  // namespace
