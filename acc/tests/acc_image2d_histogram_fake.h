#pragma once
// A stand-in for the histogram engine's "HISTOGRAM" analyzer: its packages answer with the
// output id and statistics that the test sets, its start-up handler records the parameters
// it was given, and tables come from files that the test writes into the working directory.
#include <functional>
#include <string>
#include <vector>

#include "acc_image2d_analyzer_builder.h"
#include "acc_image2d_histogram.h"
#include "acc_image2d_model.h"
#include "acc_analyzer_registry_fixture.h"
#include "acc_image2d_support.h"
#include "acc_service_image2d_analyzer_registry.h"
#include "core_property_io.h"
#include "core_service_manager.h"
#include "math_type_system.h"
#include "math_vec_inlines.h"
#include "tq_test.h"

namespace tqacctest {

class CHistogramFake : public CAnalyzerRegistryFixture {
 protected:
  enum class Start { kANALYZE, kNOTHING, kNEVER_EMIT };
  struct SAnswer {
    bool withOutputID = true;
    std::string outputID = "R|0000002a";
    bool withStats = false;
    float scalar[4] = {0, 0, 0, 0};            // Min, Max, Avg, StdDev
    tqmath::Vec<float, 3> vectors[4] = {};     // vRGBMin, vRGBMax, vRGBAvg, vRGBStdDev
  };

  void SetUp() override {
    CAnalyzerRegistryFixture::SetUp();
    (void)tqmath::CInfo::GetInstance();
    m_dir = tqtest::TempDir();
    Globals().set<std::string>("working_dir", m_dir);
  }
  void TearDown() override {
    Globals().set<std::string>(tqacc::CImage2DHistogram::kWAIT_LIMIT_KEY, "");
    CAnalyzerRegistryFixture::TearDown();
  }

  // Registers the fake for the pixel types listed; the answer is read by the packages when they run.
  void Register(Start start = Start::kANALYZE) {
    tqacc::CImage2DAnalyzerBuilder builder;
    builder.setName("HISTOGRAM");
    for (tqacc::PixelType type : types)
      builder.set(type, [this](tqacc::CImage2DAnalyzer::DataPackage& p) -> tqcore::CExpected<bool> {
        if (answer.withOutputID) (void)tqcore::PSet<std::string>(p.properties, "OutputID", answer.outputID);
        if (answer.withStats) {
          (void)tqcore::PSet<int>(p.properties, "MinMaxAvg", 1);
          const char* scalars[] = {"Min", "Max", "Avg", "StdDev"};
          const char* vectors[] = {"vRGBMin", "vRGBMax", "vRGBAvg", "vRGBStdDev"};
          for (int i = 0; i < 4; ++i) {
            (void)tqcore::PSet<float>(p.properties, scalars[i], answer.scalar[i]);
            (void)tqcore::PSet<tqmath::Vec<float, 3>>(p.properties, vectors[i], answer.vectors[i]);
          }
        }
        return true;
      });
    builder.onStartUp([this, start](tqacc::CImage2DModel& model, const tqacc::CImage2DAnalyzer::ResultEmitter& emit,
                                    const tqcore::CProperties& parameters, uint64_t value,
                                    const tqacc::CImage2DAnalyzer::TileSelector& tsh,
                                    const tqacc::CImage2DAnalyzer::SubImageSelector& ssh) -> tqcore::CExpected<uint64_t> {
      seenBins = tqcore::PGet<int>(parameters, "NBins", -1);
      seenValue = value;
      if (beforeAnalysis) beforeAnalysis(model.managedImage());
      if (Start::kNOTHING == start) return uint64_t(7);
      auto done = [emit, start](tqacc::CImage2DModel& m, const std::vector<tqcore::CProperties>& sets,
                                const std::vector<tqcore::CBuffer>& buffers, const std::vector<tqacc::CImage2D>& images) {
        if (Start::kNEVER_EMIT == start) return;
        emit(m, sets, buffers, images);
        m.analysisExecutorStopChain();
        m.analysisExecutorStatusClear();
      };
      return model.requestAnalysis(registry().itemByName("HISTOGRAM"), done, parameters, value, tsh, ssh);
    });
    ASSERT_NE(nullptr, ValueOf(builder.build()));
  }

  // A table of u32 bins written as the analyzer would.
  void WriteTable(const char* channel, const std::vector<uint32_t>& bins, const std::string& id = "0000002a") {
    tqtest::WriteFile(m_dir + "/histogram-" + channel + "-" + id + ".dat",
                      std::string(reinterpret_cast<const char*>(bins.data()), 4 * bins.size()));
  }

  SAnswer answer;
  std::vector<tqacc::PixelType> types = {tqacc::GRAY8, tqacc::RGB24, tqacc::BGR24, tqacc::RGBA, tqacc::ABGR};
  // Called with the analysed image before the packages run (they may read what it sets).
  std::function<void(const tqacc::CImage2D&)> beforeAnalysis;
  int seenBins = 0;
  uint64_t seenValue = 0;
  std::string m_dir;
};

}  // namespace tqacctest
