// Export and reshaping of band stacks (flat mosaic, planar raw file, axis exchange) and the
// band-stack saver.
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "acc_image3d.h"
#include "acc_image3d_reader.h"
#include "acc_image3d_saver.h"
#include "acc_image3d_support.h"
#include "acc_service_registry_fastlet.h"
#include "core_properties.h"
#include "core_service_manager.h"
#include "tq_test.h"

namespace {

using namespace tqacc3dtest;
using tqacc::CImage3DSaver;

bool Exists(const std::string& path) {
  struct stat st;
  return 0 == ::stat(path.c_str(), &st);
}

// Pixel (x, y) of a layer as its bytes.
std::string PixelAt(const CImage2D& image, uint64_t x, uint64_t y) {
  const uint64_t p = image.info().uDepthInBytes;
  return std::string(reinterpret_cast<const char*>(tqacc::CImage2DReader(image).unsafeScanlineAt(x, y)), p);
}

TEST(AccImage3DExport, FlatMosaicPlacesTilesRowByRow) {
  const CImage3D stack = NumberedStack(5, 10, 8, tqacc::GRAY16);
  // Non-zero samples only, so that zero shows the gaps.
  for (uint64_t z = 0; z < 5; ++z) {
    std::string bytes = BytesOf(stack.imageAtLayer(z));
    for (char& c : bytes) c = static_cast<char>(c | 1);
    SetBytes(const_cast<CImage2D&>(stack.imageAtLayer(z)), bytes);
  }
  const CImage2D flat = ValueOf(CImage3D::ExportToFlat2D(stack, 2, 3, 1, 2));
  ASSERT_EQ(32u, flat.widthInPixel());
  ASSERT_EQ(18u, flat.heightInPixel());
  EXPECT_EQ(tqacc::GRAY16, flat.info().type);
  for (uint64_t y = 0; y < 18; ++y) {
    for (uint64_t x = 0; x < 32; ++x) {
      // Tile (row, column) starts at (column x 11, row x 10).
      const uint64_t column = x / 11, row = y / 10, tx = x % 11, ty = y % 10;
      const uint64_t z = row * 3 + column;
      const bool inside = tx < 10 && ty < 8 && z < 5;
      const std::string expected = inside ? PixelAt(stack.imageAtLayer(z), tx, ty) : std::string(2, '\0');
      ASSERT_EQ(expected, PixelAt(flat, x, y)) << x << "," << y;
    }
  }
  EXPECT_EQ("Input image is NIL", ErrorOf(CImage3D::ExportToFlat2D(CImage3D(), 1, 1, 0, 0)));
  EXPECT_EQ("Number of rows cannot be 0", ErrorOf(CImage3D::ExportToFlat2D(stack, 0, 3, 0, 0)));
  EXPECT_EQ("Number of columns cannot be 0", ErrorOf(CImage3D::ExportToFlat2D(stack, 2, 0, 0, 0)));
  EXPECT_EQ("Number of tiles too small", ErrorOf(CImage3D::ExportToFlat2D(stack, 2, 2, 0, 0)));
  const CImage3D mixed = StackOf({InRAM(3, 3, tqacc::GRAY8), InRAM(3, 3, tqacc::GRAY16)});
  EXPECT_EQ("Layer 1 differs from layer 0", ErrorOf(CImage3D::ExportToFlat2D(mixed, 1, 2, 0, 0)));
}

TEST(AccImage3DExport, PlanarFileIsTheLayersOneAfterAnother) {
  const CImage3D stack = NumberedStack(3, 4, 2, tqacc::REAL32);
  const std::string path = tqtest::TempDir() + "/planar.raw";
  EXPECT_TRUE(ValueOf(CImage3D::ExportToPlanar(stack, path, tqcore::CProperties())));
  const std::string bytes = Slurp(path);
  ASSERT_EQ(96u, bytes.size());
  EXPECT_EQ(BytesOf(stack.imageAtLayer(0)) + BytesOf(stack.imageAtLayer(1)) + BytesOf(stack.imageAtLayer(2)), bytes);
  // Views are written row by row.
  CImage3D views;
  const CImage3D wide = NumberedStack(2, 9, 5, tqacc::GRAY8);
  for (uint64_t z = 0; z < 2; ++z) views.imageAdd(ValueOf(wide.imageAtLayer(z).subImage(3, 1, 4, 3)));
  const std::string viewPath = tqtest::TempDir() + "/views.raw";
  EXPECT_TRUE(ValueOf(CImage3D::ExportToPlanar(views, viewPath, tqcore::CProperties())));
  EXPECT_EQ(BytesOf(views.imageAtLayer(0)) + BytesOf(views.imageAtLayer(1)), Slurp(viewPath));
  EXPECT_EQ("Empty image", ErrorOf(CImage3D::ExportToPlanar(CImage3D(), path, tqcore::CProperties())));
  const CImage3D mixed = StackOf({InRAM(4, 2, tqacc::REAL32), InRAM(4, 3, tqacc::REAL32)});
  const std::string mixedPath = tqtest::TempDir() + "/mixed.raw";
  EXPECT_EQ("Layer 1 differs from layer 0", ErrorOf(CImage3D::ExportToPlanar(mixed, mixedPath, tqcore::CProperties())));
  EXPECT_FALSE(Exists(mixedPath));
}

TEST(AccImage3DExport, PlanarFileOfUnreadableLayersIsRemoved) {
  // Layers whose description claims more rows than their storage holds: rows cannot be had.
  CImage3D stack;
  for (int z = 0; z < 2; ++z) {
    CImage2D layer = InRAM(4, 2, tqacc::GRAY8);
    CImage2D::Info ii = layer.info();
    ii.szHeightInPixel = 4000;
    layer.forceInfo(ii);
    stack.imageAdd(layer);
  }
  const std::string path = tqtest::TempDir() + "/unreadable.raw";
  EXPECT_FALSE(ErrorOf(CImage3D::ExportToPlanar(stack, path, tqcore::CProperties())).empty());
  EXPECT_FALSE(Exists(path));
}

TEST(AccImage3DExport, ReshapeExchangesTheLayerAxis) {
  const CImage3D in = NumberedStack(3, 4, 2, tqacc::GRAY16);
  CImage3D byColumns;
  EXPECT_TRUE(ValueOf(CImage3D::Reshape(in, byColumns, 1)));
  ASSERT_EQ(4u, byColumns.count());
  EXPECT_EQ(3u, byColumns.info().szWidthInPixel);
  EXPECT_EQ(2u, byColumns.info().szHeightInPixel);
  CImage3D byRows;
  EXPECT_TRUE(ValueOf(CImage3D::Reshape(in, byRows, 2)));
  ASSERT_EQ(2u, byRows.count());
  EXPECT_EQ(4u, byRows.info().szWidthInPixel);
  EXPECT_EQ(3u, byRows.info().szHeightInPixel);
  for (uint64_t z = 0; z < 3; ++z) {
    for (uint64_t y = 0; y < 2; ++y) {
      for (uint64_t x = 0; x < 4; ++x) {
        const std::string v = PixelAt(in.imageAtLayer(z), x, y);
        EXPECT_EQ(v, PixelAt(byColumns.imageAtLayer(x), z, y));
        EXPECT_EQ(v, PixelAt(byRows.imageAtLayer(y), x, z));
      }
    }
  }
  CImage3D back;
  EXPECT_TRUE(ValueOf(CImage3D::Reshape(byColumns, back, 1)));
  ASSERT_EQ(3u, back.count());
  for (uint64_t z = 0; z < 3; ++z) EXPECT_EQ(BytesOf(in.imageAtLayer(z)), BytesOf(back.imageAtLayer(z)));
  CImage3D fresh;
  EXPECT_EQ("Invalid dimension index", ErrorOf(CImage3D::Reshape(in, fresh, 0)));
  EXPECT_EQ("Invalid dimension index", ErrorOf(CImage3D::Reshape(in, fresh, 3)));
  EXPECT_EQ("Output image not empty", ErrorOf(CImage3D::Reshape(in, back, 1)));
  EXPECT_EQ(3u, back.count());
  EXPECT_EQ("Empty input", ErrorOf(CImage3D::Reshape(CImage3D(), fresh, 1)));
  const CImage3D mixed = StackOf({InRAM(4, 2, tqacc::GRAY8), InRAM(3, 2, tqacc::GRAY8)});
  EXPECT_EQ("Layer 1 differs from layer 0", ErrorOf(CImage3D::Reshape(mixed, fresh, 2)));
  EXPECT_TRUE(fresh.isNIL());
  CImage3D out;
  EXPECT_EQ("Not implemented yet", ErrorOf(CImage3D::SelectLayers(in, {0}, out, CImage3D::kLAYER_COPY_DEFAULT)));
  EXPECT_EQ("Not implemented yet", ErrorOf(CImage3D::Collapse12BitTo32Bit(in, out)));
}

// The saver with a fastlet registry of the test's own.
class AccImage3DSaver : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(tqcore::CCoreServiceManager::GetInstance().registerService(m_fastlets).isError());
  }
  void TearDown() override {
    CImage3DSaver::UnregisterFileTypes({"TIF", "tif"});
    (void)tqcore::CCoreServiceManager::GetInstance().unregisterService(tqacc::CCSFastletRegistry::Type());
  }
  tqacc::CCSFastletRegistry m_fastlets;
};

TEST_F(AccImage3DSaver, RawIsThePlanarExport) {
  const CImage3D stack = NumberedStack(3, 4, 2, tqacc::REAL32);
  const std::string path = tqtest::TempDir() + "/cube.raw";
  EXPECT_TRUE(ValueOf(CImage3DSaver::Save(path.c_str(), stack, tqcore::CProperties())));
  const std::string before = Slurp(path);
  ASSERT_EQ(96u, before.size());
  // An existing file is never overwritten.
  EXPECT_FALSE(ErrorOf(CImage3DSaver::Save(path.c_str(), NumberedStack(3, 4, 2, tqacc::GRAY8), tqcore::CProperties())).empty());
  EXPECT_EQ(before, Slurp(path));
  EXPECT_TRUE(ValueOf(CImage3DSaver::CanSave("cube.raw")));
  EXPECT_TRUE(ValueOf(CImage3DSaver::CanSave(tqcore::CAutoText<256>("cube.RAW"))));
  EXPECT_EQ("Unsupported file format", ErrorOf(CImage3DSaver::CanSave("cube.Raw")));
  const std::string upper = tqtest::TempDir() + "/cube.RAW";
  EXPECT_EQ("Unsupported file format", ErrorOf(CImage3DSaver::Save(upper.c_str(), stack, tqcore::CProperties())));
  EXPECT_FALSE(Exists(upper));
  EXPECT_EQ("No extension found in filename", ErrorOf(CImage3DSaver::CanSave("cube")));
  EXPECT_EQ("No extension found in filename", ErrorOf(CImage3DSaver::Save("cube", stack, tqcore::CProperties())));
  EXPECT_EQ("Unsupported file format", ErrorOf(CImage3DSaver::CanSave("data.old/cube")));
  EXPECT_EQ("Not implemented yet", ErrorOf(CImage3DSaver::Save("a.raw", "raw", stack)));
  EXPECT_EQ("Not implemented yet", ErrorOf(CImage3DSaver::Save("a.raw", tqacc::CImage3DReader(stack))));
}

TEST_F(AccImage3DSaver, ExternalSaversByLowerCaseExtension) {
  EXPECT_EQ("CImage3DSaver::tiff", CImage3DSaver::ExternalSaverID("TiFF"));
  CImage3DSaver::RegisterFileTypes({"TIF"});
  std::vector<std::string> calls;
  const tqacc::Image3DSaverFastlet saver = [&calls](const char* name, const CImage3D& stack,
                                                    const tqcore::CProperties&) -> tqcore::CExpected<bool> {
    calls.push_back(name + std::string(":") + std::to_string(stack.count()));
    return true;
  };
  ASSERT_FALSE(m_fastlets.fastletAdd("CImage3DSaver::tif", saver, "test").isError());
  EXPECT_TRUE(ValueOf(CImage3DSaver::CanSave("a.TIF")));
  EXPECT_EQ("Unsupported file format", ErrorOf(CImage3DSaver::CanSave("a.tif")));
  const CImage3D stack = NumberedStack(2, 2, 2, tqacc::GRAY8);
  EXPECT_TRUE(ValueOf(CImage3DSaver::Save("a.tif", stack, tqcore::CProperties())));
  EXPECT_TRUE(ValueOf(CImage3DSaver::Save("b.TIF", stack, tqcore::CProperties())));
  EXPECT_EQ((std::vector<std::string>{"a.tif:2", "b.TIF:2"}), calls);
  EXPECT_FALSE(m_fastlets.fastletRemove("CImage3DSaver::tif").isError());
}

TEST_F(AccImage3DSaver, FormatList) {
  tqcore::CArray<tqcore::CConstText, 256> formats;
  EXPECT_EQ(2u, CImage3DSaver::SupportedFormats(formats));
  EXPECT_STREQ("raw", formats.at(0).cstring());
  EXPECT_STREQ("RAW", formats.at(1).cstring());
  CImage3DSaver::RegisterFileTypes({"tif"});
  CImage3DSaver::RegisterFileTypes({"tif"});
  EXPECT_TRUE(CImage3DSaver::IsFormatSupported("tif"));
  EXPECT_FALSE(CImage3DSaver::IsFormatSupported("TIF"));
  EXPECT_EQ(4u, CImage3DSaver::SupportedFormats(formats));
  CImage3DSaver::UnregisterFileTypes({"never"});
  EXPECT_EQ(4u, CImage3DSaver::SupportedFormats(formats));
  CImage3DSaver::UnregisterFileTypes({"tif"});
  EXPECT_EQ(2u, CImage3DSaver::SupportedFormats(formats));
}

TEST_F(AccImage3DSaver, NamesTooLongAreErrors) {
  const CImage3D stack = NumberedStack(1, 2, 2, tqacc::GRAY8);
  const std::string longName = std::string(256, 'a') + ".raw";
  const std::string dotted = std::string(64, '.') + "raw";
  for (const std::string& name : {longName, dotted}) {
    EXPECT_EQ("Filename too long", ErrorOf(CImage3DSaver::CanSave(name.c_str())));
    EXPECT_EQ("Filename too long", ErrorOf(CImage3DSaver::Save(name.c_str(), stack, tqcore::CProperties())));
  }
}

}  // namespace
