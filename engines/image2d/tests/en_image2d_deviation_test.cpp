// IMAGE2D::STD_MEAN_* (the means, then the population deviations about the stored means) and
// IMAGE2D::STD_* (deviations about the caller's means) as callers reach them, by name: values,
// the two buffers' checks and contents, refusals and the order of the two steps.
#include <cmath>
#include <limits>

#include "en_image2d_mean_support.h"

namespace {

using namespace en_image2d_test;

const char* const kOutputRoom = "Error. The output buffer must contain at least three values.";
const char* const kInputMeans = "Error. The input buffer must contain three values.";

class EnImage2DDeviation : public CEnImage2D {
 protected:
  template <typename R>
  CExpected<bool> stdMean(const CImage2D& image, SWin w, bool skip, tqcore::CBuffer& means, tqcore::CBuffer& devs) {
    return op<StdMeanOp>((std::string("IMAGE2D::STD_MEAN_") + SuffixOf<R>()).c_str())(image, w.x0, w.x1, w.y0, w.y1,
                                                                                        skip, means, devs);
  }
  template <typename R>
  CExpected<bool> deviation(const CImage2D& image, SWin w, bool skip, const tqcore::CBuffer& means,
                            tqcore::CBuffer& devs) {
    return op<StdOp>((std::string("IMAGE2D::STD_") + SuffixOf<R>()).c_str())(image, w.x0, w.x1, w.y0, w.y1, skip,
                                                                               means, devs);
  }
  // The deviations about the given means, from fresh buffers.
  template <typename R>
  std::vector<R> about(const CImage2D& image, std::vector<R> means, bool skip = false) {
    tqcore::CHeapBuffer in = BufferOf<R>(means);
    tqcore::CHeapBuffer out = Holding(3 * sizeof(R), 0);
    EXPECT_EQ("", ErrorOf(deviation<R>(image, WholeOf(image), skip, in, out)));
    return Triple<R>(out);
  }
  // STD_MEAN_<R> from fresh buffers: means, then deviations.
  template <typename R>
  std::pair<std::vector<R>, std::vector<R>> both(const CImage2D& image, bool skip = false) {
    tqcore::CHeapBuffer means = Holding(3 * sizeof(R), 0), devs = Holding(3 * sizeof(R), 0);
    EXPECT_EQ("", ErrorOf(stdMean<R>(image, WholeOf(image), skip, means, devs)));
    return {Triple<R>(means), Triple<R>(devs)};
  }
};

TEST_F(EnImage2DDeviation, MeansThenDeviationsAboutTheStoredMeans) {
  const CImage2D image = ImageOf<SPixelF32>(2, 1, {{1.0f}, {4.0f}});
  const auto f64 = both<double>(image);
  ExpectTriple<double>({2.5, 0, 2.5}, f64.first);
  ExpectTriple<double>({1.5, 0, 1.5}, f64.second);
  // About the stored, truncated mean 2: the square root of 2.5, truncated.
  const auto u32 = both<unsigned int>(image);
  ExpectTriple<unsigned int>({2, 0, 2}, u32.first);
  ExpectTriple<unsigned int>({1, 0, 1}, u32.second);
  const auto f32 = both<float>(image);
  ExpectTriple<float>({2.5f, 0, 2.5f}, f32.first);
  ExpectTriple<float>({1.5f, 0, 1.5f}, f32.second);
  const auto u64 = both<uint64_t>(image);
  ExpectTriple<uint64_t>({2, 0, 2}, u64.first);
  ExpectTriple<uint64_t>({1, 0, 1}, u64.second);

  const CImage2D same = ImageOf<SPixelComplexF32>(2, 2, std::vector<SPixelComplexF32>(4, SPixelComplexF32{{{3, 4}}}));
  const auto cpx = both<double>(same);
  ExpectTriple<double>({3, 4, 5}, cpx.first);
  ExpectTriple<double>({0, 0, 0}, cpx.second);
}

TEST_F(EnImage2DDeviation, DeviationsAboutTheCallersMeans) {
  const CImage2D image = ImageOf<SPixelF32>(2, 1, {{1.0f}, {4.0f}});
  ExpectTriple<double>({1.5, 0, 1.5}, about<double>(image, {2.5, 0, 2.5}));
  ExpectTriple<double>({std::sqrt(8.5), 0, std::sqrt(8.5)}, about<double>(image, {0, 0, 0}));
  // Real pixels: elements 0 and 2 are both about mean 2.
  ExpectTriple<double>({1.5, 0, 1.5}, about<double>(image, {100, 7, 2.5}));
  const CImage2D four = ImageOf<SPixelF64>(4, 1, {{1}, {2}, {3}, {4}});
  ExpectTriple<double>({1.118033988749895, 0, 1.118033988749895}, about<double>(four, {2.5, 0, 2.5}));
  const CImage2D cpxi16 = ImageOf<SPixelComplexI16>(2, 1, {SPixelComplexI16{{{3, 4}}}, SPixelComplexI16{{{-3, -4}}}});
  ExpectTriple<double>({3, 4, 0}, about<double>(cpxi16, {0, 0, 5}));
  // Only the first three values of a longer mean buffer are read.
  ExpectTriple<double>({3, 4, 0}, about<double>(cpxi16, {0, 0, 5, 99}));
  // MEAN_F64 then STD_F64 gives what STD_MEAN_F64 gives.
  tqcore::CHeapBuffer means = Holding(24, 0);
  ASSERT_TRUE(ValueOf(op<MeanOp>("IMAGE2D::MEAN_F64")(four, 0, 3, 0, 0, false, means)));
  tqcore::CHeapBuffer devs = Holding(24, 0);
  ASSERT_TRUE(ValueOf(deviation<double>(four, {0, 3, 0, 0}, false, means, devs)));
  const auto combined = both<double>(four);
  EXPECT_EQ(combined.first, Triple<double>(means));
  EXPECT_EQ(combined.second, Triple<double>(devs));
}

TEST_F(EnImage2DDeviation, NonFinitePixelsInBothSteps) {
  const CImage2D withNaN = ImageOf<SPixelF64>(3, 1, {{1}, {kNaN}, {3}});
  const auto skipped = both<double>(withNaN, true);
  ExpectTriple<double>({2, 0, 2}, skipped.first);
  ExpectTriple<double>({1, 0, 1}, skipped.second);
  const auto kept = both<double>(withNaN, false);
  ExpectTriple<double>({kNaN, kNaN, kNaN}, kept.first);
  ExpectTriple<double>({kNaN, kNaN, kNaN}, kept.second);
  const CImage2D withInf = ImageOf<SPixelF64>(2, 1, {{1}, {-HUGE_VAL}});
  const double inf = HUGE_VAL;
  ExpectTriple<double>({inf, inf, inf}, about<double>(withInf, {0, 0, 0}));
  ExpectTriple<unsigned int>({0, 0, 0}, about<unsigned int>(withInf, {0, 0, 0}));
  ExpectTriple<uint64_t>({9223372036854775808ull, 9223372036854775808ull, 9223372036854775808ull},
                         about<uint64_t>(withInf, {0, 0, 0}));
  const CImage2D nanPart = ImageOf<SPixelComplexF32>(1, 1, {SPixelComplexF32{{{std::nanf(""), 0}}}});
  ExpectTriple<float>({NAN, NAN, NAN}, about<float>(nanPart, {0, 0, 0}));
}

TEST_F(EnImage2DDeviation, BufferChecksAndWhatEachStepLeaves) {
  const CImage2D image = ImageOf<SPixelF32>(2, 1, {{1.0f}, {4.0f}});
  const SWin w = WholeOf(image);
  {  // Float means given to STD_F64: too little content; the output was zeroed.
    tqcore::CHeapBuffer means = BufferOf<float>({2.5f, 0, 2.5f}), devs = Holding(24, 0);
    EXPECT_EQ(kInputMeans, ErrorOf(deviation<double>(image, w, false, means, devs)));
    EXPECT_EQ(std::vector<uint8_t>(24, 0), Capacity(devs));
  }
  {  // Room for two deviations: the output message, the means already written.
    tqcore::CHeapBuffer means = Holding(24, 0), devs = Holding(16, 0);
    EXPECT_EQ(kOutputRoom, ErrorOf(stdMean<double>(image, w, false, means, devs)));
    ExpectTriple<double>({2.5, 0, 2.5}, Triple<double>(means));
  }
  {  // A failing mean step leaves the deviations untouched.
    tqcore::CHeapBuffer means = Holding(24, 0), devs = Holding(24, 24);
    EXPECT_EQ("Error, the xEnd [2] must be less of image width [2].",
              ErrorOf(stdMean<double>(image, {0, 2, 0, 0}, false, means, devs)));
    EXPECT_EQ(std::vector<uint8_t>(24, 0xAB), Capacity(devs));
    tqcore::CHeapBuffer rgbMeans = Holding(24, 0);
    EXPECT_EQ("Unsupported pixel type.",
              ErrorOf(stdMean<double>(InRAM(2, 1, tqacc::RGB24), w, false, rgbMeans, devs)));
    EXPECT_EQ(std::vector<uint8_t>(24, 0), Capacity(rgbMeans));
    EXPECT_EQ(std::vector<uint8_t>(24, 0xAB), Capacity(devs));
  }
  {  // A second call with the same full buffers: the mean step's write is refused.
    tqcore::CHeapBuffer means = Holding(24, 0), devs = Holding(24, 0);
    ASSERT_TRUE(ValueOf(stdMean<double>(image, w, false, means, devs)));
    EXPECT_EQ("Request outside boundaries", ErrorOf(stdMean<double>(image, w, false, means, devs)));
  }
  {  // Deviations that do not fit whole behind the content are not written.
    tqcore::CHeapBuffer means = BufferOf<unsigned int>({2, 0, 2}), devs = Holding(12, 2);
    EXPECT_EQ("Request outside boundaries", ErrorOf(deviation<unsigned int>(image, w, false, means, devs)));
    EXPECT_EQ(std::vector<uint8_t>(12, 0), Capacity(devs));
  }
  {  // STD on an RGB24 image: the output zeroed, the means untouched.
    tqcore::CHeapBuffer means = BufferOf<double>({1, 2, 3}), devs = Holding(24, 0);
    EXPECT_EQ("Unsupported pixel type.", ErrorOf(deviation<double>(InRAM(2, 1, tqacc::RGB24), w, false, means, devs)));
    EXPECT_EQ(std::vector<uint8_t>(24, 0), Capacity(devs));
    ExpectTriple<double>({1, 2, 3}, Triple<double>(means));
  }
}

TEST_F(EnImage2DDeviation, BuffersWithoutStorageAreErrorsBeforeEitherStep) {
  const CImage2D image = ImageOf<SPixelF32>(2, 1, {{1.0f}, {4.0f}});
  const SWin w = WholeOf(image);
  tqcore::CHeapBuffer nil;
  tqcore::CHeapBuffer empty = tqcore::CHeapBuffer::Create(0, 0, tqcore::CCoreTrace::Empty(), __LINE__);
  for (tqcore::CHeapBuffer* none : {&nil, &empty}) {
    tqcore::CHeapBuffer means = Holding(24, 0), devs = Holding(24, 0);
    EXPECT_EQ(kOutputRoom, ErrorOf(stdMean<double>(image, w, false, means, *none)));
    EXPECT_EQ(std::vector<uint8_t>(24, 0xAB), Capacity(means));  // the mean step did not run
    EXPECT_EQ(kOutputRoom, ErrorOf(stdMean<double>(image, w, false, *none, devs)));
    EXPECT_EQ(kOutputRoom, ErrorOf(deviation<double>(image, w, false, BufferOf<double>({2.5, 0, 2.5}), *none)));
    EXPECT_EQ(kInputMeans, ErrorOf(deviation<double>(image, w, false, *none, devs)));
  }
  EXPECT_TRUE(tqtest::Reports().empty());
}

}  // namespace
