// The equalizer over the stand-in "HISTOGRAM" analyzer: the cumulative lookup against a
// python model, the min-max and two-deviation stretches with their wrapping, the channel
// bytes of each colour type, and the refused inputs, outputs and tables.
#include <cstring>
#include <string>
#include <vector>

#include "acc_image2d_histogram.h"
#include "acc_image2d_histogram_fake.h"
#include "acc_image2d_reader.h"
#include "acc_image2d_writer.h"
#include "tq_test.h"

namespace {

using tqacc::CImage2D;
using tqacc::CImage2DEqualizer;
using tqacctest::ErrorOf;
using tqacctest::InRAM;
using tqacctest::ValueOf;

// Writes packed pixel bytes into an image, row by row.
void Fill(CImage2D& image, const std::string& bytes) {
  const size_t row = image.widthInPixel() * tqacc::PixelSize(image.info().type, 1);
  tqacc::CImage2DWriter writer(image);
  for (uint64_t y = 0; y < image.heightInPixel(); ++y) std::memcpy(ValueOf(writer.scanlineAt(0, y)), bytes.data() + y * row, row);
}

std::string Bytes(CImage2D& image) {
  const size_t row = image.widthInPixel() * tqacc::PixelSize(image.info().type, 1);
  std::string bytes;
  tqacc::CImage2DReader reader(image);
  for (uint64_t y = 0; y < image.heightInPixel(); ++y)
    bytes.append(reinterpret_cast<const char*>(ValueOf(reader.scanlineAt(0, y))), row);
  return bytes;
}

class AccImage2DEqualizer : public tqacctest::CHistogramFake {
 protected:
  // Statistics of every channel as (min, max, avg, deviation).
  void Stats(const float (&perChannel)[3][4]) {
    answer.withStats = true;
    for (int s = 0; s < 4; ++s)
      answer.vectors[s] = tqmath::Vec<float, 3>{perChannel[0][s], perChannel[1][s], perChannel[2][s]};
  }
};

TEST_F(AccImage2DEqualizer, LookupMatchesAPythonModel) {
  const uint32_t w = 61, h = 37;
  std::string out;
  TQACC_PYTHON(out, "import numpy as np\n"
                    "d='" + m_dir + "'\n"
                    "rng=np.random.default_rng(3)\n"
                    "img=rng.integers(0,256,(" + std::to_string(h) + "," + std::to_string(w) + ",3),dtype=np.uint8)\n"
                    "img[:,:,1]=np.minimum(img[:,:,1],90)\n"
                    "img.tofile(d+'/in.raw')\n"
                    "res=img.copy()\n"
                    "for k,c in enumerate('RGB'):\n"
                    "  counts=np.bincount(img[:,:,k].ravel(),minlength=65536).astype('<u4')\n"
                    "  counts.tofile(d+'/histogram-'+c+'-0000002a.dat')\n"
                    "  f=counts.astype(np.float32)\n"
                    "  total=np.cumsum(f,dtype=np.float32)[-1]\n"
                    "  cum=np.cumsum((f/total).astype(np.float32)[:256],dtype=np.float32)\n"
                    "  lo=cum.min(); hi=cum.max()\n"
                    "  o=(((cum-lo)*np.float32(255)).astype(np.float32)/np.float32(hi-lo)).astype(np.float32)\n"
                    "  table=np.floor(o.astype(np.float64)+0.5).astype(np.int64)&255\n"
                    "  res[:,:,k]=table[img[:,:,k]]\n"
                    "res.tofile(d+'/want.raw')\n"
                    "print('ok')\n");
  ASSERT_EQ("ok\n", out);
  Register();
  CImage2D input = InRAM(w, h, tqacc::RGB24);
  Fill(input, tqtest::ReadFile(m_dir + "/in.raw"));
  CImage2D output;
  CImage2DEqualizer equalizer;
  ASSERT_TRUE(ValueOf(equalizer(input, output, CImage2DEqualizer::kSTRETCH_LOOKUP, tqcore::CProperties())));
  ASSERT_FALSE(output.isNIL());
  EXPECT_EQ(tqacc::RGB24, output.info().type);
  EXPECT_TRUE(tqtest::ReadFile(m_dir + "/want.raw") == Bytes(output));
}

TEST_F(AccImage2DEqualizer, StretchesWrapAndKeepAlpha) {
  Register();
  // R: 0 .. 255 around 127.5 (offset 1/7); G: no statistics; B: within 100 -/+ 2 x 20.
  Stats({{0, 255, 127.5f, 200}, {0, 0, 0, 0}, {10, 250, 100, 20}});
  CImage2D input = InRAM(3, 1, tqacc::RGBA);
  Fill(input, std::string("\x00\x7b\x3c\x01\xff\x00\x64\x02\x80\xff\x8c\x03", 12));
  CImage2D output = InRAM(3, 1, tqacc::RGBA);
  Fill(output, std::string(12, '\x77'));
  CImage2DEqualizer equalizer;
  ASSERT_TRUE(ValueOf(equalizer(input, output, CImage2DEqualizer::kSTRETCH_AVGSTD, tqcore::CProperties())));
  // R keeps 0 .. 255 (127.5 -/+ 400 lies beyond): 0 -> 36.4, 255 -> 291.4, 128 -> 164.4; B: 60 -> -18.2 (238), 100 -> 109.3, 140 -> 236.8.
  EXPECT_EQ(std::string("\x24\x00\xee\x77\x23\x00\x6d\x77\xa4\x00\xec\x77", 12), Bytes(output));
  ASSERT_TRUE(ValueOf(equalizer(input, output, CImage2DEqualizer::kSTRETCH_MINMAX, tqcore::CProperties())));
  EXPECT_EQ(36, uint8_t(Bytes(output)[0]));  // 36.43
  EXPECT_EQ(35, uint8_t(Bytes(output)[4]));  // 291.43
  EXPECT_EQ(0x77, uint8_t(Bytes(output)[3]));
}

TEST_F(AccImage2DEqualizer, ChannelBytesOfEachColourType) {
  Register();
  Stats({{0, 255, 127.5f, 0}, {0, 0, 0, 0}, {0, 255, 127.5f, 0}});
  // R = 0 -> 36, G = 123 -> 0, B = 255 -> 35, alpha 0x55 untouched.
  const struct {
    tqacc::PixelType type;
    std::string in, want;
  } cases[] = {
      {tqacc::RGB24, std::string("\x00\x7b\xff", 3), std::string("\x24\x00\x23", 3)},
      {tqacc::BGR24, std::string("\xff\x7b\x00", 3), std::string("\x23\x00\x24", 3)},
      {tqacc::RGBA, std::string("\x00\x7b\xff\x55", 4), std::string("\x24\x00\x23\x55", 4)},
      {tqacc::ABGR, std::string("\x55\xff\x7b\x00", 4), std::string("\x55\x23\x00\x24", 4)},
  };
  for (const auto& c : cases) {
    CImage2D input = InRAM(1, 1, c.type);
    Fill(input, c.in);
    CImage2D output = InRAM(1, 1, c.type);
    Fill(output, c.in);
    CImage2DEqualizer equalizer;
    ASSERT_TRUE(ValueOf(equalizer(input, output, CImage2DEqualizer::kSTRETCH_MINMAX, tqcore::CProperties())));
    EXPECT_EQ(c.want, Bytes(output)) << tqacc::PixelTypeToString(c.type);
  }
}

TEST_F(AccImage2DEqualizer, RefusedInputsOutputsAndTables) {
  CImage2DEqualizer equalizer;
  CImage2D output;
  // Refused before any histogram (no analyzer is registered yet).
  EXPECT_EQ("NIL input image", ErrorOf(equalizer(CImage2D(), output, CImage2DEqualizer::kSTRETCH_MINMAX, {})));
  for (tqacc::PixelType type : {tqacc::GRAY8, tqacc::REAL32, tqacc::RGB16})
    EXPECT_EQ("Not an RGB/RGBA input", ErrorOf(equalizer(InRAM(4, 4, type), output, CImage2DEqualizer::kSTRETCH_MINMAX, {})));
  const CImage2D input = InRAM(4, 4, tqacc::RGB24);
  for (CImage2D other : {InRAM(3, 4, tqacc::RGB24), InRAM(4, 5, tqacc::RGB24), InRAM(4, 4, tqacc::BGR24)}) {
    const std::string before = Bytes(other);
    EXPECT_EQ("Output does not match the input", ErrorOf(equalizer(input, other, CImage2DEqualizer::kSTRETCH_MINMAX, {})));
    EXPECT_EQ(before, Bytes(other));
  }
  Register();
  // The lookup needs three tables of at least 256 bins.
  WriteTable("R", std::vector<uint32_t>(256, 1));
  WriteTable("G", std::vector<uint32_t>(256, 1));
  EXPECT_EQ("Histogram tables missing or shorter than 256 bins",
            ErrorOf(equalizer(input, output, CImage2DEqualizer::kSTRETCH_LOOKUP, {})));
  WriteTable("B", std::vector<uint32_t>(255, 1));
  EXPECT_EQ("Histogram tables missing or shorter than 256 bins",
            ErrorOf(equalizer(input, output, CImage2DEqualizer::kSTRETCH_LOOKUP, {})));
  EXPECT_TRUE(output.isNIL());
  // All counts in bin 0 give a flat table of ones: every byte becomes 0.
  std::vector<uint32_t> first(256, 0);
  first[0] = 16;
  WriteTable("B", first);
  CImage2D filled = InRAM(4, 4, tqacc::RGB24);
  Fill(filled, std::string(48, '\x09'));
  ASSERT_TRUE(ValueOf(equalizer(filled, output, CImage2DEqualizer::kSTRETCH_LOOKUP, {})));
  EXPECT_EQ(0, uint8_t(Bytes(output)[2]));
  EXPECT_REPORT_COND((void)equalizer(input, output, static_cast<CImage2DEqualizer::Method>(3), {}), "Unmanaged equalizer method", "true");
}

}  // namespace
