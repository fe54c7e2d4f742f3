// Headerless binary rasters: bytes as numpy and struct write them, bit-exact round trips,
// reads into other widths, short, empty, missing and long files, refused types and targets,
// and replacement of an existing file.
#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "en_image2d_test_support.h"

namespace {

using namespace en_image2d_test;
using tqacc::SPixelComplexF32;
using tqacc::SPixelComplexF64;
using tqacc::SPixelF32;
using tqacc::SPixelF64;
using tqacc::SPixelGray16;

std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

std::string Sha256(const std::string& path) {
  const auto r = tqtest::RunProcess({"/usr/bin/sha256sum", path});
  EXPECT_EQ(0, r.exitCode) << r.err;
  return r.out.substr(0, 64);
}

class EnImage2DBinary : public CEnImage2D {
 protected:
  void SetUp() override {
    CEnImage2D::SetUp();
    m_read = op<FromBinary>("IMAGE2D::FROM_BINARY_FILE");
    m_write = op<ToBinary>("IMAGE2D::TO_BINARY_FILE");
  }
  std::string path(const char* name) const { return tqtest::TempDir() + "/" + name; }
  std::function<FromBinary> m_read;
  std::function<ToBinary> m_write;
};

TEST_F(EnImage2DBinary, BytesAreThoseOfNumpyAndStruct) {
  if (!HavePython()) GTEST_SKIP() << "python3 missing";
  const CImage2D gray = ImageOf<SPixelGray16>(3, 2, {{0x0102}, {0x0304}, {0xfffe}, {0}, {1}, {0x8000}});
  ASSERT_TRUE(ValueOf(m_write(gray, path("gray.raw"))));
  auto r = Python(
      "import numpy as np\n"
      "print(np.array([[0x0102,0x0304,0xfffe],[0,1,0x8000]],dtype='<u2').tobytes().hex())");
  if (0 != r.exitCode) GTEST_SKIP() << "numpy missing: " << r.err;
  EXPECT_EQ(r.out, Hex(tqtest::ReadFile(path("gray.raw"))) + "\n");
  EXPECT_EQ(12u, tqtest::ReadFile(path("gray.raw")).size());

  const CImage2D cpx = ImageOf<SPixelComplexF32>(1, 1, {{1.0f, -2.0f}});
  ASSERT_TRUE(ValueOf(m_write(cpx, path("cpx.raw"))));
  r = Python("import struct\nprint(struct.pack('<ff',1,-2).hex())");
  ASSERT_EQ(0, r.exitCode) << r.err;
  EXPECT_EQ(r.out, Hex(tqtest::ReadFile(path("cpx.raw"))) + "\n");
}

// NaN payloads and infinities survive the trip through a file bit for bit.
template <typename P, typename S>
void RoundTrip(EnImage2DBinary& t, const std::function<ToBinary>& write, const std::function<FromBinary>& read,
               const std::string& file) {
  std::vector<S> samples = {std::numeric_limits<S>::infinity(), -std::numeric_limits<S>::infinity(),
                            std::numeric_limits<S>::quiet_NaN(), -std::numeric_limits<S>::denorm_min(),
                            std::numeric_limits<S>::max(), S(0), S(-0.0), S(1.5)};
  // Payloads of quiet and signalling NaNs.
  using U = std::conditional_t<sizeof(S) == 4, uint32_t, uint64_t>;
  const U payloads[] = {sizeof(S) == 4 ? U(0x7fc12345u) : U(0x7ff8123456789abcull),
                        sizeof(S) == 4 ? U(0xff800001u) : U(0xfff0000000000001ull)};
  for (U bits : payloads) {
    S value;
    std::memcpy(&value, &bits, sizeof value);
    samples.push_back(value);
  }
  const uint64_t n = samples.size() * sizeof(S) / sizeof(P);
  std::vector<P> pixels(n);
  std::memcpy(pixels.data(), samples.data(), n * sizeof(P));
  const CImage2D image = ImageOf<P>(uint32_t(n), 1, pixels);
  ASSERT_TRUE(ValueOf(write(image, file)));
  CImage2D back = InRAM(uint32_t(n), 1, tqacc::PixelTypeFor<P>());
  ASSERT_TRUE(ValueOf(read(file, back)));
  EXPECT_EQ(Hex(Bytes(image)), Hex(Bytes(back)));
  EXPECT_EQ(Hex(Bytes(image)), Hex(tqtest::ReadFile(file)));
  (void)t;
}

TEST_F(EnImage2DBinary, FloatingPointValuesRoundTripBitForBit) {
  RoundTrip<SPixelF64, double>(*this, m_write, m_read, path("r64.raw"));
  RoundTrip<SPixelComplexF64, double>(*this, m_write, m_read, path("c64.raw"));
  RoundTrip<SPixelF32, float>(*this, m_write, m_read, path("r32.raw"));
  RoundTrip<SPixelComplexF32, float>(*this, m_write, m_read, path("c32.raw"));
}

TEST_F(EnImage2DBinary, AnotherWidthWrapsTheSameValues) {
  const CImage2D wide = ImageOf<SPixelF32>(3, 2, {{1}, {2}, {3}, {4}, {5}, {6}});
  ASSERT_TRUE(ValueOf(m_write(wide, path("v.raw"))));
  CImage2D tall = InRAM(2, 3, tqacc::REAL32);
  ASSERT_TRUE(ValueOf(m_read(path("v.raw"), tall)));
  tqacc::CImage2DPixelReader<SPixelF32> reader(tall);
  EXPECT_EQ(3.0f, ValueOf(reader.scanlineAt(0, 1))[0].f4Px);
  EXPECT_EQ(6.0f, ValueOf(reader.scanlineAt(0, 2))[1].f4Px);
  EXPECT_EQ(Bytes(wide), Bytes(tall));
}

TEST_F(EnImage2DBinary, AShortFileFillsWhatItHasThenFails) {
  // One pixel short: all but the last pixel hold the file's values.
  const std::vector<float> values = {1, 2, 3, 4, 5};
  tqtest::WriteFile(path("short.raw"), std::string(reinterpret_cast<const char*>(values.data()), 20));
  CImage2D image = ImageOf<SPixelF32>(3, 2, std::vector<SPixelF32>(6, SPixelF32{-7.0f}));
  EXPECT_EQ("Request outside content size", ErrorOf(m_read(path("short.raw"), image)));
  const std::vector<float> expected = {1, 2, 3, 4, 5, -7};
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(expected.data()), 24), Bytes(image));

  // A complex pixel cut after its real sample keeps that sample; a cut sample is not copied.
  const std::vector<float> samples = {1, 2, 3, 4, 5};
  std::string cut(reinterpret_cast<const char*>(samples.data()), 20);
  cut += "\x01\x02";
  tqtest::WriteFile(path("cut.raw"), cut);
  CImage2D cpx = ImageOf<SPixelComplexF32>(2, 2, std::vector<SPixelComplexF32>(4, SPixelComplexF32{-7.0f, -7.0f}));
  EXPECT_EQ("Request outside content size", ErrorOf(m_read(path("cut.raw"), cpx)));
  const std::vector<float> got = {1, 2, 3, 4, 5, -7, -7, -7};
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(got.data()), 32), Bytes(cpx));
}

TEST_F(EnImage2DBinary, FilesThatCannotBeReadLeaveTheImageUntouched) {
  const std::vector<SPixelF32> before(6, SPixelF32{-7.0f});
  CImage2D image = ImageOf<SPixelF32>(3, 2, before);
  const std::string untouched = Bytes(image);
  tqtest::WriteFile(path("empty.raw"), "");
  tqtest::WriteFile(path("long.raw"), std::string(25, '\x01'));
  struct SCase {
    std::string file;
    std::string message;
  } const cases[] = {
      {path("empty.raw"), "Could not open input file"},
      {path("missing.raw"), "On " + path("missing.raw") + ", invalid file"},
      {path("long.raw"), "File is larger than the image"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.message, ErrorOf(m_read(c.file, image))) << c.file;
    EXPECT_EQ(untouched, Bytes(image)) << c.file;
  }
  // A read-only target is refused before the file is read.
  tqtest::WriteFile(path("good.raw"), std::string(24, '\x01'));
  image.setReadOnly(true);
  EXPECT_EQ("Cannot write to read-only image", ErrorOf(m_read(path("good.raw"), image)));
  image.setReadOnly(false);
  EXPECT_EQ(untouched, Bytes(image));
  EXPECT_TRUE(tqtest::Reports().empty());
}

TEST_F(EnImage2DBinary, OtherPixelTypesAreRefusedInBothDirections) {
  const std::string file = path("kept.raw");
  tqtest::WriteFile(file, "existing content");
  const std::string sum = Sha256(file);
  CImage2D rgb = InRAM(2, 2, tqacc::RGB24);
  CImage2D lyn = InRAM(tqacc::LYN(2, 2, 3, tqacc::LYNF32));
  CImage2D nil;
  for (CImage2D* image : {&rgb, &lyn, &nil}) {
    EXPECT_EQ("Pixel type not supported.", ErrorOf(m_write(*image, file)));
    EXPECT_EQ("Pixel type not supported.", ErrorOf(m_read(file, *image)));
  }
  EXPECT_EQ(sum, Sha256(file));
}

TEST_F(EnImage2DBinary, WritingReplacesAnExistingFileWholeAndLeavesNothingBeside) {
  namespace fs = std::filesystem;
  const std::string folder = path("out");
  fs::create_directories(folder);
  const std::string file = folder + "/image.raw";
  tqtest::WriteFile(file, std::string(1000, 'x'));
  const CImage2D image = ImageOf<SPixelGray16>(2, 1, {{1}, {2}});
  ASSERT_TRUE(ValueOf(m_write(image, file)));
  EXPECT_EQ(std::string("\x01\x00\x02\x00", 4), tqtest::ReadFile(file));
  // Backslashes name the same folder.
  std::string windows = file;
  for (char& c : windows)
    if ('/' == c) c = '\\';
  ASSERT_TRUE(ValueOf(m_write(ImageOf<SPixelGray16>(1, 1, {{3}}), windows)));
  EXPECT_EQ(std::string("\x03\x00", 2), tqtest::ReadFile(file));
  std::vector<std::string> entries;
  for (const auto& e : fs::directory_iterator(folder)) entries.push_back(e.path().filename().string());
  EXPECT_EQ(std::vector<std::string>{"image.raw"}, entries);
  struct stat st {};
  ASSERT_EQ(0, ::stat(file.c_str(), &st));
  EXPECT_EQ(0644u, st.st_mode & 0777u);
  // A folder that does not exist.
  EXPECT_EQ("Could not open file for writing", ErrorOf(m_write(image, path("none/image.raw"))));
}

}  // namespace
