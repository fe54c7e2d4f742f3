// The loader: component layouts to pixel types (decoded images handed to the conversion, and
// files encoded by OpenJPEG through the whole pipeline), its error lines, and the shared
// sample files against gdal.
#include <string>
#include <vector>

#include "acc_image3d.h"
#include "io_j2k_support.h"

namespace {

using namespace tqioj2ktest;

// A decoded image as the library hands it over: W x H planes with the given precisions.
opj_image_t* Decoded(uint32_t w, uint32_t h, const std::vector<SComp>& comps) {
  std::vector<opj_image_cmptparm_t> parts(comps.size());
  for (size_t k = 0; k < comps.size(); ++k) {
    std::memset(&parts[k], 0, sizeof parts[k]);
    parts[k].dx = comps[k].dx;
    parts[k].dy = comps[k].dy;
    parts[k].w = (w + comps[k].dx - 1) / comps[k].dx;
    parts[k].h = (h + comps[k].dy - 1) / comps[k].dy;
    parts[k].prec = comps[k].prec;
    parts[k].sgnd = comps[k].sgnd;
  }
  opj_image_t* image = opj_image_create(OPJ_UINT32(comps.size()), parts.data(), OPJ_CLRSPC_UNSPECIFIED);
  for (size_t k = 0; image != nullptr && k < comps.size(); ++k)
    for (size_t i = 0; i < comps[k].samples.size() && i < size_t(parts[k].w) * parts[k].h; ++i)
      image->comps[k].data[i] = comps[k].samples[i];
  return image;
}

// The expected bytes of a conversion: pixel-interleaved samples of sampleBytes bytes each
// (little-endian; 4 bytes means float), clamped to 0 ... max.
std::string Expected(const std::vector<SComp>& comps, uint64_t count, uint32_t sampleBytes, int64_t max) {
  std::string out;
  for (uint64_t i = 0; i < count; ++i)
    for (const SComp& c : comps) {
      const int64_t v = std::min<int64_t>(std::max<int64_t>(c.samples[i], 0), max);
      if (4 == sampleBytes) {
        const float f = float(v);
        out.append(reinterpret_cast<const char*>(&f), 4);
      } else {
        for (uint32_t b = 0; b < sampleBytes; ++b) out.push_back(char((v >> (8 * b)) & 0xff));
      }
    }
  return out;
}

struct SLayoutCase {
  const char* name;
  std::vector<uint32_t> precisions;
  bool sgnd;
  tqacc::PixelType type;
  uint64_t layers;       // layer count of a layered result
  uint32_t sampleBytes;  // bytes per sample of the result
  int64_t max;           // clamp of the result
};

const std::vector<SLayoutCase>& LayoutCases() {
  static const std::vector<SLayoutCase> cases = {
      {"one 8-bit", {8}, false, tqacc::GRAY8, 0, 1, 255},
      {"one 7-bit", {7}, false, tqacc::GRAY8, 0, 1, 255},
      {"one 12-bit, never cut to 255", {12}, false, tqacc::GRAY16, 0, 2, 65535},
      {"one 16-bit", {16}, false, tqacc::GRAY16, 0, 2, 65535},
      {"one 20-bit, clamped", {20}, false, tqacc::GRAY16, 0, 2, 65535},
      {"one 31-bit, clamped", {31}, false, tqacc::GRAY16, 0, 2, 65535},
      {"one signed 8-bit, negatives 0", {8}, true, tqacc::GRAY8, 0, 1, 255},
      {"three 8-bit", {8, 8, 8}, false, tqacc::RGB24, 0, 1, 255},
      {"three signed 8-bit", {8, 8, 8}, true, tqacc::RGB24, 0, 1, 255},
      {"four 8-bit", {8, 8, 8, 8}, false, tqacc::RGBA, 0, 1, 255},
      {"three 16-bit stay 16-bit", {16, 16, 16}, false, tqacc::LYNU16, 3, 2, 65535},
      {"four 12-bit stay 16-bit", {12, 12, 12, 12}, false, tqacc::LYNU16, 4, 2, 65535},
      {"two 8-bit", {8, 8}, false, tqacc::LYNU08, 2, 1, 255},
      {"two 5-bit", {5, 5}, false, tqacc::LYNU08, 2, 1, 255},
      {"five 16-bit", {16, 16, 16, 16, 16}, false, tqacc::LYNU16, 5, 2, 65535},
      {"six 8-bit", {8, 8, 8, 8, 8, 8}, false, tqacc::LYNU08, 6, 1, 255},
      {"two 32-bit", {32, 32}, false, tqacc::LYNF32, 2, 4, 2147483647},
      {"two signed 32-bit", {32, 32}, true, tqacc::LYNF32, 2, 4, 2147483647},
  };
  return cases;
}

std::vector<SComp> CompsOf(const SLayoutCase& c, uint32_t w, uint32_t h) {
  std::vector<SComp> comps;
  for (size_t k = 0; k < c.precisions.size(); ++k)
    comps.push_back(Comp(w, h, std::min<uint32_t>(c.precisions[k], 31), c.sgnd, uint32_t(k + 3)));
  // Samples above 2^31 cannot be held; the widest case still reaches the clamp with these.
  if (c.precisions[0] == 32)
    for (SComp& comp : comps) {
      comp.prec = 32;
      comp.samples[0] = 2147483647;
      comp.samples[1] = -5;
    }
  return comps;
}

using J2kLoad = J2kPlugin;

TEST_F(J2kLoad, DecodedComponentLayoutsGiveTheirPixelTypes) {
  const uint32_t w = 7, h = 5;
  for (const SLayoutCase& c : LayoutCases()) {
    SCOPED_TRACE(c.name);
    const std::vector<SComp> comps = CompsOf(c, w, h);
    CConsoleCapture console;
    tqacc::CImage2D image = tqioj2k::TqJ2K_ReadTiles(Decoded(w, h, comps), nullptr, nullptr, Path("planes.j2k"));
    ASSERT_FALSE(image.isNIL()) << console.errText;
    EXPECT_EQ("", console.errText);
    EXPECT_EQ(c.type, image.info().type);
    EXPECT_EQ(w, image.widthInPixel());
    EXPECT_EQ(h, image.heightInPixel());
    EXPECT_EQ(c.layers, LayerCount(image));
    if (c.layers > 0) {
      EXPECT_EQ("BIP", tqcore::PGet<std::string>(image.properties(), "multilayer.layout", ""));
    }
    EXPECT_EQ(Expected(comps, uint64_t(w) * h, c.sampleBytes, c.max), Bytes(image));
  }
}

TEST_F(J2kLoad, RefusedAndEmptyLayouts) {
  struct SCase {
    const char* name;
    std::vector<SComp> comps;
    const char* line;  // console error line; empty: the empty image without a message
  };
  const uint32_t w = 6, h = 4;
  SComp half = Comp(w, h, 8);
  half.dx = 2;
  const std::vector<SCase> cases = {
      {"no component", {}, ""},
      {"two 24-bit", {Comp(w, h, 24), Comp(w, h, 24)}, "[J2K]: ERROR=Unsupported pixel type for multi-layer.\n"},
      {"five 40-bit wide samples", {Comp(w, h, 24), Comp(w, h, 24), Comp(w, h, 24), Comp(w, h, 24), Comp(w, h, 24)},
       "[J2K]: ERROR=Unsupported pixel type for multi-layer.\n"},
      {"three 24-bit", {Comp(w, h, 24), Comp(w, h, 24), Comp(w, h, 24)},
       "[J2K]: ERROR=Unsupported pixel type for multi-layer.\n"},
      {"8-bit beside 16-bit", {Comp(w, h, 8), Comp(w, h, 16)}, "[J2K]: ERROR=Layers have different size !\n"},
      {"three 8-bit, one 12-bit", {Comp(w, h, 8), Comp(w, h, 8), Comp(w, h, 12)},
       "[J2K]: ERROR=Layers have different size !\n"},
      {"chroma at half width", {Comp(w, h, 8), half, half}, "[J2K]: ERROR=Subsampled components are not supported\n"},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    CConsoleCapture console;
    opj_image_t* decoded = Decoded(w, h, c.comps.empty() ? std::vector<SComp>{Comp(w, h, 8)} : c.comps);
    if (c.comps.empty()) {
      // A decoded image without components.
      opj_image_data_free(decoded->comps[0].data);
      decoded->comps[0].data = nullptr;
      decoded->numcomps = 0;
    }
    if (c.name == std::string("five 40-bit wide samples"))
      for (uint32_t k = 0; k < decoded->numcomps; ++k) decoded->comps[k].prec = 38;
    tqacc::CImage2D image = tqioj2k::TqJ2K_ReadTiles(decoded, nullptr, nullptr, Path("refused.j2k"));
    EXPECT_TRUE(image.isNIL());
    EXPECT_EQ(c.line, console.errText);
  }
}

// The whole pipeline on files OpenJPEG wrote: codestreams and JP2 files of each layout.
TEST_F(J2kLoad, EncodedFilesLoadWithTheirSamples) {
  const uint32_t w = 33, h = 17;
  for (const SLayoutCase& c : LayoutCases()) {
    if (c.precisions[0] > 16) continue;  // the encoder's reach ends below 32 bits
    for (const auto& [ext, format] : std::vector<std::pair<std::string, OPJ_CODEC_FORMAT>>{
             {"j2k", OPJ_CODEC_J2K}, {"jp2", OPJ_CODEC_JP2}, {"J2K", OPJ_CODEC_J2K}, {"jpeg2000", OPJ_CODEC_J2K},
             {"JP2", OPJ_CODEC_JP2}}) {
      SCOPED_TRACE(std::string(c.name) + " ." + ext);
      const std::vector<SComp> comps = CompsOf(c, w, h);
      const std::string path = Path("layout." + ext);
      ASSERT_TRUE(EncodeFile(path, format, w, h, comps));
      CConsoleCapture console;
      tqacc::CImage2D image = tqioj2k::TqJ2K_Load(path.c_str());
      ASSERT_FALSE(image.isNIL()) << console.errText;
      EXPECT_EQ(c.type, image.info().type);
      EXPECT_EQ(Expected(comps, uint64_t(w) * h, c.sampleBytes, c.max), Bytes(image));
    }
  }
}

TEST_F(J2kLoad, FailuresPrintTheirLineAndGiveTheEmptyImage) {
  const std::string good = Path("good.j2k");
  ASSERT_TRUE(EncodeFile(good, OPJ_CODEC_J2K, 8, 8, {Comp(8, 8, 8)}));
  const std::string bytes = tqtest::ReadFile(good);
  fs::create_directories(Path("dir.jp2"));
  const auto copy = [&](const std::string& name, const std::string& content) {
    tqtest::WriteFile(Path(name), content);
    return Path(name);
  };
  struct SCase {
    std::string path;
    const char* text;
  };
  const std::vector<SCase> cases = {
      {"", "Input filename is empty"},
      {Path("missing.j2k"), "Could not create default file stream"},
      {Path("missing.unknown"), "Could not create default file stream"},
      {copy("nodot", bytes), "Invalid input filename format"},
      {copy("mixed.Jp2", bytes), "Could not create codec"},
      {copy("frames.mj2", bytes), "Could not create codec"},
      {copy("pages.jpm", bytes), "Could not create codec"},
      {copy("family.jpf", bytes), "Could not create codec"},
      {copy("stream.jpt", bytes), "Could not create codec"},
      {copy("stream.jpp", bytes), "Could not create codec"},
      // A dot only in a folder name: the extension is the rest of the path.
      {Path("dir.jp2") + "/" + "plain", "Could not create default file stream"},
      {copy("cut.j2k", bytes.substr(0, bytes.size() / 2)), "Decoding process failed somewhere in the pipeline"},
      {copy("header-only.j2k", bytes.substr(0, 20)), "Decoding process failed somewhere in the pipeline"},
      {copy("text.j2k", "this is no codestream at all\n"), "Decoding process failed somewhere in the pipeline"},
      {copy("codestream.jp2", bytes), "Decoding process failed somewhere in the pipeline"},
      {copy("empty.j2k", ""), "Decoding process failed somewhere in the pipeline"},
  };
  tqtest::WriteFile(Path("dir.jp2") + "/plainfile", bytes);
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.path);
    CConsoleCapture console;
    tqacc::CImage2D image = tqioj2k::TqJ2K_Load(c.path.c_str());
    EXPECT_TRUE(image.isNIL());
    EXPECT_EQ(std::string("[J2K]: ERROR=") + c.text + "\n", console.errText);
  }
  {
    // An existing file behind a folder with a dot: no codec for "jp2/plainfile".
    CConsoleCapture console;
    EXPECT_TRUE(tqioj2k::TqJ2K_Load((Path("dir.jp2") + "/plainfile").c_str()).isNIL());
    EXPECT_EQ("[J2K]: ERROR=Could not create codec\n", console.errText);
  }
  EXPECT_REPORT_COND(tqioj2k::TqJ2K_Load(nullptr), "Input filename is NULL", "nullptr == pStrFN");
}

TEST_F(J2kLoad, ImageLoaderReachesThePlugInByExtension) {
  const std::string path = Path("grey.jp2");
  const std::vector<SComp> comps = {Comp(40, 30, 8)};
  ASSERT_TRUE(EncodeFile(path, OPJ_CODEC_JP2, 40, 30, comps));
  tqacc::CImage2D image = ValueOf(LoadImage(path));
  EXPECT_EQ(tqacc::GRAY8, image.info().type);
  EXPECT_EQ(Expected(comps, 40 * 30, 1, 255), Bytes(image));
  const std::string upper = Path("GREY.JP2");
  fs::copy_file(path, upper);
  EXPECT_EQ(Bytes(image), Bytes(ValueOf(LoadImage(upper))));
  // A truncated file is no partial image.
  const std::string bytes = tqtest::ReadFile(path);
  tqtest::WriteFile(Path("cut.jp2"), bytes.substr(0, bytes.size() - 40));
  CConsoleCapture console;
  EXPECT_EQ("Could not load", ErrorOf(LoadImage(Path("cut.jp2"))));
}

// Layers are kept in the image cache under the path: a later file of the same name with
// other layers must load its own samples, never be written into the older layers.
TEST_F(J2kLoad, ARewrittenFileOfTheSameNameLoadsItsOwnLayers) {
  const std::string path = Path("rewritten.j2k");
  struct SStep {
    uint32_t w, h, prec, count, seed;
    tqacc::PixelType type;
    uint32_t sampleBytes;
    int64_t max;
  };
  const std::vector<SStep> steps = {{20, 10, 8, 2, 1, tqacc::LYNU08, 1, 255},
                                    {20, 10, 16, 2, 2, tqacc::LYNU16, 2, 65535},
                                    {20, 10, 16, 2, 3, tqacc::LYNU16, 2, 65535},
                                    {31, 9, 8, 5, 4, tqacc::LYNU08, 1, 255},
                                    {20, 10, 8, 2, 5, tqacc::LYNU08, 1, 255}};
  for (const SStep& s : steps) {
    SCOPED_TRACE(testing::Message() << s.w << "x" << s.h << " " << s.count << " x " << s.prec << " bits");
    std::vector<SComp> comps;
    for (uint32_t k = 0; k < s.count; ++k) comps.push_back(Comp(s.w, s.h, s.prec, false, s.seed * 10 + k));
    ASSERT_TRUE(EncodeFile(path, OPJ_CODEC_J2K, s.w, s.h, comps));
    CConsoleCapture console;
    const tqacc::CImage2D image = tqioj2k::TqJ2K_Load(path.c_str());
    ASSERT_FALSE(image.isNIL()) << console.errText;
    EXPECT_EQ(s.type, image.info().type);
    EXPECT_EQ(s.count, LayerCount(image));
    EXPECT_EQ(Expected(comps, uint64_t(s.w) * s.h, s.sampleBytes, s.max), Bytes(image));
  }
}

TEST_F(J2kLoad, SharedSamplesMatchGdal) {
  TQIOJ2K_NEED("gdalinfo");
  TQIOJ2K_SHARED(path, "jp2/byte.jp2");
  tqacc::CImage2D image = ValueOf(LoadImage(path));
  ASSERT_FALSE(image.isNIL());
  EXPECT_EQ(tqacc::GRAY8, image.info().type);
  EXPECT_EQ(100u, image.widthInPixel());
  EXPECT_EQ(100u, image.heightInPixel());
  EXPECT_EQ(GdalPixels(path), Bytes(image));
  EXPECT_TRUE(tqtest::RegexSearch(ToolOut({"/usr/bin/gdalinfo", "-checksum", path}), "Checksum=50054"));
}

TEST_F(J2kLoad, SharedMultiBandSampleMatchesGdalBands) {
  TQIOJ2K_NEED("gdalinfo");
  TQIOJ2K_SHARED(path, "jp2/IMG_md_ple_R1C1.jp2");
  tqacc::CImage2D image = ValueOf(LoadImage(path));
  ASSERT_FALSE(image.isNIL());
  EXPECT_EQ(tqacc::LYNU16, image.info().type);
  EXPECT_EQ(202u, image.widthInPixel());
  EXPECT_EQ(308u, image.heightInPixel());
  EXPECT_EQ(4u, LayerCount(image));
  EXPECT_EQ(GdalPixels(path), Bytes(image));
  const std::string info = ToolOut({"/usr/bin/gdalinfo", "-checksum", path});
  for (const char* sum : {"64570", "57277", "56048", "61292"})
    EXPECT_TRUE(tqtest::RegexSearch(info, std::string("Checksum=") + sum)) << sum;
}

TEST_F(J2kLoad, SharedTruncatedSamplesDoNotLoad) {
  for (const char* name : {"jp2/truncated.jp2", "jp2/small_world_truncated.jp2"}) {
    const std::string path = SharedData(name);
    if (!fs::exists(path)) GTEST_SKIP() << "shared sample missing: " << path;
    CConsoleCapture console;
    EXPECT_EQ("Could not load", ErrorOf(LoadImage(path))) << name;
    EXPECT_TRUE(tqtest::RegexSearch(console.errText, R"(\[J2K\]: ERROR=)")) << console.errText;
  }
}

}  // namespace
