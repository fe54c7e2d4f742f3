// The 8-bit stretch, sequential and tile by tile: statistics from fake "STATS" and "STDDEV"
// analyzers, the stretch of each source type, the order of the checks, equal results of both
// variants on a large image, clipping to source and destination, and the temporary analyzer
// "REALIMG2UINT8" gone after every run.
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "acc_analyzer_registry_fixture.h"
#include "acc_image2d_analyzer_builder.h"
#include "acc_image2d_model.h"
#include "acc_image2d_painter_easy_parallel.h"
#include "acc_image2d_pixel_accessors.h"
#include "acc_image2d_support.h"
#include "acc_image2d_utility.h"
#include "acc_pixel2uint8.h"
#include "core_property_io.h"
#include "tq_test.h"

namespace {

using tqacc::CImage2D;
using tqacc::CImage2DAnalyzer;
using tqacc::CImage2DModel;
using tqacc::CImage2DUtility;
using tqacctest::ErrorOf;
using tqacctest::InRAM;
using tqacctest::ValueOf;
using Entries = std::vector<std::pair<const char*, float>>;
using Convert = tqcore::CExpected<bool> (*)(CImage2D&, const CImage2D&);

template <typename T>
void Put(CImage2D& image, const std::vector<T>& pixels) {
  tqacc::CImage2DPixelWriter<T> writer(image);
  const uint64_t w = image.widthInPixel();
  for (uint64_t y = 0; y < image.heightInPixel(); ++y)
    std::memcpy(ValueOf(writer.scanlineAt(0, y)), pixels.data() + y * w, w * sizeof(T));
}

std::vector<uint8_t> Bytes(const CImage2D& image) {
  tqacc::CImage2DPixelReader<tqacc::SPixelGray8> reader(image);
  std::vector<uint8_t> out;
  for (uint64_t y = 0; y < image.heightInPixel(); ++y) {
    const uint8_t* row = reinterpret_cast<const uint8_t*>(ValueOf(reader.scanlineAt(0, y)));
    out.insert(out.end(), row, row + image.widthInPixel());
  }
  return out;
}

CImage2D Gray8(uint32_t w, uint32_t h, uint8_t value) {
  CImage2D image = InRAM(w, h, tqacc::GRAY8);
  Put(image, std::vector<tqacc::SPixelGray8>(size_t(w) * h, tqacc::SPixelGray8{value}));
  return image;
}

class AccImage2DUint8 : public tqacctest::CAnalyzerRegistryFixture {
 protected:
  void SetUp() override {
    tqacctest::CAnalyzerRegistryFixture::SetUp();
    // The window 90..130 unless a test registers other answers.
    RegisterFake("STATS", {{"Avg", 100.0f}, {"StdDev", 999.0f}, {"Min", 0.0f}, {"Max", 1000.0f}}, true, nullptr);
    RegisterFake("STDDEV", {{"StdDev", 10.0f}}, false, &m_stddevParameters);
  }
  void Replace(const char* name, const Entries& answer, tqcore::CProperties* pStarted) {
    tqacc::CImage2DAnalyzer* existing = registry().itemByName(name);
    if (nullptr != existing) {
      ASSERT_FALSE(registry().itemRemove(existing->id()).isError());
    }
    RegisterFake(name, answer, 0 == std::strcmp(name, "STATS"), pStarted);
  }
  // An analyzer whose every result set carries the answer; it keeps the parameters it was
  // started with. The "STATS" fake stops its chain, the "STDDEV" fake repeats its completion
  // as long as its model is polled.
  void RegisterFake(const std::string& name, const Entries& answer, bool stopChain, tqcore::CProperties* pStarted) {
    tqacc::CImage2DAnalyzerBuilder builder;
    builder.setName(name);
    for (int t = 0; t < int(CImage2DAnalyzer::kHANDLER_COUNT); ++t)
      builder.set(tqacc::PixelType(t), [](CImage2DAnalyzer::DataPackage&) -> tqcore::CExpected<bool> { return true; });
    tqacc::CCSImage2DAnalyzerRegistry* pRegistry = &registry();
    builder.onStartUp([=](CImage2DModel& model, const CImage2DAnalyzer::ResultEmitter& emit,
                          const tqcore::CProperties& parameters, uint64_t value,
                          const CImage2DAnalyzer::TileSelector& tsh,
                          const CImage2DAnalyzer::SubImageSelector& ssh) -> tqcore::CExpected<uint64_t> {
      if (nullptr != pStarted) *pStarted = parameters;
      auto done = [=](CImage2DModel& m, const std::vector<tqcore::CProperties>& sets,
                      const std::vector<tqcore::CBuffer>& buffers, const std::vector<CImage2D>& images) {
        std::vector<tqcore::CProperties> filled = sets;
        for (tqcore::CProperties& set : filled)
          for (const auto& [key, v] : answer) (void)tqcore::PSet<float>(set, key, v);
        emit(m, filled, buffers, images);
        if (stopChain) m.analysisExecutorStopChain();
      };
      return model.requestAnalysis(pRegistry->itemByName(name), done, parameters, value, tsh, ssh);
    });
    ASSERT_FALSE(builder.build().isError());
  }
  bool TemporaryRegistered() { return nullptr != registry().itemByName("REALIMG2UINT8"); }

  tqcore::CProperties m_stddevParameters;
};

const std::pair<const char*, Convert> kVariants[] = {{"sequential", CImage2DUtility::ImgTouint8},
                                                     {"tiles", CImage2DUtility::ImgTouint8Anal}};

TEST_F(AccImage2DUint8, Real32WindowFromBothStatistics) {
  const std::vector<tqacc::SPixelF32> values = {{85.0f}, {90.0f}, {100.0f}, {110.0f}, {129.9f}, {130.0f}, {200.0f}};
  const std::vector<uint8_t> expected = {0, 0, 63, 127, 254, 255, 255};
  for (const auto& [label, convert] : kVariants) {
    SCOPED_TRACE(label);
    CImage2D src = InRAM(7, 1, tqacc::REAL32);
    Put(src, values);
    CImage2D dst = Gray8(7, 1, 77);
    m_stddevParameters = tqcore::CProperties();
    EXPECT_TRUE(ValueOf(convert(dst, src)));
    EXPECT_EQ(expected, Bytes(dst));
    // "STDDEV" starts from what "STATS" found.
    EXPECT_EQ(100.0f, tqcore::PGet<float>(m_stddevParameters, "Avg", 0.0f));
    EXPECT_EQ(1000.0f, tqcore::PGet<float>(m_stddevParameters, "Max", 0.0f));
    EXPECT_FALSE(TemporaryRegistered());
  }
}

// One pixel of each source type; without "StdDev" the window is Min..Max = 0..10.
TEST_F(AccImage2DUint8, EachSourceTypeEntersTheStretch) {
  Replace("STATS", {{"Min", 0.0f}, {"Max", 10.0f}}, nullptr);
  Replace("STDDEV", {}, nullptr);
  struct SCase {
    tqacc::PixelType type;
    std::vector<uint8_t> raw;
    uint8_t expected;
  };
  auto bytesOf = [](const auto& v) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&v);
    return std::vector<uint8_t>(p, p + sizeof(v));
  };
  const SCase cases[] = {
      {tqacc::REAL32, bytesOf(tqacc::SPixelF32{5.0f}), 127},
      {tqacc::REAL64, bytesOf(tqacc::SPixelF64{5.0}), 127},
      {tqacc::CPXF32, bytesOf(tqacc::SPixelComplexF32{{3.0f, 4.0f}}), 127},
      {tqacc::CPXF64, bytesOf(tqacc::SPixelComplexF64{{3.0, 4.0}}), 127},
      {tqacc::REAL32, bytesOf(tqacc::SPixelF32{std::nanf("")}), 0},
      // GRAY16 is stretched like the real types, not cut to its low byte.
      {tqacc::GRAY16, bytesOf(tqacc::SPixelGray16{5}), 127},
      {tqacc::GRAY16, bytesOf(tqacc::SPixelGray16{0x1234}), 255},
      {tqacc::GRAY8, bytesOf(tqacc::SPixelGray8{201}), 201},
  };
  for (const auto& [label, convert] : kVariants) {
    for (const SCase& c : cases) {
      SCOPED_TRACE(std::string(label) + " type " + std::to_string(int(c.type)));
      CImage2D src = InRAM(1, 1, c.type);
      tqacc::CImage2DWriter writer(src);
      std::memcpy(ValueOf(writer.scanlineAt(0, 0)), c.raw.data(), c.raw.size());
      CImage2D dst = Gray8(1, 1, 77);
      EXPECT_TRUE(ValueOf(convert(dst, src)));
      EXPECT_EQ(std::vector<uint8_t>{c.expected}, Bytes(dst));
    }
  }
}

TEST_F(AccImage2DUint8, ChecksInTheirOrderLeaveTheDestinationUnchanged) {
  struct SCase {
    uint32_t dw, dh;
    tqacc::PixelType dstType, srcType;
    bool tiles;
    const char* message;
  };
  const SCase cases[] = {
      {5, 5, tqacc::GRAY8, tqacc::REAL32, false, "Images with non equal widths."},
      {4, 5, tqacc::REAL32, tqacc::RGB24, false, "Images with non equal heights."},
      {4, 4, tqacc::REAL32, tqacc::RGB24, false, "Destination images pixel type must be real GRAY8."},
      {4, 4, tqacc::GRAY8, tqacc::RGB24, false,
       "Only GRAY8, GRAY16, REAL32, REAL64, CPXF32, CPXF64 input real images allowed."},
      {4, 4, tqacc::REAL32, tqacc::REAL32, true, "Destination images pixel type must be real GRAY8."},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.message);
    CImage2D src = InRAM(4, 4, c.srcType);
    CImage2D dst = InRAM(c.dw, c.dh, c.dstType);
    tqacc::CImage2DWriter writer(dst);
    std::memset(ValueOf(writer.scanlineAt(0, 0)), 0x5a, tqacc::PixelSize(c.dstType, 1));
    // The instance is the caller's choice: the source's type is checked all the same.
    const std::string error = ErrorOf(c.tiles ? tqacc::realImg2uint8Anal<tqacc::SPixelF32>(dst, src)
                                              : tqacc::realImg2uint8<tqacc::SPixelF32>(dst, src));
    EXPECT_EQ(c.message, error);
    EXPECT_EQ(0x5a, *ValueOf(writer.scanlineAt(0, 0)));
  }
  for (const auto& [label, convert] : kVariants) {
    CImage2D rgb = InRAM(4, 4, tqacc::RGB24);
    CImage2D dst = Gray8(4, 4, 0);
    EXPECT_EQ("Unsupported pixel type", ErrorOf(convert(dst, rgb))) << label;
  }
  EXPECT_FALSE(TemporaryRegistered());
}

TEST_F(AccImage2DUint8, StatisticsFailuresAreTheResult) {
  CImage2D src = InRAM(8, 8, tqacc::REAL32);
  for (const auto& [label, convert] : kVariants) {
    CImage2D dst = Gray8(8, 8, 0);
    ASSERT_FALSE(registry().itemRemove(registry().itemByName("STDDEV")->id()).isError());
    EXPECT_EQ("Analyzer not found", ErrorOf(convert(dst, src))) << label;
    ASSERT_FALSE(registry().itemRemove(registry().itemByName("STATS")->id()).isError());
    EXPECT_EQ("Analyzer not found", ErrorOf(convert(dst, src))) << label;
    EXPECT_FALSE(TemporaryRegistered());
    RegisterFake("STATS", {{"Avg", 100.0f}}, true, nullptr);
    RegisterFake("STDDEV", {{"StdDev", 10.0f}}, false, nullptr);
  }
  // A start-up that schedules nothing leaves nothing that could complete.
  ASSERT_FALSE(registry().itemRemove(registry().itemByName("STATS")->id()).isError());
  tqacc::CImage2DAnalyzerBuilder idle;
  idle.setName("STATS").onStartUp([](CImage2DModel&, const CImage2DAnalyzer::ResultEmitter&,
                                     const tqcore::CProperties&, uint64_t, const CImage2DAnalyzer::TileSelector&,
                                     const CImage2DAnalyzer::SubImageSelector&) -> tqcore::CExpected<uint64_t> {
    return uint64_t(0);
  });
  ASSERT_FALSE(idle.build().isError());
  for (const auto& [label, convert] : kVariants) {
    CImage2D dst = Gray8(8, 8, 0);
    EXPECT_EQ("Analysis STATS ended without a result", ErrorOf(convert(dst, src))) << label;
  }
}

TEST_F(AccImage2DUint8, SequentialAndTilesAgreeOnALargeImage) {
  const uint32_t w = 5000, h = 3000;
  std::vector<tqacc::SPixelF32> values(size_t(w) * h);
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> spread(80.0f, 140.0f);
  for (tqacc::SPixelF32& v : values) v.f4Px = spread(rng);
  CImage2D src = InRAM(w, h, tqacc::REAL32);
  Put(src, values);
  CImage2D sequential = Gray8(w, h, 1);
  CImage2D tiles = Gray8(w, h, 2);
  EXPECT_TRUE(ValueOf(CImage2DUtility::ImgTouint8(sequential, src)));
  EXPECT_TRUE(ValueOf(CImage2DUtility::ImgTouint8Anal(tiles, src)));
  const std::vector<uint8_t> a = Bytes(sequential), b = Bytes(tiles);
  ASSERT_EQ(a.size(), b.size());
  EXPECT_EQ(0, std::memcmp(a.data(), b.data(), a.size()));
  // The per-pixel rule with the statistics read from the property set, at a few places.
  tqcore::CProperties stats;
  (void)tqcore::PSet<float>(stats, "Avg", 100.0f);
  (void)tqcore::PSet<float>(stats, "StdDev", 10.0f);
  (void)tqcore::PSet<float>(stats, "Min", 0.0f);
  (void)tqcore::PSet<float>(stats, "Max", 1000.0f);
  for (size_t i = 0; i < a.size(); i += 7919)
    ASSERT_EQ(tqacc::Pixel2uint8<tqacc::SPixelGray8>(values[i], stats).btPx, a[i]) << i;
  EXPECT_FALSE(TemporaryRegistered());
}

// The tile step writes only where source and destination overlap.
TEST_F(AccImage2DUint8, TilesAreClippedToSourceAndDestination) {
  struct SCase {
    uint32_t sw, sh, dw, dh;
  };
  const SCase cases[] = {{300, 200, 410, 260}, {300, 200, 120, 90}, {1500, 1100, 1501, 1099}};
  for (const SCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.dw) + "x" + std::to_string(c.dh));
    CImage2D src = InRAM(c.sw, c.sh, tqacc::REAL32);
    Put(src, std::vector<tqacc::SPixelF32>(size_t(c.sw) * c.sh, tqacc::SPixelF32{110.0f}));
    CImage2D dst = Gray8(c.dw, c.dh, 77);
    EXPECT_TRUE(ValueOf(tqacc::realImg2uint8Anal<tqacc::SPixelF32>(dst, src)));
    const std::vector<uint8_t> out = Bytes(dst);
    for (uint32_t y = 0; y < c.dh; ++y)
      for (uint32_t x = 0; x < c.dw; ++x)
        ASSERT_EQ((x < c.sw && y < c.sh) ? 127 : 77, out[size_t(y) * c.dw + x]) << x << "," << y;
  }
}

TEST_F(AccImage2DUint8, TheTemporaryAnalyzerGoesOnEveryPath) {
  // A source type without a tile handler: every tile fails, the first failure is the result.
  CImage2D src = InRAM(64, 64, tqacc::RGBF32);
  CImage2D dst = Gray8(64, 64, 0);
  EXPECT_EQ("Unsupported type", ErrorOf(tqacc::realImg2uint8Anal<tqacc::SPixelF32>(dst, src)));
  EXPECT_FALSE(TemporaryRegistered());
  // The next conversion can register it again.
  CImage2D real = InRAM(64, 64, tqacc::REAL32);
  EXPECT_TRUE(ValueOf(CImage2DUtility::ImgTouint8Anal(dst, real)));
  EXPECT_FALSE(TemporaryRegistered());

  // A name taken by someone else is the registry's refusal; that analyzer stays.
  tqacc::CImage2DAnalyzerBuilder other;
  other.setName("REALIMG2UINT8");
  ASSERT_FALSE(other.build().isError());
  EXPECT_EQ("Analyzer with that name already registred", ErrorOf(CImage2DUtility::ImgTouint8Anal(dst, real)));
  EXPECT_TRUE(TemporaryRegistered());
}

}  // namespace
