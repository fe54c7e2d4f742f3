// Multi-layer images and band stacks: the examination, the split and the packing in BIL, BIP and
// BSQ, with numpy as the oracle of the packed rasters and the refusals of descriptions that
// cannot be split or packed.
#include <string>
#include <vector>

#include "acc_image2d_creator.h"
#include "acc_image3d.h"
#include "acc_image3d_support.h"
#include "core_properties.h"
#include "core_property_io.h"
#include "math_type_system.h"
#include "math_vec_inlines.h"
#include "tq_test.h"

namespace {

using namespace tqacc3dtest;

CImage2D Layered(uint64_t w, uint64_t h, uint64_t layers, tqacc::PixelType type, const std::string& layout = "") {
  CImage2D image = ValueOf(tqacc::CImage2DCreator::CreateInRAM(tqacc::LYN(w, h, layers, type),
                                                               tqcore::CCoreTrace::Empty(), __LINE__));
  if (!layout.empty()) (void)tqcore::PSet<std::string>(image.properties(), "multilayer.layout", layout);
  return image;
}

void SetText(CImage2D& image, const char* key, const std::string& value) {
  ASSERT_FALSE(tqcore::PSet<std::string>(image.properties(), key, value).isError());
}

void SetOrder(CImage2D& image, const tqmath::Vec<uint64_t, 3>& order) {
  using Vec3 = tqmath::Vec<uint64_t, 3>;
  ASSERT_FALSE(tqcore::PSet<Vec3>(image.properties(), "multilayer.CUS.hwd_order", order).isError());
}

uint64_t Examine(const CImage2D& image, CImage2D::Info& layer) {
  return ValueOf(CImage3D::ExamineLayeredImage2D(image, layer));
}

TEST(AccImage3DLayered, DescriptionOfAMultiLayerImage) {
  const CImage2D::Info ii = tqacc::LYN(100, 50, 3, tqacc::LYNF32);
  EXPECT_EQ(100u, ii.szWidthInPixel);
  EXPECT_EQ(50u, ii.szHeightInPixel);
  EXPECT_EQ(12u, +ii.uDepthInBytes);
  EXPECT_EQ(32u, +ii.uSampleSizeInBits);
  EXPECT_EQ(0u, +ii.uDepthInBits);
}

TEST(AccImage3DLayered, ExaminationFollowsLayoutAndOriginalLayout) {
  CImage2D image = Layered(100, 50, 3, tqacc::LYNF32);
  CImage2D::Info layer;
  EXPECT_EQ(3u, Examine(image, layer));
  EXPECT_EQ(100u, layer.szWidthInPixel);
  EXPECT_EQ(50u, layer.szHeightInPixel);
  EXPECT_EQ(tqacc::REAL32, layer.type);
  EXPECT_EQ(4u, +layer.uDepthInBytes);
  EXPECT_EQ(32u, +layer.uSampleSizeInBits);
  SetText(image, "multilayer.original_layout", "BIP");
  SetText(image, "multilayer.layout", "BIL");
  EXPECT_EQ(100u, Examine(image, layer));
  EXPECT_EQ(3u, layer.szWidthInPixel);
  EXPECT_EQ(50u, layer.szHeightInPixel);
  SetText(image, "multilayer.layout", "BSQ");
  EXPECT_EQ(50u, Examine(image, layer));
  EXPECT_EQ(3u, layer.szWidthInPixel);
  EXPECT_EQ(100u, layer.szHeightInPixel);
  (void)tqmath::CInfo::GetInstance();
  SetText(image, "multilayer.layout", "CUS");
  SetOrder(image, tqmath::Vec<uint64_t, 3>{2, 0, 1});
  EXPECT_EQ(100u, Examine(image, layer));
  EXPECT_EQ(3u, layer.szHeightInPixel);
  EXPECT_EQ(50u, layer.szWidthInPixel);
  for (const tqmath::Vec<uint64_t, 3>& bad : {tqmath::Vec<uint64_t, 3>{0, 0, 1}, tqmath::Vec<uint64_t, 3>{0, 1, 3}}) {
    SetOrder(image, bad);
    EXPECT_EQ("multilayer.CUS.hwd_order malformed", ErrorOf(CImage3D::ExamineLayeredImage2D(image, layer)));
  }
  EXPECT_EQ("Unrecognized multilayer.layout", ErrorOf(CImage3D::CreateFromLayeredImage2D(image)));
  SetText(image, "multilayer.layout", "bip");
  CImage2D::Info untouched = layer;
  EXPECT_EQ("Unknown multilayer.layout property value", ErrorOf(CImage3D::ExamineLayeredImage2D(image, layer)));
  EXPECT_EQ(untouched.szWidthInPixel, layer.szWidthInPixel);
  EXPECT_EQ(untouched.szHeightInPixel, layer.szHeightInPixel);
  EXPECT_EQ("Unrecognized multilayer.layout", ErrorOf(CImage3D::CreateFromLayeredImage2D(image)));
}

TEST(AccImage3DLayered, ColourAndPlainImages) {
  struct SCase {
    tqacc::PixelType type;
    std::string examined;  // error text, or "" for the count below
    uint64_t count;
    tqacc::PixelType layerType;
    uint64_t splitCount;
    tqacc::PixelType splitType;
  };
  const SCase cases[] = {
      {tqacc::RGBA, "", 4, tqacc::GRAY8, 4, tqacc::GRAY8},
      {tqacc::ABGR, "", 4, tqacc::GRAY8, 4, tqacc::GRAY8},
      {tqacc::RGB24, "", 3, tqacc::GRAY8, 3, tqacc::GRAY8},
      {tqacc::BGR24, "", 3, tqacc::GRAY8, 3, tqacc::GRAY8},
      {tqacc::RGBF32, "", 3, tqacc::REAL32, 3, tqacc::REAL32},
      {tqacc::CH4F32, "", 4, tqacc::REAL32, 1, tqacc::CH4F32},
      {tqacc::GRAY16, "Unsupported", 0, tqacc::GRAY16, 1, tqacc::GRAY16},
      // HSI is kept as one layer: its three fields are not byte samples.
      {tqacc::HSI, "Unsupported", 0, tqacc::HSI, 1, tqacc::HSI},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(tqacc::PixelTypeToString(c.type));
    CImage2D image = InRAM(3, 2, c.type);
    CImage2D::Info layer;
    auto examined = CImage3D::ExamineLayeredImage2D(image, layer);
    if (c.examined.empty()) {
      EXPECT_EQ(c.count, ValueOf(std::move(examined)));
      EXPECT_EQ(c.layerType, layer.type);
    } else {
      EXPECT_EQ(c.examined, ErrorOf(std::move(examined)));
    }
    const CImage3D stack = ValueOf(CImage3D::CreateFromLayeredImage2D(image));
    ASSERT_EQ(c.splitCount, stack.count());
    EXPECT_EQ(c.splitType, stack.info().type);
  }
  // Channels become layers in pixel order; unsplit images share their pixels.
  CImage2D rgba = LayerOf(2, 1, tqacc::RGBA, "\x01\x02\x03\x04\x05\x06\x07\x08");
  const CImage3D channels = ValueOf(CImage3D::CreateFromLayeredImage2D(rgba));
  EXPECT_EQ(std::string("\x02\x06"), BytesOf(channels.imageAtLayer(1)));
  CImage2D gray = LayerOf(2, 1, tqacc::GRAY16, std::string(4, '\0'));
  CImage3D shared = ValueOf(CImage3D::CreateFromLayeredImage2D(gray));
  SetBytes(shared.imageAtLayer(0), std::string("\x09\x00\x00\x00", 4));
  EXPECT_EQ(std::string("\x09\x00\x00\x00", 4), BytesOf(gray));
}

TEST(AccImage3DLayered, SampleSizesOutsideTheTableAreRefused) {
  CImage2D image = Layered(4, 2, 3, tqacc::LYNU08);
  CImage2D::Info ii = image.info();
  CImage2D::Info layer;
  ii.uSampleSizeInBits = 24;
  image.forceInfo(ii);
  EXPECT_EQ("Unsupported sample size !", ErrorOf(CImage3D::ExamineLayeredImage2D(image, layer)));
  EXPECT_EQ("Unsupported sample size !", ErrorOf(CImage3D::CreateFromLayeredImage2D(image)));
  // No division by a sample size of 0 or by the 0 bytes of a sample below 8 bits.
  ii.uSampleSizeInBits = 0;
  image.forceInfo(ii);
  EXPECT_EQ("Sample size is 0", ErrorOf(CImage3D::ExamineLayeredImage2D(image, layer)));
  EXPECT_EQ("Unsupported sample size !", ErrorOf(CImage3D::CreateFromLayeredImage2D(image)));
  ii.uSampleSizeInBits = 4;
  image.forceInfo(ii);
  EXPECT_EQ("Unsupported sample size !", ErrorOf(CImage3D::CreateFromLayeredImage2D(image)));
  EXPECT_EQ("NIL input image", ErrorOf(CImage3D::ExamineLayeredImage2D(CImage2D(), layer)));
  EXPECT_EQ("NIL input image", ErrorOf(CImage3D::CreateFromLayeredImage2D(CImage2D())));
}

TEST(AccImage3DLayered, SplitInEveryLayout) {
  struct SCase {
    const char* layout;
    std::string layer0, layer1;
  };
  const SCase cases[] = {{"BIL", {0, 1, 4, 5}, {2, 3, 6, 7}},
                         {"BSQ", {0, 1, 2, 3}, {4, 5, 6, 7}},
                         {"BIP", {0, 2, 4, 6}, {1, 3, 5, 7}}};
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.layout);
    CImage2D image = Layered(2, 2, 2, tqacc::LYNU08, c.layout);
    SetBytes(image, std::string("\x00\x01\x02\x03\x04\x05\x06\x07", 8));
    const CImage3D stack = ValueOf(CImage3D::CreateFromLayeredImage2D(image));
    ASSERT_EQ(2u, stack.count());
    EXPECT_EQ(c.layer0, BytesOf(stack.imageAtLayer(0)));
    EXPECT_EQ(c.layer1, BytesOf(stack.imageAtLayer(1)));
  }
}

TEST(AccImage3DLayered, PackInEveryLayout) {
  const CImage3D stack = StackOf({LayerOf(2, 2, tqacc::GRAY8, std::string("\x00\x01\x02\x03", 4)),
                                  LayerOf(2, 2, tqacc::GRAY8, "\x0a\x0b\x0c\x0d")});
  struct SCase {
    tqacc::MultiLayerLayout layout;
    const char* name;
    std::string bytes;
  };
  const SCase cases[] = {{tqacc::BIL, "BIL", {0, 1, 10, 11, 2, 3, 12, 13}},
                         {tqacc::BIP, "BIP", {0, 10, 1, 11, 2, 12, 3, 13}},
                         {tqacc::BSQ, "BSQ", {0, 1, 2, 3, 10, 11, 12, 13}}};
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    const CImage2D packed = ValueOf(CImage3D::ExportToLayeredImage2D(stack, "", c.layout));
    EXPECT_EQ(tqacc::LYNU08, packed.info().type);
    EXPECT_EQ(2u, +packed.info().uDepthInBytes);
    EXPECT_EQ(c.bytes, BytesOf(packed));
    EXPECT_EQ(c.name, tqcore::PGet<std::string>(packed.properties(), "multilayer.layout", ""));
    const CImage3D back = ValueOf(CImage3D::CreateFromLayeredImage2D(packed));
    ASSERT_EQ(2u, back.count());
    EXPECT_EQ(BytesOf(stack.imageAtLayer(1)), BytesOf(back.imageAtLayer(1)));
  }
  for (uint32_t bad : {0u, 4u})
    EXPECT_EQ("Unsupported multi layer layout !",
              ErrorOf(CImage3D::ExportToLayeredImage2D(stack, "", static_cast<tqacc::MultiLayerLayout>(bad))));
  EXPECT_EQ("Empty image", ErrorOf(CImage3D::ExportToLayeredImage2D(CImage3D(), "", tqacc::BIP)));
  EXPECT_EQ("Unsupported pixel type REAL64",
            ErrorOf(CImage3D::ExportToLayeredImage2D(StackOf({InRAM(2, 2, tqacc::REAL64)}), "", tqacc::BIP)));
  EXPECT_EQ("Unsupported pixel type CPXF32",
            ErrorOf(CImage3D::ExportToLayeredImage2D(StackOf({InRAM(2, 2, tqacc::CPXF32)}), "", tqacc::BIP)));
  const CImage2D one = ValueOf(CImage3D::ExportToLayeredImage2D(StackOf({stack.imageAtLayer(0)}), "", tqacc::BSQ));
  EXPECT_EQ(1u, +one.info().uDepthInBytes);
}

TEST(AccImage3DLayered, PackRefusesWhatItCannotDescribeOrAddress) {
  // 16,385 REAL32 layers need 65,540 bytes per pixel: the 16-bit depth would wrap.
  const CImage2D tiny = InRAM(1, 1, tqacc::REAL32);
  CImage3D many;
  for (int i = 0; i < 16385; ++i) many.imageAdd(tiny);
  EXPECT_NE(std::string::npos, ErrorOf(CImage3D::ExportToLayeredImage2D(many, "", tqacc::BIP)).find("65535"));
  CImage3D fits;
  for (int i = 0; i < 16383; ++i) fits.imageAdd(tiny);
  EXPECT_EQ(65532u, +ValueOf(CImage3D::ExportToLayeredImage2D(fits, "", tqacc::BIP)).info().uDepthInBytes);
  const CImage3D mixed = StackOf({InRAM(4, 3, tqacc::GRAY8), InRAM(4, 2, tqacc::GRAY8)});
  EXPECT_EQ("Layer 1 differs from layer 0", ErrorOf(CImage3D::ExportToLayeredImage2D(mixed, "", tqacc::BIL)));
  // Sub-image layers (views into wider images) are read row by row.
  const CImage3D whole = NumberedStack(3, 9, 7, tqacc::GRAY16);
  CImage3D views;
  for (uint64_t z = 0; z < 3; ++z) views.imageAdd(ValueOf(whole.imageAtLayer(z).subImage(2, 1, 4, 5)));
  for (tqacc::MultiLayerLayout layout : {tqacc::BIL, tqacc::BIP, tqacc::BSQ}) {
    const CImage3D back =
        ValueOf(CImage3D::CreateFromLayeredImage2D(ValueOf(CImage3D::ExportToLayeredImage2D(views, "", layout))));
    ASSERT_EQ(3u, back.count());
    for (uint64_t z = 0; z < 3; ++z) EXPECT_EQ(BytesOf(views.imageAtLayer(z)), BytesOf(back.imageAtLayer(z)));
  }
}

TEST(AccImage3DLayered, SplitOfAViewFollowsItsRowStride) {
  const CImage3D stack = NumberedStack(2, 6, 4, tqacc::GRAY8);
  for (tqacc::MultiLayerLayout layout : {tqacc::BIL, tqacc::BSQ, tqacc::BIP}) {
    const CImage2D packed = ValueOf(CImage3D::ExportToLayeredImage2D(stack, "", layout));
    // The packed raster inside a wider image: its rows do not follow each other in memory.
    CImage2D wide = Layered(9, 4, 2, tqacc::LYNU08);
    CImage2D inner = ValueOf(wide.subImage(0, 0, 6, 4));
    (void)tqcore::PSet<std::string>(inner.properties(), "multilayer.layout",
                                    tqcore::PGet<std::string>(packed.properties(), "multilayer.layout", ""));
    SetBytes(inner, BytesOf(packed));
    const CImage3D back = ValueOf(CImage3D::CreateFromLayeredImage2D(inner));
    ASSERT_EQ(2u, back.count());
    for (uint64_t z = 0; z < 2; ++z) EXPECT_EQ(BytesOf(stack.imageAtLayer(z)), BytesOf(back.imageAtLayer(z)));
  }
}

// numpy writes five 37 x 23 bands; the packed TGX rasters must equal the transposes of the
// (5, 23, 37) array and split back into the bands.
TEST(AccImage3DLayered, PackedRastersMatchNumpy) {
  TQ3D_NEED_NUMPY();
  const std::string dir = tqtest::TempDir();
  const char* make = R"(
import numpy as np, sys
d = sys.argv[1]
rng = np.random.default_rng(7)
for name, dt in (('REAL32', np.float32), ('GRAY16', np.uint16), ('GRAY8', np.uint8)):
    a = (rng.random((5, 23, 37)) * 200).astype(dt)
    for k in range(5):
        a[k].tofile('%s/%s-%d.band' % (d, name, k))
)";
  auto made = Numpy(make, {dir});
  ASSERT_EQ(0, made.exitCode) << made.err;
  const char* check = R"(
import numpy as np, sys
d, name, layout = sys.argv[1], sys.argv[2], sys.argv[3]
dt = {'REAL32': np.float32, 'GRAY16': np.uint16, 'GRAY8': np.uint8}[name]
a = np.stack([np.fromfile('%s/%s-%d.band' % (d, name, k), dtype=dt).reshape(23, 37) for k in range(5)])
want = {'BIL': a.transpose(1, 0, 2), 'BIP': a.transpose(1, 2, 0), 'BSQ': a}[layout]
got = np.fromfile('%s/%s-%s.tgx' % (d, name, layout), dtype=dt)
print('failures=%d' % (0 if np.array_equal(got, want.reshape(-1)) else 1))
)";
  const std::pair<tqacc::PixelType, const char*> types[] = {
      {tqacc::REAL32, "REAL32"}, {tqacc::GRAY16, "GRAY16"}, {tqacc::GRAY8, "GRAY8"}};
  const std::pair<tqacc::MultiLayerLayout, const char*> layouts[] = {
      {tqacc::BIL, "BIL"}, {tqacc::BIP, "BIP"}, {tqacc::BSQ, "BSQ"}};
  for (const auto& [type, name] : types) {
    CImage3D stack;
    for (int k = 0; k < 5; ++k)
      stack.imageAdd(LayerOf(37, 23, type, Slurp(dir + "/" + name + "-" + std::to_string(k) + ".band")));
    for (const auto& [layout, layoutName] : layouts) {
      SCOPED_TRACE(std::string(name) + " " + layoutName);
      const std::string file = dir + "/" + name + "-" + layoutName + ".tgx";
      const CImage2D loaded = ValueOf(CImage3D::ExportToLayeredImage2D(stack, file, layout));
      const std::string info = Slurp(file + ".info");
      EXPECT_NE(std::string::npos, info.find(std::string("multilayer.layout=") + layoutName)) << info;
      if (tqacc::REAL32 == type) {
        EXPECT_NE(std::string::npos, info.find("depth-in-bytes=20")) << info;
      }
      auto checked = Numpy(check, {dir, name, layoutName});
      EXPECT_NE(std::string::npos, checked.out.find("failures=0")) << checked.out << checked.err;
      const CImage3D back = ValueOf(CImage3D::CreateFromLayeredImage2D(loaded));
      ASSERT_EQ(5u, back.count());
      for (int k = 0; k < 5; ++k)
        EXPECT_EQ(Slurp(dir + "/" + name + "-" + std::to_string(k) + ".band"), BytesOf(back.imageAtLayer(k)));
    }
  }
}

}  // namespace
