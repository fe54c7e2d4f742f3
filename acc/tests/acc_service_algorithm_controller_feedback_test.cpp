// The master's feedback handlers: answers found by request id and exchange-store key, turned
// into the callbacks' arguments; tell and listen events.
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../../core/tests/support/core_python_crc.h"
#include "acc_image2d_support.h"
#include "acc_service_algorithm_controller_support.h"

namespace {

using tqacc::SAlgorithmInstanceDescriptor;
using tqacctest::ControllerTest;

tqcore::CProperties Texts(const std::vector<std::pair<std::string, std::string>>& values) {
  tqcore::CProperties set;
  for (const auto& [key, value] : values) EXPECT_FALSE(tqcore::PSet<std::string>(set, key, value).isError());
  return set;
}

std::string Text(const tqcore::CProperties& set, const std::string& key) {
  return tqcore::PGet<std::string>(set, key, std::string("<none>"));
}

TEST_F(ControllerTest, ListAnswersGiveThePropertyNames) {
  becomeMaster();
  std::vector<std::vector<std::string>> calls;
  ASSERT_TRUE(m_controller->requestAnalyzerList([&calls](const std::vector<std::string>& v) { calls.push_back(v); }).get());
  ASSERT_TRUE(m_controller->requestAlgorithmList([&calls](const std::vector<std::string>& v) { calls.push_back(v); }).get());
  m_controller->monitor();
  m_controller->monitor();
  const uint64_t key = store("ac", "ac_analyzer_list", Texts({{"B", "b"}, {"A", "a"}}));
  const uint64_t empty = store("ac", "ac_algorithm_list", tqcore::CProperties());
  ASSERT_TRUE(deliver("feedback.analyzer_list", KeyData(0, key)));
  ASSERT_TRUE(deliver("feedback.algorithm_list", KeyData(1, empty)));
  ASSERT_EQ(2u, calls.size());
  EXPECT_EQ((std::vector<std::string>{"A", "B"}), calls[0]);
  EXPECT_TRUE(calls[1].empty());

  // Dropped: too short, an unknown request id, a key without its data half.
  ASSERT_TRUE(deliver("feedback.analyzer_list", KeyData(0, key).substr(0, 15)));
  ASSERT_TRUE(deliver("feedback.analyzer_list", KeyData(9, key)));
  ASSERT_TRUE(deliver("feedback.analyzer_list", KeyData(0, key & 0xFFFFFFFF00000000ull)));
  EXPECT_EQ(2u, calls.size());
  auto& link = tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSCoreLinkManager>().corelink();
  EXPECT_REPORT_COND(link.fireSyntheticProperty("controller", "feedback.analyzer_list", "custom", nullptr, 16),
                     "Pointer to data is NULL", "nullptr == pDt");
}

TEST_F(ControllerTest, CreateValidateAndRunAnswers) {
  becomeMaster();
  std::vector<std::vector<SAlgorithmInstanceDescriptor>> created;
  auto onCreate = [&created](const std::vector<SAlgorithmInstanceDescriptor>& v) { created.push_back(v); };
  ASSERT_TRUE(m_controller->requestCreate("proc.level.ndvi", "A", onCreate).get());
  ASSERT_TRUE(m_controller->requestCreate("proc.level.ndvi", "A", onCreate).get());
  ASSERT_TRUE(m_controller->requestCreate("proc.level.ndvi", "A", onCreate).get());
  for (int i = 0; i < 3; ++i) m_controller->monitor();

  SAlgorithmInstanceDescriptor d[2];
  d[0].u64ID = 5;
  d[0].u64Count = 1;
  d[0].au64ROIs[0] = 11;
  d[1].u64ID = 6;
  tqcore::CProperties answer = Texts({{"algorithm", "proc.level.ndvi"}, {"tag", "A"}, {"status", "OK"}});
  ASSERT_FALSE(tqcore::PSet<tqcore::CBuffer>(answer, "data", tqcore::CBuffer::AssumeInside(d, sizeof(d), sizeof(d))).isError());
  ASSERT_TRUE(deliver("feedback.algorithm_create", KeyData(0, store("ac", "ac_create_1", answer))));
  // 1000 bytes hold one whole descriptor; "KO" gives none.
  ASSERT_FALSE(tqcore::PSet<tqcore::CBuffer>(answer, "data", tqcore::CBuffer::AssumeInside(d, sizeof(d), 1000)).isError());
  ASSERT_TRUE(deliver("feedback.algorithm_create", KeyData(1, store("ac", "ac_create_2", answer))));
  ASSERT_FALSE(tqcore::PSet<std::string>(answer, "status", std::string("KO")).isError());
  ASSERT_TRUE(deliver("feedback.algorithm_create", KeyData(2, store("ac", "ac_create_3", answer))));
  ASSERT_EQ(3u, created.size());
  ASSERT_EQ(2u, created[0].size());
  EXPECT_EQ(5u, created[0][0].u64ID);
  EXPECT_EQ(11u, created[0][0].au64ROIs[0]);
  EXPECT_EQ(6u, created[0][1].u64ID);
  EXPECT_EQ(1u, created[1].size());
  EXPECT_TRUE(created[2].empty());

  // Validation: the record "ac_algo_5" carries the caller's set and the instance's names.
  std::vector<bool> validated;
  ASSERT_TRUE(m_controller
                  ->requestValidateFor(5, Texts({{"threshold", "0.5"}, {"status", "x"}}),
                                       [&validated](const bool& ok, const tqcore::CProperties&) { validated.push_back(ok); })
                  .get());
  ASSERT_TRUE(std::filesystem::exists(m_work + "/_EXST_/ac/ac_algo_5"));
  tqcore::CProperties validation;
  ASSERT_EQ(0u, m_store->propertiesRead(m_store->dataCreate(m_store->regionHandle("ac").get(), "ac_algo_5").get(), validation)
                    .isError());
  EXPECT_EQ("0.5", Text(validation, "threshold"));
  EXPECT_EQ("proc.level.ndvi", Text(validation, "algorithm"));
  EXPECT_EQ("A", Text(validation, "tag"));
  EXPECT_EQ("OK", Text(validation, "status"));
  EXPECT_EQ(5u, tqcore::PGet<uint64_t>(validation, "algorithm_id", 0));
  m_controller->monitor();
  ASSERT_EQ(4u, m_sent.size());
  EXPECT_EQ("controller###algorithm_validate", m_sent[3].command);
  EXPECT_EQ(U64(3) + U64(5), m_sent[3].payload);
  // The slave answers with the key of the same record; its verdict decides.
  tqcore::CProperties written = Texts({{"threshold", "0.5"}, {"algorithm", "proc.level.ndvi"}, {"tag", "A"}, {"status", "OK"}});
  const uint64_t recordKey = store("ac", "ac_algo_5", written);
  ASSERT_TRUE(deliver("feedback.algorithm_validate", KeyData(3, recordKey)));
  ASSERT_FALSE(tqcore::PSet<std::string>(written, "status", std::string("KO")).isError());
  store("ac", "ac_algo_5", written);
  ASSERT_TRUE(deliver("feedback.algorithm_validate", KeyData(3, recordKey)));
  EXPECT_EQ((std::vector<bool>{true, false}), validated);

  // Runs: one request per id, the same callback; the answer's entry goes after the first.
  struct SRun {
    uint64_t id;
    bool ok;
    std::string text;
  };
  std::vector<SRun> runs;
  ASSERT_TRUE(m_controller
                  ->requestRunFor({5, 6}, [&runs](const uint64_t& id, const bool& ok, const std::string& text) {
                    runs.push_back({id, ok, text});
                  })
                  .get());
  m_controller->monitor();
  m_controller->monitor();
  ASSERT_EQ(6u, m_sent.size());
  EXPECT_EQ(U64(4) + U64(5), m_sent[4].payload);
  EXPECT_EQ(U64(5) + U64(6), m_sent[5].payload);
  tqcore::CProperties ran = Texts({{"status", "OK"}});
  ASSERT_FALSE(tqcore::PSet<uint64_t>(ran, "algorithm_id", 5).isError());
  const uint64_t ranKey = store("ac", "ac_algo_run5", ran);
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(deliver("feedback.algorithm_run", KeyData(4, ranKey)));
  ASSERT_FALSE(tqcore::PSet<std::string>(ran, "status", std::string("KO")).isError());
  ASSERT_FALSE(tqcore::PSet<uint64_t>(ran, "algorithm_id", 6).isError());
  const uint64_t failedKey = store("ac", "ac_algo_run6", ran);
  ASSERT_TRUE(deliver("feedback.algorithm_run", KeyData(5, failedKey)));
  ASSERT_EQ(2u, runs.size());
  EXPECT_EQ(5u, runs[0].id);
  EXPECT_TRUE(runs[0].ok);
  EXPECT_EQ("UK:uint64=" + std::to_string(ranKey), runs[0].text);
  EXPECT_EQ(6u, runs[1].id);
  EXPECT_FALSE(runs[1].ok);

  // An id that was created once runs; with an unknown id after it, one request stays queued.
  EXPECT_EQ("You forgot to create", tqacctest::ErrorOf(m_controller->requestRunFor({6, 77}, {})));
  m_controller->monitor();
  EXPECT_EQ(7u, m_sent.size());
}

TEST_F(ControllerTest, LoadAndExportAnswersCarryTheRequestIdAndAnError) {
  becomeMaster();
  std::vector<std::string> answers;
  auto onAnswer = [&answers](const tqcore::CProperties& set) { answers.push_back(Text(set, "error")); };
  ASSERT_EQ(1u, m_controller->requestDataLoad("/d/a.h5", "", onAnswer).get());
  ASSERT_EQ(0u, m_controller->requestExecute("x", "@PRIVATE", onAnswer).get());
  ASSERT_EQ(1u, m_controller->requestDataLoad("/d/b.h5", "", {}).get());
  for (int i = 0; i < 3; ++i) m_controller->monitor();
  ASSERT_TRUE(deliver("feedback.load", U64(0)));
  ASSERT_TRUE(deliver("feedback.load", U64(0) + "Could not open" + '\0'));
  ASSERT_TRUE(deliver("feedback.data_export", U64(1) + "Bad command"));
  ASSERT_TRUE(deliver("feedback.load", U64(2)));
  ASSERT_TRUE(deliver("feedback.load", U64(0).substr(0, 7)));
  EXPECT_EQ((std::vector<std::string>{"<none>", "Could not open", "Bad command"}), answers);
}

TEST_F(ControllerTest, TellStoresTheEventAndListenersGetIt) {
  becomeMaster();
  const std::string event200(195, 'e');
  for (const std::string& event : {std::string("evt"), event200}) {
    SCOPED_TRACE(event.size());
    m_controller->published.clear();
    m_controller->tell("tool", event.c_str(), Texts({{"value", event.substr(0, 3)}}));
    ASSERT_EQ(1u, m_controller->published.size());
    const auto& sent = m_controller->published[0];
    EXPECT_EQ("controller###listen", sent.command);
    EXPECT_EQ("{uint64,string}", sent.type);
    ASSERT_EQ(136u, sent.payload.size());
    const std::string name = "tool." + event;
    EXPECT_EQ(name.substr(0, 127), std::string(sent.payload.c_str() + 8));
    EXPECT_EQ(std::string(136 - 8 - std::min<std::size_t>(name.size(), 127), '\0'),
              sent.payload.substr(8 + std::min<std::size_t>(name.size(), 127)));

    // The item is named after python3's system checksum of the whole name.
    std::string out;
    TQACC_PYTHON(out, (std::string(tqtest::kPythonCrcFunction) + "print('tell_%08x' % crc(b'" + name + "', 0xf0fafef1))\n").c_str());
    const std::string item = out.substr(0, out.size() - 1);
    const auto handles = m_store->resolveUniqueKey(*reinterpret_cast<const uint64_t*>(sent.payload.data()));
    EXPECT_EQ(item, m_store->dataName(handles.second) ? m_store->dataName(handles.second) : "");
    EXPECT_STREQ("listen_tell", m_store->regionName(handles.first));
  }

  std::vector<std::string> heard;
  m_controller->listen("tool", "evt", [&heard](const tqcore::CProperties&) { heard.push_back("first"); });
  m_controller->listen("tool", "evt", [&heard](const tqcore::CProperties& set) { heard.push_back(Text(set, "value")); });
  m_controller->published.clear();
  m_controller->tell("tool", "evt", Texts({{"value", "v1"}}));
  ASSERT_TRUE(deliver("listen", m_controller->published.at(0).payload));
  m_controller->tell("tool", "other", Texts({{"value", "v2"}}));
  ASSERT_TRUE(deliver("listen", m_controller->published.at(1).payload));
  EXPECT_EQ((std::vector<std::string>{"v1"}), heard);
  EXPECT_REPORT(m_controller->tell(nullptr, "e", tqcore::CProperties()), "ToolTag is NULL");
  EXPECT_REPORT(m_controller->listen("t", nullptr, {}), "Event is NULL");
}

}  // namespace
