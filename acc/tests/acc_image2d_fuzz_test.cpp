// The three file readers over damaged files: every truncation and every byte flip of small valid
// files either gives no image or an image whose every pixel lies inside the file (run under
// -DTQ_SANITIZE=address to catch reads outside the mapping).
#include <string>
#include <vector>

#include "acc_image2d.h"
#include "acc_image2d_loader.h"
#include "acc_image2d_reader.h"
#include "acc_image2d_support.h"
#include "acc_image2d_tga.h"
#include "tq_test.h"

namespace {

using tqacc::CImage2D;
using namespace tqacctest;

// Loads the file; an image's pixels are all read. Returns the number of images loaded.
int LoadAndTouch(const std::string& path, uint64_t& checksum) {
  tqcore::CExpected<CImage2D> exp = tqacc::CImage2DLoader::Load(path.c_str(), tqacc::CImage2DOptions());
  if (exp.isError()) {
    EXPECT_EQ("Could not load", std::string(exp.error().messageOnly())) << path;
    return 0;
  }
  const CImage2D image = std::move(exp.get());
  tqacc::CImage2DReader reader(image);
  for (uint64_t y = 0; y < reader.heightInPixel(); ++y) {
    const unsigned char* row = reader.unsafeScanlineAt(0, y);
    EXPECT_NE(nullptr, row) << path;
    if (row == nullptr) return 1;
    for (uint64_t i = 0; i < reader.widthInPixel() * reader.depthInBytes(); ++i) checksum += row[i];
  }
  return 1;
}

// Every truncation and every byte flipped to 0x00, 0xFF and its complement.
std::vector<std::string> Damaged(const std::string& good) {
  std::vector<std::string> out;
  for (size_t n = 0; n < good.size(); ++n) out.push_back(good.substr(0, n));
  for (size_t i = 0; i < good.size(); ++i) {
    for (unsigned char v : {static_cast<unsigned char>(0x00), static_cast<unsigned char>(0xFF),
                            static_cast<unsigned char>(~static_cast<unsigned char>(good[i]))}) {
      std::string bad = good;
      bad[i] = static_cast<char>(v);
      out.push_back(bad);
    }
  }
  return out;
}

// Loads every damaged form of a file; some must still load.
void LoadEveryDamagedForm(const std::string& good, const std::string& extension) {
  uint64_t checksum = 0;
  int loaded = 0;
  int i = 0;
  for (const std::string& bad : Damaged(good)) {
    const std::string path = tqtest::TempDir() + "/f" + std::to_string(i++) + "." + extension;
    tqtest::WriteFile(path, bad);
    loaded += LoadAndTouch(path, checksum);
  }
  EXPECT_GT(loaded, 0);
}

TEST(AccImage2DFuzz, DamagedPPMFiles) {
  const std::string good = std::string("P6\n2 2\n255\n") + std::string(12, '\x55');
  LoadEveryDamagedForm(good, "ppm");
}

TEST(AccImage2DFuzz, DamagedTGAFiles) {
  const std::string good = TgaHeader(2, 32, 0x28, 2, 2) + std::string(16, '\x33');
  LoadEveryDamagedForm(good, "tga");
}

TEST(AccImage2DFuzz, DamagedTGXFiles) {
  const std::string info = "size=2x2\nrank=2\ntype=integer16\npixel-type=GRAY16\ndata-offset=4\n";
  const std::string raster = std::string(4 + 8, '\x11');
  uint64_t checksum = 0;
  int loaded = 0;
  int i = 0;
  for (const std::string& bad : Damaged(info)) {
    const std::string path = tqtest::TempDir() + "/i" + std::to_string(i++) + ".tgx";
    tqtest::WriteFile(path + ".info", bad);
    tqtest::WriteFile(path, raster);
    loaded += LoadAndTouch(path, checksum);
  }
  for (const std::string& bad : Damaged(raster)) {
    const std::string path = tqtest::TempDir() + "/r" + std::to_string(i++) + ".tgx";
    tqtest::WriteFile(path + ".info", info);
    tqtest::WriteFile(path, bad);
    loaded += LoadAndTouch(path, checksum);
  }
  EXPECT_GT(loaded, 0);
}

}  // namespace
