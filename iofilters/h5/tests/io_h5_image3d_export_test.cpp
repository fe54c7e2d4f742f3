// A band stack exported to HDF5 through the scripted writer and the plug-in: h5dump shows the
// Producer attribute and each layer's bytes under its name, a refused name writes no file, and
// the file reads back as the same stack.
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "acc_image2d_creator.h"
#include "acc_image2d_reader.h"
#include "acc_image2d_writer.h"
#include "acc_image3d.h"
#include "core_properties.h"
#include "io_h5_support.h"

namespace {

using namespace tqioh5test;

// Three 6 x 5 REAL32 layers, layer z holding z * 100 + the pixel's index.
tqacc::CImage3D Stack() {
  tqacc::CImage3D out;
  tqacc::CImage2D::Info info{};
  info.szWidthInPixel = 6;
  info.szHeightInPixel = 5;
  info.type = tqacc::REAL32;
  for (int z = 0; z < 3; ++z) {
    tqacc::CImage2D layer = tqacc::CImage2DCreator::CreateInRAM(info, tqcore::CCoreTrace::Empty(), 0).get();
    tqacc::CImage2DWriter writer(layer);
    for (uint64_t y = 0; y < 5; ++y) {
      float* row = reinterpret_cast<float*>(writer.unsafeScanlineAt(0, y));
      for (uint64_t x = 0; x < 6; ++x) row[x] = float(z * 100 + y * 6 + x);
    }
    out.imageAdd(layer);
  }
  return out;
}

std::string LayerBytes(const tqacc::CImage2D& layer) {
  tqacc::CImage2DReader reader(layer);
  std::string out;
  for (uint64_t y = 0; y < layer.heightInPixel(); ++y)
    out.append(reinterpret_cast<const char*>(reader.unsafeScanlineAt(0, y)), layer.widthInPixel() * 4);
  return out;
}

TEST_F(H5Plugin, BandStackExportedWithNames) {
  if (!std::ifstream("/usr/bin/h5dump").good()) GTEST_SKIP() << "h5dump missing";
  const std::string file = tqtest::TempDir() + "/cube.h5";
  const std::string names = tqtest::TempDir() + "/names.txt";
  tqtest::WriteFile(names, "red\nnir\nswir\n");
  const tqacc::CImage3D stack = Stack();
  auto exported = tqacc::CImage3D::ExportToLayeredHD(stack, file, names, tqcore::CProperties());
  ASSERT_FALSE(exported.isError()) << exported.error().messageOnly();

  const auto attributes = tqtest::RunProcess({"/usr/bin/h5dump", "-A", file});
  EXPECT_NE(std::string::npos, attributes.out.find("ATTRIBUTE \"Producer\"")) << attributes.out;
  EXPECT_NE(std::string::npos, attributes.out.find("\"TqOrvantis\"")) << attributes.out;
  const std::string raw = tqtest::TempDir() + "/nir.bin";
  const auto dumped = tqtest::RunProcess({"/usr/bin/h5dump", "-d", "/nir", "-b", "LE", "-o", raw, file});
  ASSERT_EQ(0, dumped.exitCode) << dumped.err;
  EXPECT_EQ(LayerBytes(stack.imageAtLayer(1)), tqtest::ReadFile(raw));

  // The file reads back as a stack in name order: nir, red, swir.
  tqacc::CHDLoaderRef loader = Load(file, tqacc::CHDLoader::kMEMORY);
  auto back = tqacc::CImage3D::CreateFromLayeredHD(loader);
  ASSERT_FALSE(back.isError()) << back.error().messageOnly();
  ASSERT_EQ(3u, back.get().count());
  const int order[] = {1, 0, 2};
  for (int z = 0; z < 3; ++z)
    EXPECT_EQ(LayerBytes(stack.imageAtLayer(order[z])), LayerBytes(back.get().imageAtLayer(z))) << z;
  loader.unload();

  // A name with a quote is refused and writes no file.
  const std::string refused = tqtest::TempDir() + "/refused.h5";
  tqtest::WriteFile(names, "red\nn\"ir\nswir\n");
  EXPECT_EQ("Invalid dataset name",
            ErrorOf(tqacc::CImage3D::ExportToLayeredHD(stack, refused, names, tqcore::CProperties())));
  EXPECT_FALSE(std::ifstream(refused).good());
}

}  // namespace
