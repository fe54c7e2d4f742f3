// The complex product and conjugate: registration, per-type arithmetic (wrap-around of integer
// pixels, signed zeros of float pixels), refusals in their order, sub-image and in-place outputs,
// and a random CPXF64 product against numpy.
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "acc_image2d_pixel_accessors.h"
#include "acc_image2d_support.h"
#include "acc_service_engine_loader.h"
#include "acc_service_registry_fastlet.h"
#include "core_service_manager.h"
#include "en_complex_computation.h"
#include "tq_test.h"

extern "C" void tq_acc_plugin_init();
extern "C" void tq_acc_plugin_teardown();

namespace {

using namespace tq_en_complex_computation;
using tqacc::CImage2D;
using tqacctest::ErrorOf;
using tqacctest::InRAM;
using tqacctest::ValueOf;

tqacc::CCSFastletRegistry& Fastlets() {
  return tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSFastletRegistry>();
}

class ComplexComputation : public ::testing::Test {
 protected:
  void SetUp() override {
    tq_acc_plugin_init();
    TQ_TRACE_SCOPE("ComplexComputation::SetUp");
    product = Fastlets().__fastlet<FnComplexProduct>(TQ_FASTLET_COMPLEX_COMPUTATION_CPRODIMG, ___ct);
    conjugate = Fastlets().__fastlet<FnComplexConjugate>(TQ_FASTLET_COMPLEX_COMPUTATION_CPXCONJUGATE, ___ct);
  }
  void TearDown() override { tq_acc_plugin_teardown(); }
  tqacc::CCSEngineLoader m_loader;
  FnComplexProduct product;
  FnComplexConjugate conjugate;
  static inline tqcore::CCoreTraceModule ___cm{"en_complex_computation_test", nullptr};
};

// A complex pixel as two doubles, whatever its struct.
struct Z {
  double re, im;
  bool operator==(const Z&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Z& z) { return os << "(" << z.re << ", " << z.im << ")"; }

template <typename P>
CImage2D Make(uint32_t w, uint32_t h, const std::vector<Z>& values) {
  CImage2D image = InRAM(w, h, tqacc::PixelTypeFor<P>());
  tqacc::CImage2DPixelWriter<P> writer(image);
  using C = std::remove_cvref_t<decltype(P{}.vPx.m_v[0])>;
  for (uint32_t y = 0; y < h; ++y) {
    P* row = ValueOf(writer.scanlineAt(0, y));
    for (uint32_t x = 0; x < w; ++x) {
      row[x].vPx.m_v[0] = static_cast<C>(values[size_t(y) * w + x].re);
      row[x].vPx.m_v[1] = static_cast<C>(values[size_t(y) * w + x].im);
    }
  }
  return image;
}

template <typename P>
std::vector<Z> Read(const CImage2D& image) {
  tqacc::CImage2DPixelReader<P> reader(image);
  std::vector<Z> values;
  for (uint64_t y = 0; y < image.heightInPixel(); ++y) {
    const P* row = ValueOf(reader.scanlineAt(0, y));
    for (uint64_t x = 0; x < image.widthInPixel(); ++x)
      values.push_back({double(row[x].vPx.m_v[0]), double(row[x].vPx.m_v[1])});
  }
  return values;
}

struct SPixelCase {
  Z a, b, product, conjugateOfA;
};

// Products and conjugates of one pixel struct: a × b into a third image, conj(a) into a second.
template <typename P>
void CheckCases(const FnComplexProduct& product, const FnComplexConjugate& conjugate, const std::vector<SPixelCase>& cases) {
  SCOPED_TRACE(tqacc::PixelTypeToString(tqacc::PixelTypeFor<P>()));
  const uint32_t n = static_cast<uint32_t>(cases.size());
  std::vector<Z> a, b, p, c;
  for (const auto& k : cases) {
    a.push_back(k.a);
    b.push_back(k.b);
    p.push_back(k.product);
    c.push_back(k.conjugateOfA);
  }
  CImage2D ia = Make<P>(n, 1, a), ib = Make<P>(n, 1, b);
  CImage2D out = InRAM(n, 1, tqacc::PixelTypeFor<P>()), con = InRAM(n, 1, tqacc::PixelTypeFor<P>());
  ASSERT_EQ("", ErrorOf(product(ia, ib, out)));
  EXPECT_EQ(p, Read<P>(out));
  ASSERT_EQ("", ErrorOf(conjugate(ia, con)));
  EXPECT_EQ(c, Read<P>(con));
}

const std::vector<SPixelCase> kFLOAT_CASES = {
    {{1, 2}, {3, 4}, {-5, 10}, {1, -2}},
    {{3, 4}, {3, 4}, {-7, 24}, {3, -4}},
    {{3, 4}, {3, -4}, {25, 0}, {3, -4}},
    {{0.5, -1.5}, {-2, 0.25}, {-0.625, 3.125}, {0.5, 1.5}},
};

}  // namespace

TEST_F(ComplexComputation, RegistersBothNamesOnceAndRemovesThem) {
  for (const char* name : {TQ_FASTLET_COMPLEX_COMPUTATION_CPRODIMG, TQ_FASTLET_COMPLEX_COMPUTATION_CPXCONJUGATE}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(Fastlets().contains(name));
    EXPECT_EQ("en_complex_computation", Fastlets().moduleForFastlet(name));
  }
  const uint64_t count = Fastlets().count();
  EXPECT_NO_REPORT(tq_acc_plugin_init());
  EXPECT_EQ(count, Fastlets().count());
  tq_acc_plugin_teardown();
  EXPECT_FALSE(Fastlets().contains(TQ_FASTLET_COMPLEX_COMPUTATION_CPRODIMG));
  EXPECT_FALSE(Fastlets().contains(TQ_FASTLET_COMPLEX_COMPUTATION_CPXCONJUGATE));
  EXPECT_EQ(count - 2, Fastlets().count());
  EXPECT_NO_REPORT(tq_acc_plugin_teardown());
  EXPECT_EQ(count - 2, Fastlets().count());
}

TEST_F(ComplexComputation, FloatPixelsMultiplyAndConjugate) {
  CheckCases<tqacc::SPixelComplexF32>(product, conjugate, kFLOAT_CASES);
  CheckCases<tqacc::SPixelComplexF64>(product, conjugate, kFLOAT_CASES);
}

TEST_F(ComplexComputation, IntegerPixelsWrapAround) {
  CheckCases<tqacc::SPixelComplexI16>(product, conjugate,
                                      {
                                          {{1, 2}, {3, 4}, {-5, 10}, {1, -2}},
                                          {{200, 0}, {200, 0}, {-25536, 0}, {200, 0}},
                                          {{5, -32768}, {1, 0}, {5, -32768}, {5, -32768}},
                                          // Exact parts 2^31 - 2^15 and 2^15 (beyond int32 for the sum): both wrap to -32768.
                                          {{-32768, -32768}, {-32768, 32767}, {-32768, -32768}, {-32768, -32768}},
                                          {{-32768, 0}, {-1, 0}, {-32768, 0}, {-32768, 0}},
                                      });
  CheckCases<tqacc::SPixelComplexI32>(product, conjugate,
                                      {
                                          {{1, 2}, {3, 4}, {-5, 10}, {1, -2}},
                                          {{65536, 0}, {65536, 0}, {0, 0}, {65536, 0}},
                                          {{-2147483648.0, 7}, {-1, 0}, {-2147483648.0, -7}, {-2147483648.0, -7}},
                                          {{7, -2147483648.0}, {0, 1}, {2147483648.0 - 4294967296.0, 7}, {7, -2147483648.0}},
                                          {{46341, 46341}, {46341, -46341}, {9266, 0}, {46341, -46341}},
                                      });
}

TEST_F(ComplexComputation, FloatConjugateFlipsTheSignBit) {
  CImage2D in = Make<tqacc::SPixelComplexF32>(2, 1, {{1, 0}, {2, -0.0}});
  CImage2D out = InRAM(2, 1, tqacc::CPXF32);
  ASSERT_EQ("", ErrorOf(conjugate(in, out)));
  const auto z = Read<tqacc::SPixelComplexF32>(out);
  EXPECT_TRUE(std::signbit(z[0].im));
  EXPECT_FALSE(std::signbit(z[1].im));
}

TEST_F(ComplexComputation, RefusalsComeInTheirOrder) {
  const CImage2D nil;
  CImage2D f32 = InRAM(100, 50, tqacc::CPXF32), f32b = InRAM(100, 50, tqacc::CPXF32);
  CImage2D f64 = InRAM(100, 50, tqacc::CPXF64), u16 = InRAM(100, 50, tqacc::CPXU16);
  CImage2D r64 = InRAM(100, 50, tqacc::REAL64), taller = InRAM(100, 51, tqacc::CPXF32);
  CImage2D narrow = InRAM(99, 50, tqacc::CPXF32), out = InRAM(100, 50, tqacc::CPXF32);
  CImage2D nilOut;
  struct SCase {
    const char* what;
    const CImage2D *a, *b;
    CImage2D* o;
    const char* message;
  } const productCases[] = {
      {"nil first, bad types", &nil, &u16, &out, "First input image is Nill."},
      {"nil second", &f32, &nil, &out, "Second input image is Nill."},
      {"nil output", &u16, &f32, &nilOut, "Output image is Nill."},
      {"CPXU16", &u16, &u16, &out, "Only CPXI16, CPXI32, CPXF32 or CPXF64 input images allowed"},
      {"REAL64", &r64, &r64, &out, "Only CPXI16, CPXI32, CPXF32 or CPXF64 input images allowed"},
      {"second type", &f32, &f64, &out, "First and Second image must have the same pixel type."},
      {"output type", &f32, &f32b, &f64, "First and Output image must have the same pixel type."},
      {"second height", &f32, &taller, &out, "First and Second image must have the same dimension."},
      {"output width", &f32, &f32b, &narrow, "First and Output image must have the same dimension."},
  };
  for (const auto& c : productCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.message, ErrorOf(product(*c.a, *c.b, *c.o)));
  }
  const struct {
    const char* what;
    const CImage2D* in;
    CImage2D* o;
    const char* message;
  } conjugateCases[] = {
      {"nil input", &nil, &out, "Only CPXI16, CPXI32, CPXF32 or CPXF64 input images allowed"},
      {"CPXU16", &u16, &out, "Only CPXI16, CPXI32, CPXF32 or CPXF64 input images allowed"},
      {"nil output", &f32, &nilOut, "Output image is Nill."},
      {"output type", &f32, &f64, "Input and Output image must have the same pixel type."},
      {"output width", &f32, &narrow, "Input and Output image must have the same dimension."},
      {"output height", &taller, &out, "Input and Output image must have the same dimension."},
  };
  for (const auto& c : conjugateCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.message, ErrorOf(conjugate(*c.in, *c.o)));
  }
}

TEST_F(ComplexComputation, RefusedCallsWriteNothing) {
  CImage2D a = Make<tqacc::SPixelComplexF32>(2, 1, {{1, 2}, {3, 4}});
  CImage2D b = Make<tqacc::SPixelComplexF32>(2, 2, {{1, 2}, {3, 4}, {5, 6}, {7, 8}});
  CImage2D out = Make<tqacc::SPixelComplexF32>(2, 1, {{9, 9}, {9, 9}});
  EXPECT_NE("", ErrorOf(product(a, b, out)));
  EXPECT_EQ((std::vector<Z>{{9, 9}, {9, 9}}), Read<tqacc::SPixelComplexF32>(out));
}

TEST_F(ComplexComputation, SubImageOutputChangesOnlyItsRectangle) {
  CImage2D big = Make<tqacc::SPixelComplexF64>(14, 12, std::vector<Z>(14 * 12, Z{7, 7}));
  CImage2D sub = ValueOf(big.subImage(2, 1, 10, 10));
  CImage2D a = Make<tqacc::SPixelComplexF64>(10, 10, std::vector<Z>(100, Z{1, 2}));
  CImage2D b = Make<tqacc::SPixelComplexF64>(10, 10, std::vector<Z>(100, Z{3, 4}));
  ASSERT_EQ("", ErrorOf(product(a, b, sub)));
  const auto all = Read<tqacc::SPixelComplexF64>(big);
  for (uint32_t y = 0; y < 12; ++y)
    for (uint32_t x = 0; x < 14; ++x) {
      const bool inside = x >= 2 && x < 12 && y >= 1 && y < 11;
      EXPECT_EQ((inside ? Z{-5, 10} : Z{7, 7}), all[y * 14 + x]) << x << "," << y;
    }
}

TEST_F(ComplexComputation, OutputsThatAreInputsWorkInPlace) {
  CImage2D a = Make<tqacc::SPixelComplexI32>(2, 1, {{1, 2}, {3, 4}});
  ASSERT_EQ("", ErrorOf(conjugate(a, a)));
  EXPECT_EQ((std::vector<Z>{{1, -2}, {3, -4}}), Read<tqacc::SPixelComplexI32>(a));
  // a × a into a: each pixel read whole before it is written.
  CImage2D s = Make<tqacc::SPixelComplexF64>(2, 1, {{1, 2}, {3, 4}});
  ASSERT_EQ("", ErrorOf(product(s, s, s)));
  EXPECT_EQ((std::vector<Z>{{-3, 4}, {-7, 24}}), Read<tqacc::SPixelComplexF64>(s));
}

TEST_F(ComplexComputation, RandomProductEqualsNumpy) {
  constexpr const char* kPython = "/usr/bin/python3";
  if (0 != ::access(kPython, X_OK) || 0 != tqtest::RunProcess({kPython, "-c", "import numpy"}).exitCode)
    GTEST_SKIP() << kPython << " with numpy is not available";
  const uint32_t w = 7, h = 5;
  std::mt19937 rng(45);
  std::uniform_real_distribution<double> d(-100.0, 100.0);
  std::vector<Z> a, b;
  std::string input;
  char text[128];
  for (uint32_t i = 0; i < w * h; ++i) {
    a.push_back({d(rng), d(rng)});
    b.push_back({d(rng), d(rng)});
    std::snprintf(text, sizeof(text), "%a %a %a %a\n", a.back().re, a.back().im, b.back().re, b.back().im);
    input += text;
  }
  CImage2D ia = Make<tqacc::SPixelComplexF64>(w, h, a), ib = Make<tqacc::SPixelComplexF64>(w, h, b);
  CImage2D out = InRAM(w, h, tqacc::CPXF64);
  ASSERT_EQ("", ErrorOf(product(ia, ib, out)));
  const char* script =
      "import sys, numpy as np\n"
      "v = np.array([float.fromhex(x) for x in sys.stdin.read().split()]).reshape(-1, 4)\n"
      "r = (v[:, 0] + 1j * v[:, 1]) * (v[:, 2] + 1j * v[:, 3])\n"
      "for z in r: print(float(z.real).hex(), float(z.imag).hex())\n";
  auto result = tqtest::RunProcess({kPython, "-c", script}, {}, input);
  ASSERT_EQ(0, result.exitCode) << result.err;
  std::istringstream in(result.out);
  std::vector<Z> expected;
  for (std::string re, im; in >> re >> im;) expected.push_back({std::strtod(re.c_str(), nullptr), std::strtod(im.c_str(), nullptr)});
  const auto got = Read<tqacc::SPixelComplexF64>(out);
  ASSERT_EQ(expected.size(), got.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(expected[i].re, got[i].re, 1e-9) << i;
    EXPECT_NEAR(expected[i].im, got[i].im, 1e-9) << i;
  }
}
