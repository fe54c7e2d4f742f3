// The saver: round trips of every written pixel type, files read back by gdal and opj_dump,
// the encoder keys, refused types and paths, and the temporary file that protects a target.
#include <string>
#include <vector>

#include "acc_image3d.h"
#include "io_j2k_support.h"

namespace {

using namespace tqioj2ktest;

tqcore::CExpected<bool> Save(const std::string& path, const tqacc::CImage2D& image,
                             const tqcore::CProperties& properties = tqcore::CProperties()) {
  return tqioj2k::TqJ2K_Save(path.c_str(), image, properties);
}

// A layered image of n layers of GRAY8 or GRAY16 with pattern bytes, packed in a layout.
tqacc::CImage2D Layered(uint32_t w, uint32_t h, tqacc::PixelType layerType, uint64_t n,
                        tqacc::MultiLayerLayout layout = tqacc::BIP) {
  tqacc::CImage3D stack;
  for (uint64_t k = 0; k < n; ++k) {
    const uint64_t bytes = uint64_t(w) * h * (tqacc::GRAY8 == layerType ? 1 : 2);
    stack.imageAdd(ImageOf(w, h, layerType, Pattern(bytes, uint32_t(k + 11))));
  }
  return ValueOf(tqacc::CImage3D::ExportToLayeredImage2D(stack, std::string(), layout));
}

// Pixel bytes of an image in the order pixel-interleaved components come back.
std::string AsRgb(const tqacc::CImage2D& image) {
  const std::string in = Bytes(image);
  std::string out;
  if (tqacc::BGR24 == image.info().type) {
    for (size_t i = 0; i + 2 < in.size(); i += 3) out += {in[i + 2], in[i + 1], in[i]};
  } else if (tqacc::ABGR == image.info().type) {
    for (size_t i = 0; i + 3 < in.size(); i += 4) out += {in[i + 3], in[i + 2], in[i + 1], in[i]};
  } else {
    out = in;
  }
  return out;
}

struct SRoundTrip {
  const char* name;
  tqacc::CImage2D (*make)();
  tqacc::PixelType loaded;
  const char* warning;  // console error output of the save, besides the metadata line
};

constexpr uint32_t kW = 41, kH = 37;

tqacc::CImage2D Of(tqacc::PixelType type, uint32_t depth) { return ImageOf(kW, kH, type, Pattern(uint64_t(kW) * kH * depth, 5)); }

const std::vector<SRoundTrip>& RoundTrips() {
  static const std::vector<SRoundTrip> cases = {
      {"GRAY8", [] { return Of(tqacc::GRAY8, 1); }, tqacc::GRAY8, ""},
      {"GRAY16", [] { return Of(tqacc::GRAY16, 2); }, tqacc::GRAY16, ""},
      {"RGB24", [] { return Of(tqacc::RGB24, 3); }, tqacc::RGB24, ""},
      {"RGBA", [] { return Of(tqacc::RGBA, 4); }, tqacc::RGBA, ""},
      {"BGR24", [] { return Of(tqacc::BGR24, 3); }, tqacc::RGB24, "[J2K]: <WARNING>: BGR24 PIXEL TYPE CONSIDERED AS RGB24!\n"},
      {"ABGR", [] { return Of(tqacc::ABGR, 4); }, tqacc::RGBA, "[J2K]: <WARNING>: ABGR PIXEL TYPE CONSIDERED AS RGBA!\n"},
      {"LYNU08 x2 BIP", [] { return Layered(kW, kH, tqacc::GRAY8, 2); }, tqacc::LYNU08, ""},
      {"LYNU08 x2 BSQ", [] { return Layered(kW, kH, tqacc::GRAY8, 2, tqacc::BSQ); }, tqacc::LYNU08, ""},
      {"LYNU16 x2 BIL", [] { return Layered(kW, kH, tqacc::GRAY16, 2, tqacc::BIL); }, tqacc::LYNU16, ""},
      {"LYNU16 x3", [] { return Layered(kW, kH, tqacc::GRAY16, 3); }, tqacc::LYNU16, ""},
      {"LYNU16 x5", [] { return Layered(kW, kH, tqacc::GRAY16, 5); }, tqacc::LYNU16, ""},
      {"LYNU08 x3 comes back as RGB24", [] { return Layered(kW, kH, tqacc::GRAY8, 3); }, tqacc::RGB24, ""},
      {"LYNU08 x4 comes back as RGBA", [] { return Layered(kW, kH, tqacc::GRAY8, 4); }, tqacc::RGBA, ""},
  };
  return cases;
}

// The layers of an image in BIP order, whatever its layout.
std::string BipBytes(const tqacc::CImage2D& image) {
  if (tqacc::LYNU08 != image.info().type && tqacc::LYNU16 != image.info().type) return AsRgb(image);
  const tqacc::CImage3D stack = ValueOf(tqacc::CImage3D::CreateFromLayeredImage2D(image));
  std::vector<std::string> layers;
  for (uint64_t k = 0; k < stack.count(); ++k) layers.push_back(Bytes(stack.imageAtLayer(k)));
  const size_t sample = tqacc::LYNU08 == image.info().type ? 1 : 2;
  std::string out;
  for (size_t i = 0; i < layers[0].size(); i += sample)
    for (const std::string& l : layers) out.append(l, i, sample);
  return out;
}

using J2kSave = J2kPlugin;

TEST_F(J2kSave, RoundTripsThroughTheLoader) {
  for (const SRoundTrip& c : RoundTrips())
    for (const char* ext : {"j2k", "jp2", "jpeg2000"}) {
      SCOPED_TRACE(std::string(c.name) + " ." + ext);
      const tqacc::CImage2D image = c.make();
      const std::string path = Path(std::string("rt.") + ext);
      CConsoleCapture console;
      ASSERT_EQ("", ErrorOf(Save(path, image)));
      const std::string meta = ext == std::string("jp2") ? "[J2K]: <WRITE-METADATA>: Not implemented yet\n" : "";
      EXPECT_EQ(std::string(c.warning) + meta, console.errText);
      tqacc::CImage2D back = tqioj2k::TqJ2K_Load(path.c_str());
      ASSERT_FALSE(back.isNIL());
      EXPECT_EQ(c.loaded, back.info().type);
      EXPECT_EQ(kW, back.widthInPixel());
      EXPECT_EQ(kH, back.heightInPixel());
      EXPECT_EQ(BipBytes(image), BipBytes(back));
    }
}

TEST_F(J2kSave, SavedFilesReadRightByGdalAndOpjDump) {
  TQIOJ2K_NEED("gdal_translate");
  TQIOJ2K_NEED("opj_dump");
  struct SCase {
    const char* name;
    size_t roundTrip;  // index into RoundTrips()
    const char* comps;  // opj_dump's component count
    const char* prec;
  };
  const std::vector<SCase> cases = {{"GRAY8", 0, "1", "8"},  {"GRAY16", 1, "1", "16"},     {"RGB24", 2, "3", "8"},
                                    {"RGBA", 3, "4", "8"},   {"BGR24", 4, "3", "8"},       {"LYNU16 x2", 8, "2", "16"},
                                    {"LYNU16 x3", 9, "3", "16"}};
  for (const SCase& c : cases)
    for (const char* ext : {"j2k", "jp2"}) {
      SCOPED_TRACE(std::string(c.name) + " ." + ext);
      const tqacc::CImage2D image = RoundTrips()[c.roundTrip].make();
      const std::string path = Path(std::string("oracle-") + std::to_string(c.roundTrip) + "." + ext);
      CConsoleCapture console;
      ASSERT_EQ("", ErrorOf(Save(path, image)));
      std::string gdal = GdalPixels(path);
      // gdal gives 16-bit samples in the machine's order, as the image holds them.
      EXPECT_EQ(BipBytes(image), gdal);
      const std::string dump = ToolOut({"/usr/bin/opj_dump", "-i", path});
      EXPECT_TRUE(tqtest::RegexSearch(dump, std::string("numcomps=") + c.comps)) << dump;
      EXPECT_TRUE(tqtest::RegexSearch(dump, std::string("prec=") + c.prec)) << dump;
      EXPECT_FALSE(tqtest::RegexSearch(dump, "sgnd=1")) << dump;
    }
}

TEST_F(J2kSave, EncoderKeys) {
  // A smooth image of 128 x 128, which a rate of 20 can really shrink.
  std::string bytes;
  for (uint32_t y = 0; y < 128; ++y)
    for (uint32_t x = 0; x < 128; ++x) bytes += {char(x * 2), char(y * 2), char((x * y) & 0xff)};
  const tqacc::CImage2D image = ImageOf(128, 128, tqacc::RGB24, bytes);
  ASSERT_EQ("", ErrorOf(Save(Path("lossless.j2k"), image)));
  const uint64_t lossless = fs::file_size(Path("lossless.j2k"));
  EXPECT_EQ(bytes, Bytes(tqioj2k::TqJ2K_Load(Path("lossless.j2k").c_str())));

  tqcore::CProperties rate;
  ASSERT_EQ("", ErrorOf(tqcore::PSet<float>(rate, "tcp_rates", 20.0f)));
  ASSERT_EQ("", ErrorOf(Save(Path("rate.j2k"), image, rate)));
  const uint64_t lossy = fs::file_size(Path("rate.j2k"));
  EXPECT_LT(lossy, lossless);
  EXPECT_LE(lossy, 128u * 128u * 3u / 20u + 512u);
  const tqacc::CImage2D back = tqioj2k::TqJ2K_Load(Path("rate.j2k").c_str());
  EXPECT_EQ(tqacc::RGB24, back.info().type);
  EXPECT_NE(bytes, Bytes(back));

  // The irreversible wavelet shows in the codestream's coding style (opj_dump: "transform=0").
  tqcore::CProperties irreversible = rate;
  ASSERT_EQ("", ErrorOf(tqcore::PSet<int>(irreversible, "irreversible", 1)));
  ASSERT_EQ("", ErrorOf(Save(Path("irreversible.j2k"), image, irreversible)));
  if (HaveTool("opj_dump")) {
    EXPECT_TRUE(tqtest::RegexSearch(ToolOut({"/usr/bin/opj_dump", "-i", Path("irreversible.j2k")}), "qmfbid=0"));
    EXPECT_TRUE(tqtest::RegexSearch(ToolOut({"/usr/bin/opj_dump", "-i", Path("rate.j2k")}), "qmfbid=1"));
  }

  // Two quality layers; a count stored as text is read as the default, silently.
  tqcore::CProperties layers;
  ASSERT_EQ("", ErrorOf(tqcore::PSet<int>(layers, "tcp_numlayers", 2)));
  ASSERT_EQ("", ErrorOf(tqcore::PSet<float>(layers, "tcp_rates", 20.0f)));
  tqcore::CProperties text;
  ASSERT_EQ("", ErrorOf(tqcore::PSet<std::string>(text, "tcp_numlayers", "2")));
  CConsoleCapture console;
  ASSERT_EQ("", ErrorOf(Save(Path("layers.j2k"), image, layers)));
  ASSERT_EQ("", ErrorOf(Save(Path("text.j2k"), image, text)));
  EXPECT_EQ("", console.errText);
  if (HaveTool("opj_dump")) {
    EXPECT_TRUE(tqtest::RegexSearch(ToolOut({"/usr/bin/opj_dump", "-i", Path("layers.j2k")}), "numlayers=2"));
    EXPECT_TRUE(tqtest::RegexSearch(ToolOut({"/usr/bin/opj_dump", "-i", Path("text.j2k")}), "numlayers=1"));
  }
  EXPECT_EQ(bytes, Bytes(tqioj2k::TqJ2K_Load(Path("text.j2k").c_str())));
}

// Odd encoder values fail cleanly (an error, no file) or give a file that loads back; never a
// crash. Layer counts outside 1 ... 100 made OpenJPEG write past its rate arrays, and no
// allocation by rate made it use a layer matrix nobody gave: both refused.
TEST_F(J2kSave, OddEncoderValuesFailCleanlyOrLoadBack) {
  struct SCase {
    const char* key;
    int intValue;
    float floatValue;
  };
  const std::vector<SCase> cases = {{"tcp_numlayers", 0, 0},    {"tcp_numlayers", -3, 0},   {"tcp_numlayers", 101, 0},
                                    {"tcp_numlayers", 1000, 0}, {"cp_disto_alloc", 0, 0},   {"cp_disto_alloc", 7, 0},
                                    {"irreversible", 5, 0},     {"irreversible", -1, 0},    {"tcp_rates", 0, -5.0f},
                                    {"tcp_rates", 0, 1e30f},    {"tcp_rates", 0, 0.001f}};
  const tqacc::CImage2D image = Of(tqacc::RGB24, 3);
  for (const SCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.key << " " << c.intValue << " " << c.floatValue);
    tqcore::CProperties pro;
    if (std::string("tcp_rates") == c.key) {
      ASSERT_EQ("", ErrorOf(tqcore::PSet<float>(pro, c.key, c.floatValue)));
    } else {
      ASSERT_EQ("", ErrorOf(tqcore::PSet<int>(pro, c.key, c.intValue)));
    }
    const std::string path = Path("odd.j2k");
    fs::remove(path);
    CConsoleCapture console;
    const std::string error = ErrorOf(Save(path, image, pro));
    const bool unchecked = std::string("tcp_numlayers") == c.key ? (c.intValue < 1 || c.intValue > 100)
                                                                 : (std::string("cp_disto_alloc") == c.key && 0 == c.intValue);
    if (unchecked) {
      EXPECT_EQ("Could not setup encoder", error);
    }
    if (error.empty()) {
      const tqacc::CImage2D back = tqioj2k::TqJ2K_Load(path.c_str());
      EXPECT_EQ(tqacc::RGB24, back.info().type) << console.errText;
    } else {
      EXPECT_TRUE(error == "Could not setup encoder" || error == "Could not compress and encode stream for pixel type RGB24")
          << error;
      EXPECT_FALSE(fs::exists(path));
    }
  }
}

TEST_F(J2kSave, RefusedTypesAndPathsCreateNoFile) {
  struct SCase {
    const char* name;
    tqacc::PixelType type;
    std::string path;
    std::string error;
  };
  const std::vector<SCase> cases = {
      {"REAL64", tqacc::REAL64, "real64.jp2", "Unsupported pixel type for jpeg2000: REAL64"},
      {"RGB16", tqacc::RGB16, "rgb16.j2k", "Unsupported pixel type for jpeg2000: RGB16"},
      {"CPXF64", tqacc::CPXF64, "cpxf64.j2k", "Unsupported pixel type for jpeg2000: CPXF64"},
      {"RGBF32", tqacc::RGBF32, "rgbf32.j2k", "Unsupported pixel type for jpeg2000: RGBF32"},
      {"CH4F32", tqacc::CH4F32, "ch4f32.j2k", "Unsupported pixel type for jpeg2000: CH4F32"},
      {"HSI", tqacc::HSI, "hsi.j2k", "Unsupported pixel type for jpeg2000: HSI"},
      {"mixed case", tqacc::GRAY8, "mixed.Jp2", "Could not setup encoder"},
      {"mj2", tqacc::GRAY8, "frames.mj2", "Could not setup encoder"},
      {"jpf", tqacc::GRAY8, "family.jpf", "Could not setup encoder"},
      {"jpm", tqacc::GRAY8, "pages.jpm", "Could not setup encoder"},
      {"REAL64 to jpm", tqacc::REAL64, "pages.jpm", "Unsupported pixel type for jpeg2000: REAL64"},
      {"missing folder", tqacc::GRAY8, "nowhere/x.j2k", "Could not open stream"},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Path(c.path);
    CConsoleCapture console;
    EXPECT_EQ(c.error, ErrorOf(Save(path, tqacctest::InRAM(40, 40, c.type))));
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(1u, std::distance(fs::directory_iterator(tqtest::TempDir()), fs::directory_iterator()))
        << "a file was left behind";
  }
  // No dot at all: the path is named.
  const std::string plain = Path("plain");
  EXPECT_EQ("Invalid input filename format: " + plain, ErrorOf(Save(plain, tqacctest::InRAM(40, 40, tqacc::GRAY8))));
  EXPECT_FALSE(fs::exists(plain));
  EXPECT_REPORT_COND(tqioj2k::TqJ2K_Save(nullptr, tqacctest::InRAM(4, 4, tqacc::GRAY8), tqcore::CProperties()),
                     "Input filename is NULL", "nullptr == pStrFN");
}

TEST_F(J2kSave, FailedSaveLeavesAnExistingFileUntouched) {
  const std::string path = Path("kept.j2k");
  tqtest::WriteFile(path, "existing content");
  EXPECT_EQ("Unsupported pixel type for jpeg2000: REAL64", ErrorOf(Save(path, tqacctest::InRAM(40, 40, tqacc::REAL64))));
  EXPECT_EQ("existing content", tqtest::ReadFile(path));
  // The encoder refuses an image too small for its default resolutions when compressing: the
  // temporary file goes, the target stays.
  EXPECT_EQ("Could not compress and encode stream for pixel type GRAY8",
            ErrorOf(Save(path, tqacctest::InRAM(2, 2, tqacc::GRAY8))));
  EXPECT_EQ("existing content", tqtest::ReadFile(path));
  for (const auto& entry : fs::directory_iterator(tqtest::TempDir()))
    EXPECT_TRUE(entry.path().filename() == "plugins" || entry.path().filename() == "kept.j2k") << entry.path();
  // A successful save replaces it.
  ASSERT_EQ("", ErrorOf(Save(path, Of(tqacc::GRAY8, 1))));
  EXPECT_EQ(Bytes(Of(tqacc::GRAY8, 1)), Bytes(tqioj2k::TqJ2K_Load(path.c_str())));
  EXPECT_EQ(0644u, unsigned(fs::status(path).permissions() & fs::perms::mask));
}

TEST_F(J2kSave, ComplexAndFloatTypesKeepTheirPrecision) {
  TQIOJ2K_NEED("opj_dump");
  // 16-bit complex parts are written as 16-bit components, signed where the type is signed.
  struct SCase {
    tqacc::PixelType type;
    const char* sgnd;
  };
  for (const SCase& c : {SCase{tqacc::CPXI16, "1"}, SCase{tqacc::CPXU16, "0"}}) {
    SCOPED_TRACE(tqacc::PixelTypeToString(c.type));
    const std::string bytes = Pattern(uint64_t(kW) * kH * 4, 9);
    const std::string path = Path("complex.j2k");
    ASSERT_EQ("", ErrorOf(Save(path, ImageOf(kW, kH, c.type, bytes))));
    const std::string dump = ToolOut({"/usr/bin/opj_dump", "-i", path});
    EXPECT_TRUE(tqtest::RegexSearch(dump, "numcomps=2")) << dump;
    EXPECT_TRUE(tqtest::RegexSearch(dump, "prec=16")) << dump;
    EXPECT_TRUE(tqtest::RegexSearch(dump, std::string("sgnd=") + c.sgnd)) << dump;
    // Loaded back as two 16-bit layers: the unsigned parts exactly, signed ones with negatives 0.
    const tqacc::CImage2D back = tqioj2k::TqJ2K_Load(path.c_str());
    ASSERT_EQ(tqacc::LYNU16, back.info().type);
    std::string expected = bytes;
    if (tqacc::CPXI16 == c.type)
      for (size_t i = 0; i + 1 < expected.size(); i += 2)
        if (expected[i + 1] & 0x80) expected[i] = expected[i + 1] = 0;
    EXPECT_EQ(expected, BipBytes(back));
  }
  // Wider types are declared with their own 32 bits, never as 8 bits; OpenJPEG would write
  // such codestreams but cannot read them back, so the save is refused and leaves no file.
  const std::string kept = Path("wide.j2k");
  tqtest::WriteFile(kept, "kept");
  for (tqacc::PixelType type : {tqacc::REAL32, tqacc::CPXF32, tqacc::CPXI32, tqacc::CPXU32}) {
    SCOPED_TRACE(tqacc::PixelTypeToString(type));
    EXPECT_EQ(std::string("Could not compress and encode stream for pixel type ") + tqacc::PixelTypeToString(type),
              ErrorOf(Save(kept, tqacctest::InRAM(kW, kH, type))));
    EXPECT_EQ("kept", tqtest::ReadFile(kept));
    const std::string fresh = Path("fresh.jp2");
    CConsoleCapture console;
    EXPECT_NE("", ErrorOf(Save(fresh, tqacctest::InRAM(kW, kH, type))));
    EXPECT_FALSE(fs::exists(fresh));
  }
  tqacc::CImage3D stack;
  stack.imageAdd(tqacctest::InRAM(kW, kH, tqacc::REAL32));
  stack.imageAdd(tqacctest::InRAM(kW, kH, tqacc::REAL32));
  EXPECT_EQ("Could not compress and encode stream for pixel type LYNF32",
            ErrorOf(Save(kept, ValueOf(tqacc::CImage3D::ExportToLayeredImage2D(stack, std::string(), tqacc::BIP)))));
  EXPECT_EQ("kept", tqtest::ReadFile(kept));
}

TEST_F(J2kSave, FloatSamplesTruncateAndSaturate) {
  struct SCase {
    double in;
    int32_t out;
  };
  const std::vector<SCase> cases = {{0.0, 0},
                                    {2.9, 2},
                                    {-2.9, -2},
                                    {2147483646.0, 2147483646},
                                    {2147483647.0, 2147483647},
                                    {1e12, 2147483647},
                                    {-1e12, -2147483647 - 1},
                                    {std::numeric_limits<double>::infinity(), 2147483647},
                                    {-std::numeric_limits<double>::infinity(), -2147483647 - 1},
                                    {std::numeric_limits<double>::quiet_NaN(), 0}};
  for (const SCase& c : cases) EXPECT_EQ(c.out, tqioj2k::FloatSample(c.in)) << c.in;
}

TEST_F(J2kSave, SaverIsReachedThroughTheImageSaver) {
  const tqacc::CImage2D image = Of(tqacc::RGB24, 3);
  for (const char* name : {"saver.jp2", "saver.j2k", "saver.jpeg2000"}) {
    CConsoleCapture console;
    EXPECT_EQ("", ErrorOf(tqacc::CImage2DSaver::Save(Path(name).c_str(), image, tqcore::CProperties()))) << name;
    EXPECT_EQ(Bytes(image), Bytes(tqioj2k::TqJ2K_Load(Path(name).c_str()))) << name;
  }
}

}  // namespace
