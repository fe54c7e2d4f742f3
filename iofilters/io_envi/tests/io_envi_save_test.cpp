// The saver and header writer: the header's lines and order, the caller's and the loaded keys,
// pairs that gdal reads back, and failures that leave existing files as they were.
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "acc_image3d.h"
#include "io_envi_support.h"

namespace {

using namespace tqioenvitest;

using EnviSave = EnviPlugin;

tqcore::CExpected<bool> Save(const std::string& path, const tqacc::CImage2D& image,
                             const tqcore::CProperties& pro = tqcore::CProperties()) {
  return tqacc::CImage2DSaver::Save(path.c_str(), image, pro);
}

tqacc::CImage2D WithLayout(tqacc::CImage2D image, const char* layout) {
  if (nullptr != layout) (void)ErrorOf(tqcore::PSet<std::string>(image.properties(), "multilayer.layout", layout));
  return image;
}

TEST_F(EnviSave, NineLineHeaderByteForByte) {
  const tqacc::CImage2D cube = WithLayout(ImageOf(640, 480, tqacc::LYNF32, std::string(), 3, 4), "BSQ");
  ASSERT_FALSE(cube.isNIL());
  ASSERT_EQ(true, ValueOf(Save(Path("cube.bsq"), cube)));
  EXPECT_EQ(
      "ENVI\nbands = 3\nbyte order = 0\ndata type = 4\nfile type = ENVI Standard\nheader offset = 0\n"
      "interleave = bsq\nlines = 480\nsamples = 640",
      tqtest::ReadFile(Path("cube.hdr")));
  EXPECT_EQ(640u * 480 * 12, fs::file_size(Path("cube.bsq")));
  // Only the pair is left in the folder: no temporary file stays behind.
  const std::vector<std::string> expected = {"cube.bsq", "cube.hdr", "plugins"};
  EXPECT_EQ(expected, FolderNames(tqtest::TempDir()));
}

TEST_F(EnviSave, HeaderKeysOrderAndPrecedence) {
  tqacc::CImage2D image = ImageOf(3, 2, tqacc::GRAY16, Pattern(12));
  ASSERT_EQ("", ErrorOf(tqcore::PSet<std::string>(image.properties(), "map info", "{UTM, 1, 1, 10, 20, 30, 30}")));
  ASSERT_EQ("", ErrorOf(tqcore::PSet<std::string>(image.properties(), "geo points", "{1, 2, 3, 4}")));
  tqcore::CProperties pro;
  ASSERT_EQ("", ErrorOf(tqcore::PSet<std::string>(pro, "Zebra", "first")));
  ASSERT_EQ("", ErrorOf(tqcore::PSet<uint64_t>(pro, "bands", 99)));
  ASSERT_EQ("", ErrorOf(tqcore::PSet<std::string>(pro, "map info", "{caller}")));
  ASSERT_EQ("", ErrorOf(tqcore::PSet<double>(pro, "reflectance scale factor", 0.1)));
  ASSERT_EQ("", ErrorOf(tqcore::PSet<float>(pro, "gain", 0.3f)));
  ASSERT_EQ("", ErrorOf(tqcore::PSet<double>(pro, "tiny", 1e-300)));
  ASSERT_EQ("", ErrorOf(tqcore::PSet<std::vector<double>>(pro, "wavelength", {0.46, 0.465, 2.5e-7})));
  ASSERT_EQ("", ErrorOf(tqcore::PSet<std::vector<std::string>>(pro, "band names", {"Band 1", "Band 2"})));
  ASSERT_EQ("", ErrorOf(tqcore::PSet<int32_t>(pro, "y start", -24)));
  ASSERT_EQ("", ErrorOf(tqcore::PSet<std::string>(pro, "note", "two\nlines")));
  tqcore::CProperties nested;
  ASSERT_EQ("", ErrorOf(tqcore::PSet<std::string>(nested, "inner", "x")));
  ASSERT_EQ("", ErrorOf(tqcore::PSet<tqcore::CProperties>(pro, "group", nested)));
  ASSERT_EQ(true, ValueOf(Save(Path("keys.bil"), image, pro)));
  EXPECT_EQ(
      "ENVI\nZebra = first\nband names = {Band 1, Band 2}\nbands = 1\nbyte order = 0\ndata type = 12\n"
      "file type = ENVI Standard\ngain = 0.3\ngeo points = {1, 2, 3, 4}\nheader offset = 0\ninterleave = bip\n"
      "lines = 2\nmap info = {UTM, 1, 1, 10, 20, 30, 30}\nnote = two lines\nreflectance scale factor = 0.1\n"
      "samples = 3\ntiny = 1e-300\nwavelength = {0.46, 0.465, 2.5e-07}\ny start = -24",
      tqtest::ReadFile(Path("keys.hdr")));
  // The floating values read back to the same numbers.
  const tqcore::CProperties back = EnviSet(ValueOf(LoadImage(Path("keys.bil"))));
  EXPECT_EQ(0.1, std::stod(Prop<std::string>(back, "reflectance scale factor")));
  EXPECT_EQ(0.3f, std::stof(Prop<std::string>(back, "gain")));
  EXPECT_EQ(1e-300, std::stod(Prop<std::string>(back, "tiny")));
}

TEST_F(EnviSave, LayoutDataTypeAndBandsOfEachType) {
  const struct {
    tqacc::PixelType type;
    uint16_t layers, sampleBytes;
    const char* layout;
    const char* lines;
  } rows[] = {
      {tqacc::GRAY8, 1, 0, nullptr, "bands = 1\nbyte order = 0\ndata type = 1\n"},
      {tqacc::GRAY16, 1, 0, "BSQ", "bands = 1\nbyte order = 0\ndata type = 12\n"},
      {tqacc::REAL32, 1, 0, "BIL", "bands = 1\nbyte order = 0\ndata type = 4\n"},
      {tqacc::REAL64, 1, 0, nullptr, "bands = 1\nbyte order = 0\ndata type = 5\n"},
      {tqacc::LYNU08, 4, 1, "BIP", "bands = 4\nbyte order = 0\ndata type = 1\n"},
      {tqacc::LYNU16, 5, 2, "BIL", "bands = 5\nbyte order = 0\ndata type = 12\n"},
      {tqacc::LYNF32, 2, 4, nullptr, "bands = 2\nbyte order = 0\ndata type = 4\n"},
  };
  int i = 0;
  for (const auto& r : rows) {
    const std::string name = "t" + std::to_string(i++);
    const tqacc::CImage2D image = WithLayout(ImageOf(4, 3, r.type, std::string(), r.layers, r.sampleBytes), r.layout);
    ASSERT_EQ(true, ValueOf(Save(Path(name + ".bsq"), image))) << name;
    const std::string header = tqtest::ReadFile(Path(name + ".hdr"));
    EXPECT_EQ(5u, header.find(r.lines)) << name;
    std::string interleave = r.layout ? r.layout : "BIP";
    for (char& c : interleave) c = char(c - 'A' + 'a');
    EXPECT_NE(std::string::npos, header.find("\ninterleave = " + interleave + "\n")) << name;
    // Read back: the same size, type and layout.
    const tqacc::CImage2D back = ValueOf(LoadImage(Path(name + ".bsq")));
    EXPECT_EQ(r.type, back.info().type) << name;
    EXPECT_EQ(image.info().uDepthInBytes, back.info().uDepthInBytes) << name;
    EXPECT_EQ(r.layout ? r.layout : "BIP", Prop<std::string>(back.properties(), "multilayer.layout")) << name;
  }
  // A layered image of one band reads back as the single-band type of its code.
  const tqacc::CImage2D one = ImageOf(4, 3, tqacc::LYNU16, Pattern(24), 1, 2);
  ASSERT_EQ(true, ValueOf(Save(Path("one.bsq"), one)));
  const tqacc::CImage2D oneBack = ValueOf(LoadImage(Path("one.bsq")));
  EXPECT_EQ(tqacc::GRAY16, oneBack.info().type);
  EXPECT_TRUE(Bytes(one) == Bytes(oneBack));
}

TEST_F(EnviSave, RefusedSavesWriteNothing) {
  // An existing pair that every refused save must leave as it was.
  const tqacc::CImage2D kept = ImageOf(4, 3, tqacc::GRAY8, Pattern(12));
  ASSERT_EQ(true, ValueOf(Save(Path("pair.bsq"), kept)));
  const std::string raster = tqtest::ReadFile(Path("pair.bsq"));
  const std::string header = tqtest::ReadFile(Path("pair.hdr"));
  const struct {
    const char* name;
    tqacc::CImage2D image;
    const char* error;
  } rows[] = {
      {"rgb", ImageOf(4, 3, tqacc::RGB24, Pattern(36)), "Pixel type unmanaged"},
      {"cpx", ImageOf(4, 3, tqacc::CPXF32, Pattern(96)), "Pixel type unmanaged"},
      {"nosample", ImageOf(4, 3, tqacc::LYNU16, Pattern(72), 3, 2), "Pixel type unmanaged"},
      {"lower", WithLayout(ImageOf(4, 3, tqacc::LYNU08, Pattern(36), 3, 1), "bsq"), "Multi layer layout unrecognized"},
      {"custom", WithLayout(ImageOf(4, 3, tqacc::LYNU08, Pattern(36), 3, 1), "CUS"), "Multi layer layout unrecognized"},
      {"nil", tqacc::CImage2D(), "NIL input image"},
  };
  for (const auto& r : rows) {
    tqacc::CImage2D image = r.image;
    if (std::string("nosample") == r.name) {
      // A layered description whose sample size was never given has no band count.
      tqacc::CImage2D::Info info = image.info();
      ASSERT_EQ(16u, info.uSampleSizeInBits);
      info.uSampleSizeInBits = 0;
      image = ValueOf(tqacc::CImage2DCreator::CreateInRAM(info, tqcore::CCoreTrace::Empty(), __LINE__));
      ASSERT_FALSE(image.isNIL());
      if (0 != image.info().uSampleSizeInBits) {
        ADD_FAILURE() << "the image model filled the sample size";
        continue;
      }
    }
    CConsoleCapture console;
    EXPECT_EQ(r.error, ErrorOf(tqioenviex::TqENVI_SaveImage(Path("pair.bsq").c_str(), image, {}))) << r.name;
    if (!image.isNIL()) {
      EXPECT_EQ(false, ValueOf(Save(Path("pair.bsq"), image))) << r.name;
      EXPECT_EQ(std::string("TqENVI_SaveImage(pStrFN, imgIn, pro) E=") + r.error + "\n", console.errText) << r.name;
    }
    EXPECT_TRUE(raster == tqtest::ReadFile(Path("pair.bsq"))) << r.name;
    EXPECT_EQ(header, tqtest::ReadFile(Path("pair.hdr"))) << r.name;
  }
  const std::vector<std::string> expected = {"pair.bsq", "pair.hdr", "plugins"};
  EXPECT_EQ(expected, FolderNames(tqtest::TempDir()));
  EXPECT_EQ("File extension not found.", ErrorOf(tqioenviex::TqENVI_SaveImage("noext", kept, {})));
  EXPECT_EQ("NULL filename pointer", ErrorOf(tqioenviex::TqENVI_SaveImage(nullptr, kept, {})));
  EXPECT_EQ("Raster and header would share one name",
            ErrorOf(tqioenviex::TqENVI_SaveImage(Path("pair.hdr").c_str(), kept, {})));
  EXPECT_EQ(header, tqtest::ReadFile(Path("pair.hdr")));
}

TEST_F(EnviSave, UnwritableFolderIsAnError) {
  if (0 == geteuid()) {
    // root writes anywhere: a folder that does not exist stands in for one that refuses.
    CConsoleCapture console;
    EXPECT_EQ("Could not create disk buffer",
              ErrorOf(tqioenviex::TqENVI_SaveImage(Path("missing/x.bsq").c_str(), ImageOf(2, 2, tqacc::GRAY8, "abcd"), {})));
    EXPECT_EQ(false, ValueOf(Save(Path("missing/x.bsq"), ImageOf(2, 2, tqacc::GRAY8, "abcd"))));
    EXPECT_FALSE(fs::exists(Path("missing")));
    // A folder that refuses new files even to root.
    EXPECT_EQ("Could not create disk buffer",
              ErrorOf(tqioenviex::TqENVI_SaveImage("/proc/tq_io_envi_test.bsq", ImageOf(2, 2, tqacc::GRAY8, "abcd"), {})));
    return;
  }
  fs::create_directories(Path("locked"));
  fs::permissions(Path("locked"), fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_EQ("Could not create disk buffer",
            ErrorOf(tqioenviex::TqENVI_SaveImage(Path("locked/x.bsq").c_str(), ImageOf(2, 2, tqacc::GRAY8, "abcd"), {})));
  fs::permissions(Path("locked"), fs::perms::owner_all);
  EXPECT_TRUE(fs::is_empty(Path("locked")));
}

TEST_F(EnviSave, HeaderThatCannotBeWrittenFailsAndKeepsTheRaster) {
  // A folder in place of the header's name: the raster and the old folder stay.
  const tqacc::CImage2D before = ImageOf(2, 2, tqacc::GRAY8, "wxyz");
  ASSERT_EQ(true, ValueOf(Save(Path("h.bsq"), before)));
  ASSERT_TRUE(fs::remove(Path("h.hdr")));
  fs::create_directories(Path("h.hdr/inside"));
  EXPECT_NE("", ErrorOf(tqioenviex::TqENVI_SaveImage(Path("h.bsq").c_str(), ImageOf(2, 2, tqacc::GRAY8, "abcd"), {})));
  EXPECT_EQ("wxyz", tqtest::ReadFile(Path("h.bsq")));
  EXPECT_TRUE(fs::is_directory(Path("h.hdr/inside")));
  const std::vector<std::string> expected = {"h.bsq", "h.hdr", "plugins"};
  EXPECT_EQ(expected, FolderNames(tqtest::TempDir()));
}

TEST_F(EnviSave, RasterBytesRowsAndReplacement) {
  // A longer old raster is replaced by the shorter new one.
  tqtest::WriteFile(Path("r.bip"), std::string(1000, 'o'));
  const std::string bytes = Pattern(5 * 3 * 6);
  const tqacc::CImage2D cube = WithLayout(ImageOf(5, 3, tqacc::LYNU16, bytes, 3, 2), "BSQ");
  ASSERT_EQ(true, ValueOf(Save(Path("r.bip"), cube)));
  EXPECT_TRUE(bytes == tqtest::ReadFile(Path("r.bip")));
  // The extension does not choose the layout: the image's does.
  const std::string header = tqtest::ReadFile(Path("r.hdr"));
  EXPECT_NE(std::string::npos, header.find("\ninterleave = bsq\n"));
  // The raster writer alone, and its refusals.
  ASSERT_EQ(true, ValueOf(tqioenviex::image2dRasterFileSaver(cube, Path("raw.bil").c_str())));
  EXPECT_TRUE(bytes == tqtest::ReadFile(Path("raw.bil")));
  EXPECT_EQ("NIL input image", ErrorOf(tqioenviex::image2dRasterFileSaver(tqacc::CImage2D(), Path("n.bil").c_str())));
  EXPECT_EQ("NULL filename pointer", ErrorOf(tqioenviex::image2dRasterFileSaver(cube, nullptr)));
  EXPECT_EQ("NULL filename pointer", ErrorOf(tqioenviex::propertyToHeaderFileSaver(cube, {}, nullptr)));
  // The header writer alone writes the same header.
  ASSERT_EQ(true, ValueOf(tqioenviex::propertyToHeaderFileSaver(cube, {}, Path("alone.bsq").c_str())));
  EXPECT_EQ(header, tqtest::ReadFile(Path("alone.hdr")));
}

TEST_F(EnviSave, LoadedHeaderKeysSurviveASave) {
  const std::string bytes = Pattern(4 * 2 * 3);
  tqtest::WriteFile(Path("in.bsq"), bytes);
  tqtest::WriteFile(Path("in.hdr"),
                    "ENVI\nsamples = 4\nlines = 2\nbands = 3\ndata type = 1\ninterleave = bsq\nheader offset = 0\n"
                    "byte order = 0\nmap info = {UTM, 1, 1, 500, 600, 30, 30, 33, North, WGS-84}\n"
                    "wavelength = {\n 0.46, 0.47,\n 0.48}\nband names = {\nB1,\nB2,\nB3}\nsensor type = Unknown\n");
  tqacc::CImage2D image = ValueOf(LoadImage(Path("in.bsq")));
  ASSERT_FALSE(image.isNIL());
  tqcore::CProperties pro;
  ASSERT_EQ("", ErrorOf(tqcore::PSet<std::string>(pro, "sensor type", "caller's")));
  ASSERT_EQ(true, ValueOf(Save(Path("out.bsq"), image, pro)));
  EXPECT_EQ(
      "ENVI\nband names = { B1, B2, B3}\nbands = 3\nbyte order = 0\ndata type = 1\nfile type = ENVI Standard\n"
      "header offset = 0\ninterleave = bsq\nlines = 2\nmap info = {UTM, 1, 1, 500, 600, 30, 30, 33, North, WGS-84}\n"
      "samples = 4\nsensor type = caller's\nwavelength = { 0.46, 0.47, 0.48}",
      tqtest::ReadFile(Path("out.hdr")));
  EXPECT_TRUE(bytes == tqtest::ReadFile(Path("out.bsq")));
  // A top-level "map info" wins over the loaded one.
  ASSERT_EQ("", ErrorOf(tqcore::PSet<std::string>(image.properties(), "map info", "{top}")));
  ASSERT_EQ(true, ValueOf(Save(Path("top.bsq"), image)));
  EXPECT_NE(std::string::npos, tqtest::ReadFile(Path("top.hdr")).find("\nmap info = {top}\n"));
  // An offset and big-endian source is saved in the machine's order with offset 0.
  tqtest::WriteFile(Path("be.bsq"), std::string("HDRX\x01\x02\x03\x04", 8));
  tqtest::WriteFile(Path("be.hdr"),
                    "ENVI\nsamples = 2\nlines = 1\nbands = 1\ndata type = 12\ninterleave = bsq\nheader offset = 4\n"
                    "byte order = 1\n");
  ASSERT_EQ(true, ValueOf(Save(Path("le.bsq"), ValueOf(LoadImage(Path("be.bsq"))))));
  EXPECT_EQ(std::string("\x02\x01\x04\x03", 4), tqtest::ReadFile(Path("le.bsq")));
  const std::string le = tqtest::ReadFile(Path("le.hdr"));
  EXPECT_NE(std::string::npos, le.find("\nbyte order = 0\n"));
  EXPECT_NE(std::string::npos, le.find("\nheader offset = 0\n"));
}

// gdal reads every saved type and layout with the image's values.
TEST_F(EnviSave, GdalReadsEverySavedTypeAndLayout) {
  TQIOENVI_NEED("gdal_translate");
  const struct {
    tqacc::PixelType type;
    uint16_t layers, sampleBytes;
    const char* layout;
  } rows[] = {
      {tqacc::GRAY8, 1, 0, nullptr},   {tqacc::GRAY16, 1, 0, nullptr}, {tqacc::REAL32, 1, 0, nullptr},
      {tqacc::REAL64, 1, 0, nullptr},  {tqacc::LYNU16, 3, 2, "BSQ"},   {tqacc::LYNU16, 3, 2, "BIL"},
      {tqacc::LYNU16, 3, 2, "BIP"},    {tqacc::LYNU08, 2, 1, "BSQ"},   {tqacc::LYNF32, 2, 4, "BIL"},
  };
  const uint32_t w = 7, h = 5;
  int i = 0;
  for (const auto& r : rows) {
    const std::string name = "g" + std::to_string(i++);
    const tqacc::CImage2D probe = ImageOf(w, h, r.type, std::string(), r.layers, r.sampleBytes);
    const uint64_t depth = probe.info().uDepthInBytes;
    std::string bytes = Pattern(uint64_t(w) * h * depth, uint32_t(i));
    if (tqacc::REAL32 == r.type || tqacc::REAL64 == r.type || tqacc::LYNF32 == r.type) {
      // Finite numbers only: gdal's copy of a NaN may differ in its bits.
      const bool wide = tqacc::REAL64 == r.type;
      for (uint64_t k = 0; k * (wide ? 8 : 4) < bytes.size(); ++k) {
        if (wide) {
          const double v = double(k) * 0.25 - 3.5;
          std::memcpy(&bytes[k * 8], &v, 8);
        } else {
          const float v = float(k) * 1.5f - 20.0f;
          std::memcpy(&bytes[k * 4], &v, 4);
        }
      }
    }
    const tqacc::CImage2D image = WithLayout(ImageOf(w, h, r.type, bytes, r.layers, r.sampleBytes), r.layout);
    const std::string layout = r.layout ? r.layout : "BIP";
    ASSERT_EQ(true, ValueOf(Save(Path(name + ".bsq"), image))) << name;
    // gdal's copy in the same interleave holds the same bytes.
    EXPECT_TRUE(bytes == GdalPixels(Path(name + ".bsq"), layout)) << name;
  }
}

// The shared spectral header over a zero raster: loaded and saved again, gdal still sees its
// bands and geotransform.
TEST_F(EnviSave, SpectralHeaderRoundTripKeepsMapInfoAndWavelengths) {
  TQIOENVI_NEED("gdalinfo");
  TQIOENVI_SHARED(header, "envi/enmap_berlin.hdr");
  fs::copy_file(header, Path("enmap.hdr"));
  {
    std::ofstream raster(Path("enmap.bsq"), std::ios::binary);
    raster.seekp(220LL * 400 * 177 * 2 - 1);
    raster.put('\0');
  }
  const tqacc::CImage2D image = ValueOf(LoadImage(Path("enmap.bsq")));
  ASSERT_FALSE(image.isNIL());
  ASSERT_EQ(true, ValueOf(Save(Path("again.bsq"), image)));
  const std::string written = tqtest::ReadFile(Path("again.hdr"));
  EXPECT_NE(std::string::npos, written.find("\nmap info = {UTM, 1.000, 1.000, 380952.370, 5820372.350,"));
  EXPECT_NE(std::string::npos, written.find("\nwavelength = { 0.460000, 0.465000,"));
  EXPECT_NE(std::string::npos, written.find("\ndata ignore value = -99"));
  const std::string info = ToolOut({"/usr/bin/gdalinfo", Path("again.bsq")});
  EXPECT_NE(std::string::npos, info.find("Band 177 ")) << info;
  EXPECT_EQ(std::string::npos, info.find("Band 178 "));
  EXPECT_TRUE(tqtest::RegexSearch(info, R"(Origin = \(380952\.3(7|69999)\d*,5820372\.3(5|49999)\d*\))")) << info;
  EXPECT_TRUE(tqtest::RegexSearch(info, R"(Pixel Size = \(30\.0+,-30\.0+\))")) << info;
  EXPECT_NE(std::string::npos, info.find("0.46")) << info;
}

}  // namespace
