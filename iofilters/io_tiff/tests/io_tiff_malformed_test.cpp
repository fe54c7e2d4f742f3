// Damaged files: every read that libtiff refuses fails the load with its line; nothing crashes
// and no image with missing pixels is reported as loaded.
#include <string>
#include <vector>

#include "io_tiff_support.h"

namespace {

using namespace tqiotifftest;

using TiffMalformed = TiffPlugin;

// Byte offset of the first directory (classic little-endian TIFF written by libtiff).
uint32_t FirstDirectoryOffset(const std::string& bytes) {
  uint32_t offset = 0;
  std::memcpy(&offset, bytes.data() + 4, 4);
  return offset;
}

TEST_F(TiffMalformed, DamagedFilesFailCleanly) {
  SDir tiled = Dir(256, 256, 1, 8);
  tiled.tileWidth = tiled.tileLength = 64;
  SDir strips = Dir(200, 100, 1, 16);
  strips.rowsPerStrip = 10;
  const std::string tiledPath = Path("tiled_source.tif"), stripPath = Path("strip_source.tif");
  ASSERT_TRUE(WriteTiff(tiledPath, {tiled}));
  ASSERT_TRUE(WriteTiff(stripPath, {strips}));
  const std::string tiledBytes = tqtest::ReadFile(tiledPath), stripBytes = tqtest::ReadFile(stripPath);
  // libtiff writes the pixels first and the directory last: a file cut at half its size has
  // no directory where the header points.
  const auto zeroDirectory = [](std::string b) {
    const uint32_t at = FirstDirectoryOffset(b);
    for (uint32_t i = at; i < b.size() && i < at + 2 + 12 * 20; ++i) b[i] = 0;
    return b;
  };
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"half_of_tiled", tiledBytes.substr(0, tiledBytes.size() / 2)},
      {"half_of_strips", stripBytes.substr(0, stripBytes.size() / 2)},
      {"zeroed_directory", zeroDirectory(tiledBytes)},
      {"header_only", tiledBytes.substr(0, 8)},
      {"empty", std::string()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Path(std::string(c.name) + ".tif");
    tqtest::WriteFile(path, c.bytes);
    CConsoleCapture console;
    auto exp = LoadImage(path);
    EXPECT_TRUE(exp.isError());
    if (exp.isError()) {
      EXPECT_EQ("Could not load", std::string(exp.error().messageOnly()));
    }
  }
}

TEST_F(TiffMalformed, MissingPixelsFailTheDirectory) {
  // The directory stays readable while the last strips or tiles point past the end of the file.
  const struct {
    const char* name;
    SDir dir;
    const char* line;
  } cases[] = {{"strips", [] { SDir d = Dir(200, 100, 1, 16); d.rowsPerStrip = 10; return d; }(), "READ-SCANLINE ERROR"},
               {"tiles", [] { SDir d = Dir(256, 256); d.tileWidth = d.tileLength = 64; return d; }(), "READ-TILE ERROR !"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Path(std::string(c.name) + ".tif");
    ASSERT_TRUE(WriteTiff(path, {c.dir}));
    std::string bytes = tqtest::ReadFile(path);
    const uint32_t at = FirstDirectoryOffset(bytes);
    // Move the directory to the front of the pixel data and drop the pixels behind it.
    const uint64_t keep = 8 + (at - 8) / 2;
    std::string damaged = bytes.substr(0, keep) + bytes.substr(at);
    const uint32_t newAt = uint32_t(keep);
    std::memcpy(&damaged[4], &newAt, 4);
    // Directory entries that point at values outside the entry (offsets arrays) moved too.
    const uint16_t entries = uint16_t(uint8_t(damaged[newAt]) | (uint8_t(damaged[newAt + 1]) << 8));
    for (uint16_t e = 0; e < entries; ++e) {
      char* entry = &damaged[newAt + 2 + 12 * e];
      uint16_t type = 0;
      uint32_t count = 0, value = 0;
      std::memcpy(&type, entry + 2, 2);
      std::memcpy(&count, entry + 4, 4);
      std::memcpy(&value, entry + 8, 4);
      const uint32_t size = (3 == type ? 2u : 4 == type ? 4u : 5 == type ? 8u : 1u) * count;
      if (size > 4 && value >= at) {
        value = value - at + newAt;
        std::memcpy(entry + 8, &value, 4);
      }
    }
    tqtest::WriteFile(path, damaged);
    CConsoleCapture console;
    EXPECT_EQ("Could not load", ErrorOf(LoadImage(path)));
    EXPECT_NE(std::string::npos, console.outText.find(c.line)) << console.outText;
  }
}

TEST_F(TiffMalformed, SharedCorruptTileFailsTheLoad) {
  TQIOTIFF_SHARED(path, "tiff/corrupt.tif");
  CConsoleCapture console;
  EXPECT_EQ("Could not load", ErrorOf(LoadImage(path)));
  EXPECT_NE(std::string::npos, console.outText.find("[IO TIFF TILES] READ-TILE ERROR !\n")) << console.outText;
}

}  // namespace
