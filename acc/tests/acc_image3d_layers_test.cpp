// Layer processing of the band stack: the iterator in both modes, clearing, copying, comparing,
// the zero test and the tiled processing.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "acc_image2d_loader.h"
#include "acc_image2d_tgx.h"
#include "acc_image3d.h"
#include "acc_image3d_support.h"
#include "core_properties.h"
#include "core_property_io.h"
#include "math_type_system.h"
#include "math_vec_inlines.h"
#include "tq_test.h"

namespace {

using namespace tqacc3dtest;
using DataPackage = tqacc::CImage2DAnalyzer::DataPackage;

TEST(AccImage3DLayers, SequentialRunsInSelectionOrder) {
  CImage3D stack = NumberedStack(3, 2, 2, tqacc::GRAY8);
  std::vector<uint64_t> seen;
  std::vector<uint64_t> progress;
  const auto fn = [&](DataPackage& package, uint64_t z) {
    seen.push_back(z);
    EXPECT_EQ(BytesOf(stack.imageAtLayer(z)), BytesOf(package.imgInput));
    EXPECT_TRUE(package.imgOutput.isNIL());
    return z != 1;
  };
  const auto onProgress = [&](const tqcore::CProgressInfo& info) {
    EXPECT_EQ(3u, info.uProgressTotal);
    progress.push_back(info.uProgressCur);
    return true;
  };
  EXPECT_EQ(2u, ValueOf(stack.forEachLayer(fn, CImage3D::kSEQUENTIAL, 0, onProgress)));
  EXPECT_EQ((std::vector<uint64_t>{0, 1, 2}), seen);
  EXPECT_EQ((std::vector<uint64_t>{0, 2}), progress);
  seen.clear();
  const auto twoThenZero = [](std::vector<uint64_t>& list) {
    list = {2, 0};
    return true;
  };
  EXPECT_EQ(2u, ValueOf(stack.forLayers(twoThenZero, fn, CImage3D::kSEQUENTIAL, 0, nullptr)));
  EXPECT_EQ((std::vector<uint64_t>{2, 0}), seen);
}

TEST(AccImage3DLayers, SelectionsThatGiveNothing) {
  const CImage3D stack = NumberedStack(2, 2, 2, tqacc::GRAY8);
  bool nil = false;
  const auto five = [](std::vector<uint64_t>& list) {
    list.push_back(5);
    return true;
  };
  const auto record = [&](DataPackage& package, uint64_t) {
    nil = package.imgInput.isNIL();
    return true;
  };
  EXPECT_EQ(1u, ValueOf(stack.forLayers(five, record, CImage3D::kSEQUENTIAL, 0, nullptr)));
  EXPECT_TRUE(nil);
  const auto refuse = [](std::vector<uint64_t>&) { return false; };
  const auto none = [](std::vector<uint64_t>&) { return true; };
  EXPECT_EQ("Layer selection failed", ErrorOf(stack.forLayers(refuse, record, CImage3D::kPARALLEL, 0, nullptr)));
  EXPECT_EQ("No layers", ErrorOf(stack.forLayers(none, record, CImage3D::kPARALLEL, 0, nullptr)));
  EXPECT_EQ("No layers", ErrorOf(CImage3D().forEachLayer(record, CImage3D::kSEQUENTIAL, 0, nullptr)));
}

TEST(AccImage3DLayers, ParallelKeepsAtMostTInFlightAndCountsCompletions) {
  const CImage3D stack = NumberedStack(16, 4, 4, tqacc::REAL32);
  for (uint32_t mode : {1u, 7u}) {
    std::atomic<int> inFlight{0}, most{0};
    std::vector<uint64_t> progress;
    const auto fn = [&](DataPackage&, uint64_t z) {
      const int now = ++inFlight;
      int seen = most.load();
      while (now > seen && !most.compare_exchange_weak(seen, now)) {
      }
      for (int i = 0; i < 1000; ++i) std::this_thread::yield();
      --inFlight;
      return 0 == z % 2;
    };
    const auto onProgress = [&](const tqcore::CProgressInfo& info) {
      EXPECT_EQ(16u, info.uProgressTotal);
      progress.push_back(info.uProgressCur);
      return true;
    };
    EXPECT_EQ(8u, ValueOf(stack.forEachLayer(fn, static_cast<CImage3D::LayerProcessingMode>(mode), 2, onProgress)));
    EXPECT_LE(most.load(), 2);
    std::vector<uint64_t> expected(16);
    for (uint64_t i = 0; i < 16; ++i) expected[i] = i + 1;
    EXPECT_EQ(expected, progress);
  }
  // One task at a time starts the layers in selection order.
  std::vector<uint64_t> order;
  std::mutex lock;
  const auto note = [&](DataPackage&, uint64_t z) {
    std::lock_guard<std::mutex> guard(lock);
    order.push_back(z);
    return true;
  };
  EXPECT_EQ(16u, ValueOf(stack.forEachLayer(note, CImage3D::kPARALLEL, 1, nullptr)));
  EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
  EXPECT_EQ(16u, order.size());
}

TEST(AccImage3DLayers, ExceptionOfAParallelLayerIsABugReport) {
  const CImage3D stack = NumberedStack(3, 2, 2, tqacc::GRAY8);
  const auto thrower = [](DataPackage&, uint64_t z) -> bool {
    if (1 == z) throw std::runtime_error("layer one broke");
    return true;
  };
  EXPECT_REPORT((void)stack.forEachLayer(thrower, CImage3D::kPARALLEL, 0, nullptr), "layer one broke");
  EXPECT_THROW((void)stack.forEachLayer(thrower, CImage3D::kSEQUENTIAL, 0, nullptr), std::runtime_error);
}

// The bytes of a 1 x 1 layer of each type after PixelClear(255), read from its TGX raster.
TEST(AccImage3DLayers, ClearBuildsPixelsFromTheValue) {
  struct SCase {
    tqacc::PixelType type;
    std::string bytes;
  };
  const SCase cases[] = {
      {tqacc::RGB16, "\x60\xfc"},
      {tqacc::GRAY8, "\xff"},
      {tqacc::GRAY16, std::string("\xff\x00", 2)},
      {tqacc::RGB24, std::string("\xff\x00\x00", 3)},
      {tqacc::BGR24, std::string("\x00\x00\xff", 3)},
      {tqacc::RGBA, std::string("\xff\x00\x00\x00", 4)},
      {tqacc::ABGR, std::string("\xff\x00\x00\x00", 4)},
      {tqacc::REAL32, std::string("\x00\x00\x7f\x43", 4)},
      {tqacc::CPXF32, std::string("\x00\x00\x7f\x43\x00\x00\x00\x00", 8)},
      {tqacc::CPXI16, std::string("\xff\x00\x00\x00", 4)},
      {tqacc::CPXU32, std::string("\xff\x00\x00\x00\x00\x00\x00\x00", 8)},
  };
  const std::string dir = tqtest::TempDir();
  for (const SCase& c : cases) {
    SCOPED_TRACE(tqacc::PixelTypeToString(c.type));
    CImage3D stack = StackOf({InRAM(1, 1, c.type), InRAM(1, 1, c.type)});
    EXPECT_TRUE(ValueOf(CImage3D::PixelClear(stack, 255)));
    const std::string file = dir + "/clear-" + tqacc::PixelTypeToString(c.type) + ".tgx";
    ASSERT_FALSE(tqacc::CImage2DSaveTGX(file.c_str(), stack.imageAtLayer(1)).isError());
    EXPECT_EQ(c.bytes, Slurp(file));
  }
}

TEST(AccImage3DLayers, ClearThenZeroTestForEveryPlainType) {
  for (uint32_t code = tqacc::RGB16; code <= tqacc::RGBF32; ++code) {
    const auto type = static_cast<tqacc::PixelType>(code);
    SCOPED_TRACE(tqacc::PixelTypeToString(type));
    CImage3D stack = StackOf({InRAM(3, 2, type), InRAM(3, 2, type)});
    ASSERT_TRUE(ValueOf(CImage3D::PixelClear(stack, 9)));
    EXPECT_FALSE(ValueOf(stack.isZero()));
    ASSERT_TRUE(ValueOf(CImage3D::PixelClear(stack, 0)));
    EXPECT_EQ(std::string(6 * tqacc::PixelSize(type, 1), '\0'), BytesOf(stack.imageAtLayer(1)));
    EXPECT_TRUE(ValueOf(stack.isZero()));
    tqacc::CImage2DWriter writer(stack.imageAtLayer(1));
    // Every byte of one pixel (a lone low byte of a float is a value that float cannot hold).
    std::memset(writer.unsafeScanlineAt(2, 1), 0x40, tqacc::PixelSize(type, 1));
    EXPECT_FALSE(ValueOf(stack.isZero()));
  }
}

TEST(AccImage3DLayers, ClearModesAndRefusals) {
  for (uint32_t width : {512u, 511u}) {
    CImage3D stack = StackOf({InRAM(width, 512, tqacc::REAL32), InRAM(width, 512, tqacc::REAL32)});
    ASSERT_TRUE(ValueOf(CImage3D::PixelClear(stack, 7)));
    const std::string bytes = BytesOf(stack.imageAtLayer(1));
    const float* p = reinterpret_cast<const float*>(bytes.data());
    EXPECT_TRUE(std::all_of(p, p + width * 512, [](float v) { return 7.0f == v; }));
  }
  CImage3D empty;
  EXPECT_EQ("No layers", ErrorOf(CImage3D::PixelClear(empty, 1)));
  CImage3D layered = StackOf({ValueOf(tqacc::CImage2DCreator::CreateInRAM(tqacc::LYN(2, 2, 3, tqacc::LYNF32),
                                                                          tqcore::CCoreTrace::Empty(), __LINE__))});
  SetBytes(layered.imageAtLayer(0), std::string(48, '\x05'));
  EXPECT_TRUE(ValueOf(CImage3D::PixelClear(layered, 1)));
  EXPECT_EQ(std::string(48, '\x05'), BytesOf(layered.imageAtLayer(0)));
  CImage3D four = StackOf({InRAM(2, 2, tqacc::CH4F32)});
  EXPECT_REPORT((void)CImage3D::PixelClear(four, 1), "Unsupported pixel type");
  // A layer of another type than layer 0 is told and left as it was.
  CImage3D mixed = StackOf({InRAM(2, 2, tqacc::GRAY8), LayerOf(2, 2, tqacc::GRAY16, std::string(8, '\x05'))});
  EXPECT_TRUE(ValueOf(CImage3D::PixelClear(mixed, 3)));
  EXPECT_EQ("\x03\x03\x03\x03", BytesOf(mixed.imageAtLayer(0)));
  EXPECT_EQ(std::string(8, '\x05'), BytesOf(mixed.imageAtLayer(1)));
}

TEST(AccImage3DLayers, CopyConvertsEveryLayerPresentInTheSource) {
  const CImage3D src = StackOf({LayerOf(2, 1, tqacc::GRAY8, "\x01\x02"), LayerOf(2, 1, tqacc::GRAY8, "\x03\x04")});
  CImage3D dst = StackOf({InRAM(2, 1, tqacc::REAL32), InRAM(2, 1, tqacc::REAL32), InRAM(2, 1, tqacc::REAL32)});
  SetBytes(dst.imageAtLayer(2), Raw<float>({9.0f, 9.0f}));
  EXPECT_TRUE(ValueOf(CImage3D::PixelCopy(src, dst)));
  EXPECT_EQ(Raw<float>({3.0f, 4.0f}), BytesOf(dst.imageAtLayer(1)));
  EXPECT_EQ(Raw<float>({9.0f, 9.0f}), BytesOf(dst.imageAtLayer(2)));
  // A source layer that cannot be converted fails the copy.
  const CImage3D broken = StackOf({src.imageAtLayer(0), CImage2D()});
  EXPECT_NE(std::string::npos, ErrorOf(CImage3D::PixelCopy(broken, dst)).find("Layer 1"));
  CImage3D none;
  EXPECT_EQ("No layers", ErrorOf(CImage3D::PixelCopy(src, none)));
}

TEST(AccImage3DLayers, CompareCollectsTheDifferingLayers) {
  const CImage3D a = NumberedStack(6, 3, 2, tqacc::GRAY8);
  EXPECT_TRUE(ValueOf(CImage3D::Compare(a, a)));
  EXPECT_EQ("Image A is NIL", ErrorOf(CImage3D::Compare(CImage3D(), a)));
  EXPECT_EQ("Image B is NIL", ErrorOf(CImage3D::Compare(a, CImage3D())));
  EXPECT_EQ("Different number of layers", ErrorOf(CImage3D::Compare(a, NumberedStack(5, 3, 2, tqacc::GRAY8))));
  CImage3D b = NumberedStack(6, 3, 2, tqacc::GRAY8);
  SetBytes(b.imageAtLayer(4), std::string(6, '\x63'));
  const std::string message = ErrorOf(CImage3D::Compare(a, b));
  EXPECT_EQ(0u, message.find("[imgCompare]: different pixels are")) << message;
  EXPECT_EQ(std::string::npos, message.find('\n'));
  // A layer NIL in one stack only is a difference; NIL in both is not.
  CImage3D holey = StackOf({a.imageAtLayer(0), CImage2D()});
  const CImage3D full = StackOf({a.imageAtLayer(0), a.imageAtLayer(1)});
  EXPECT_EQ("Layer 1 is NIL in one image only", ErrorOf(CImage3D::Compare(full, holey)));
  EXPECT_EQ("Layer 1 is NIL in one image only", ErrorOf(CImage3D::Compare(holey, full)));
  EXPECT_TRUE(ValueOf(CImage3D::Compare(holey, holey)));
}

TEST(AccImage3DLayers, ZeroTestOfSpecialValues) {
  struct SCase {
    tqacc::PixelType type;
    std::string pixel;
    bool zero;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const SCase cases[] = {
      {tqacc::REAL32, Raw<float>({-0.0f}), true},
      {tqacc::REAL32, Raw<float>({nan}), false},
      {tqacc::REAL64, Raw<double>({1e-50}), true},
      {tqacc::CPXF32, Raw<float>({1e-30f, 0.0f}), true},
      {tqacc::RGBA, std::string("\x00\x00\x01\x00", 4), false},
      // The magnitude of (65535, 363) narrowed to 16 bits is 0; the pixel is not.
      {tqacc::CPXU16, Raw<uint16_t>({65535, 363}), false},
      {tqacc::CPXI32, Raw<int32_t>({0, 0}), true},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(tqacc::PixelTypeToString(c.type));
    const CImage3D stack = StackOf({LayerOf(1, 1, c.type, c.pixel)});
    EXPECT_EQ(c.zero, ValueOf(stack.isZero()));
  }
  EXPECT_EQ("Image is NIL", ErrorOf(CImage3D().isZero()));
  for (tqacc::PixelType never : {tqacc::CH4F32, tqacc::HSI})
    EXPECT_FALSE(ValueOf(StackOf({InRAM(1, 1, tqacc::GRAY8), InRAM(1, 1, never)}).isZero()));
}

// The zero test of an all-zero cube of 8 REAL32 layers of 2048 x 2048 keeps no list of zero
// pixels: the child's peak resident size stays below twice the cube.
TEST(AccImage3DLayers, ZeroTestOfALargeCubeKeepsNoList) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the resident size of a sanitized child includes the sanitizer's own memory";
#endif
  const tqtest::SProcessResult r = tqtest::RunProcess({tqtest::BinPath("tq_acc_image3d_probe"), "zero", "8", "2048"});
  ASSERT_EQ(0, r.exitCode) << r.err;
  unsigned long long cube = 0;
  long maxrss = 0;
  int zero = 0;
  ASSERT_EQ(3, std::sscanf(r.out.c_str(), "zero=%d cube=%llu maxrss=%ld", &zero, &cube, &maxrss)) << r.out;
  EXPECT_EQ(1, zero);
  EXPECT_EQ(131072u, cube);
  EXPECT_LT(static_cast<unsigned long long>(maxrss), 2 * cube);
}

TEST(AccImage3DLayers, PixelTexts) {
  char text[32];
  const uint8_t seven = 7;
  EXPECT_STREQ("7.000000000000", tqacc::PixelToString(tqacc::GRAY8, &seven, 0, text, sizeof(text)));
  EXPECT_STREQ("7.00", tqacc::PixelToString(tqacc::GRAY8, &seven, 0, text, 5));
  const double cpx[2] = {3.0, 4.0};
  EXPECT_STREQ("5.000000000000", tqacc::PixelToString(tqacc::CPXF64, cpx, 0, text, sizeof(text)));
  EXPECT_STREQ("0.000000000000", tqacc::PixelToString(tqacc::CH4F32, cpx, 0, text, sizeof(text)));
  std::strcpy(text, "kept");
  EXPECT_STREQ("kept", tqacc::PixelToString(tqacc::LYNF32, cpx, 0, text, sizeof(text)));
  EXPECT_REPORT(tqacc::PixelToString(tqacc::GRAY8, &seven, 0, nullptr, 4), "Output pointer is NULL");
  EXPECT_REPORT(tqacc::PixelToString(tqacc::GRAY8, &seven, 0, text, 0), "Zero sized output buffer");
  EXPECT_REPORT(tqacc::PixelToString(tqacc::HSI, &seven, 0, text, sizeof(text)), "Unsupported pixel type");
}

TEST(AccImage3DLayers, TilesGatherOneTilePerLayer) {
  const CLocalFolders folders;
  const CImage3D stack = StackOf({InRAM(1000, 600, tqacc::GRAY8), InRAM(1000, 600, tqacc::GRAY8),
                                  InRAM(1000, 600, tqacc::GRAY8)});
  std::vector<CImage3D> tiles;
  EXPECT_TRUE(ValueOf(CImage3D::ProcessInTiles(stack, tiles, 256, 256, nullptr)));
  ASSERT_EQ(12u, tiles.size());
  (void)tqmath::CInfo::GetInstance();
  for (const CImage3D& tile : tiles) {
    EXPECT_EQ(3u, tile.count());
    EXPECT_EQ(0u, tile.id());
  }
  const auto xy = tqcore::PGet<tqmath::Vec<uint64_t, 2>>(tiles[11].properties(), "xy", {0, 0});
  EXPECT_EQ(3u, xy.m_v[0]);
  EXPECT_EQ(2u, xy.m_v[1]);
  std::vector<CImage3D> none;
  EXPECT_FALSE(ErrorOf(CImage3D::ProcessInTiles(stack, none, 1, 256, nullptr)).empty());
  EXPECT_TRUE(none.empty());
  EXPECT_EQ("Empty input image", ErrorOf(CImage3D::ProcessInTiles(CImage3D(), none, 256, 256, nullptr)));
}

TEST(AccImage3DLayers, TileFunctionsRunOnTheNewEntriesOnly) {
  const CLocalFolders folders;
  const CImage3D stack = NumberedStack(2, 8, 6, tqacc::GRAY8);
  // Two entries from before stay as they are; the new ones follow them.
  std::vector<CImage3D> tiles(2);
  std::mutex lock;
  std::vector<uint32_t> ids;
  const auto fn = [&](CImage3D& tile) -> tqcore::CExpected<bool> {
    std::lock_guard<std::mutex> guard(lock);
    ids.push_back(tile.id());
    if (3 == tile.id()) return tqcore::CError(__LINE__, "test", "fn", "tile refused", tqcore::CError::kERROR, 0);
    if (4 == tile.id()) throw std::runtime_error("tile threw");
    return true;
  };
  EXPECT_TRUE(ValueOf(CImage3D::ProcessInTiles(stack, tiles, 4, 3, fn)));
  ASSERT_EQ(6u, tiles.size());
  EXPECT_TRUE(tiles[0].isNIL());
  EXPECT_TRUE(tiles[1].isNIL());
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ((std::vector<uint32_t>{2, 3, 4, 5}), ids);
  // Whole tiles are views of the layers.
  EXPECT_EQ(tqacc::CImage2DReader(stack.imageAtLayer(1)).unsafeScanlineAt(4, 3),
            tqacc::CImage2DReader(tiles[5].imageAtLayer(1)).unsafeScanlineAt(0, 0));
}

}  // namespace
