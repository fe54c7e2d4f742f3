#pragma once
// Fixture of the algorithm-run tests: a render-server controller with a scripting engine whose
// "capture" keyword records its arguments (and which sub-images exist while it runs), a
// "fail" keyword, workspace "A" with a 64x64 image and a layer of selected shapes, and a
// script folder configured as "proc.scripts".
#include <memory>
#include <string>
#include <vector>

#include "acc_image2d_creator.h"
#include "acc_image2d_model.h"
#include "acc_layer_model.h"
#include "acc_service_algorithm_controller_support.h"
#include "acc_service_registry_image2d.h"
#include "acc_service_scripting_engine.h"
#include "core_keyword_descriptor.h"
#include "core_service_configuration.h"

namespace tqacctest {

// A shape of the pixel rectangle [x0, x1] x [y0, y1].
inline void OutlineShape(tqacc::CShape& shape, uint64_t x0, uint64_t y0, uint64_t x1, uint64_t y1) {
  shape.setGeometryImage2D({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, 129);
}

class RunFixture : public ControllerTest {
 protected:
  void SetUp() override {
    ControllerTest::SetUp();
    auto& manager = tqcore::CCoreServiceManager::GetInstance();
    ASSERT_FALSE(manager.registerService(m_engine).isError());
    ASSERT_FALSE(manager.registerService(m_images).isError());
    m_scripts = tqtest::TempDir() + "/scripts";
    std::filesystem::create_directories(m_scripts);
    manager.service<tqcore::CCSConfiguration>().set<std::string>("proc.scripts", m_scripts);
    defineKeywords();
    tqacc::CImage2D::Info info{};
    info.szWidthInPixel = 64;
    info.szHeightInPixel = 64;
    info.type = tqacc::GRAY8;
    auto image = tqacc::CImage2DCreator::CreateInRAM(info, tqcore::CCoreTrace::Empty(), __LINE__);
    ASSERT_FALSE(image.isError());
    m_model = std::make_unique<tqacc::CImage2DModel>(image.get());
    m_controller->setWorkingMode(tqacc::CCSAlgorithmController::SLAVE);
    ASSERT_TRUE(m_controller->setImageModelForTag("A", m_model.get()).get());
    ASSERT_TRUE(m_controller->setLayerModelFor("A", &m_layer).get());
  }
  void TearDown() override {
    m_controller.reset();
    auto& manager = tqcore::CCoreServiceManager::GetInstance();
    manager.service<tqcore::CCSConfiguration>().set<std::string>("proc.scripts", ".");
    EXPECT_FALSE(manager.unregisterService(m_images.type()).isError());
    EXPECT_FALSE(manager.unregisterService(m_engine.type()).isError());
    ControllerTest::TearDown();
  }
  void defineKeywords() {
    ASSERT_TRUE(m_engine.setKeywordHandler("capture", [this](tqcore::CAbstractScript::Item& item) -> tqcore::CExpected<bool> {
      item.uAction = tqcore::CAbstractScript::kGO_NEXT_ITEM;
      std::string line;
      for (const std::string& argument : item.vArguments) line += (line.empty() ? "" : " ") + argument;
      captured.push_back(line);
      std::string widths;
      for (int k = 0; k < 3; ++k) {
        const uint32_t id = m_images.index("SUB_" + std::to_string(k));
        widths += (k ? "," : "") + (0 == id ? std::string("-") : std::to_string(m_images.item(id).info().szWidthInPixel));
      }
      subImages.push_back(widths);
      return true;
    }).get());
    ASSERT_TRUE(m_engine.setKeywordHandler("fail", [](tqcore::CAbstractScript::Item&) -> tqcore::CExpected<bool> {
      return tqcore::CError(__LINE__, "test", "fail", "Step failed on purpose", tqcore::CError::kERROR, 0);
    }).get());
    // Algorithms of the tests: every selected shape in one instance.
    ASSERT_TRUE(m_engine.setKeywordHandler("proc.level.ndvi", [](tqcore::CAbstractScript::Item& item) -> tqcore::CExpected<bool> {
      item.uAction = tqcore::CAbstractScript::kGO_NEXT_ITEM;
      return true;
    }).get());
    tqcore::CKeywordDescriptor descriptor;
    descriptor.defineStep("multi_roi", "every region");
    ASSERT_TRUE(m_engine.setKeywordDescriptor("proc.level.ndvi", descriptor).get());
  }
  // Three selected 10x10 squares (gcp ids 11, 12, 13) with "is_roi" 1, and one unselected.
  void addShapes() {
    for (uint64_t i = 0; i < 3; ++i) {
      tqacc::CShape* pShape = m_layer.shapeCreate("roi").get();
      ASSERT_NE(nullptr, pShape);
      OutlineShape(*pShape, 10 * i, 20, 10 * i + 9, 29);
      ASSERT_TRUE(pShape->attributeSet<uint64_t>("gcp_id", 11 + i).get());
      ASSERT_TRUE(pShape->attributeSet<uint32_t>("is_roi", 1).get());
      pShape->setSelected(true);
    }
    ASSERT_NE(nullptr, m_layer.shapeCreate("off").get());
  }
  void writeScript(const std::string& name, const std::string& text) {
    tqtest::WriteFile(m_scripts + "/" + name, text);
  }
  // Delivers a command as the master's core link would.
  static void command(const char* property, const std::string& payload) {
    auto& link = tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSCoreLinkManager>().corelink();
    ASSERT_TRUE(link.fireSyntheticProperty("controller", property, tqcore::GetTypeNameHelper<std::string>::GetTypeName(),
                                           payload.data(), payload.size()));
  }
  // Creates one instance of proc.level.ndvi over the selected shapes; its id.
  uint64_t createInstance() {
    const std::size_t before = m_controller->published.size();
    command("algorithm_create", U64(100) + "proc.level.ndvi" + std::string(1, '\0') + "A" + std::string(1, '\0'));
    m_controller->monitor();
    EXPECT_EQ(before + 1, m_controller->published.size());
    return ++m_lastID;
  }
  // The item in region "ac", created when missing.
  uint32_t item(const std::string& name) {
    const uint32_t rh = m_store->containsRegion("ac") ? m_store->regionHandle("ac").get() : m_store->regionCreate("ac").get();
    return m_store->dataCreate(rh, name).get();
  }
  // The master's validation record of an instance; its key.
  uint64_t validate(uint64_t id, const std::string& algorithm, const std::string& tag, const std::string& parameters = "") {
    tqcore::CProperties record;
    EXPECT_FALSE(tqcore::PSet<std::string>(record, "algorithm", algorithm).isError());
    EXPECT_FALSE(tqcore::PSet<std::string>(record, "tag", tag).isError());
    EXPECT_FALSE(tqcore::PSet<std::string>(record, "status", std::string("OK")).isError());
    EXPECT_FALSE(tqcore::PSet<uint64_t>(record, "algorithm_id", id).isError());
    if (!parameters.empty()) {
      EXPECT_FALSE(tqcore::PSet<std::string>(record, "parameters", parameters).isError());
    }
    const uint32_t dh = item("ac_algo_" + Hex(id));
    EXPECT_EQ(0u, m_store->propertiesWrite(dh, record).get());
    return m_store->uniqueKeyForData(dh);
  }
  // Runs the instance (request id reqID); the run's record afterwards.
  tqcore::CProperties run(uint64_t reqID, uint64_t id) {
    command("algorithm_run", U64(reqID) + U64(id));
    m_controller->monitor();
    tqcore::CProperties record;
    EXPECT_FALSE(m_store->propertiesRead(item("ac_algo_" + Hex(id)), record).isError());
    return record;
  }
  static std::string Hex(uint64_t id) {
    char text[32];
    std::snprintf(text, sizeof(text), "%x", static_cast<unsigned>(id));
    return text;
  }
  static std::string Text(const tqcore::CProperties& set, const std::string& key) {
    return tqcore::PGet<std::string>(set, key, std::string("<none>"));
  }

  tqacc::CCSScriptingEngine m_engine;
  tqacc::CCSImage2DRegistry m_images;
  tqacc::CLayerModel m_layer;
  std::unique_ptr<tqacc::CImage2DModel> m_model;
  std::string m_scripts;
  uint64_t m_lastID = 0;
  std::vector<std::string> captured;
  std::vector<std::string> subImages;
};

}  // namespace tqacctest
