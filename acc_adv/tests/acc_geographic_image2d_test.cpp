// Geo-referenced image: nearest-pixel values at map positions, positions outside the image,
// the row direction of numeric key 13, and pixel types that cannot be read as REAL32.
#include <cmath>
#include <cstring>

#include "acc_geographic_image2d.h"
#include "acc_image2d_creator.h"
#include "acc_image2d_support.h"
#include "acc_image2d_writer.h"
#include "acc_service_engine_loader.h"
#include "core_app.h"
#include "core_console.h"
#include "core_property_io.h"
#include "tq_test.h"

namespace {

using tqacc::CGeographicImage2D;

class GeographicImage2D : public ::testing::Test {
 protected:
  // 4 columns x 3 rows of REAL32, value 10·row + column.
  static tqacc::CImage2D Grid(tqacc::PixelType type = tqacc::REAL32) {
    tqacc::CImage2D::Info info{};
    info.szWidthInPixel = 4;
    info.szHeightInPixel = 3;
    info.type = type;
    auto exp = tqacc::CImage2DCreator::CreateInRAM(info, tqcore::CCoreTrace::Empty(), __LINE__);
    if (exp.isError()) {
      ADD_FAILURE() << exp.error().message();
      return tqacc::CImage2D();
    }
    tqacc::CImage2D image = exp.get();
    if (type != tqacc::REAL32) return image;
    tqacc::CImage2DWriter writer(image);
    for (uint64_t y = 0; y < 3; ++y) {
      float row[4];
      for (int x = 0; x < 4; ++x) row[x] = static_cast<float>(10 * y + x);
      std::memcpy(writer.unsafeScanlineAt(0, y), row, sizeof row);
    }
    return image;
  }
  static std::vector<CGeographicImage2D::Sample> At(const CGeographicImage2D& g, double x, double y) {
    std::vector<CGeographicImage2D::Sample> out;
    g.valuesAtAsREAL32(x, y, x, y, 0, 0, out);
    return out;
  }
  tqacc::CCSEngineLoader m_services;
};

TEST_F(GeographicImage2D, NearestPixelAtAMapPosition) {
  // Origin (100, 50), pixels 0.5 wide and 0.25 high; rows run south.
  CGeographicImage2D g(Grid(), 100.0, 50.0, 0.5, 0.25);
  struct {
    double x, y;
    bool inside;
    float value;
    uint64_t column, row;
  } cases[] = {
      {100.0, 50.0, true, 0.0f, 0, 0},   {101.5, 49.5, true, 23.0f, 3, 2}, {100.6, 49.8, true, 11.0f, 1, 1},
      {100.74, 50.0, true, 0.0f + 1, 1, 0}, {99.99, 50.0, false, 0, 0, 0}, {101.51, 50.0, false, 0, 0, 0},
      {100.0, 49.49, false, 0, 0, 0},    {100.0, 50.2, true, 10.0f, 0, 1},  // |y0 - y|: north of the origin
      {NAN, 50.0, false, 0, 0, 0},
  };
  for (const auto& c : cases) {
    const auto samples = At(g, c.x, c.y);
    ASSERT_EQ(c.inside ? 1u : 0u, samples.size()) << c.x << " " << c.y;
    if (!c.inside) continue;
    EXPECT_EQ(c.value, samples[0].second.f32.f4Px) << c.x << " " << c.y;
    EXPECT_EQ(c.column, samples[0].first.x);
    EXPECT_EQ(c.row, samples[0].first.y);
    EXPECT_EQ(1u, samples[0].first.width);
  }
  // Appends to what the list holds.
  std::vector<CGeographicImage2D::Sample> out(2);
  g.valuesAtAsREAL32(100.0, 50.0, 0, 0, 0, 0, out);
  EXPECT_EQ(3u, out.size());
}

TEST_F(GeographicImage2D, KeyThirteenTakesTheRowWithItsSign) {
  CGeographicImage2D g(Grid(), 0.0, 0.0, 1.0, 1.0);
  const uint64_t previous = tqcore::CApp::GetNumericKey(13);
  tqcore::CApp::SetNumericKey(13, 1);
  EXPECT_TRUE(At(g, 0.0, 1.0).empty());  // row -1
  ASSERT_EQ(1u, At(g, 0.0, -1.0).size());
  EXPECT_EQ(10.0f, At(g, 0.0, -1.0)[0].second.f32.f4Px);
  tqcore::CApp::SetNumericKey(13, previous);
  ASSERT_EQ(1u, At(g, 0.0, 1.0).size());
}

TEST_F(GeographicImage2D, CopiesShareThePixelsAndKeepTheirProperties) {
  CGeographicImage2D a(Grid(), 0.0, 0.0, 1.0, 1.0);
  auto set = tqcore::PSet<std::string>(a.properties(), "projectionId", "UTM");
  ASSERT_FALSE(set.isError());
  CGeographicImage2D b;
  EXPECT_TRUE(At(b, 0, 0).empty());  // empty handle: nothing
  b = a;
  EXPECT_EQ("UTM", tqcore::PGet<std::string>(b.properties(), "projectionId", ""));
  ASSERT_EQ(1u, At(b, 3, 2).size());
  EXPECT_EQ(23.0f, At(b, 3, 2)[0].second.f32.f4Px);
}

TEST_F(GeographicImage2D, AnUnreadablePixelTypeIsPrinted) {
  CGeographicImage2D g(Grid(tqacc::RGB24), 0.0, 0.0, 1.0, 1.0);
  tqacctest::CConsoleCapture console;
  EXPECT_TRUE(At(g, 1, 1).empty());
  EXPECT_NE(std::string::npos, console.errText.find("[GEOGRAPHICIMAGE2D]: ERROR=")) << console.errText;
  EXPECT_NE(std::string::npos, console.errText.find("Unsupported pixel type")) << console.errText;
}

}  // namespace
