// The image-3D engine reached as the system reaches it, by name through the fastlet registry
// and the scripting engine: the spectral profile in every layout, the band extraction (numpy's
// slice as the oracle), the dump placeholder, and registration and removal.
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "acc_image2d.h"
#include "acc_image2d_creator.h"
#include "acc_image2d_reader.h"
#include "acc_image2d_support.h"
#include "acc_image2d_writer.h"
#include "acc_service_engine_loader.h"
#include "acc_service_registry_fastlet.h"
#include "acc_service_registry_image2d.h"
#include "acc_service_scripting_engine.h"
#include "core_property_io.h"
#include "core_service_manager.h"
#include "en_image3d.h"
#include "math_type_system.h"
#include "math_vec_inlines.h"
#include "tq_test.h"

extern "C" void tq_acc_plugin_init();
extern "C" void tq_acc_plugin_teardown();

namespace {

using tqacc::CImage2D;
using tqacctest::CConsoleCapture;
using tqacctest::ErrorOf;
using tqacctest::ValueOf;
using namespace tq_en_image3d;
using Item = tqcore::CAbstractScript::Item;

tqcore::CCoreServiceManager& Services() { return tqcore::CCoreServiceManager::GetInstance(); }
tqacc::CCSFastletRegistry& Fastlets() { return Services().service<tqacc::CCSFastletRegistry>(); }
tqacc::CCSImage2DRegistry& Images() { return Services().service<tqacc::CCSImage2DRegistry>(); }
tqacc::CCSScriptingEngine& Script() { return Services().service<tqacc::CCSScriptingEngine>(); }

constexpr uint32_t kW = 4, kH = 3, kB = 5;

// Offset of band i at (x, y) in a cube of w x h x b samples stored in the layout.
uint64_t OffsetOf(const std::string& layout, uint64_t w, uint64_t h, uint64_t b, uint64_t x, uint64_t y, uint64_t i) {
  if ("BIP" == layout) return (y * w + x) * b + i;
  if ("BSQ" == layout) return (i * h + y) * w + x;
  return (y * b + i) * w + x;
}

// A LYNU16 cube whose sample of band i at (x, y) is 100 i + 10 y + x, stored in the layout,
// with "multilayer.layout" set to the layout, to the property given, or (kNONE) not at all.
constexpr const char* kNONE = "";
CImage2D Cube(const std::string& layout, uint32_t w = kW, uint32_t h = kH, uint32_t b = kB,
              const char* property = nullptr) {
  CImage2D cube = ValueOf(
      tqacc::CImage2DCreator::CreateInRAM(tqacc::LYN(w, h, b, tqacc::LYNU16), tqcore::CCoreTrace::Empty(), __LINE__));
  std::vector<uint16_t> samples(size_t(w) * h * b);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x)
      for (uint32_t i = 0; i < b; ++i) samples[OffsetOf(layout, w, h, b, x, y, i)] = uint16_t(100 * i + 10 * y + x);
  tqacc::CImage2DWriter writer(cube);
  std::memcpy(ValueOf(writer.scanlineAt(0, 0)), samples.data(), samples.size() * 2);
  const std::string value = nullptr == property ? layout : property;
  if (!value.empty()) {
    EXPECT_FALSE(tqcore::PSet<std::string>(cube.properties(), "multilayer.layout", value).isError());
  }
  return cube;
}

// A layered image of w x h pixels and b samples of 8 bytes each.
CImage2D EightByteCube(uint32_t w, uint32_t h, uint32_t b) {
  CImage2D cube = ValueOf(tqacc::CImage2DCreator::CreateInRAM(tqacc::LYN(w, h, 2 * b, tqacc::LYNF32),
                                                              tqcore::CCoreTrace::Empty(), __LINE__));
  CImage2D::Info ii = cube.info();
  ii.uSampleSizeInBits = 64;
  cube.forceInfo(ii);
  return cube;
}

// The storage order of a custom layout: height, width, bands (the plain one).
bool SetOrder(CImage2D& cube) {
  const tqmath::Vec<uint64_t, 3> order{0, 1, 2};
  return tqcore::PSet<tqmath::Vec<uint64_t, 3>>(cube.properties(), "multilayer.CUS.hwd_order", order).isError();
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

class Image3D : public ::testing::Test {
 protected:
  void SetUp() override {
    (void)tqmath::CInfo::GetInstance();
    tq_acc_plugin_init();
    ASSERT_TRUE(Fastlets().contains(TQ_FASTLET_IMAGE3D_SPECTRALGET));
  }
  void TearDown() override { tq_acc_plugin_teardown(); }

  static Result Profile(const CImage2D& cube, CImage2D& out, uint64_t x, uint64_t y) {
    TQ_TRACE_MODULE("en_image3d_tests");
    TQ_TRACE_SCOPE("Image3D::Profile");
    return Fastlets().__fastlet<FnSpectralGet>(TQ_FASTLET_IMAGE3D_SPECTRALGET, ___ct)(cube, out, x, y);
  }
  static Result Extract(const CImage2D& cube, CImage2D& out, uint64_t band) {
    TQ_TRACE_MODULE("en_image3d_tests");
    TQ_TRACE_SCOPE("Image3D::Extract");
    return Fastlets().__fastlet<FnExtractBand>(TQ_FASTLET_IMAGE3D_EXTRACTBAND, ___ct)(cube, out, band);
  }
  // One script statement run by the keyword's handler.
  static tqcore::CExpected<bool> Statement(const char* keyword, const std::vector<std::string>& words, Item* pItem = nullptr) {
    Item item;
    item.strKeyword = keyword;
    item.vArguments = words;
    tqcore::CExpected<tqcore::CAbstractScript::KeywordHandler> handler = Script().keywordHandlerFor(keyword);
    if (handler.isError()) return handler.error();
    tqcore::CExpected<bool> result = handler.get()(item);
    if (nullptr != pItem) *pItem = item;
    return result;
  }
  static void Register(const CImage2D& image, const std::string& key) {
    CImage2D copy = image;
    const uint32_t id = ValueOf(Images().itemAdd(copy));
    ASSERT_EQ("", ErrorOf(Images().indexAdd(key, id)));
  }

  tqacc::CCSEngineLoader m_loader;
};

TEST_F(Image3D, SpectralProfileIsTheSameInEveryLayout) {
  struct SCase {
    const char* what;
    CImage2D cube;
    uint64_t x, y;
    std::vector<uint16_t> profile;
  };
  CImage2D custom = Cube("BSQ", kW, kH, kB, "CUS");
  ASSERT_FALSE(tqcore::PSet<std::string>(custom.properties(), "multilayer.CUS.layout", "BSQ").isError());
  ASSERT_FALSE(SetOrder(custom));
  const SCase cases[] = {
      {"BIL", Cube("BIL"), 2, 1, {12, 112, 212, 312, 412}},
      {"BIP", Cube("BIP"), 2, 1, {12, 112, 212, 312, 412}},
      {"BSQ", Cube("BSQ"), 2, 1, {12, 112, 212, 312, 412}},
      {"CUS as BSQ", custom, 2, 1, {12, 112, 212, 312, 412}},
      {"last pixel", Cube("BSQ"), kW - 1, kH - 1, {23, 123, 223, 323, 423}},
      {"one band", Cube("BIP", kW, kH, 1), 3, 2, {23}},
  };
  for (const SCase& k : cases) {
    SCOPED_TRACE(k.what);
    CImage2D out;
    ASSERT_EQ("", ErrorOf(Profile(k.cube, out, k.x, k.y)));
    EXPECT_EQ(tqacc::GRAY16, out.info().type);
    EXPECT_EQ(1u, out.heightInPixel());
    EXPECT_EQ(k.profile, Pixels<uint16_t>(out));
  }
  // 8-bit and float cubes go through the same copiers.
  const std::vector<uint8_t> bytes = {1, 2, 3, 4, 5, 6};
  CImage2D small = ValueOf(
      tqacc::CImage2DCreator::CreateInRAM(tqacc::LYN(1, 2, 3, tqacc::LYNU08), tqcore::CCoreTrace::Empty(), __LINE__));
  std::memcpy(ValueOf(tqacc::CImage2DWriter(small).scanlineAt(0, 0)), bytes.data(), bytes.size());
  ASSERT_FALSE(tqcore::PSet<std::string>(small.properties(), "multilayer.layout", "BIP").isError());
  CImage2D out;
  ASSERT_EQ("", ErrorOf(Profile(small, out, 0, 1)));
  EXPECT_EQ((std::vector<uint8_t>{4, 5, 6}), Pixels<uint8_t>(out));
}

TEST_F(Image3D, SpectralProfileRefusals) {
  const CImage2D eight = EightByteCube(2, 2, 3);
  struct SCase {
    const char* what;
    CImage2D cube;
    uint64_t x, y;
    const char* error;
    tqacc::PixelType outType;  // UNDEF: the output stays NIL
  };
  const SCase cases[] = {
      {"x = W", Cube("BIL"), kW, 0, "X out of range", tqacc::GRAY16},
      {"x tested first", Cube("BIL"), kW, kH, "X out of range", tqacc::GRAY16},
      {"y = H", Cube("BIL"), 0, kH, "Y out of range", tqacc::GRAY16},
      {"lower-case layout", Cube("BIL", kW, kH, kB, "bil"), 0, 0, "Unknown multilayer.layout property value",
       tqacc::UNDEF},
      {"8-byte samples", eight, 0, 0, "Unsupported pixel type", tqacc::REAL64},
      {"sub-image", ValueOf(Cube("BIL").subImage(1, 1, 2, 2)), 0, 0, "Subimage not supported", tqacc::GRAY16},
      {"NIL", CImage2D(), 0, 0, "NIL input image", tqacc::UNDEF},
  };
  for (const SCase& k : cases) {
    SCOPED_TRACE(k.what);
    CImage2D out;
    EXPECT_EQ(k.error, ErrorOf(Profile(k.cube, out, k.x, k.y)));
    EXPECT_EQ(k.outType, out.info().type);
  }
}

TEST_F(Image3D, MissingLayoutsAreAnnouncedAndReadAsBIL) {
  CImage2D custom = Cube("BIL", kW, kH, kB, "CUS");
  ASSERT_FALSE(SetOrder(custom));
  const std::pair<CImage2D, const char*> cases[] = {{Cube("BIL", kW, kH, kB, kNONE), "NOT FOUND: multilayer.layout\n"},
                                                    {custom, "NOT FOUND: multilayer.CUS.layout\n"}};
  for (const auto& [cube, line] : cases) {
    SCOPED_TRACE(line);
    CConsoleCapture console;
    CImage2D out;
    ASSERT_EQ("", ErrorOf(Profile(cube, out, 2, 1)));
    EXPECT_EQ((std::vector<uint16_t>{12, 112, 212, 312, 412}), Pixels<uint16_t>(out));
    EXPECT_EQ(line, console.errText);
  }
}

TEST_F(Image3D, ExtractedBandEqualsNumpySlice) {
  std::string out;
  TQACC_PYTHON(out,
               "import numpy as np\n"
               "w, h, b = 4, 3, 5\n"
               "z, y, x = np.meshgrid(np.arange(b), np.arange(h), np.arange(w), indexing='ij')\n"
               "cube = (100 * z + 10 * y + x).astype('<u2')\n"
               "print(' '.join(str(int(v)) for v in cube[4].ravel()))\n");
  std::vector<uint16_t> expected;
  std::istringstream in(out);
  for (unsigned v; in >> v;) expected.push_back(uint16_t(v));
  CImage2D band;
  ASSERT_EQ("", ErrorOf(Extract(Cube("BSQ"), band, 4)));
  EXPECT_EQ(tqacc::GRAY16, band.info().type);
  EXPECT_EQ(kW, band.widthInPixel());
  EXPECT_EQ(kH, band.heightInPixel());
  EXPECT_EQ(expected, Pixels<uint16_t>(band));
}

TEST_F(Image3D, ExtractionLayoutsAndRefusals) {
  const CImage2D eight = EightByteCube(2, 1, 2);
  struct SCase {
    const char* what;
    CImage2D cube;
    uint64_t band;
    const char* error;
    tqacc::PixelType type;
    std::vector<uint16_t> firstRow;
  };
  const SCase cases[] = {
      {"BIP", Cube("BIP"), 1, "", tqacc::GRAY16, {100, 101, 102, 103}},
      {"no property is BIL", Cube("BIL", kW, kH, kB, kNONE), 2, "", tqacc::GRAY16, {200, 201, 202, 203}},
      {"CUS is BIL", Cube("BIL", kW, kH, kB, "CUS"), 3, "", tqacc::GRAY16, {300, 301, 302, 303}},
      {"8-byte samples", eight, 1, "", tqacc::REAL64, {}},
      {"band = B", Cube("BSQ"), kB, "Layer index out of range", tqacc::UNDEF, {}},
      {"NIL", CImage2D(), 0, "NIL input image", tqacc::UNDEF, {}},
  };
  for (const SCase& k : cases) {
    SCOPED_TRACE(k.what);
    CConsoleCapture console;
    CImage2D band;
    EXPECT_EQ(k.error, ErrorOf(Extract(k.cube, band, k.band)));
    EXPECT_EQ(k.type, band.info().type);
    if (!k.firstRow.empty()) {
      const std::vector<uint16_t> pixels = Pixels<uint16_t>(band);
      EXPECT_EQ(k.firstRow, std::vector<uint16_t>(pixels.begin(), pixels.begin() + kW));
    }
    EXPECT_EQ("", console.errText);
  }
}

TEST_F(Image3D, DumpOnlyAnnouncesItself) {
  struct SCase {
    const char* what;
    int dump, consoleErr;  // -1: key absent
    const char* err;
    const char* out;
  };
  const char* both = "DUMP_IMAGE3D\n\tNot implemented yet!!!\n";
  const SCase cases[] = {{"defaults", -1, -1, both, ""},
                         {"silent", 0, -1, "", ""},
                         {"output channel", 1, 0, "", both},
                         {"silent beats the channel", 0, 0, "", ""}};
  TQ_TRACE_MODULE("en_image3d_tests");
  TQ_TRACE_SCOPE("Image3D::DumpOnlyAnnouncesItself");
  const FnDump dump = Fastlets().__fastlet<FnDump>(TQ_FASTLET_IMAGE3D_DUMP, ___ct);
  for (const SCase& k : cases) {
    SCOPED_TRACE(k.what);
    tqcore::CProperties p;
    if (k.dump >= 0) {
      ASSERT_FALSE(tqcore::PSet<bool>(p, "dump", k.dump != 0).isError());
    }
    if (k.consoleErr >= 0) {
      ASSERT_FALSE(tqcore::PSet<bool>(p, "consoleErr", k.consoleErr != 0).isError());
    }
    CConsoleCapture console;
    dump(tqacc::CImage3D(), p);
    EXPECT_EQ(k.err, console.errText);
    EXPECT_EQ(k.out, console.outText);
  }
}

TEST_F(Image3D, KeywordsRegisterTheirResults) {
  Register(Cube("BIP"), "cube");
  Item item;
  ASSERT_EQ("", ErrorOf(Statement("IMAGE3D::SPECTRALGET",
                                  {"@input#0:image=cube", "@output#0:image=profile", "x:uint64=2", "y:uint64=1"}, &item)));
  EXPECT_EQ(1u, item.uAction);
  const uint32_t id = Images().index("profile");
  ASSERT_NE(0u, id);
  EXPECT_EQ((std::vector<uint16_t>{12, 112, 212, 312, 412}), Pixels<uint16_t>(Images().item(id)));

  // Without x and y: the profile of (0, 0).
  ASSERT_EQ("", ErrorOf(Statement("IMAGE3D::SPECTRALGET", {"@input#0:image=cube", "@output#0:image=origin"})));
  EXPECT_EQ((std::vector<uint16_t>{0, 100, 200, 300, 400}), Pixels<uint16_t>(Images().item(Images().index("origin"))));

  ASSERT_EQ("", ErrorOf(Statement("IMAGE3D::EXTRACTBAND", {"@input#0:image=cube", "@output#0:image=band3", "band:uint32=3"},
                                  &item)));
  EXPECT_EQ(1u, item.uAction);
  const std::vector<uint16_t> band3 = Pixels<uint16_t>(Images().item(Images().index("band3")));
  ASSERT_EQ(size_t(kW * kH), band3.size());
  EXPECT_EQ(312, band3[6]);  // x = 2, y = 1
  ASSERT_EQ("", ErrorOf(Statement("IMAGE3D::EXTRACTBAND", {"@input#0:image=cube", "@output#0:image=band0"})));
  EXPECT_EQ(0, Pixels<uint16_t>(Images().item(Images().index("band0")))[0]);

  // A key bound already: the registry's answer, after the result was added under a new id.
  const uint64_t before = Images().count();
  EXPECT_EQ("Already here",
            ErrorOf(Statement("IMAGE3D::SPECTRALGET", {"@input#0:image=cube", "@output#0:image=profile"})));
  EXPECT_EQ(before + 1, Images().count());
  // No input: the operation's own refusal, nothing registered.
  item = Item();
  {
    CConsoleCapture console;
    EXPECT_EQ("NIL input image", ErrorOf(Statement("IMAGE3D::EXTRACTBAND", {"@output#0:image=none"}, &item)));
  }
  EXPECT_EQ(0u, Images().index("none"));
  EXPECT_EQ(0u, item.uAction);
}

TEST_F(Image3D, InitOnceTeardownLeavesKeywordsThatAnswer) {
  for (const char* name : {TQ_FASTLET_IMAGE3D_SPECTRALGET, TQ_FASTLET_IMAGE3D_EXTRACTBAND, TQ_FASTLET_IMAGE3D_DUMP}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(kMODULE, Fastlets().moduleForFastlet(name));
  }
  EXPECT_EQ("@input#0:image=<registry-key> @output#0:image=<registry-key> x:uint64=<x-coordinate> y:uint64=<y-coordinate>",
            Script().helpForKeyword(TQ_FASTLET_IMAGE3D_SPECTRALGET));
  EXPECT_EQ("@input#0:image=<registry-key> @output#0:image=<registry-key> band:uint32=<band>",
            Script().helpForKeyword(TQ_FASTLET_IMAGE3D_EXTRACTBAND));
  // The dump has no keyword.
  EXPECT_NE("", ErrorOf(Script().keywordHandlerFor(TQ_FASTLET_IMAGE3D_DUMP)));
  const uint64_t count = Fastlets().count();
  EXPECT_NO_REPORT(tq_acc_plugin_init());
  EXPECT_EQ(count, Fastlets().count());

  tq_acc_plugin_teardown();
  for (const char* name : {TQ_FASTLET_IMAGE3D_SPECTRALGET, TQ_FASTLET_IMAGE3D_EXTRACTBAND, TQ_FASTLET_IMAGE3D_DUMP})
    EXPECT_FALSE(Fastlets().contains(name)) << name;
  EXPECT_EQ(count - 3, Fastlets().count());
  EXPECT_NO_REPORT(tq_acc_plugin_teardown());
  for (const char* name : {TQ_FASTLET_IMAGE3D_SPECTRALGET, TQ_FASTLET_IMAGE3D_EXTRACTBAND}) {
    SCOPED_TRACE(name);
    EXPECT_EQ("Related fastlet not found", ErrorOf(Statement(name, {"@output#0:image=x"})));
  }
  tq_acc_plugin_init();
  EXPECT_EQ(count, Fastlets().count());
}

}  // namespace
