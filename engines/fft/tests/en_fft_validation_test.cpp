// The checks of an FFT request and their order, the work folder, the parameter set's results,
// the processed height and where temporary images live.
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "core_property_io.h"
#include "core_service_configuration.h"
#include "core_service_globals.h"
#include "en_fft_test.h"

using namespace enffttest;
using namespace tq_en_fft;

namespace {

constexpr const char* kMODE = "Error. The MODE property must be a string. The allowed values are DIRECT or INVERSE.";
constexpr const char* kIN_DIRECT =
    "Only GRAY8, GRAY16, RGB16, RGB24, BGR24, RGBA, ABGR, CPXI16, CPXU16, CPXI32, CPXU32, REAL32, REAL64, CPXF32 or "
    "CPXF64 input images allowed";
constexpr const char* kOUT_DIRECT = "Only CPXF32 or CPXF64 output images allowed";
constexpr const char* k32 =
    "Error. Input GRAY8, GRAY16, RGB16, RGB24, BGR24, RGBA, ABGR, CPXI16, CPXU16, CPXI32, CPXU32, REAL32 or CPXF32 "
    "image require an output complex image with 32 bit depth.";
constexpr const char* k64 = "Error. Input REAL64 or CPXF64 image require an output complex image with 64 bit depth.";
constexpr const char* kIN_INVERSE = "Only CPXF32 or CPXF64 input images allowed";
constexpr const char* kOUT_INVERSE = "Only CPXF32, CPXF64, REAL32 or REAL64 output images allowed";
constexpr const char* kTO32 = "Only CPXF32 input images allowed for output REAL32 or CPXF32";
constexpr const char* kTO64 = "Only CPXF64 input images allowed for output REAL64 or CPXF64";
constexpr const char* kSIZE = "Error, input and output image must be the same dimension.";

// An image of the type and size; UNDEF gives the NIL image.
CImage2D Image(tqacc::PixelType type, uint32_t w = 4, uint32_t h = 3) {
  return tqacc::UNDEF == type ? CImage2D() : tqacctest::InRAM(w, h, type);
}

// Sets one text of the global store and the configuration for the test's duration.
struct SSetting {
  SSetting(const std::string& global, const std::string& configured) {
    auto& services = tqcore::CCoreServiceManager::GetInstance();
    services.service<tqcore::CCSGlobals>().set<std::string>("IMG.tmp.inRAM", global);
    services.service<tqcore::CCSConfiguration>().set<std::string>("IMG.tmp.inRAM", configured);
  }
  ~SSetting() {
    auto& services = tqcore::CCoreServiceManager::GetInstance();
    services.service<tqcore::CCSGlobals>().set<std::string>("IMG.tmp.inRAM", "NO");
    services.service<tqcore::CCSConfiguration>().set<std::string>("IMG.tmp.inRAM", "NO");
  }
};

}  // namespace

TEST_F(EnFft, RequestsAreCheckedInOrder) {
  using T = tqacc::PixelType;
  const struct {
    const char* mode;
    T in;
    T out;
    uint32_t outW, outH;
    const char* message;
  } cases[] = {
      {"direct", tqacc::UNDEF, tqacc::CPXF32, 4, 3, kMODE},  // the mode comes before the images
      {"Direct", tqacc::REAL32, tqacc::CPXF32, 4, 3, kMODE},
      {"FORWARD", tqacc::REAL32, tqacc::CPXF32, 4, 3, kMODE},
      {"DIRECT", tqacc::UNDEF, tqacc::CPXF32, 4, 3, "Error. The input image is NIL."},
      {"INVERSE", tqacc::UNDEF, tqacc::CPXF32, 4, 3, "Error. The input image is NIL."},
      {"DIRECT", tqacc::RGBF32, tqacc::CPXF32, 4, 3, kIN_DIRECT},
      {"DIRECT", tqacc::REAL32, tqacc::REAL32, 4, 3, kOUT_DIRECT},
      {"DIRECT", tqacc::REAL32, tqacc::UNDEF, 0, 0, kOUT_DIRECT},
      {"DIRECT", tqacc::GRAY8, tqacc::CPXF64, 4, 3, k32},
      {"DIRECT", tqacc::CPXF32, tqacc::CPXF64, 4, 3, k32},
      {"DIRECT", tqacc::REAL64, tqacc::CPXF32, 4, 3, k64},
      {"DIRECT", tqacc::CPXF64, tqacc::CPXF32, 4, 3, k64},
      {"INVERSE", tqacc::REAL32, tqacc::REAL32, 4, 3, kIN_INVERSE},
      {"INVERSE", tqacc::CPXF32, tqacc::GRAY8, 4, 3, kOUT_INVERSE},
      {"INVERSE", tqacc::CPXF32, tqacc::UNDEF, 0, 0, kOUT_INVERSE},
      {"INVERSE", tqacc::CPXF64, tqacc::REAL32, 4, 3, kTO32},
      {"INVERSE", tqacc::CPXF64, tqacc::CPXF32, 4, 3, kTO32},
      {"INVERSE", tqacc::CPXF32, tqacc::REAL64, 4, 3, kTO64},
      {"INVERSE", tqacc::CPXF32, tqacc::CPXF64, 4, 3, kTO64},
      {"DIRECT", tqacc::REAL32, tqacc::CPXF32, 3, 4, kSIZE},
      {"DIRECT", tqacc::REAL32, tqacc::REAL32, 3, 4, kOUT_DIRECT},  // the type before the size
      {"INVERSE", tqacc::CPXF32, tqacc::REAL32, 4, 4, kSIZE},
  };
  auto fft = fastlet<FnFFT>(TQ_FASTLET_FFT_FFT);
  auto fft1d = fastlet<FnFFT1D>(TQ_FASTLET_FFT_FFT1D);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " " + tqacc::PixelTypeToString(c.in) + " -> " +
                 tqacc::PixelTypeToString(c.out) + " " + std::to_string(c.outW) + "x" + std::to_string(c.outH));
    CImage2D in = Image(c.in);
    CImage2D out = Image(c.out, c.outW, c.outH);
    uint64_t height = 99;
    EXPECT_EQ(c.message, ErrorOf(fft(in, c.mode, workDir().c_str(), out, height)));
    EXPECT_EQ(99u, height);
    EXPECT_EQ(c.message, ErrorOf(fft1d(in, c.mode, workDir().c_str(), true, out, height)));
    EXPECT_EQ(99u, height);
  }
  // The errors carry the operation object's module and the checking function.
  CImage2D in = Image(tqacc::GRAY8), out = Image(tqacc::CPXF64);
  CSoOperationImpl operation;
  tqcore::CProperties parameters;
  (void)tqcore::PSet<std::string>(parameters, "MODE", "DIRECT").isError();
  auto exp = operation.execute(in, parameters, out);
  ASSERT_TRUE(exp.isError());
  const tqcore::CError error = exp.error();
  EXPECT_STREQ("en_fft_operation_impl", error.module());
  EXPECT_STREQ("tq_en_fft::CSoOperationImpl::m_inputValidation", error.function());
  // Nothing was written into the parameter set.
  EXPECT_FALSE(parameters.contains("DONE"));
  EXPECT_FALSE(parameters.contains("heightOut"));
}

TEST_F(EnFft, NullTextsMissingModeAndReadOnlyOutput) {
  auto fft = fastlet<FnFFT>(TQ_FASTLET_FFT_FFT);
  auto fft1d = fastlet<FnFFT1D>(TQ_FASTLET_FFT_FFT1D);
  CImage2D in = Image(tqacc::REAL32), out = Image(tqacc::CPXF32);
  uint64_t height = 99;
  EXPECT_EQ("Workdir string is NULL", ErrorOf(fft(in, "DIRECT", nullptr, out, height)));
  EXPECT_EQ("Workdir string is NULL", ErrorOf(fft1d(in, "DIRECT", nullptr, false, out, height)));
  EXPECT_EQ("Mode string is NULL", ErrorOf(fft(in, nullptr, workDir().c_str(), out, height)));
  EXPECT_EQ("Mode string is NULL", ErrorOf(fft1d(in, nullptr, workDir().c_str(), true, out, height)));
  EXPECT_EQ(99u, height);
  // The operation object without "MODE": the property getter's error.
  CSoOperationImpl operation;
  tqcore::CProperties parameters;
  EXPECT_EQ("No property [MODE]", ErrorOf(operation.execute(in, parameters, out)));
  // A read-only output is refused before anything is written.
  out.setReadOnly(true);
  EXPECT_EQ("Output image is read-only.", ErrorOf(fft(in, "DIRECT", workDir().c_str(), out, height)));
  EXPECT_EQ(99u, height);
}

TEST_F(EnFft, SuccessWritesDoneAndTheHeight) {
  CImage2D in = Image(tqacc::REAL32, 7, 5), out = Image(tqacc::CPXF32, 7, 5);
  CSoOperationImpl operation;
  tqcore::CProperties parameters;
  (void)tqcore::PSet<std::string>(parameters, "MODE", "DIRECT").isError();
  (void)tqcore::PSet<std::string>(parameters, "WORK_DIR", workDir()).isError();
  ASSERT_EQ("", ErrorOf(operation.execute(in, parameters, out)));
  EXPECT_EQ(1, tqcore::PGet<int>(parameters, "DONE", 0));
  EXPECT_EQ(5, tqcore::PGet<int>(parameters, "heightOut", 0));
  uint64_t height = 0;
  ASSERT_EQ("", ErrorOf(fastlet<FnFFT1D>(TQ_FASTLET_FFT_FFT1D)(in, "DIRECT", workDir().c_str(), false, out, height)));
  EXPECT_EQ(5u, height);
}

TEST_F(EnFft, WorkFolders) {
  auto fft = fastlet<FnFFT>(TQ_FASTLET_FFT_FFT);
  CImage2D in = Image(tqacc::CPXF32), out = Image(tqacc::CPXF32);
  uint64_t height = 0;
  const struct {
    std::string folder;
    const char* error;
    bool consoleLine;
  } cases[] = {
      {"", "Can't create directory", true},
      {tqtest::TempDir() + "/missing/nested", "Can't create directory", true},
      {tqtest::TempDir() + "/made", "", true},
      {tqtest::TempDir() + "/made", "", false},  // present now: no line
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("[" + c.folder + "]");
    tqacctest::CConsoleCapture console;
    EXPECT_EQ(c.error, ErrorOf(fft(in, "DIRECT", c.folder.c_str(), out, height)));
    EXPECT_EQ(c.consoleLine, tqtest::RegexMatch(console.errText, "on CSoOperationImpl::execute E=.+\n"))
        << console.errText;
  }
  EXPECT_TRUE(std::filesystem::is_directory(tqtest::TempDir() + "/made"));
  // Without "WORK_DIR" the request works in "tmp_fft" under the current folder.
  const std::string previous = std::filesystem::current_path().string();
  ASSERT_EQ(0, ::chdir(tqtest::TempDir().c_str()));
  {
    CSoOperationImpl operation;
    tqcore::CProperties parameters;
    (void)tqcore::PSet<std::string>(parameters, "MODE", "DIRECT").isError();
    tqacctest::CConsoleCapture console;
    EXPECT_EQ("", ErrorOf(operation.execute(in, parameters, out)));
    EXPECT_TRUE(std::filesystem::is_directory(tqtest::TempDir() + "/tmp_fft"));
    EXPECT_TRUE(tqtest::RegexMatch(console.errText, "on CSoOperationImpl::execute E=.+\n")) << console.errText;
  }
  ASSERT_EQ(0, ::chdir(previous.c_str()));
}

TEST_F(EnFft, TemporaryImagesLiveInRamOnlyForExactlyYes) {
  auto fft = fastlet<FnFFT>(TQ_FASTLET_FFT_FFT);
  const struct {
    const char* global;
    const char* configured;
    bool inRAM;
  } cases[] = {{"NO", "NO", false}, {"YES", "YES", true}, {"yes", "yes", false},
               {"1", "1", false},   {"YES", "NO", false}, {"NO", "YES", true}};
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.global) + "/" + c.configured);
    SSetting setting(c.global, c.configured);
    const std::string folder = workDir() + std::to_string(index++);
    CImage2D in = Image(tqacc::GRAY8), spectrum = Image(tqacc::CPXF32), real = Image(tqacc::REAL32);
    uint64_t height = 0;
    ASSERT_EQ("", ErrorOf(fft(in, "DIRECT", folder.c_str(), spectrum, height)));
    ASSERT_EQ("", ErrorOf(fft(spectrum, "INVERSE", folder.c_str(), real, height)));
    // The image files (each beside its ".info" record).
    std::vector<std::string> files;
    for (const std::string& name : FilesIn(folder))
      if (name.size() > 4 && name.compare(name.size() - 4, 4, ".tgx") == 0) files.push_back(name);
    std::sort(files.begin(), files.end());
    if (c.inRAM) {
      EXPECT_TRUE(files.empty());
    } else {
      ASSERT_EQ(2u, files.size()) << ::testing::PrintToString(files);
      EXPECT_TRUE(tqtest::RegexMatch(files[0], "inReal2ComplexImg_[0-9a-f]{16}\\.tgx")) << files[0];
      EXPECT_TRUE(tqtest::RegexMatch(files[1], "outComplexImg_[0-9a-f]{16}\\.tgx")) << files[1];
    }
  }
}

TEST_F(EnFft, SidesBeyondTheTransformLimitAreRefused) {
  CImage2D image = Image(tqacc::CPXF32);
  unsigned char pixels[16] = {};
  const uint64_t big = uint64_t(INT_MAX) + 1;
  const SBlock wide{pixels, big};
  const SBlock small{pixels, 4};
  CSoOperationImpl operation;
  const char* kLIMIT = "Error, image side above the transform limit of 2147483647 pixels.";
  EXPECT_EQ(kLIMIT, ErrorOf(operation.fft(image, wide, big, 1, -1, wide)));
  EXPECT_EQ(kLIMIT, ErrorOf(operation.fft(image, small, 1, big, -1, small)));
  EXPECT_EQ(kLIMIT, ErrorOf(operation.fft1d(image, small, 4, 3, true, -1, wide)));
}
