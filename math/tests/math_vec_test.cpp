#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "core_trace.h"
#include "math_vec_inlines.h"
#include "tq_test.h"

using namespace tqmath;

namespace {

// Runs op under a returning handler and checks it made exactly one report with these texts.
void ExpectOneReport(const std::function<void()>& op, const std::string& condition, const std::string& message,
                     const std::string& function, const std::string& module) {
  tqtest::ClearReports();
  {
    tqtest::CReturningHandler returning;
    op();
  }
  ASSERT_EQ(1u, tqtest::Reports().size()) << function;
  const auto& r = tqtest::Reports().front();
  EXPECT_FALSE(r.isAbort);
  EXPECT_EQ(condition, r.condition) << function;
  EXPECT_EQ(message, r.message) << function;
  EXPECT_EQ(function, r.function);
  // Function-local records may carry a numbered suffix ("math_vec_inlines.3").
  EXPECT_EQ(0u, r.module.rfind(module, 0)) << r.module;
}

TEST(Vec, AggregateLayout) {
  static_assert(sizeof(Vec<double, 2>) == 2 * sizeof(double));
  static_assert(sizeof(Vec<short, 10>) == 20);
  static_assert(std::is_trivially_copyable_v<Vec<float, 3>>);
  static_assert(std::is_aggregate_v<Vec<int, 4>>);
  Vec<int, 4> v{1, 2, 3, 4};
  EXPECT_EQ(1, v.x());
  EXPECT_EQ(2, v.y());
  EXPECT_EQ(3, v.z());
  EXPECT_EQ(4, v.w());
  EXPECT_EQ(4u, v.size());
  v.setW(9);
  v.setX(7);
  EXPECT_EQ(9, v.at(3));
  EXPECT_EQ(7, v.at(0));
  EXPECT_EQ(2, v.at(1));  // other elements unchanged
}

TEST(Vec, MisuseWithReturningHandler) {
  double d = -1;
  ExpectOneReport([&] { d = Vec<double, 2>{1, 2}.at(2); }, "szIndex >= szN", "Vector index overflow",
                  "tqmath::Vec<double,2>::at", "math_vec_inlines");
  EXPECT_EQ(0.0, d);

  Vec<float, 2> f{1, 2};
  ExpectOneReport([&] { f.set(2, 5); }, "szIndex >= szN", "Vector index overflow", "tqmath::Vec<float,2>::set",
                  "math_vec_inlines");
  EXPECT_EQ(1.0f, f.x());
  EXPECT_EQ(2.0f, f.y());
  ExpectOneReport([&] { f.setZ(5); }, "szIndex >= szN", "Vector index overflow", "tqmath::Vec<float,2>::set",
                  "math_vec_inlines");
  // A negative index turned unsigned is past the end as well.
  ExpectOneReport([&] { f.set(static_cast<uint64_t>(-1), 5); }, "szIndex >= szN", "Vector index overflow",
                  "tqmath::Vec<float,2>::set", "math_vec_inlines");
  EXPECT_EQ(1.0f, f.x());

  int z = -1;
  ExpectOneReport([&] { z = Vec<int, 2>{1, 2}.z(); }, "szN <= 2", "Safety check failed", "tqmath::Vec<int,2>::z",
                  "math_vec_inlines");
  EXPECT_EQ(0, z);
  ExpectOneReport([&] { z = Vec<int, 3>{1, 2, 3}.w(); }, "szN <= 3", "Safety check failed", "tqmath::Vec<int,3>::w",
                  "math_vec_inlines");
  EXPECT_EQ(0, z);
  Vec<unsigned long, 3> u3{1, 2, 3};
  ExpectOneReport([&] { u3.setW(1); }, "szIndex >= szN", "Vector index overflow",
                  "tqmath::Vec<unsigned __int64,3>::set", "math_vec_inlines");
  ExpectOneReport([&] { (void)Vec<signed char, 2>{}.at(7); }, "szIndex >= szN", "Vector index overflow",
                  "tqmath::Vec<signed char,2>::at", "math_vec_inlines");
  ExpectOneReport([&] { (void)Vec<long, 4>{}.at(4); }, "szIndex >= szN", "Vector index overflow",
                  "tqmath::Vec<__int64,4>::at", "math_vec_inlines");
  ExpectOneReport([&] { Vec<unsigned short, 10>{}.set(10, 1); }, "szIndex >= szN", "Vector index overflow",
                  "tqmath::Vec<unsigned short,10>::set", "math_vec_inlines");
}

TEST(Vec, DivisionByZeroElement) {
  Vec<float, 2> r{};
  ExpectOneReport([&] { r = Vec<float, 2>{1, 4} / Vec<float, 2>{0, 2}; }, "(0 == b.x()) || (0 == b.y())",
                  "Division by 0", "tqmath::operator /", "math_vec2f");
  EXPECT_EQ(std::numeric_limits<float>::infinity(), r.x());
  EXPECT_EQ(2.0f, r.y());
  ExpectOneReport([&] { r = Vec<float, 2>{1, 4} / Vec<float, 2>{0, 0}; }, "(0 == b.x()) || (0 == b.y())",
                  "Division by 0", "tqmath::operator /", "math_vec2f");
  ExpectOneReport([&] { r = Vec<float, 2>{0, 4} / Vec<float, 2>{2, 0}; }, "(0 == b.x()) || (0 == b.y())",
                  "Division by 0", "tqmath::operator /", "math_vec2f");
  EXPECT_EQ(0.0f, r.x());
  EXPECT_TRUE(std::isinf(r.y()));

  Vec<double, 3> r3{};
  ExpectOneReport([&] { r3 = Vec<double, 3>{0, 1, -1} / Vec<double, 3>{0, 0, 0}; },
                  "(0 == b.x()) || (0 == b.y()) || (0 == b.z())", "Division by 0", "tqmath::operator /",
                  "math_vec3d");
  EXPECT_TRUE(std::isnan(r3.x()));
  EXPECT_EQ(std::numeric_limits<double>::infinity(), r3.y());
  EXPECT_EQ(-std::numeric_limits<double>::infinity(), r3.z());

  // Integer division by zero never traps, also after the handler returns.
  Vec<int, 4> i4{};
  ExpectOneReport([&] { i4 = Vec<int, 4>{8, 9, 10, 11} / Vec<int, 4>{2, 3, 0, 1}; },
                  "(0 == b.x()) || (0 == b.y()) || (0 == b.z() || (0 == b.w()))", "Division by 0",
                  "tqmath::operator /", "math_vec4i");
  EXPECT_EQ(4, i4.x());
  EXPECT_EQ(3, i4.y());
  EXPECT_EQ(0, i4.z());
  EXPECT_EQ(11, i4.w());
  Vec<short, 2> s2{};
  ExpectOneReport([&] { s2 = Vec<short, 2>{5, 6} / Vec<short, 2>{0, 0}; }, "(0 == b.x()) || (0 == b.y())",
                  "Division by 0", "tqmath::operator /", "math_vec2s");
  // The one overflowing quotient wraps instead of trapping.
  const int kMin = std::numeric_limits<int>::min();
  EXPECT_EQ(kMin, (Vec<int, 2>{kMin, 4} / Vec<int, 2>{-1, 2}).x());

  // Scalar divisions.
  Vec<float, 2> q{};
  ExpectOneReport([&] { q = Vec<float, 2>{1, -1} / 0.0f; }, "static_cast<T>(0) == value", "Division by 0",
                  "tqmath::Vec<float,2>::operator /", "math_vec_inlines");
  EXPECT_EQ(std::numeric_limits<float>::infinity(), q.x());
  Vec<float, 2> inPlace{1, 2};
  ExpectOneReport([&] { inPlace /= 0.0f; }, "static_cast<T>(0) == value", "Division by 0",
                  "tqmath::Vec<float,2>::operator /=", "math_vec_inlines");
  Vec<unsigned int, 3> u3{};
  ExpectOneReport([&] { u3 = Vec<unsigned int, 3>{1, 2, 3} / 0u; }, "static_cast<T>(0) == value", "Division by 0",
                  "tqmath::Vec<unsigned int,3>::operator /", "math_vec_inlines");
  EXPECT_EQ(0u, u3.x());
}

TEST(Vec, NanDivisorIsNotReported) {
  tqtest::ClearReports();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  Vec<float, 2> r{};
  EXPECT_NO_REPORT((r = Vec<float, 2>{1, 2} / nan));
  EXPECT_TRUE(std::isnan(r.x()) && std::isnan(r.y()));
  EXPECT_NO_REPORT((r = Vec<float, 2>{1, 2} / Vec<float, 2>{nan, 1}));
  EXPECT_TRUE(tqtest::Reports().empty());
}

TEST(Vec, NegationByElementType) {
  const auto nf = -Vec<float, 2>{0.0f, 1.5f};
  EXPECT_TRUE(std::signbit(nf.x()));
  EXPECT_EQ(-1.5f, nf.y());
  const auto ni = -Vec<int, 2>{std::numeric_limits<int>::min(), 3};
  EXPECT_EQ(std::numeric_limits<int>::min(), ni.x());
  EXPECT_EQ(-3, ni.y());
  const auto ns = -Vec<short, 2>{-32768, 7};
  EXPECT_EQ(-32768, ns.x());
  EXPECT_EQ(-7, ns.y());
  const auto nus = -Vec<unsigned short, 2>{1, 2};
  EXPECT_EQ(65535, nus.x());
  EXPECT_EQ(65534, nus.y());
  const auto nu = -Vec<unsigned int, 2>{1, 2};
  EXPECT_EQ(1u, nu.x());
  EXPECT_EQ(2u, nu.y());
  Vec<unsigned long, 2> nz{9, 9};
  ExpectOneReport([&] { nz = -Vec<unsigned long, 2>{1, 2}; }, "true", "- applied on unsigned type",
                  "tqmath::Vec<unsigned __int64,2>::operator -", "math_vec2z");
  EXPECT_EQ(0u, nz.x());
  EXPECT_EQ(0u, nz.y());
  Vec<unsigned long, 3> nz3{9, 9, 9};
  ExpectOneReport([&] { nz3 = -nz3; }, "true", "- applied on unsigned type",
                  "tqmath::Vec<unsigned __int64,3>::operator -", "math_vec3z");
  EXPECT_EQ(0u, nz3.z());
}

TEST(Vec, WrappingArithmetic) {
  const auto s = Vec<short, 2>{30000, 0} + Vec<short, 2>{30000, 0};
  EXPECT_EQ(-5536, s.x());
  EXPECT_EQ(0, s.y());
  const auto i = Vec<int, 2>{2147483647, 0} * 2;
  EXPECT_EQ(-2, i.x());
  EXPECT_EQ(0, i.y());
  const auto us = Vec<unsigned short, 2>{65535, 2} * Vec<unsigned short, 2>{65535, 3};
  EXPECT_EQ(1, us.x());  // 65535² in 32 bits, low 16 bits
  EXPECT_EQ(6, us.y());
  const auto d = Vec<int, 3>{std::numeric_limits<int>::min(), 5, 6} - Vec<int, 3>{1, 6, 6};
  EXPECT_EQ(std::numeric_limits<int>::max(), d.x());
  EXPECT_EQ(-1, d.y());
  Vec<long, 2> l{std::numeric_limits<long>::max(), 1};
  l += Vec<long, 2>{1, 1};
  EXPECT_EQ(std::numeric_limits<long>::min(), l.x());
  l -= Vec<long, 2>{1, 1};
  EXPECT_EQ(std::numeric_limits<long>::max(), l.x());
  Vec<double, 3> v{1, 2, 3};
  const Vec<double, 3> scaled = v * 2.0;
  EXPECT_EQ(1.0, v.x());  // operand unchanged
  EXPECT_EQ(6.0, scaled.z());
  v *= 3.0;
  EXPECT_EQ(9.0, v.z());
  EXPECT_EQ(3.0, (v / 3.0).z());
}

TEST(VecReductions, DotSumAndWidening) {
  EXPECT_EQ(32.0f, dot(Vec<float, 3>{1, 2, 3}, Vec<float, 3>{4, 5, 6}));
  const double d = dotfw(Vec<float, 3>{1, 2, 3}, Vec<float, 3>{4, 5, 6});
  EXPECT_EQ(32.0, d);
  EXPECT_EQ(static_cast<double>(0.1f + 0.2f), sumfw(Vec<float, 2>{0.1f, 0.2f}));
  EXPECT_NE(static_cast<double>(0.1f) + static_cast<double>(0.2f), sumfw(Vec<float, 2>{0.1f, 0.2f}));
  EXPECT_EQ(10.0L, sumdw(Vec<double, 4>{1, 2, 3, 4}));
  EXPECT_EQ(30.0L, dotdw(Vec<double, 4>{1, 2, 3, 4}, Vec<double, 4>{1, 2, 3, 4}));
  // Size 4 adds the two pairs first.
  const Vec<float, 4> a{1e8f, 1.0f, -1e8f, 1.0f};
  const Vec<float, 4> one{1, 1, 1, 1};
  EXPECT_EQ(static_cast<double>((1e8f + 1.0f) + (-1e8f + 1.0f)), dotfw(a, one));
  EXPECT_EQ(((1e8f + 1.0f) + -1e8f) + 1.0f, dot(a, one));

  const Vec<short, 2> s{200, 200};
  EXPECT_EQ(14464, idot(s, s));
  EXPECT_EQ(80000, idotw(s, s));
  EXPECT_EQ(0, isumw(Vec<unsigned int, 2>{4294967295u, 1u}));
  EXPECT_EQ(-2, isumw(Vec<int, 2>{2147483647, 2147483647}));  // sign-extended int sum
  EXPECT_EQ(-1, isumw(Vec<unsigned long, 2>{0xFFFFFFFFFFFFFFFFul, 0}));
  EXPECT_EQ(400, isum(s));
  EXPECT_EQ(7, isum(Vec<int, 4>{1, 2, 3, 1}));
}

TEST(VecReductions, Norms) {
  EXPECT_EQ(5, (Vec<int, 2>{3, 4}.norm()));
  EXPECT_EQ(1, (Vec<int, 2>{1, 1}.norm()));
  EXPECT_EQ(14464, (Vec<short, 2>{200, 200}.normSquared()));
  EXPECT_EQ(282, (Vec<short, 2>{200, 200}.norm()));  // from the untruncated 80000
  EXPECT_EQ(5.0f, (Vec<float, 2>{3, 4}.norm()));
  EXPECT_EQ(30.0, (Vec<double, 4>{1, 2, 3, 4}.normSquared()));

  Vec<int, 2> i{3, 4};
  i.normalized();
  EXPECT_EQ(0, i.x());
  EXPECT_EQ(0, i.y());
  Vec<int, 2> unit{1, 0};
  unit.normalized();
  EXPECT_EQ(1, unit.x());
  Vec<int, 2> zero{0, 0};
  zero.normalized();  // left unchanged, never traps
  EXPECT_EQ(0, zero.x());
  Vec<unsigned short, 3> uzero{0, 0, 0};
  uzero.normalized();
  EXPECT_EQ(0, uzero.z());

  Vec<float, 2> f{3, 4};
  f.normalized();
  EXPECT_EQ(3.0f * (1.0f / 5.0f), f.x());
  EXPECT_EQ(4.0f * (1.0f / 5.0f), f.y());
  Vec<float, 2> fz{0, 0};
  fz.normalized();
  EXPECT_TRUE(std::isnan(fz.x()) && std::isnan(fz.y()));
}

TEST(VecReductions, IsEqual) {
  struct Case {
    bool expected;
    std::function<bool()> test;
    const char* what;
  } cases[] = {
      {false, [] { return isequal(Vec<float, 2>{0, 0}, Vec<float, 2>{0, 5}, 1.0); }, "float a,b"},
      {false, [] { return isequal(Vec<float, 2>{0, 5}, Vec<float, 2>{0, 0}, 1.0); }, "float b,a"},
      {false, [] { return isequal(Vec<double, 2>{0, 1}, Vec<double, 2>{0, 0}, 1.0); }, "difference == tol"},
      {true, [] { return isequal(Vec<double, 2>{0, 1}, Vec<double, 2>{0, 0}, 1.0001); }, "difference < tol"},
      {false, [] { return isequal(Vec<unsigned int, 2>{1, 2}, Vec<unsigned int, 2>{1, 3}, 10); }, "unsigned exact"},
      {true, [] { return isequal(Vec<unsigned int, 2>{1, 3}, Vec<unsigned int, 2>{1, 3}, 0); }, "unsigned equal"},
      {true, [] { return isequal(Vec<int, 2>{1, 2}, Vec<int, 2>{1, 3}, 10); }, "int within"},
      {false, [] { return isequal(Vec<int, 2>{1, 2}, Vec<int, 2>{1, 2}, 0); }, "tol 0 signed"},
      {false, [] { return isequal(Vec<float, 2>{1, 2}, Vec<float, 2>{1, 2}, 0); }, "tol 0 float"},
      {true, [] { return isequal(Vec<unsigned short, 2>{0, 65535}, Vec<unsigned short, 2>{1, 65534}, 2); },
       "ushort in int"},
      {false,
       [] {
         const float nan = std::numeric_limits<float>::quiet_NaN();
         return isequal(Vec<float, 2>{nan, 0}, Vec<float, 2>{nan, 0}, 1e9);
       },
       "NaN fails"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.expected, c.test()) << c.what;
}

TEST(VecReductions, CrossProducts) {
  const auto c = cross(Vec<float, 3>{1, 0, 0}, Vec<float, 3>{0, 1, 0});
  EXPECT_EQ(0.0f, c.x());
  EXPECT_EQ(0.0f, c.y());
  EXPECT_EQ(1.0f, c.z());
  const auto ci = cross(Vec<short, 3>{0, 1, 0}, Vec<short, 3>{1, 0, 0});
  EXPECT_EQ(-1, ci.z());
  const auto c2 = cross(Vec<unsigned long, 2>{1, 0}, Vec<unsigned long, 2>{0, 1});
  EXPECT_EQ(0xFFFFFFFFFFFFFFFFul, c2.x());
  EXPECT_EQ(1u, c2.y());

  Vec<float, 4> c4{1, 1, 1, 1};
  ExpectOneReport([&] { c4 = cross(Vec<float, 4>{1, 0, 0, 0}, Vec<float, 4>{0, 1, 0, 0}); }, "true", "unimplemented",
                  "tqmath::cross", "math_vec4f");
  for (int k = 0; k < 4; ++k) EXPECT_EQ(0.0f, c4.at(k));
  ExpectOneReport([&] { (void)cross(Vec<double, 4>{}, Vec<double, 4>{}); }, "true", "unimplemented", "tqmath::cross",
                  "math_vec4d");
  ExpectOneReport([&] { (void)cross(Vec<int, 4>{}, Vec<int, 4>{}); }, "true", "unimplemented", "tqmath::cross",
                  "math_vec4i");
}

TEST(VecReductions, PrintVecWritesOneLine) {
  ::testing::internal::CaptureStderr();
  PrintVec(Vec<float, 4>{1, 2, 3, 4});
  std::fflush(stderr);
  EXPECT_EQ("1.000000 2.000000 3.000000 4.000000 \n", ::testing::internal::GetCapturedStderr());
  ::testing::internal::CaptureStderr();
  PrintVec(Vec<int, 4>{-1, 0, 7, 2147483647});
  std::fflush(stderr);
  EXPECT_EQ("-1 0 7 2147483647 \n", ::testing::internal::GetCapturedStderr());
}

TEST(Vec, FirstUseOfAnInlineRecordFromTwoThreads) {
  // The record of a member's failing path is made once, whichever thread gets there first.
  std::vector<tqcore::CCoreTraceModule*> before, after;
  tqcore::ModuleList(before);
  {
    tqtest::CReturningHandler returning;
    auto probe = [] { (void)Vec<unsigned char, 3>{}.at(3); };
    std::thread a(probe), b(probe);
    a.join();
    b.join();
  }
  tqcore::ModuleList(after);
  EXPECT_EQ(before.size() + 1, after.size());
}

}  // namespace
