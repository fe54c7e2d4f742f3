// Zero padding: the spectrum's placement (tqimproc::zeroPad) and FFT::FFTZEROPAD end to end.
#include <string>
#include <vector>

#include "core_property_io.h"
#include "en_fft_test.h"
#include "improc_tool.h"

using namespace enffttest;
using namespace tq_en_fft;

namespace {

using F2 = tqmath::Vec<unsigned int, 2>;
using S2 = tqmath::Vec<int64_t, 2>;

// The image-2D engine's circular shift as this engine relies on it, for the runs of the
// pipeline in this binary (registered unless that engine's own is there).
Result CircularShift(const CImage2D& in, CImage2D& out, const S2& shift) {
  const int64_t w = int64_t(in.widthInPixel()), h = int64_t(in.heightInPixel());
  if (in.info().type != tqacc::CPXF32 || out.info().type != tqacc::CPXF32 || w != int64_t(out.widthInPixel()) ||
      h != int64_t(out.heightInPixel()))
    return tqcore::CError(__LINE__, "en_fft_test", "CircularShift", "bad images", tqcore::CError::kERROR, 0);
  const auto px = Read<tqacc::SPixelComplexF32>(in);
  tqacc::CImage2DPixelWriter<tqacc::SPixelComplexF32> writer(out);
  for (int64_t y = 0; y < h; ++y) {
    auto* row = ValueOf(writer.scanlineAt(0, uint64_t(y)));
    for (int64_t x = 0; x < w; ++x)
      row[x] = px[size_t((((y - shift.m_v[1]) % h + h) % h) * w + (((x - shift.m_v[0]) % w + w) % w))];
  }
  return true;
}

class ZeroPad : public EnFft {
 protected:
  void SetUp() override {
    EnFft::SetUp();
    if (!Fastlets().contains(TQ_FASTLET_IMAGE2D_CIRCULAR_SHIFT)) {
      ASSERT_FALSE(Fastlets()
                       .fastletAdd<FnCircularShift>(TQ_FASTLET_IMAGE2D_CIRCULAR_SHIFT, FnCircularShift(CircularShift),
                                                    "en_fft_test")
                       .isError());
    }
  }
  tqcore::CExpected<CImage2D> pad(const CImage2D& in, bool inRam, const F2& factor, const S2& padShift,
                                  const S2& backShift, tqcore::CProperties& names) {
    return fastlet<FnFFTZeroPad>(TQ_FASTLET_FFT_FFTZEROPAD)(in, inRam, workDir(), factor, padShift, backShift, names);
  }
};

// A one-layer image of every type 1 .. 15 whose bytes count up from 1.
template <typename P>
CImage2D Counting(uint32_t w, uint32_t h) {
  std::vector<P> px(size_t(w) * h);
  auto* bytes = reinterpret_cast<uint8_t*>(px.data());
  for (size_t i = 0; i < px.size() * sizeof(P); ++i) bytes[i] = uint8_t(i + 1);
  return Make<P>(w, h, px);
}

template <typename P>
std::vector<uint8_t> Bytes(const CImage2D& image) {
  std::vector<uint8_t> out;
  for (const P& p : Read<P>(image)) {
    const auto* b = reinterpret_cast<const uint8_t*>(&p);
    out.insert(out.end(), b, b + sizeof(P));
  }
  return out;
}

// Output index -> input index of one axis (-1: zero).
using Map = std::vector<int>;

}  // namespace

TEST(ZeroPadPlacement, FactorOneAndNoShiftCopiesEveryPixelType) {
#define TQ_EN_FFT_IDENTITY(P)                                                                     \
  {                                                                                               \
    SCOPED_TRACE(#P);                                                                             \
    CImage2D in = Counting<tqacc::P>(5, 3);                                                       \
    CImage2D out = tqacctest::InRAM(5, 3, tqacc::PixelTypeFor<tqacc::P>());                      \
    EXPECT_EQ("", ErrorOf(tqimproc::zeroPad<tqacc::P>(in, out, F2{1, 1}, S2{0, 0})));             \
    EXPECT_EQ(Bytes<tqacc::P>(in), Bytes<tqacc::P>(out));                                         \
  }
  TQIMPROC_ZERO_PAD_RECORDS(TQ_EN_FFT_IDENTITY)
#undef TQ_EN_FFT_IDENTITY
}

TEST(ZeroPadPlacement, HeadAndTailOfEachAxis) {
  const struct {
    uint32_t w, h;
    F2 factor;
    S2 shift;
    Map columns, rows;
  } cases[] = {
      {4, 4, F2{2, 2}, S2{0, 0}, {0, 1, 2, -1, -1, -1, -1, 3}, {0, 1, 2, -1, -1, -1, -1, 3}},
      {5, 3, F2{2, 2}, S2{0, 0}, {0, 1, 2, -1, -1, -1, -1, -1, 3, 4}, {0, 1, -1, -1, -1, 2}},
      {1, 2, F2{3, 1}, S2{0, 0}, {0, -1, -1}, {0, 1}},
      {4, 1, F2{1, 1}, S2{1, 0}, {3, 0, 1, 2}, {0}},
      {6, 4, F2{1, 1}, S2{0, 1}, {0, 1, 2, 3, 4, 5}, {3, 0, 1, 2}},
      {4, 2, F2{2, 1}, S2{-1, 0}, {1, 2, 3, -1, -1, -1, -1, 0}, {0, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    std::vector<tqacc::SPixelF32> px;
    for (uint32_t i = 0; i < c.w * c.h; ++i) px.push_back({float(i + 1)});
    CImage2D in = Make<tqacc::SPixelF32>(c.w, c.h, px);
    const uint32_t w2 = c.w * c.factor.m_v[0], h2 = c.h * c.factor.m_v[1];
    CImage2D out = Make<tqacc::SPixelF32>(w2, h2, std::vector<tqacc::SPixelF32>(size_t(w2) * h2, {-9.0f}));
    ASSERT_EQ("", ErrorOf(tqimproc::zeroPad<tqacc::SPixelF32>(in, out, c.factor, c.shift)));
    const auto got = Read<tqacc::SPixelF32>(out);
    for (uint32_t y = 0; y < h2; ++y)
      for (uint32_t x = 0; x < w2; ++x) {
        const int sx = c.columns[x], sy = c.rows[y];
        const float expected = (sx < 0 || sy < 0) ? 0.0f : float(sy * int(c.w) + sx + 1);
        EXPECT_EQ(expected, got[size_t(y) * w2 + x].f4Px) << x << "," << y;
      }
  }
}

TEST(ZeroPadPlacement, ChecksInOrder) {
  CImage2D in = tqacctest::InRAM(4, 3, tqacc::REAL32);
  const struct {
    const char* name;
    CImage2D in;
    CImage2D out;
    const char* message;
  } cases[] = {
      {"NIL", CImage2D(), tqacctest::InRAM(9, 3, tqacc::GRAY8), "Error, the input image is NIL."},
      {"width", in, tqacctest::InRAM(9, 6, tqacc::REAL32),
       "Error, the output image width must be iFx times the input image width."},
      {"width before type", in, tqacctest::InRAM(9, 6, tqacc::GRAY8),
       "Error, the output image width must be iFx times the input image width."},
      {"height", in, tqacctest::InRAM(8, 5, tqacc::REAL32),
       "Error, the output image height must be iFy times the input image height."},
      {"type", in, tqacctest::InRAM(8, 6, tqacc::CPXF32),
       "Error, the input and output images must have the same pixel type."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CImage2D out = c.out;
    EXPECT_EQ(c.message, ErrorOf(tqimproc::zeroPad<tqacc::SPixelF32>(c.in, out, F2{2, 2}, S2{0, 0})));
  }
  CImage2D out = tqacctest::InRAM(8, 6, tqacc::REAL32);
  EXPECT_EQ("Unsupported pixel type.", ErrorOf(zeroPadding(tqacctest::InRAM(4, 3, tqacc::RGBF32), out, F2{2, 2}, S2{0, 0})));
}

TEST_F(ZeroPad, EnlargesThroughTheSpectrum) {
  SKIP_WITHOUT_NUMPY();
  const struct {
    uint32_t w, h;
    S2 padShift, backShift;
  } cases[] = {{4, 4, S2{0, 0}, S2{0, 0}}, {5, 3, S2{0, 0}, S2{0, 0}}, {5, 3, S2{1, -1}, S2{2, 1}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    std::vector<tqacc::SPixelF32> px;
    std::vector<Cpx> values;
    for (uint32_t i = 0; i < c.w * c.h; ++i) {
      px.push_back({float(int(i * 7) % 11) - 3.5f});
      values.emplace_back(px.back().f4Px, 0.0);
    }
    CImage2D in = Make<tqacc::SPixelF32>(c.w, c.h, px);
    (void)tqcore::PSet<std::string>(in.properties(), "tag", "kept").isError();
    tqcore::CProperties names;
    auto made = pad(in, true, F2{2, 2}, c.padShift, c.backShift, names);
    ASSERT_FALSE(made.isError()) << made.error().messageOnly();
    CImage2D out = made.get();
    ASSERT_EQ(tqacc::REAL32, out.info().type);
    ASSERT_EQ(2u * c.w, out.widthInPixel());
    ASSERT_EQ(2u * c.h, out.heightInPixel());
    EXPECT_EQ("kept", tqcore::PGet<std::string>(out.properties(), "tag", ""));
    std::vector<std::pair<std::string, std::string>> keys;
    names.keys(keys);
    ASSERT_EQ(5u, keys.size());
    for (const char* key : {"floatImg", "fftImg", "zeroPadImg", "backShift", "ifftImg"})
      EXPECT_EQ(key, tqcore::PGet<std::string>(names, key, "")) << key;
    const std::string body = numpy::ZeroPadReference(c.padShift.m_v, c.backShift.m_v);
    std::vector<Cpx> got;
    for (const auto& p : Read<tqacc::SPixelF32>(out)) got.emplace_back(p.f4Px, 0.0);
    ExpectClose(numpy::Run(body, c.w, c.h, values), got, 1e-5);
  }
}

TEST_F(ZeroPad, ResultTypesFilesAndRefusals) {
  // Grey inputs give REAL32, complex ones CPXF32; in file mode each name is a file of the folder.
  const struct {
    CImage2D in;
    tqacc::PixelType result;
  } cases[] = {{tqacctest::InRAM(3, 2, tqacc::GRAY8), tqacc::REAL32}, {tqacctest::InRAM(3, 2, tqacc::CPXI16), tqacc::CPXF32}};
  for (const auto& c : cases) {
    tqcore::CProperties names;
    auto made = pad(c.in, false, F2{2, 3}, S2{0, 0}, S2{0, 0}, names);
    ASSERT_FALSE(made.isError()) << made.error().messageOnly();
    CImage2D out = made.get();
    EXPECT_EQ(c.result, out.info().type);
    EXPECT_EQ(6u, out.widthInPixel());
    EXPECT_EQ(6u, out.heightInPixel());
    for (const char* key : {"floatImg", "fftImg", "zeroPadImg", "backShift", "ifftImg"}) {
      const std::string path = tqcore::PGet<std::string>(names, key, "");
      EXPECT_TRUE(tqtest::RegexMatch(path, workDir() + "/" + key + "_[0-9a-f]{16}\\.tgx")) << path;
      EXPECT_TRUE(std::filesystem::exists(path)) << path;
    }
  }
  // Refused before any image exists: nothing recorded, no file made.
  const std::string empty = tqtest::TempDir() + "/nothing";
  const struct {
    CImage2D in;
    F2 factor;
    const char* message;
  } refusals[] = {
      {tqacctest::InRAM(4, 4, tqacc::REAL32), F2{0, 1}, "Error, the zero-padding factors must be at least 1."},
      {tqacctest::InRAM(4, 4, tqacc::REAL32), F2{2, 0}, "Error, the zero-padding factors must be at least 1."},
      {tqacctest::InRAM(70000, 1, tqacc::GRAY8), F2{70000, 1}, "Error, the padded image size exceeds the image limits."},
      {tqacctest::InRAM(4, 4, tqacc::RGBF32), F2{2, 2}, "Unsupported pixel type."},
      {CImage2D(), F2{2, 2}, "Unsupported pixel type."},
  };
  for (const auto& r : refusals) {
    SCOPED_TRACE(r.message);
    tqcore::CProperties names;
    auto made = fastlet<FnFFTZeroPad>(TQ_FASTLET_FFT_FFTZEROPAD)(r.in, false, empty, r.factor, S2{0, 0}, S2{0, 0}, names);
    EXPECT_EQ(r.message, ErrorOf(std::move(made)));
    EXPECT_EQ(0u, names.keyCount());
    EXPECT_TRUE(FilesIn(empty).empty());
  }
}
