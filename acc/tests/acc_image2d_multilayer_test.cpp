// One layer of a multi-layer image, or one channel of a colour image: numpy's reshapes of a
// cube are the oracle of the three sample orders; the small 3 x 2 x 2 cube pins every layout,
// the custom order and the errors.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "acc_image2d.h"
#include "acc_image2d_creator.h"
#include "acc_image2d_reader.h"
#include "acc_image2d_support.h"
#include "acc_image2d_writer.h"
#include "core_properties.h"
#include "core_property_io.h"
#include "math_type_system.h"
#include "math_vec_inlines.h"
#include "tq_test.h"

namespace {

using tqacc::CImage2D;
using namespace tqacctest;

// A LYN image of w x h pixels and l samples of T each, filled with the samples in storage order.
template <typename T>
CImage2D Cube(uint32_t w, uint32_t h, uint32_t l, tqacc::PixelType type, const std::vector<T>& samples) {
  CImage2D image =
      ValueOf(tqacc::CImage2DCreator::CreateInRAM(tqacc::LYN(w, h, l, type), tqcore::CCoreTrace::Empty(), __LINE__));
  EXPECT_EQ(samples.size() * sizeof(T), image.sizeInBytes());
  tqacc::CImage2DWriter writer(image);
  std::memcpy(ValueOf(writer.scanlineAt(0, 0)), samples.data(), samples.size() * sizeof(T));
  return image;
}

std::vector<float> Iota(size_t n) {
  std::vector<float> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = float(i);
  return v;
}

// The pixels of an image row by row, as T.
template <typename T>
std::vector<T> Pixels(const CImage2D& image) {
  std::vector<T> out;
  tqacc::CImage2DReader reader(image);
  for (uint64_t y = 0; y < image.heightInPixel(); ++y) {
    const T* row = reinterpret_cast<const T*>(ValueOf(reader.scanlineAt(0, y)));
    out.insert(out.end(), row, row + image.widthInPixel());
  }
  return out;
}

TEST(AccImage2DMultilayer, LayersOfACubeEqualNumpysReshapes) {
  constexpr uint32_t H = 37, W = 23, L = 5;
  std::vector<float> samples(size_t(H) * W * L);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = float(std::sin(0.37 * double(i)) * 1000.0);
  const CImage2D cube = Cube(W, H, L, tqacc::LYNF32, samples);
  const std::string raw = tqtest::TempDir() + "/cube.f32";
  tqtest::WriteFile(raw, std::string(reinterpret_cast<const char*>(samples.data()), samples.size() * 4));

  std::string out;
  TQACC_PYTHON(out, ("import numpy as np\n"
                     "H,W,L=37,23,5\n"
                     "a=np.fromfile('" + raw + "',dtype='<f4')\n"
                     "for n,b in (('BIL',a.reshape(H,L,W)[:,3,:]),('BIP',a.reshape(H,W,L)[:,:,3]),('BSQ',a.reshape(L,H,W)[3])):\n"
                     "  np.ascontiguousarray(b).tofile('" + raw + ".'+n)\n"
                     "print('ok')\n").c_str());
  ASSERT_EQ("ok\n", out);
  for (const auto& [layout, name] : {std::pair{tqacc::BIL, "BIL"}, {tqacc::BIP, "BIP"}, {tqacc::BSQ, "BSQ"}}) {
    const CImage2D layer = ValueOf(cube.multilayerExtract(layout, 3));
    ASSERT_FALSE(layer.isNIL()) << name;
    EXPECT_EQ(tqacc::REAL32, layer.info().type);
    EXPECT_EQ(W, layer.widthInPixel());
    EXPECT_EQ(H, layer.heightInPixel());
    const std::vector<float> ours = Pixels<float>(layer);
    const std::string expected = tqtest::ReadFile(raw + "." + name);
    ASSERT_EQ(expected.size(), ours.size() * 4) << name;
    EXPECT_EQ(0, std::memcmp(expected.data(), ours.data(), expected.size())) << name;
  }
}

struct SSmallCase {
  const char* label;
  tqacc::MultiLayerLayout layout;
  uint64_t layer;
  const char* originalLayout;  // null: not set
  uint64_t w, h;
  std::vector<float> pixels;
};

TEST(AccImage2DMultilayer, TheSmallCubeInEveryLayout) {
  const SSmallCase cases[] = {
      {"BIL", tqacc::BIL, 1, nullptr, 3, 2, {3, 4, 5, 9, 10, 11}},
      {"BIP", tqacc::BIP, 1, nullptr, 3, 2, {1, 3, 5, 7, 9, 11}},
      {"BSQ", tqacc::BSQ, 1, nullptr, 3, 2, {6, 7, 8, 9, 10, 11}},
      {"BIL layer 0", tqacc::BIL, 0, nullptr, 3, 2, {0, 1, 2, 6, 7, 8}},
      {"BIL of a BIP reading", tqacc::BIL, 1, "BIP", 2, 2, {2, 3, 8, 9}},
      {"BIL of a BIP reading, layer 2", tqacc::BIL, 2, "BIP", 2, 2, {4, 5, 10, 11}},
      {"BIL, lower-case bip", tqacc::BIL, 1, "bip", 3, 2, {3, 4, 5, 9, 10, 11}},
      {"BSQ of a BIP reading", tqacc::BSQ, 1, "BIP", 2, 3, {6, 7, 8, 9, 10, 11}},
      {"BIP ignores the original layout", tqacc::BIP, 1, "BIP", 3, 2, {1, 3, 5, 7, 9, 11}},
  };
  for (const SSmallCase& c : cases) {
    CImage2D cube = Cube(3, 2, 2, tqacc::LYNF32, Iota(12));
    if (c.originalLayout != nullptr)
      (void)tqcore::PSet<std::string>(cube.properties(), "multilayer.original_layout", c.originalLayout);
    const CImage2D layer = ValueOf(cube.multilayerExtract(c.layout, c.layer));
    ASSERT_FALSE(layer.isNIL()) << c.label;
    EXPECT_EQ(c.w, layer.widthInPixel()) << c.label;
    EXPECT_EQ(c.h, layer.heightInPixel()) << c.label;
    EXPECT_EQ(c.pixels, Pixels<float>(layer)) << c.label;
    EXPECT_FALSE(layer.properties().contains("multilayer.original_layout")) << c.label;
  }
  CImage2D cube = Cube(3, 2, 2, tqacc::LYNF32, Iota(12));
  (void)tqcore::PSet<std::string>(cube.properties(), "multilayer.original_layout", "BIP");
  EXPECT_EQ("Layer index out of range", ErrorOf(cube.multilayerExtract(tqacc::BIL, 3)));
}

TEST(AccImage2DMultilayer, TheCustomOrderComesFromProperties) {
  {
    const CImage2D cube = Cube(3, 2, 2, tqacc::LYNF32, Iota(12));
    CConsoleCapture console;
    const CImage2D layer = ValueOf(cube.multilayerExtract(tqacc::CUS, 1));
    EXPECT_EQ((std::vector<float>{1, 3, 5, 7, 9, 11}), Pixels<float>(layer));
    EXPECT_EQ(
        "tqacc::CImage2DLynCUSExtract<tqacc::SPixelF32>::operator(): multilayer.CUS.hwd_order property missing"
        "tqacc::CImage2DLynCUSExtract<tqacc::SPixelF32>::operator(): multilayer.CUS.layout property missing",
        console.errText);
  }
  struct Case {
    tqmath::Vec<uint64_t, 3> order;
    const char* layout;
    uint64_t layer;
    std::string error;
    uint64_t w, h;
    std::vector<float> pixels;
  };
  const Case cases[] = {
      {{0, 1, 2}, "BIL", 1, "", 3, 2, {3, 4, 5, 9, 10, 11}},
      {{0, 1, 2}, "BSQ", 1, "", 3, 2, {6, 7, 8, 9, 10, 11}},
      // Height from L, width from W, layers from H.
      {{2, 1, 0}, "BIP", 1, "", 3, 2, {1, 3, 5, 7, 9, 11}},
      {{2, 1, 0}, "BSQ", 1, "", 3, 2, {6, 7, 8, 9, 10, 11}},
      {{1, 2, 0}, "BIL", 0, "", 2, 3, {0, 1, 4, 5, 8, 9}},
      {{0, 0, 1}, "BIP", 0, "multilayer.CUS.hwd_order malformed", 0, 0, {}},
      {{0, 1, 3}, "BIP", 0, "multilayer.CUS.hwd_order malformed", 0, 0, {}},
      {{0, 1, 2}, "BIP", 2, "Layer index out of range", 0, 0, {}},
      {{0, 1, 2}, "bip", 0, "Unknown multilayer.CUS.layout property value", 0, 0, {}},
  };
  for (const Case& c : cases) {
    CImage2D cube = Cube(3, 2, 2, tqacc::LYNF32, Iota(12));
    (void)tqcore::PSet<tqmath::Vec<uint64_t, 3>>(cube.properties(), "multilayer.CUS.hwd_order", c.order);
    (void)tqcore::PSet<std::string>(cube.properties(), "multilayer.CUS.layout", c.layout);
    CConsoleCapture console;
    tqcore::CExpected<CImage2D> result = cube.multilayerExtract(tqacc::CUS, c.layer);
    const std::string label = std::string(c.layout) + " " + std::to_string(c.order.m_v[0]) +
                              std::to_string(c.order.m_v[1]) + std::to_string(c.order.m_v[2]);
    if (!c.error.empty()) {
      EXPECT_EQ(c.error, ErrorOf(std::move(result))) << label;
      continue;
    }
    const CImage2D layer = ValueOf(std::move(result));
    EXPECT_EQ(c.w, layer.widthInPixel()) << label;
    EXPECT_EQ(c.h, layer.heightInPixel()) << label;
    EXPECT_EQ(c.pixels, Pixels<float>(layer)) << label;
    EXPECT_EQ("", console.errText) << label;
  }
}

TEST(AccImage2DMultilayer, TheSampleSizeChoosesTheOutputType) {
  // 8-bit and 16-bit cubes, and a LYNU16 image whose samples are 4 bytes wide (read as REAL32).
  const CImage2D bytes = Cube<uint8_t>(3, 2, 2, tqacc::LYNU08, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
  const CImage2D layer8 = ValueOf(bytes.multilayerExtract(tqacc::BIP, 1));
  EXPECT_EQ(tqacc::GRAY8, layer8.info().type);
  EXPECT_EQ((std::vector<uint8_t>{1, 3, 5, 7, 9, 11}), Pixels<uint8_t>(layer8));

  const CImage2D words = Cube<uint16_t>(3, 2, 2, tqacc::LYNU16, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
  const CImage2D layer16 = ValueOf(words.multilayerExtract(tqacc::BSQ, 1));
  EXPECT_EQ(tqacc::GRAY16, layer16.info().type);
  EXPECT_EQ((std::vector<uint16_t>{6, 7, 8, 9, 10, 11}), Pixels<uint16_t>(layer16));

  CImage2D wide = Cube(3, 2, 2, tqacc::LYNF32, Iota(12));
  CImage2D::Info ii = wide.info();
  ii.type = tqacc::LYNU16;
  wide.forceInfo(ii);
  const CImage2D layerF = ValueOf(wide.multilayerExtract(tqacc::BIL, 1));
  EXPECT_EQ(tqacc::REAL32, layerF.info().type);
  EXPECT_EQ((std::vector<float>{3, 4, 5, 9, 10, 11}), Pixels<float>(layerF));

  const std::vector<double> d{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  CImage2D doubles = Cube(3, 2, 4, tqacc::LYNF32, Iota(24));
  ii = doubles.info();
  ii.uSampleSizeInBits = 64;  // 2 samples of 8 bytes per pixel
  doubles.forceInfo(ii);
  tqacc::CImage2DWriter writer(doubles);
  std::memcpy(ValueOf(writer.scanlineAt(0, 0)), d.data(), d.size() * 8);
  const CImage2D layerD = ValueOf(doubles.multilayerExtract(tqacc::BIP, 1));
  EXPECT_EQ(tqacc::REAL64, layerD.info().type);
  EXPECT_EQ((std::vector<double>{1, 3, 5, 7, 9, 11}), Pixels<double>(layerD));
}

TEST(AccImage2DMultilayer, RefusalsOfLayeredImages) {
  const CImage2D cube = Cube(3, 2, 2, tqacc::LYNF32, Iota(12));
  const auto withInfo = [&](uint16_t depth, uint16_t sampleBits) {
    CImage2D image = cube;
    CImage2D::Info ii = image.info();
    ii.uDepthInBytes = depth;
    ii.uSampleSizeInBits = sampleBits;
    image.forceInfo(ii);
    return image;
  };
  EXPECT_EQ("Sample size is 0", ErrorOf(CImage2D().multilayerExtract(tqacc::BIL, 0)));
  EXPECT_EQ("Sample size is 0", ErrorOf(withInfo(8, 0).multilayerExtract(tqacc::BIL, 0)));
  EXPECT_EQ("Unsupported sample size !", ErrorOf(withInfo(6, 24).multilayerExtract(tqacc::BIL, 0)));
  EXPECT_EQ("Unsupported sample size !", ErrorOf(withInfo(8, 4).multilayerExtract(tqacc::BIL, 0)));
  // A depth that holds no whole number of samples, and samples that are no whole bytes.
  EXPECT_EQ("Unsupported sample size !", ErrorOf(withInfo(6, 32).multilayerExtract(tqacc::BIP, 0)));
  EXPECT_EQ("Unsupported sample size !", ErrorOf(withInfo(6, 12).multilayerExtract(tqacc::BIP, 0)));
  for (uint32_t layout : {0u, 5u})
    EXPECT_EQ("Undefined layout", ErrorOf(cube.multilayerExtract(tqacc::MultiLayerLayout(layout), 0)));
  for (tqacc::MultiLayerLayout layout : {tqacc::BIL, tqacc::BIP, tqacc::BSQ, tqacc::CUS}) {
    CConsoleCapture console;  // the custom layout tells its missing properties
    EXPECT_EQ("Layer index out of range", ErrorOf(cube.multilayerExtract(layout, 2))) << layout;
    const CImage2D window = ValueOf(cube.subImage(0, 0, 2, 1));
    EXPECT_EQ("Subimage not supported", ErrorOf(window.multilayerExtract(layout, 0))) << layout;
  }
  for (tqacc::PixelType type : {tqacc::GRAY8, tqacc::GRAY16, tqacc::REAL32, tqacc::REAL64, tqacc::CPXF32, tqacc::HSI})
    for (uint32_t layout : {0u, 1u, 2u, 5u})
      EXPECT_EQ("Unsupported pixel type",
                ErrorOf(InRAM(2, 2, type).multilayerExtract(tqacc::MultiLayerLayout(layout), 0)))
          << tqacc::PixelTypeToString(type);
}

TEST(AccImage2DMultilayer, ChannelsOfColourImages) {
  CImage2D rgb = InRAM(2, 2, tqacc::RGB24);
  const uint8_t bytes[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  {
    tqacc::CImage2DWriter writer(rgb);
    std::memcpy(ValueOf(writer.scanlineAt(0, 0)), bytes, 6);
    std::memcpy(ValueOf(writer.scanlineAt(0, 1)), bytes + 6, 6);
  }
  struct Case {
    tqacc::PixelType type;
    uint64_t layer;
    std::vector<uint8_t> pixels;
  };
  // The same bytes read as BGR24, RGBA (2 x 1 rows of 4 bytes ... ) and their channels.
  const Case cases[] = {
      {tqacc::RGB24, 0, {1, 4, 7, 10}}, {tqacc::RGB24, 1, {2, 5, 8, 11}}, {tqacc::RGB24, 2, {3, 6, 9, 12}},
      {tqacc::RGB24, 3, {0, 0, 0, 0}},  {tqacc::RGB24, 256, {1, 4, 7, 10}}, {tqacc::BGR24, 0, {3, 6, 9, 12}},
      {tqacc::BGR24, 2, {1, 4, 7, 10}},
  };
  for (const Case& c : cases) {
    CImage2D image = InRAM(2, 2, c.type);
    tqacc::CImage2DWriter writer(image);
    std::memcpy(ValueOf(writer.scanlineAt(0, 0)), bytes, 6);
    std::memcpy(ValueOf(writer.scanlineAt(0, 1)), bytes + 6, 6);
    const CImage2D channel = ValueOf(image.multilayerExtract(tqacc::BIL, c.layer));
    EXPECT_EQ(tqacc::GRAY8, channel.info().type);
    EXPECT_EQ(c.pixels, Pixels<uint8_t>(channel)) << tqacc::PixelTypeToString(c.type) << " " << c.layer;
  }
  EXPECT_EQ("Invalid channel", ErrorOf(rgb.multilayerExtract(tqacc::BIL, 4)));
  EXPECT_EQ("Unsupported pixel type", ErrorOf(InRAM(2, 2, tqacc::RGB16).multilayerExtract(tqacc::BIL, 0)));

  CImage2D rgba = InRAM(2, 1, tqacc::RGBA);
  CImage2D abgr = InRAM(2, 1, tqacc::ABGR);
  for (CImage2D* image : {&rgba, &abgr}) {
    tqacc::CImage2DWriter writer(*image);
    std::memcpy(ValueOf(writer.scanlineAt(0, 0)), bytes, 8);
  }
  EXPECT_EQ((std::vector<uint8_t>{4, 8}), Pixels<uint8_t>(ValueOf(rgba.multilayerExtract(tqacc::BIP, 3))));
  EXPECT_EQ((std::vector<uint8_t>{1, 5}), Pixels<uint8_t>(ValueOf(abgr.multilayerExtract(tqacc::BIP, 3))));
  EXPECT_EQ((std::vector<uint8_t>{4, 8}), Pixels<uint8_t>(ValueOf(abgr.multilayerExtract(tqacc::BIP, 0))));

  // The float colour types give REAL32 images; alpha of RGBF32 is 0.
  const float f[8] = {0.5f, 1.5f, 2.5f, 3.5f, 4.5f, 5.5f, 6.5f, 7.5f};
  CImage2D rgbf = InRAM(2, 1, tqacc::RGBF32);
  CImage2D ch4 = InRAM(2, 1, tqacc::CH4F32);
  for (CImage2D* image : {&rgbf, &ch4}) {
    tqacc::CImage2DWriter writer(*image);
    std::memcpy(ValueOf(writer.scanlineAt(0, 0)), f, image == &rgbf ? 24 : 32);
  }
  const CImage2D green = ValueOf(rgbf.multilayerExtract(tqacc::BIL, 1));
  EXPECT_EQ(tqacc::REAL32, green.info().type);
  EXPECT_EQ((std::vector<float>{1.5f, 4.5f}), Pixels<float>(green));
  EXPECT_EQ((std::vector<float>{0.0f, 0.0f}), Pixels<float>(ValueOf(rgbf.multilayerExtract(tqacc::BIL, 3))));
  EXPECT_EQ((std::vector<float>{3.5f, 7.5f}), Pixels<float>(ValueOf(ch4.multilayerExtract(tqacc::BIL, 3))));

  // A window of a colour image gives an image of the window's size with the window's pixels.
  const CImage2D window = ValueOf(rgb.subImage(1, 1, 1, 1));
  const CImage2D blue = ValueOf(window.multilayerExtract(tqacc::BIL, 2));
  EXPECT_EQ(1u, blue.widthInPixel());
  EXPECT_EQ(1u, blue.heightInPixel());
  EXPECT_EQ((std::vector<uint8_t>{12}), Pixels<uint8_t>(blue));
}

}  // namespace
