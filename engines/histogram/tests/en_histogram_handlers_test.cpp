// The package handlers of "HISTOGRAM": bins per family (table of small pieces with exact-size
// buffers), counts that continue from piece to piece, refused types and parameters, and the
// buffer checks that report through the abort handler.
#include <cfloat>
#include <cmath>
#include <limits>

#include "en_histogram_fixture.h"

namespace enhisttest {
namespace {

struct SHandlerCase {
  const char* what;
  tqacc::PixelType type;
  std::vector<unsigned char> bytes;  // the pixels of a one-row piece
  std::vector<std::pair<const char*, float>> floats;
  std::vector<std::pair<const char*, int32_t>> ints;
  std::vector<std::pair<const char*, Vec3f>> vectors;
  bool skipBlack;
  uint64_t bufferBytes;
  Counts counts;
  int32_t nPx;
  int32_t nChannels;
};

template <typename T>
std::vector<unsigned char> BytesOf(std::initializer_list<T> values) {
  std::vector<unsigned char> b(values.size() * sizeof(T));
  std::memcpy(b.data(), values.begin(), b.size());
  return b;
}

class Histogram : public CHistogramHandlers {};

TEST_F(Histogram, HandlersBinEveryFamily) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<std::pair<const char*, float>> range0to100 = {{"Min", 0.0f}, {"Max", 100.0f}};
  const std::vector<std::pair<const char*, int32_t>> bins4096 = {{"NBins", 4096}};
  const uint64_t kScalar = 4 * 4096, kColour = 3072;
  const SHandlerCase cases[] = {
      {"GRAY8 over 256 bins", tqacc::GRAY8, {0, 1, 128, 254, 255}, {{"Min", 0.0f}, {"Max", 255.0f}},
       {{"NBins", 256}}, {}, false, 4 * 256, {{0, 1}, {1, 1}, {128, 1}, {254, 1}, {255, 1}}, 5, 1},
      {"GRAY8 with the default bin count uses 256", tqacc::GRAY8, {255, 7}, {{"Min", 0.0f}, {"Max", 255.0f}}, {}, {},
       false, 4 * 256, {{7, 1}, {255, 1}}, 2, 1},
      {"GRAY8 below Min takes the first bin", tqacc::GRAY8, {3, 200}, {{"Min", 10.0f}, {"Max", 20.0f}},
       {{"NBins", 256}}, {}, false, 4 * 256, {{0, 1}, {255, 1}}, 2, 1},
      {"GRAY16 up to the last bin", tqacc::GRAY16, BytesOf<uint16_t>({0, 17, 65535}), {{"Min", 0.0f}, {"Max", 65535.0f}},
       bins4096, {}, false, kScalar, {{0, 1}, {1, 1}, {4095, 1}}, 3, 0},
      {"GRAY16 below Min clamped", tqacc::GRAY16, BytesOf<uint16_t>({5}), {{"Min", 100.0f}, {"Max", 200.0f}},
       {{"NBins", 16}}, {}, false, 4 * 16, {{0, 1}}, 1, 0},
      {"REAL32 equal to Min and Max", tqacc::REAL32, BytesOf<float>({5, 5}), {{"Min", 5.0f}, {"Max", 5.0f}},
       {{"NBins", 8}}, {}, false, 4 * 8, {{0, 2}}, 2, 0},
      {"REAL32 Max lands on the last bin", tqacc::REAL32, BytesOf<float>({0, 5, 100}), range0to100, bins4096, {},
       false, kScalar, {{0, 1}, {204, 1}, {4095, 1}}, 3, 0},
      {"REAL32 non-finite samples skipped", tqacc::REAL32, BytesOf<float>({nan, inf, -inf, 50}), range0to100,
       bins4096, {}, false, kScalar, {{2048, 1}}, 1, 0},
      {"REAL32 outside the range clamped", tqacc::REAL32, BytesOf<float>({-1e30f, -3, 1e30f}), range0to100, bins4096,
       {}, false, kScalar, {{0, 2}, {4095, 1}}, 3, 0},
      {"REAL32 NaN range bins nothing", tqacc::REAL32, BytesOf<float>({1, 2}), {{"Min", nan}, {"Max", 1.0f}},
       {{"NBins", 4}}, {}, false, 16, {}, 0, 0},
      {"REAL32 without parameters", tqacc::REAL32, BytesOf<float>({1, -7}), {}, {}, {}, false, kScalar, {{0, 2}}, 2, 0},
      {"REAL64 in double precision", tqacc::REAL64, BytesOf<double>({100, 50, 1e300}), range0to100, bins4096, {},
       false, kScalar, {{2048, 1}, {4095, 2}}, 3, 0},
      {"CPXF32 magnitudes", tqacc::CPXF32, BytesOf<float>({3, 4, nan, 1, 3e38f, 3e38f}), range0to100, bins4096, {},
       false, kScalar, {{204, 1}}, 1, 0},
      {"CPXI16 magnitudes, extreme pair exact", tqacc::CPXI16, BytesOf<int16_t>({3, 4, -32768, -32768}),
       {{"Min", 46340.5f}, {"Max", 46341.5f}}, {{"NBins", 4}}, {}, false, 16, {{0, 1}, {1, 1}}, 2, 0},
      {"RGBA, black skipped but counted", tqacc::RGBA, {0, 0, 0, 255, 0, 0, 1, 0}, {}, {}, {}, true, kColour,
       {{0, 1}, {256, 1}, {513, 1}}, 2, 3},
      {"RGBA, black counted", tqacc::RGBA, {0, 0, 0, 255}, {}, {}, {}, false, kColour, {{0, 1}, {256, 1}, {512, 1}},
       1, 3},
      {"ABGR byte order", tqacc::ABGR, {255, 10, 20, 30}, {}, {}, {}, false, kColour, {{30, 1}, {276, 1}, {522, 1}}, 1,
       3},
      {"RGB24 byte order", tqacc::RGB24, {10, 20, 30}, {}, {}, {}, false, kColour, {{10, 1}, {276, 1}, {542, 1}}, 1, 3},
      {"BGR24 byte order", tqacc::BGR24, {10, 20, 30}, {}, {}, {}, false, kColour, {{30, 1}, {276, 1}, {522, 1}}, 1, 3},
      {"RGBF32 unit range", tqacc::RGBF32, BytesOf<float>({0.5f, 0.5f, 0.5f}), {}, {},
       {{"vRGBMin", Vec3f{0, 0, 0}}, {"vRGBMax", Vec3f{1, 1, 1}}}, false, kColour, {{127, 1}, {383, 1}, {639, 1}}, 1, 3},
      {"RGBF32 ends of the range", tqacc::RGBF32, BytesOf<float>({100, 150, 200}), {}, {},
       {{"vRGBMin", Vec3f{100, 100, 100}}, {"vRGBMax", Vec3f{200, 200, 200}}}, false, kColour,
       {{0, 1}, {383, 1}, {767, 1}}, 1, 3},
      {"RGBF32 outside the range stays in its block", tqacc::RGBF32, BytesOf<float>({-5, 1e9f, inf, nan, 1, 1}), {}, {},
       {}, false, kColour, {{0, 1}, {511, 1}, {767, 1}}, 1, 3},
      {"RGBF32 zero ranges", tqacc::RGBF32, BytesOf<float>({5, 6, 4}), {}, {},
       {{"vRGBMin", Vec3f{5, 5, 5}}, {"vRGBMax", Vec3f{5, 5, 5}}}, false, kColour, {{0, 1}, {511, 1}, {512, 1}}, 1, 3},
      {"RGBF32 black skipped", tqacc::RGBF32, BytesOf<float>({0, 0, 0, 0, 0, 255}), {}, {}, {}, true, kColour,
       {{0, 1}, {256, 1}, {767, 1}}, 2, 3},
  };
  for (const SHandlerCase& k : cases) {
    SCOPED_TRACE(k.what);
    const uint32_t depth = InRAM(1, 1, k.type).info().uDepthInBytes;
    const CImage2D piece = ImageOf(uint32_t(k.bytes.size() / depth), 1, k.type, k.bytes.data());
    tqcore::CProperties slot;
    for (const auto& [key, value] : k.floats) Set<float>(slot, key, value);
    for (const auto& [key, value] : k.ints) Set<int32_t>(slot, key, value);
    for (const auto& [key, value] : k.vectors) Set<Vec3f>(slot, key, value);
    if (k.skipBlack) Set<bool>(slot, "HistogramRGB_SkipBlack", true);
    std::string counters;
    ASSERT_EQ("", ErrorOf(RunHandler(piece, slot, k.bufferBytes, &counters)));
    EXPECT_EQ(k.counts, CountsOf(counters));
    EXPECT_EQ(k.nPx, Get<int32_t>(slot, "NPx"));
    EXPECT_EQ(k.nChannels, Get<int32_t>(slot, "NChannels"));
  }
}

TEST_F(Histogram, ParameterStepInsertsItsDefaults) {
  tqcore::CProperties slot;
  const uint8_t grey[1] = {9};
  ASSERT_EQ("", ErrorOf(RunHandler(ImageOf(1, 1, tqacc::GRAY8, grey), slot, 4 * 256)));
  // The slot keeps the inserted 4096 bins, though a GRAY8 piece uses 256.
  EXPECT_EQ(4096, Get<int32_t>(slot, "NBins"));
  EXPECT_EQ(FLT_MAX, Get<float>(slot, "Max"));
  EXPECT_EQ(-FLT_MAX, Get<float>(slot, "Min"));
  EXPECT_TRUE(slot.contains("Avg"));
  EXPECT_FALSE(slot.contains("vRGBMin"));

  tqcore::CProperties colour;
  const float rgb[3] = {1, 2, 3};
  ASSERT_EQ("", ErrorOf(RunHandler(ImageOf(1, 1, tqacc::RGBF32, rgb), colour, 3072)));
  EXPECT_EQ(255.0f, Get<Vec3f>(colour, "vRGBMax").m_v[2]);
  EXPECT_TRUE(colour.contains("vRGBMin"));
}

TEST_F(Histogram, CountsContinueOverPiecesOfOneSlot) {
  std::vector<float> a(100, 1.0f), b(50, 99.0f);
  tqcore::CProperties slot;
  Set<float>(slot, "Min", 0.0f);
  Set<float>(slot, "Max", 100.0f);
  Set<int32_t>(slot, "NBins", 4);
  Set<int32_t>(slot, "NPx", 0);
  std::string counters(16, '\0');
  ASSERT_EQ("", ErrorOf(RunHandler(ImageOf(10, 10, tqacc::REAL32, a.data()), slot, 16, &counters)));
  ASSERT_EQ("", ErrorOf(RunHandler(ImageOf(5, 10, tqacc::REAL32, b.data()), slot, 16, &counters)));
  EXPECT_EQ(150, Get<int32_t>(slot, "NPx"));
  EXPECT_EQ((Counts{{0, 100}, {3, 50}}), CountsOf(counters));
}

TEST_F(Histogram, PiecesAreVisitedOverTheirOwnAreaOnly) {
  // A 4 x 4 image whose inner 2 x 2 view holds the only non-zero samples; then a piece taller
  // than the row table.
  std::vector<uint8_t> grey(16, 0);
  grey[5] = grey[6] = grey[9] = grey[10] = 200;
  const CImage2D sub = ValueOf(ImageOf(4, 4, tqacc::GRAY8, grey.data()).subImage(1, 1, 2, 2));
  tqcore::CProperties slot;
  Set<float>(slot, "Min", 0.0f);
  Set<float>(slot, "Max", 255.0f);
  Set<int32_t>(slot, "NBins", 256);
  std::string counters;
  ASSERT_EQ("", ErrorOf(RunHandler(sub, slot, 1024, &counters)));
  EXPECT_EQ((Counts{{200, 4}}), CountsOf(counters));

  const uint32_t rows = 20000;
  std::vector<uint8_t> tall(rows, 1);
  tqcore::CProperties tallSlot = slot;
  Set<int32_t>(tallSlot, "NPx", 0);
  counters.clear();
  ASSERT_EQ("", ErrorOf(RunHandler(ImageOf(1, rows, tqacc::GRAY8, tall.data()), tallSlot, 1024, &counters)));
  EXPECT_EQ(int32_t(rows), Get<int32_t>(tallSlot, "NPx"));
  EXPECT_EQ((Counts{{1, rows}}), CountsOf(counters));
}

TEST_F(Histogram, RefusalsLeaveSlotAndCountersAlone) {
  struct SRefusal {
    const char* what;
    CImage2D piece;
    int32_t nBins;
    const char* error;
  };
  const float real[1] = {1};
  const SRefusal refusals[] = {
      {"CPXI32", InRAM(2, 2, tqacc::CPXI32), 16, "Not implemented"},
      {"CPXU16", InRAM(2, 2, tqacc::CPXU16), 16, "Not implemented"},
      {"CPXU32", InRAM(2, 2, tqacc::CPXU32), 16, "Not implemented"},
      {"RGB16", InRAM(2, 2, tqacc::RGB16), 16, "Not implemented"},
      {"no bins", ImageOf(1, 1, tqacc::REAL32, real), 0, "NBins must be at least 1"},
      {"negative bins", ImageOf(1, 1, tqacc::REAL32, real), -3, "NBins must be at least 1"},
  };
  for (const SRefusal& r : refusals) {
    SCOPED_TRACE(r.what);
    tqcore::CProperties slot;
    Set<int32_t>(slot, "NBins", r.nBins);
    std::string counters;
    EXPECT_EQ(r.error, ErrorOf(RunHandler(r.piece, slot, 64, &counters)));
    EXPECT_FALSE(slot.contains("NChannels"));
    EXPECT_EQ(Counts{}, CountsOf(counters));
  }
  // A NIL piece: the error comes back before any counter or count changes.
  tqacc::CImage2DAnalyzer::DataPackage package;
  tqcore::CHeapBuffer buffer = tqcore::CHeapBuffer::Create(16384, 0, tqcore::CCoreTrace::Empty(), __LINE__);
  tqcore::CUnsafeBufferWriter(buffer).nopWrite(16384);
  package.buffer = buffer;
  EXPECT_EQ("Unbound pixel reader", ErrorOf(tq_en_histogram::CImage2DHandlers::REAL4(package)));
  EXPECT_FALSE(package.properties.contains("NChannels"));
}

TEST_F(Histogram, TooSmallBuffersAreBugReports) {
  const float real[1] = {1};
  const uint8_t rgb[3] = {1, 2, 3};
  struct SBufferCase {
    const char* what;
    CImage2D piece;
    uint64_t bytes;
    const char* message;
    const char* condition;
  };
  const SBufferCase cases[] = {
      {"no buffer", ImageOf(1, 1, tqacc::REAL32, real), 0, "Pointer to buffer is NULL", "nullptr == puHist"},
      {"below four bytes per bin", ImageOf(1, 1, tqacc::REAL32, real), 4 * 4095, "Invalid capacity",
       "sizeof(uint32_t) * iNBins > dp.bufOut.capacityInBytes()"},
      {"below the three colour blocks", ImageOf(1, 1, tqacc::RGB24, rgb), 3068, "Invalid capacity", nullptr},
  };
  for (const SBufferCase& k : cases) {
    SCOPED_TRACE(k.what);
    tqcore::CProperties slot;
    EXPECT_REPORT_COND((void)RunHandler(k.piece, slot, k.bytes), k.message, k.condition);
    EXPECT_FALSE(slot.contains("NChannels"));
  }
}

TEST_F(Histogram, RegistersOnceAndTeardownRemovesIt) {
  EXPECT_NO_REPORT(tq_acc_plugin_init());
  tqacc::CImage2DAnalyzer* analyzer = Analyzers().itemByName("HISTOGRAM");
  ASSERT_NE(nullptr, analyzer);
  EXPECT_TRUE(static_cast<bool>(analyzer->startUpHandler()));
  for (tqacc::PixelType type : {tqacc::UNDEF, tqacc::ABGR, tqacc::RGBA, tqacc::CPXF32, tqacc::CPXI16, tqacc::CPXU16,
                                tqacc::CPXI32, tqacc::CPXU32, tqacc::GRAY16, tqacc::GRAY8, tqacc::REAL32, tqacc::REAL64,
                                tqacc::RGB16, tqacc::RGB24, tqacc::BGR24, tqacc::RGBF32})
    EXPECT_TRUE(static_cast<bool>(analyzer->handlerForImageType(type))) << tqacc::PixelTypeToString(type);
  for (tqacc::PixelType type : {tqacc::CPXF64, tqacc::CH4F32, tqacc::LYNU08, tqacc::LYNU16, tqacc::LYNF32, tqacc::HSI})
    EXPECT_FALSE(static_cast<bool>(analyzer->handlerForImageType(type))) << tqacc::PixelTypeToString(type);
  tq_acc_plugin_teardown();
  EXPECT_EQ(nullptr, Analyzers().itemByName("HISTOGRAM"));
  EXPECT_NO_REPORT(tq_acc_plugin_teardown());
  tq_acc_plugin_init();
  EXPECT_NE(nullptr, Analyzers().itemByName("HISTOGRAM"));
}

}  // namespace
}  // namespace enhisttest
