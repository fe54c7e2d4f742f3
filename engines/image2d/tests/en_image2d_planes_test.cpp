// Planes of N-dimensional images: the plane numpy selects, bit-exact floats, coordinate and
// dimension checks, refused inputs, the zero-filled file that stays, and "dimensions" that
// claim more planes than the storage holds.
#include <cstring>
#include <limits>
#include <filesystem>
#include <string>
#include <vector>

#include "core_property_io.h"
#include "en_image2d_test_support.h"

namespace {

using namespace en_image2d_test;

// A LYN image of w x h pixels whose storage holds the samples in order, with "dimensions".
template <typename S>
CImage2D Cube(uint32_t w, uint32_t h, tqacc::PixelType type, const std::vector<S>& samples,
              const std::vector<uint64_t>& dimensions) {
  const uint64_t layers = samples.size() / (uint64_t(w) * h);
  CImage2D image = InRAM(tqacc::LYN(w, h, layers, type));
  tqacc::CImage2DWriter writer(image);
  std::memcpy(ValueOf(writer.scanlineAt(0, 0)), samples.data(), samples.size() * sizeof(S));
  if (!dimensions.empty()) {
    EXPECT_FALSE(tqcore::PSet(image.properties(), "dimensions", dimensions).isError());
  }
  return image;
}

class EnImage2DPlanes : public CEnImage2D {
 protected:
  void SetUp() override {
    CEnImage2D::SetUp();
    m_plane = op<Plane>("IMAGE2D::CIMAGEND2CIMAGE2DBSQ");
  }
  std::function<Plane> m_plane;
};

constexpr uint32_t W = 5, H = 4;

TEST_F(EnImage2DPlanes, SelectsThePlaneNumpySelects) {
  if (!HavePython()) GTEST_SKIP() << "python3 missing";
  std::vector<uint16_t> samples(2 * 3 * H * W);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = uint16_t((i * 2654435761u) >> 7);
  const CImage2D cube = Cube(W, H, tqacc::LYNU16, samples, {2, 3});
  const CImage2D plane = ValueOf(m_plane(cube, {1, 2}, ""));
  ASSERT_FALSE(plane.isNIL());
  EXPECT_EQ(tqacc::GRAY16, plane.info().type);
  EXPECT_EQ(W, plane.widthInPixel());
  EXPECT_EQ(H, plane.heightInPixel());
  const auto r = Python(
      "import numpy as np\n"
      "a=((np.arange(2*3*4*5,dtype=np.uint64)*2654435761)>>7).astype('<u2').reshape(2,3,4,5)\n"
      "print(a[1,2].tobytes().hex())");
  if (0 != r.exitCode) GTEST_SKIP() << "numpy missing: " << r.err;
  std::string hex;
  char two[3];
  for (unsigned char c : Bytes(plane)) {
    std::snprintf(two, sizeof two, "%02x", c);
    hex += two;
  }
  EXPECT_EQ(r.out, hex + "\n");
}

TEST_F(EnImage2DPlanes, FloatPlanesAreCopiedBitForBitAndTheEndsAreReached) {
  std::vector<float> samples(4 * H * W);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = float(i) * 0.1f - 3.0f;
  samples[3 * H * W] = std::numeric_limits<float>::quiet_NaN();
  const CImage2D cube = Cube(W, H, tqacc::LYNF32, samples, {4});
  for (uint64_t c : {0u, 3u}) {
    const CImage2D plane = ValueOf(m_plane(cube, {c}, ""));
    EXPECT_EQ(tqacc::REAL32, plane.info().type);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(samples.data() + c * H * W), H * W * sizeof(float)),
              Bytes(plane))
        << c;
  }
  std::vector<uint8_t> bytes(2 * H * W);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i);
  const CImage2D plane = ValueOf(m_plane(Cube(W, H, tqacc::LYNU08, bytes, {2}), {1}, ""));
  EXPECT_EQ(tqacc::GRAY8, plane.info().type);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data() + H * W), H * W), Bytes(plane));
}

TEST_F(EnImage2DPlanes, RefusedCoordinatesAndInputs) {
  const std::vector<float> samples(6 * H * W, 1.0f);
  const CImage2D cube = Cube(W, H, tqacc::LYNF32, samples, {2, 3});
  const std::string sizes = "Dimensions and Coordinates info must be valid with same size";
  struct SCase {
    std::vector<uint64_t> coordinates;
    std::string message;
  } const cases[] = {
      {{2, 0}, "Coordinate exceeds Dimension"}, {{1, 3}, "Coordinate exceeds Dimension"},
      {{1}, sizes}, {{}, sizes}, {{0, 0, 0}, sizes},
  };
  for (const auto& c : cases) EXPECT_EQ(c.message, ErrorOf(m_plane(cube, c.coordinates, ""))) << c.message;

  EXPECT_EQ("Unsupported pixel type !", ErrorOf(m_plane(InRAM(W, H, tqacc::REAL32), {0}, "")));
  EXPECT_EQ("Input image cannot be NIL", ErrorOf(m_plane(CImage2D(), {0}, "")));
  const CImage2D part = ValueOf(cube.subImage(1, 1, 2, 2));
  EXPECT_EQ("Sub-image not allowed", ErrorOf(m_plane(part, {0, 0}, "")));
  // "dimensions" of another type reads as empty.
  CImage2D text = Cube(W, H, tqacc::LYNF32, samples, {});
  ASSERT_FALSE(tqcore::PSet<std::string>(text.properties(), "dimensions", "2x3").isError());
  EXPECT_EQ(sizes, ErrorOf(m_plane(text, {0, 0}, "")));
}

TEST_F(EnImage2DPlanes, WithoutDimensionsTheZeroFilledFileStays) {
  const std::vector<uint8_t> bytes(2 * H * W, 9);
  const CImage2D cube = Cube(W, H, tqacc::LYNU08, bytes, {});
  const std::string file = tqtest::TempDir() + "/plane.tgx";
  EXPECT_EQ("Input image must be contain dimensions info", ErrorOf(m_plane(cube, {0}, file)));
  ASSERT_TRUE(std::filesystem::exists(file));
  const CImage2D left = ValueOf(CImage2D::Load(file, tqacc::CImage2DOptions()));
  EXPECT_EQ(tqacc::GRAY8, left.info().type);
  EXPECT_EQ(std::string(H * W, '\0'), Bytes(left));
}

TEST_F(EnImage2DPlanes, DimensionsBeyondTheStorageAreRefused) {
  const std::vector<float> samples(2 * H * W, 1.0f);
  const std::string storage = "Coordinate exceeds image storage";
  // Two planes stored, four claimed: the first two are there, the others are not.
  const CImage2D cube = Cube(W, H, tqacc::LYNF32, samples, {4});
  EXPECT_EQ("", ErrorOf(m_plane(cube, {1}, "")));
  EXPECT_EQ(storage, ErrorOf(m_plane(cube, {2}, "")));
  EXPECT_EQ(storage, ErrorOf(m_plane(cube, {3}, "")));
  // Products that do not fit 64 bits.
  const uint64_t huge = uint64_t(1) << 40;
  CImage2D big = Cube(W, H, tqacc::LYNF32, samples, {huge, huge});
  EXPECT_EQ(storage, ErrorOf(m_plane(big, {1, 0}, "")));
  const uint64_t top = uint64_t(1) << 62;
  ASSERT_FALSE(tqcore::PSet(big.properties(), "dimensions", std::vector<uint64_t>{top, 8}).isError());
  EXPECT_EQ(storage, ErrorOf(m_plane(big, {top / 2, 0}, "")));
  EXPECT_EQ(storage, ErrorOf(m_plane(big, {top - 1, 7}, "")));
}

}  // namespace
