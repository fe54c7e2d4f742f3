// The render-server side of the controller: commands received over the core link, served one
// per monitor() call, answered with exchange-store keys; instances created from selected shapes.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "acc_layer_model.h"
#include "acc_service_algorithm_controller_support.h"
#include "acc_service_scripting_engine.h"
#include "core_crc.h"
#include "core_buffer_reader.h"
#include "core_keyword_descriptor.h"

TQ_TRACE_MODULE("acc_service_algorithm_controller_slave_test");

namespace {

using tqacc::SAlgorithmInstanceDescriptor;

class SlaveTest : public tqacctest::ControllerTest {
 protected:
  void SetUp() override {
    ControllerTest::SetUp();
    auto& manager = tqcore::CCoreServiceManager::GetInstance();
    ASSERT_TRUE(manager.registerService(m_engine).get());
    defineKeyword("proc.single", "single", "One per shape");
    defineKeyword("proc.multi", "multi_roi", "");
    defineKeyword("proc.full", "full_image", "Whole image");
    m_controller->setWorkingMode(tqacc::CCSAlgorithmController::SLAVE);
  }
  void TearDown() override {
    m_controller.reset();
    EXPECT_TRUE(tqcore::CCoreServiceManager::GetInstance().unregisterService(m_engine.type()).get());
    ControllerTest::TearDown();
  }
  void defineKeyword(const std::string& name, const std::string& firstStep, const std::string& help) {
    ASSERT_TRUE(m_engine.setKeywordHandler(name, [](tqcore::CAbstractScript::Item& item) -> tqcore::CExpected<bool> {
      item.uAction = tqcore::CAbstractScript::kGO_NEXT_ITEM;
      return true;
    }).get());
    // A help text rebuilds the keyword's descriptor from its slots, so it comes first.
    if (!help.empty()) { ASSERT_TRUE(m_engine.setKeywordHelp(name, help).get()); }
    tqcore::CKeywordDescriptor descriptor;
    descriptor.defineStep(firstStep, "first step");
    ASSERT_TRUE(m_engine.setKeywordDescriptor(name, descriptor).get());
  }
  // Sends a command as the master's core link would deliver it.
  static bool command(const char* property, const std::string& payload) {
    auto& link = tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSCoreLinkManager>().corelink();
    return link.fireSyntheticProperty("controller", property, tqcore::GetTypeNameHelper<std::string>::GetTypeName(),
                                      payload.data(), payload.size());
  }
  static std::string Texts(uint64_t id, const std::string& first, const std::string& second) {
    return U64(id) + first + std::string(1, '\0') + second + std::string(1, '\0');
  }
  // The answer's request id and the properties of the item its key names.
  std::pair<uint64_t, tqcore::CProperties> answer(std::size_t index, const std::string& property, const std::string& item) {
    EXPECT_LT(index, m_controller->published.size());
    if (index >= m_controller->published.size()) return {};
    const tqacctest::SSent& sent = m_controller->published[index];
    EXPECT_EQ("controller###" + property, sent.command);
    EXPECT_EQ("custom", sent.type);
    EXPECT_EQ(16u, sent.payload.size());
    uint64_t words[2] = {};
    std::memcpy(words, sent.payload.data(), std::min<std::size_t>(16, sent.payload.size()));
    const uint32_t dh = m_store->dataCreate(m_store->regionHandle("ac").get(), item).get();
    EXPECT_EQ(m_store->uniqueKeyForData(dh), words[1]);
    tqcore::CProperties set;
    EXPECT_FALSE(m_store->propertiesRead(dh, set).isError());
    return {words[0], set};
  }
  static std::string CreateItem(const std::string& name) {
    char text[64];
    std::snprintf(text, sizeof(text), "ac_create_%08x", tqcore::CRC32OfData(name.data(), name.size(), 0xfafef0f0u));
    return text;
  }
  // A layer with count selected shapes (gcp ids from firstGcp) and one unselected shape.
  void fillLayer(tqacc::CLayerModel& layer, int count, uint64_t firstGcp) {
    for (int i = 0; i < count; ++i) {
      tqacc::CShape* pShape = layer.shapeCreate("s").get();
      ASSERT_NE(nullptr, pShape);
      ASSERT_TRUE(pShape->attributeSet<uint64_t>("gcp_id", firstGcp + i).get());
      pShape->setSelected(true);
    }
    tqacc::CShape* pOff = layer.shapeCreate("off").get();
    ASSERT_NE(nullptr, pOff);
    ASSERT_TRUE(pOff->attributeSet<uint64_t>("gcp_id", 999).get());
  }
  static std::vector<SAlgorithmInstanceDescriptor> Descriptors(const tqcore::CProperties& set) {
    const tqcore::CBuffer data = tqcore::PGet<tqcore::CBuffer>(set, "data", tqcore::CBuffer());
    std::vector<SAlgorithmInstanceDescriptor> out(data.countInBytes() / sizeof(SAlgorithmInstanceDescriptor));
    if (!out.empty()) std::memcpy(out.data(), tqcore::CUnsafeBufferReader(data).unsafeBytePtrAt(0), out.size() * sizeof(SAlgorithmInstanceDescriptor));
    EXPECT_EQ(out.size() * sizeof(SAlgorithmInstanceDescriptor), data.countInBytes());
    return out;
  }
  // The create answer at index holds one instance of the mode with this id and region count.
  SAlgorithmInstanceDescriptor OneInstance(std::size_t index, const std::string& algorithm, const char* mode, uint64_t id,
                                           uint64_t count) {
    const auto answered = answer(index, "feedback.algorithm_create", CreateItem(algorithm));
    EXPECT_EQ(mode, Text(answered.second, "mode"));
    const std::vector<SAlgorithmInstanceDescriptor> made = Descriptors(answered.second);
    EXPECT_EQ(1u, made.size());
    if (made.empty()) return {};
    EXPECT_EQ(id, made[0].u64ID);
    EXPECT_EQ(count, made[0].u64Count);
    return made[0];
  }
  static std::string Text(const tqcore::CProperties& set, const std::string& key) {
    return tqcore::PGet<std::string>(set, key, std::string("<none>"));
  }

  tqacc::CCSScriptingEngine m_engine;
};

TEST_F(SlaveTest, CommandsAreServedOnePerMonitorOldestFirst) {
  ASSERT_TRUE(command("algorithm_list", Texts(7, "", "")));
  ASSERT_TRUE(command("algorithm_requirements", Texts(8, "proc.full", "")));
  // Too short to hold a request id, or an instance id: dropped.
  ASSERT_TRUE(command("algorithm_list", U64(1).substr(0, 7)));
  ASSERT_TRUE(command("algorithm_validate", U64(1)));
  EXPECT_TRUE(m_controller->published.empty());
  m_controller->monitor();
  ASSERT_EQ(1u, m_controller->published.size());
  auto [listID, list] = answer(0, "feedback.algorithm_list", "ac_algorithm_list");
  EXPECT_EQ(7u, listID);
  EXPECT_EQ("One per shape", Text(list, "proc.single"));
  EXPECT_EQ("No description", Text(list, "proc.multi"));
  EXPECT_EQ("Whole image", Text(list, "proc.full"));
  m_controller->monitor();
  ASSERT_EQ(2u, m_controller->published.size());
  char item[64];
  std::snprintf(item, sizeof(item), "ac_requirements_%08x", tqcore::CRC32OfData("proc.full", 9, 0xfafef0f0u));
  auto [reqID, requirements] = answer(1, "feedback.algorithm_requirements", item);
  EXPECT_EQ(8u, reqID);
  EXPECT_EQ("proc.full", Text(requirements, "algorithm"));
  m_controller->monitor();
  EXPECT_EQ(2u, m_controller->published.size());

  // Validation answers with the key of the master's record, read and left as it is.
  tqcore::CProperties record;
  ASSERT_FALSE(tqcore::PSet<std::string>(record, "algorithm", std::string("proc.full")).isError());
  store("ac", "ac_algo_2a", record);
  ASSERT_TRUE(command("algorithm_validate", U64(9) + U64(0x100000002aull)));
  m_controller->monitor();
  auto [validateID, validated] = answer(2, "feedback.algorithm_validate", "ac_algo_2a");
  EXPECT_EQ(9u, validateID);
  EXPECT_EQ("proc.full", Text(validated, "algorithm"));
}

TEST_F(SlaveTest, CreateMakesInstancesFromTheSelectedShapes) {
  tqacc::CLayerModel layer;
  fillLayer(layer, 3, 11);
  ASSERT_TRUE(m_controller->setLayerModelFor("A", &layer).get());
  tqacc::CLayerModel many;
  fillLayer(many, 70, 100);
  ASSERT_TRUE(m_controller->setLayerModelFor("M", &many).get());

  ASSERT_TRUE(command("algorithm_create", Texts(3, "proc.single", "A")));
  m_controller->monitor();
  auto [singleID, single] = answer(0, "feedback.algorithm_create", CreateItem("proc.single"));
  EXPECT_EQ(3u, singleID);
  EXPECT_EQ("OK", Text(single, "status"));
  EXPECT_EQ("SINGLEROI", Text(single, "mode"));
  EXPECT_EQ("A", Text(single, "tag"));
  EXPECT_EQ((std::vector<uint64_t>{1, 2, 3}), tqcore::PGet<std::vector<uint64_t>>(single, "ids", {}));
  EXPECT_EQ(1584u, tqcore::PGet<tqcore::CBuffer>(single, "data", tqcore::CBuffer()).countInBytes());
  std::vector<uint64_t> gcps;
  for (const SAlgorithmInstanceDescriptor& d : Descriptors(single)) {
    EXPECT_EQ(1u, d.u64Count);
    EXPECT_EQ(0u, d.au64ROIs[1]);
    gcps.push_back(d.au64ROIs[0]);
  }
  std::sort(gcps.begin(), gcps.end());
  EXPECT_EQ((std::vector<uint64_t>{11, 12, 13}), gcps);

  // At most 64 regions in one instance; the next id follows the last one given out.
  ASSERT_TRUE(command("algorithm_create", Texts(4, "proc.multi", "M")));
  m_controller->monitor();
  const SAlgorithmInstanceDescriptor multi = OneInstance(1, "proc.multi", "MULTIROI", 4, 64);
  std::vector<uint64_t> rois(multi.au64ROIs, multi.au64ROIs + 64);
  std::sort(rois.begin(), rois.end());
  EXPECT_EQ(100u, rois.front());
  EXPECT_EQ(std::set<uint64_t>(rois.begin(), rois.end()).size(), 64u);
  for (uint64_t roi : rois) EXPECT_LT(roi, 170u);

  ASSERT_TRUE(command("algorithm_create", Texts(5, "proc.full", "A")));
  ASSERT_TRUE(command("algorithm_create", Texts(6, "proc.single", "nolayer")));
  m_controller->monitor();
  m_controller->monitor();
  OneInstance(2, "proc.full", "FULL-IMAGE", 5, 0);
  auto [noLayerID, noLayer] = answer(3, "feedback.algorithm_create", CreateItem("proc.single"));
  EXPECT_EQ(6u, noLayerID);
  EXPECT_EQ("KO", Text(noLayer, "status"));
}

TEST_F(SlaveTest, ExecuteRunsTheWholeListOrStopsAtAFailingStep) {
  std::vector<std::string> ran;
  ASSERT_TRUE(m_engine.setKeywordHandler("step", [&ran](tqcore::CAbstractScript::Item& item) -> tqcore::CExpected<bool> {
    ran.push_back(item.vArguments.empty() ? std::string() : item.vArguments[0]);
    item.uAction = tqcore::CAbstractScript::kGO_NEXT_ITEM;
    TQ_TRACE_SCOPE("StepThatFails");
    if (!item.vArguments.empty() && "bad" == item.vArguments[0]) return TQ_ERROR("Broken step");
    return true;
  }).get());
  ASSERT_TRUE(command("execute", Texts(1, "step a\nstep b\nstep c\n", "")));
  m_controller->monitor();
  EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}), ran);
  ran.clear();
  ASSERT_TRUE(command("execute", Texts(2, "step a\nstep bad\nstep c\n", "")));
  m_controller->monitor();
  EXPECT_EQ((std::vector<std::string>{"a", "bad"}), ran);
  EXPECT_TRUE(m_controller->published.empty());
}

TEST_F(SlaveTest, ASecondSetUpIsABug) {
  EXPECT_REPORT_COND(m_controller->setWorkingMode(tqacc::CCSAlgorithmController::SLAVE), "[SLAVE]: Already set up",
                     "m_bSetupSlaveDone");
}

}  // namespace
