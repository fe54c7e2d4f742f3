// The value index: bucket files checked by numpy, the worked 2 x 2 example, equal values,
// conversion of other pixel types, and the answers of indexers without an index.
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "acc_image2d_indexer.h"
#include "acc_image2d_loader.h"
#include "acc_image2d_pixel_accessors.h"
#include "acc_image2d_support.h"
#include "math_vec_inlines.h"
#include "tq_test.h"

namespace {

using tqacc::CImage2D;
using tqacc::CImage2DIndexer;
using tqacctest::ErrorOf;
using tqacctest::InRAM;
using tqacctest::ValueOf;
using Positions = std::vector<tqmath::Vec<uint64_t, 2>>;

CImage2D RealImage(uint32_t w, uint32_t h, const std::vector<float>& values) {
  CImage2D image = InRAM(w, h, tqacc::REAL32);
  tqacc::CImage2DPixelWriter<tqacc::SPixelF32> writer(image);
  for (uint32_t y = 0; y < h; ++y) {
    tqacc::SPixelF32* row = ValueOf(writer.scanlineAt(0, y));
    for (uint32_t x = 0; x < w; ++x) row[x].f4Px = values[y * w + x];
  }
  return image;
}

// The positions of the bucket of a float value, as "x,y;" pairs, or the error.
std::string Query(CImage2DIndexer& indexer, float value) {
  Positions positions;
  tqcore::CExpected<uint64_t> n = indexer.query(reinterpret_cast<const unsigned char*>(&value), sizeof(value),
                                                tqacc::UNDEF, positions);
  if (n.isError()) return n.error().messageOnly();
  EXPECT_EQ(n.get(), positions.size());
  std::string text;
  for (const auto& p : positions) text += std::to_string(p.x()) + "," + std::to_string(p.y()) + ";";
  return text;
}

TEST(AccImage2DIndexer, FilesHoldTheBucketsOfEveryPixel) {
  const uint32_t w = 64, h = 48;
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> dist(-45.0f, 45.0f);
  std::vector<float> values(w * h);
  for (float& v : values) v = dist(rng);
  const std::string dir = tqtest::TempDir();
  tqtest::WriteFile(dir + "/values.raw", std::string(reinterpret_cast<const char*>(values.data()), 4 * values.size()));
  CImage2DIndexer indexer;
  ASSERT_TRUE(ValueOf(indexer.build(RealImage(w, h, values), dir + "/idx")));
  std::string out;
  TQACC_PYTHON(out, "import numpy as np\n"
                    "d='" + dir + "'\n"
                    "img=np.fromfile(d+'/values.raw','<f4')\n"
                    "r=np.fromfile(d+'/idx-indexr.dat',[('v','<f4'),('c','<u4'),('s','<u8')])\n"
                    "pos=np.fromfile(d+'/idx-hashed.dat','<u4')\n"
                    "N=img.size\n"
                    "rng=np.float32(img.max())-np.float32(img.min())\n"
                    "e=np.ceil(np.log10(np.float32(rng)+np.float32(10)))\n"
                    "s=np.float32(10**e) if e<3 else np.float32(10)\n"
                    "k=((s*img).astype(np.float32).astype(np.int64).astype(np.uint64)%np.uint64(N)).astype(np.int64)\n"
                    "bad=0\n"
                    "bad+=int(len(r)!=N or len(pos)!=N)\n"
                    "bad+=int(not np.array_equal(r['v'],img))\n"
                    "bad+=int(int(r['c'].sum())!=N)\n"
                    "for j in range(N):\n"
                    "  want=np.nonzero(k==j)[0]\n"
                    "  c=int(r['c'][j])\n"
                    "  if c!=len(want): bad+=1; continue\n"
                    "  if c and not np.array_equal(pos[int(r['s'][j]):int(r['s'][j])+c],want): bad+=1\n"
                    "print('scale',s,'failures=%d'%bad)\n");
  EXPECT_NE(std::string::npos, out.find("scale 100.0 failures=0")) << out;
}

TEST(AccImage2DIndexer, TwoByTwoExampleAndAppendingQueries) {
  CImage2DIndexer indexer;
  ASSERT_TRUE(ValueOf(indexer.build(RealImage(2, 2, {0.5f, 1.5f, 0.5f, 2.0f}), tqtest::TempDir() + "/two")));
  const struct {
    float value;
    const char* expected;
  } cases[] = {
      {1.5f, "0,0;1,0;0,1;"}, {0.5f, "0,0;1,0;0,1;"}, {2.0f, "1,1;"}, {3.0f, "1,1;"}, {0.25f, "Not found"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.expected, Query(indexer, c.value)) << c.value;
  Positions positions{{9, 9}};
  const float two = 2.0f;
  EXPECT_EQ(1u, ValueOf(indexer.query(reinterpret_cast<const unsigned char*>(&two), 4, tqacc::REAL32, positions)));
  ASSERT_EQ(2u, positions.size());
  EXPECT_EQ(9u, positions[0].x());
  EXPECT_EQ(1u, positions[1].x());
  EXPECT_EQ(1u, positions[1].y());
}

TEST(AccImage2DIndexer, EqualValuesShareOneBucket) {
  CImage2DIndexer indexer;
  ASSERT_TRUE(ValueOf(indexer.build(RealImage(4, 3, std::vector<float>(12, 7.0f)), tqtest::TempDir() + "/flat")));
  EXPECT_EQ("0,0;1,0;2,0;3,0;0,1;1,1;2,1;3,1;0,2;1,2;2,2;3,2;", Query(indexer, 7.0f));
  EXPECT_EQ("Not found", Query(indexer, 7.1f));  // 71 mod 12 against 70 mod 12
  EXPECT_EQ("Not found", Query(indexer, NAN));   // 2^63 mod 12 = 8
}

TEST(AccImage2DIndexer, OtherPixelTypesAreIndexedThroughTheirRealCopy) {
  CImage2D gray = InRAM(3, 2, tqacc::GRAY8);
  const uint8_t bytes[6] = {0, 7, 200, 7, 255, 13};
  tqacc::CImage2DPixelWriter<tqacc::SPixelGray8> writer(gray);
  for (uint32_t y = 0; y < 2; ++y) std::memcpy(ValueOf(writer.scanlineAt(0, y)), bytes + 3 * y, 3);
  const std::string prefix = tqtest::TempDir() + "/gray";
  CImage2DIndexer indexer;
  ASSERT_TRUE(ValueOf(indexer.build(gray, prefix)));
  CImage2D copy = ValueOf(tqacc::CImage2DLoader::Load((prefix + "-r32.tgx").c_str(), tqacc::CImage2DOptions()));
  ASSERT_EQ(tqacc::REAL32, copy.info().type);
  tqacc::CImage2DPixelReader<tqacc::SPixelF32> reader(copy);
  for (uint32_t y = 0; y < 2; ++y)
    for (uint32_t x = 0; x < 3; ++x) EXPECT_EQ(float(bytes[3 * y + x]), ValueOf(reader.scanlineAt(x, y))->f4Px);
  // Range 255: scale 10, six buckets; 7 and 13 share bucket 4 (70 and 130 mod 6).
  EXPECT_EQ("1,0;0,1;2,1;", Query(indexer, 7.0f));
  EXPECT_EQ("0,0;1,1;", Query(indexer, 255.0f));
  // A GRAY8 query pixel is read as its byte.
  Positions positions;
  EXPECT_EQ(3u, ValueOf(indexer.query(&bytes[1], 1, tqacc::GRAY8, positions)));
  EXPECT_EQ("Pixel size too small", ErrorOf(indexer.query(&bytes[1], 0, tqacc::GRAY8, positions)));
  EXPECT_EQ("Pixel size too small", ErrorOf(indexer.query(&bytes[1], 1, tqacc::UNDEF, positions)));
  EXPECT_EQ("Unsupported pixel type", ErrorOf(indexer.query(&bytes[1], 1, tqacc::LYNU08, positions)));
}

TEST(AccImage2DIndexer, BuildErrorsAndRebuilds) {
  const std::string dir = tqtest::TempDir();
  CImage2DIndexer indexer;
  EXPECT_EQ("Not found", Query(indexer, 1.0f));  // nothing built: no division by a zero count
  EXPECT_EQ("Empty filename", ErrorOf(indexer.build(std::string(), "x")));
  EXPECT_NE("", ErrorOf(indexer.build(dir + "/missing.tgx", "x")));
  EXPECT_EQ("Image is NIL", ErrorOf(indexer.build(CImage2D(), dir + "/nil")));

  // Range 2: scale 100, three buckets: 1 -> 1, 2 -> 2, 3 -> 0.
  ASSERT_TRUE(ValueOf(indexer.build(RealImage(3, 1, {1.0f, 2.0f, 3.0f}), dir + "/a")));
  EXPECT_EQ("0,0;", Query(indexer, 1.0f));
  // An existing file is refused and left as it was; the index built before keeps answering.
  tqtest::WriteFile(dir + "/b-hashed.dat", "keep");
  EXPECT_NE("", ErrorOf(indexer.build(RealImage(3, 1, {5.0f, 6.0f, 7.0f}), dir + "/b")));
  EXPECT_EQ("keep", tqtest::ReadFile(dir + "/b-hashed.dat"));
  EXPECT_EQ("0,0;", Query(indexer, 1.0f));
  // A rebuild replaces the index: 5 -> 2, 6 -> 0, 7 -> 1 (the bucket of 1).
  ASSERT_TRUE(ValueOf(indexer.build(RealImage(3, 1, {5.0f, 6.0f, 7.0f}), dir + "/c")));
  EXPECT_EQ("2,0;", Query(indexer, 1.0f));
  EXPECT_EQ("1,0;", Query(indexer, 6.0f));
}

TEST(AccImage2DIndexer, OversizedImagesAndUnreadableRowsFailTheBuild) {
  const std::string dir = tqtest::TempDir();
  CImage2DIndexer indexer;
  // Handlers on a missing file: described, but no row can be read.
  for (uint32_t side : {65536u, 4u}) {
    auto* pHandler = new tqacctest::CTestMapHandler();
    pHandler->setupOn((dir + "/none.raw").c_str(), CImage2D::ValidateImageInfo(tqacctest::InfoOf(side, side, tqacc::REAL32)), 0);
    tqacctest::CTestImage image(pHandler);
    EXPECT_EQ(65536u == side ? "Too many pixels to index" : "Not active",
              ErrorOf(indexer.build(image, dir + "/big" + std::to_string(side))));
  }
  EXPECT_FALSE(std::ifstream(dir + "/big65536-hashed.dat").good());  // refused before any file
  EXPECT_EQ("Not found", Query(indexer, 0.0f));
}

TEST(AccImage2DIndexer, UnnamedIndexesGetProcessUniqueNames) {
  char cwd[4096];
  ASSERT_NE(nullptr, getcwd(cwd, sizeof(cwd)));
  ASSERT_EQ(0, chdir(tqtest::TempDir().c_str()));
  CImage2DIndexer first, second;
  const bool built = !first.build(RealImage(1, 1, {1.0f}), "").isError() && !second.build(RealImage(1, 1, {1.0f}), "").isError();
  const std::string prefix = "i2d-indexer-" + std::to_string(getpid()) + "-";
  int files = 0;
  for (int i = 1; i < 100000 && files < 4; ++i)
    files += std::ifstream(prefix + std::to_string(i) + "-indexr.dat").good() ? 2 : 0;
  ASSERT_EQ(0, chdir(cwd));
  EXPECT_TRUE(built);
  EXPECT_EQ(4, files);
}

TEST(AccImage2DIndexer, CopiesAreEmptyAndMovedFromIndexersReport) {
  CImage2DIndexer indexer;
  ASSERT_TRUE(ValueOf(indexer.build(RealImage(1, 1, {3.0f}), tqtest::TempDir() + "/m")));
  CImage2DIndexer copy(indexer);
  EXPECT_EQ("Not found", Query(copy, 3.0f));
  copy = indexer;
  EXPECT_EQ("Not found", Query(copy, 3.0f));
  CImage2DIndexer moved(std::move(indexer));
  EXPECT_EQ("0,0;", Query(moved, 3.0f));
  EXPECT_FALSE(moved.isNIL());
  EXPECT_REPORT_COND((void)indexer.isNIL(), "Implementation is NULL", "nullptr == m_pImpl");
  EXPECT_REPORT_COND(indexer.clear(), "Implementation is NULL", "nullptr == m_pImpl");
  copy = std::move(moved);
  EXPECT_EQ("0,0;", Query(copy, 3.0f));
}

}  // namespace
