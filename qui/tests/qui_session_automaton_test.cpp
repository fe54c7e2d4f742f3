// The processing session automaton: what each notice publishes, the PRF names it keeps, the
// session mode and the directory settings sent to the render server.
#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "core_buffer_reader.h"
#include "core_service_globals.h"
#include "qui_session_automaton.h"
#include "qui_test_support.h"
#include "qui_workspace.h"
#include "qui_workspace_support.h"

namespace {

using quitest::PacketIs;

const char* const kPUBLISHED[] = {
    "InputHDLoad",     "InputDEMLoad",      "InputGCPLoad",  "endLoad",       "InputAnalysisLoad", "InputReportLoad",
    "RemoveAllHD",     "RemoveAllGCP",      "RemoveAllDEM",  "RemoveAllAnalysis", "RemoveAllReport", "M_SYSTEM",
    "M_OFFLINE",       "prf_output_dir",    "ALERT-CRITICAL", "prf-undefined", "prf-processing",    "prf-suspended",
    "prf-invalid",     "prf-error",         "prf-arrived",   "prf-closed",    "prf-clearhist",     "prf-updatetime",
    "UNKNOWN",
};

// "event" or "event=bytes" (bytes in full, zeros included) of every event the automaton publishes.
class CRawRecorder {
 public:
  CRawRecorder() {
    for (const char* event : kPUBLISHED) {
      auto subscribed = Notifier().subscribe(event, "quitest-raw", [this](const char* sender, const char* ev,
                                                                          const tqcore::CBuffer& payload) {
        std::string bytes(payload.countInBytes(), '\0');
        if (!bytes.empty()) {
          auto read = tqcore::CBufferReader(payload).readBytesAt(0, reinterpret_cast<unsigned char*>(bytes.data()),
                                                                 bytes.size());
          if (read.isError()) ADD_FAILURE() << read.error().message();
        }
        senders.emplace_back(sender);
        events.push_back(bytes.empty() ? std::string(ev) : std::string(ev) + "=" + bytes);
      });
      EXPECT_FALSE(subscribed.isError());
    }
  }
  ~CRawRecorder() {
    for (const char* event : kPUBLISHED) {
      auto removed = Notifier().unsubscribe(event, "quitest-raw");
      if (removed.isError()) (void)removed.error();
    }
  }
  std::vector<std::string> take() {
    std::vector<std::string> out;
    out.swap(events);
    senders.clear();
    return out;
  }
  static tqcore::CCSNotifier& Notifier() {
    return tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSNotifier>();
  }
  std::vector<std::string> events;
  std::vector<std::string> senders;
};

std::string Z(const std::string& text) { return text + std::string(1, '\0'); }

class SessionAutomatonTest : public quitest::CLinkFixtureT<quitest::CQuiFixture> {
 protected:
  void SetUp() override {
    quitest::CLinkFixtureT<quitest::CQuiFixture>::SetUp();
    automaton = std::make_unique<tqqui::CCSSessionAutomaton>();
  }
  void TearDown() override {
    automaton.reset();
    quitest::CLinkFixtureT<quitest::CQuiFixture>::TearDown();
  }
  // Publishes a notice with the text and its zero byte, as the senders do.
  static void Notice(const char* event, const std::string& text) {
    const std::string bytes = Z(text);
    CRawRecorder::Notifier().notify("test", event, tqcore::CBuffer::AssumeInside(bytes.data(), bytes.size(), bytes.size()));
  }
  const std::vector<std::string> kREMOVE_ALL = {"RemoveAllHD", "RemoveAllGCP", "RemoveAllDEM", "RemoveAllAnalysis",
                                                "RemoveAllReport"};
  static std::vector<std::string> Cat(std::vector<std::vector<std::string>> parts) {
    std::vector<std::string> out;
    for (auto& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
  }

  std::unique_ptr<tqqui::CCSSessionAutomaton> automaton;
  CRawRecorder recorder;
};

TEST_F(SessionAutomatonTest, FirstProcessingNoticeReloadsAndEntersSystemMode) {
  EXPECT_STREQ(automaton->type(), "tqqui::CCSSessionAutomaton");
  Notice("prf-processing-knowledge", "A");
  EXPECT_EQ(recorder.senders, std::vector<std::string>(4, "CCSAutomaton0"));
  EXPECT_EQ(recorder.take(), (std::vector<std::string>{"RemoveAllHD", "InputAnalysisLoad=" + Z("A"),
                                                        "InputReportLoad=" + Z("A"), "M_SYSTEM"}));
  EXPECT_EQ(session->mode(), tqqui::CCSSession::kMODE_SYSTEM);
}

TEST_F(SessionAutomatonTest, SwitchingPrfsTearsTheOldOneDownAndIgnoresItsOwnSuspension) {
  Notice("prf-processing-knowledge", "A");
  recorder.take();
  Notice("prf-processing-knowledge", "B");
  EXPECT_EQ(recorder.take(), Cat({{"prf-suspended=" + Z("A")}, kREMOVE_ALL,
                                  {"InputAnalysisLoad=" + Z("B"), "InputReportLoad=" + Z("B"), "M_SYSTEM"}}));
  // A was torn down here already: its own suspension is ignored once.
  Notice("prf-suspended-knowledge", "A");
  EXPECT_TRUE(recorder.take().empty());
  Notice("prf-suspended-knowledge", "A");
  EXPECT_EQ(recorder.take(), kREMOVE_ALL);
  // B's suspension tears it down without a status event and forgets the earlier PRF, so the
  // next processing notice is a first one again.
  Notice("prf-suspended-knowledge", "B");
  EXPECT_EQ(recorder.take(), kREMOVE_ALL);
  Notice("prf-processing-knowledge", "C");
  EXPECT_EQ(recorder.take().front(), "RemoveAllHD");
  EXPECT_EQ(session->mode(), tqqui::CCSSession::kMODE_SYSTEM);
}

TEST_F(SessionAutomatonTest, RepeatedProcessingNoticeTearsDownAndReloadsTheSamePrf) {
  Notice("prf-processing-knowledge", "A");
  recorder.take();
  Notice("prf-processing-knowledge", "A");
  EXPECT_EQ(recorder.take(), Cat({{"prf-suspended=" + Z("A")}, kREMOVE_ALL,
                                  {"InputAnalysisLoad=" + Z("A"), "InputReportLoad=" + Z("A"), "M_SYSTEM"}}));
}

TEST_F(SessionAutomatonTest, MoreThanOneNameIsLoggedOnlyWhenAPrfExists) {
  const std::string kTOO_MANY =
      "notify to remove more that one H5. Only one H5 is permitted. Error in dimension of token";
  Notice("prf-processing-knowledge", "A#B");
  EXPECT_FALSE(logger.has(kTOO_MANY));
  Notice("prf-processing-knowledge", "C#D");
  EXPECT_TRUE(logger.has(kTOO_MANY));
  recorder.take();
  // The list is taken as the new name all the same.
  logger.lines.clear();
  Notice("prf-suspended-knowledge", "X#Y");
  EXPECT_TRUE(logger.has(kTOO_MANY));
  EXPECT_TRUE(recorder.take().empty());
  Notice("prf-suspended-knowledge", "A#B");
  EXPECT_TRUE(recorder.take().empty());
}

TEST_F(SessionAutomatonTest, SuspensionWithoutACurrentPrfPublishesNothing) {
  Notice("prf-suspended-knowledge", "A");
  EXPECT_TRUE(recorder.take().empty());
}

TEST_F(SessionAutomatonTest, InputListsLoadEachItem) {
  struct SCase {
    const char* event;
    const char* payload;
    std::vector<std::string> published;
    size_t errors;
  };
  const SCase cases[] = {
      {"PRF_H5_INPUT", "a.h5#b.h5", {"InputHDLoad=" + Z("a.h5"), "InputHDLoad=" + Z("b.h5"), "endLoad"}, 0},
      {"PRF_H5_INPUT", "a.h5##b.h5", {"InputHDLoad=" + Z("a.h5"), "InputHDLoad=" + Z("b.h5"), "endLoad"}, 1},
      {"PRF_H5_INPUT", "a.h5#", {"InputHDLoad=" + Z("a.h5"), "endLoad"}, 0},
      {"PRF_H5_INPUT", "", {"endLoad"}, 1},
      {"PRF_DEM_INPUT", "d1#d2", {"InputDEMLoad=" + Z("d1"), "InputDEMLoad=" + Z("d2")}, 0},
      {"PRF_DEM_INPUT", "", {}, 1},
      {"PRF_GCP_INPUT", "g1", {"InputGCPLoad=" + Z("g1")}, 0},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(std::string(c.event) + " " + c.payload);
    logger.lines.clear();
    Notice(c.event, c.payload);
    EXPECT_EQ(recorder.take(), c.published);
    EXPECT_EQ(logger.lines.size(), c.errors);
  }
  Notice("PRF_H5_INPUT", "a.h5##b.h5");
  ASSERT_EQ(logger.lines.size(), 1u);
  EXPECT_EQ(logger.lines[0].rfind("loadH5 E=", 0), 0u) << logger.lines[0];
  EXPECT_NE(logger.lines[0].find("Invalid HDF5 file"), std::string::npos) << logger.lines[0];
}

TEST_F(SessionAutomatonTest, ErrorNoticeGoesOfflineAndRaisesTheAlert) {
  Notice("prf-error-knowledge", "job 7");
  EXPECT_EQ(recorder.take(), (std::vector<std::string>{"M_OFFLINE", "ALERT-CRITICAL=Error during processing of PRF [job 7]."}));
  EXPECT_TRUE(logger.has("Error during processing of PRF [job 7]."));
  Notice("prf-processing-knowledge", "A");
  recorder.take();
  Notice("prf-error-knowledge", "A");
  EXPECT_EQ(recorder.take(),
            Cat({kREMOVE_ALL, {"M_OFFLINE", "ALERT-CRITICAL=Error during processing of PRF [A]."}}));
  EXPECT_EQ(session->mode(), tqqui::CCSSession::kMODE_LOCAL);
  // Everything was forgotten: the next notice is a first one.
  Notice("prf-processing-knowledge", "B");
  EXPECT_EQ(recorder.take().front(), "RemoveAllHD");
}

TEST_F(SessionAutomatonTest, AlertSenderIsTheAutomatonModule) {
  Notice("prf-error-knowledge", "x");
  ASSERT_EQ(recorder.senders.size(), 2u);
  EXPECT_EQ(recorder.senders[0], "CCSAutomaton0");
  EXPECT_EQ(recorder.senders[1], "qui_session_automaton");
}

TEST_F(SessionAutomatonTest, ClosedClearHistoryAndOtherNotices) {
  Notice("prf-processing-knowledge", "A");
  recorder.take();
  Notice("prf-closed-knowledge", "ignored");
  EXPECT_EQ(recorder.take(), Cat({kREMOVE_ALL, {"M_OFFLINE"}}));
  EXPECT_EQ(session->mode(), tqqui::CCSSession::kMODE_LOCAL);

  Notice("prf-processing-knowledge", "B");
  recorder.take();
  Notice("prf-clearhist-knowledge", "");
  EXPECT_EQ(recorder.take(), (std::vector<std::string>{"RemoveAllHD", "RemoveAllGCP", "RemoveAllDEM", "M_OFFLINE"}));
  EXPECT_TRUE(logger.has("automaton: clear history notification arrived"));
  EXPECT_TRUE(logger.has("automaton: teardown for clear history"));
  EXPECT_EQ(session->mode(), tqqui::CCSSession::kMODE_LOCAL);

  Notice("prf-processing-knowledge", "C");
  recorder.take();
  Notice("HD_LOAD_BY_WDGHD", "");
  EXPECT_EQ(recorder.take(), (std::vector<std::string>{"M_OFFLINE"}));
  EXPECT_EQ(session->mode(), tqqui::CCSSession::kMODE_SYSTEM);

  Notice("PRF_OUTPUT_DIR", "/out/dir");
  EXPECT_EQ(recorder.take(), (std::vector<std::string>{"prf_output_dir=" + Z("/out/dir")}));
}

TEST_F(SessionAutomatonTest, DirectoryChangesReachTheRenderServerThroughTheWorkspace) {
  Globals().set<std::string>("working_dir", "/data/work");
  Notice("working_dir_changed", "");
  EXPECT_TRUE(manager.scheduled.empty());
  {
    tqqui::CCSWorkspace workspace("/opt/tq/bin/tq_render_server_ui", "/opt/tq/etc/app.cfg", false);
    Register(workspace);
    Notice("working_dir_changed", "");
    Notice("intermediate_out_dir_changed", "");
    Unregister(tqqui::CCSWorkspace::Type());
  }
  ASSERT_EQ(manager.scheduled.size(), 2u);
  EXPECT_TRUE(PacketIs(manager.scheduled[0], "controller", "working_dir", "string", "/data/work"));
  EXPECT_TRUE(PacketIs(manager.scheduled[1], "controller", "intermediate_out_dir", "string", ""));
}

TEST_F(SessionAutomatonTest, OperationsAndTheirErrors) {
  struct SLoad {
    tqcore::CExpected<bool, tqcore::CError> (tqqui::CCSSessionAutomaton::*load)(std::string);
    const char* error;
    const char* event;
  };
  const SLoad loads[] = {{&tqqui::CCSSessionAutomaton::loadH5, "Invalid HDF5 file", "InputHDLoad"},
                         {&tqqui::CCSSessionAutomaton::loadDEM, "Invalid DEM file", "InputDEMLoad"},
                         {&tqqui::CCSSessionAutomaton::loadGCP, "Invalid GCP path", "InputGCPLoad"}};
  for (const SLoad& l : loads) {
    SCOPED_TRACE(l.event);
    auto failed = ((*automaton).*l.load)("");
    ASSERT_TRUE(failed.isError());
    tqcore::CError error = failed.error();
    EXPECT_STREQ(error.messageOnly(), l.error);
    EXPECT_EQ(static_cast<int>(error.level()), 4);
    auto loaded = ((*automaton).*l.load)("p");
    ASSERT_FALSE(loaded.isError());
    EXPECT_EQ(recorder.take(), (std::vector<std::string>{std::string(l.event) + "=" + Z("p")}));
  }
  EXPECT_FALSE(automaton->teardownSession("", tqqui::kERROR, true).isError());
  EXPECT_TRUE(recorder.take().empty());
  EXPECT_FALSE(automaton->teardownSession("N", tqqui::kCLOSED, true).isError());
  EXPECT_EQ(recorder.take(), Cat({{"prf-closed=" + Z("N")}, kREMOVE_ALL}));

  const std::string payload = "raw";
  const tqcore::CBuffer buffer = tqcore::CBuffer::AssumeInside(payload.data(), payload.size(), payload.size());
  const char* const kNAMES[] = {"prf-undefined", "prf-processing", "prf-suspended", "prf-invalid", "prf-error",
                                "prf-arrived",   "prf-closed",     "prf-clearhist", "prf-updatetime", "UNKNOWN"};
  for (int status = 0; status <= 9; ++status) {
    EXPECT_FALSE(automaton->setStatus(buffer, static_cast<tqqui::PRFStatus>(status)).isError());
    EXPECT_EQ(recorder.take(), (std::vector<std::string>{std::string(kNAMES[status]) + "=raw"}));
  }
  EXPECT_FALSE(automaton->setStatus(buffer, static_cast<tqqui::PRFStatus>(200)).isError());
  EXPECT_EQ(recorder.take(), (std::vector<std::string>{"UNKNOWN=raw"}));
}

TEST_F(SessionAutomatonTest, SecondAutomatonIsLoggedAndDestructionRemovesTheSubscriptions) {
  {
    tqqui::CCSSessionAutomaton second;
    size_t refused = 0;
    for (const std::string& line : logger.lines) refused += line.find(" E=") != std::string::npos ? 1 : 0;
    EXPECT_EQ(refused, 12u);
  }
  // The second one's destructor removed the shared subscriber name: nothing answers now.
  Notice("prf-processing-knowledge", "A");
  EXPECT_TRUE(recorder.take().empty());
  automaton.reset();
  size_t ours = 0;
  CRawRecorder::Notifier().enumerateSubscribers([&ours](const char* entry) {
    ours += std::string(entry).find(".CCSAutomaton0") != std::string::npos ? 1 : 0;
  });
  EXPECT_EQ(ours, 0u);
}

}  // namespace
