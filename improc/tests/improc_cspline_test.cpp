#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "improc_cspline.h"
#include "improc_test_support.h"

namespace {

using tqimproc::CCSpline;
using tqimproc::CStateVectors;
using V3 = tqmath::Vec<double, 3>;

constexpr double kFree = 1e99;

CStateVectors Samples(const std::vector<tqmath::Vec<double, 4>>& list) {
  CStateVectors samples;
  samples.clear(std::function<tqmath::Vec<double, 4>()>());
  for (size_t i = 0; i < list.size(); ++i) samples.at(i) = list[i];
  return samples;
}

// Samples (f0(t), f1(t), f2(t), t) at the given times.
template <typename F>
CStateVectors SampledAt(const std::vector<double>& times, F&& f) {
  std::vector<tqmath::Vec<double, 4>> list;
  for (double t : times) {
    const V3 v = f(t);
    list.push_back({v.m_v[0], v.m_v[1], v.m_v[2], t});
  }
  return Samples(list);
}

TEST(CSpline, LinearCoordinatesAreReproduced) {
  const CStateVectors s = SampledAt({0, 1, 2, 3}, [](double t) { return V3{t, 2 * t, 3 * t}; });
  CCSpline spline(s, 4, 2, V3{kFree, kFree, kFree}, V3{kFree, kFree, kFree});
  const struct {
    double t;
    V3 expected;
  } cases[] = {{1.5, {1.5, 3, 4.5}}, {0, {0, 0, 0}}, {3, {3, 6, 9}}, {2.25, {2.25, 4.5, 6.75}}, {-1, {-1, -2, -3}}};
  for (const auto& c : cases) {
    const V3 v = spline.m_interp(c.t);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(c.expected.m_v[k], v.m_v[k], 1e-12) << c.t << " " << k;
  }
  const V3 at0 = CCSpline(s, 4, 2, V3{kFree, kFree, kFree}, V3{kFree, kFree, kFree}).m_interp(0);
  EXPECT_EQ(0.0, at0.m_v[0]);
  EXPECT_EQ(0.0, at0.m_v[2]);
}

TEST(CSpline, FreeAndClampedEnds) {
  const CStateVectors s = SampledAt({0, 1, 2, 3}, [](double t) { return V3{t * t, 0, 1}; });
  CCSpline natural(s, 4, 2, V3{kFree, kFree, kFree}, V3{kFree, kFree, kFree});
  EXPECT_NEAR(2.2, natural.m_interp(1.5).m_v[0], 1e-12);
  EXPECT_NEAR(0.35, natural.m_interp(0.5).m_v[0], 1e-12);
  EXPECT_EQ(0.0, natural.m_arrDeriv2.at(0).m_v[0]);
  EXPECT_EQ(0.0, natural.m_arrDeriv2.at(3).m_v[0]);

  CCSpline clamped(s, 4, 2, V3{0, kFree, kFree}, V3{6, kFree, kFree});
  EXPECT_NEAR(2.25, clamped.m_interp(1.5).m_v[0], 1e-12);
  EXPECT_NEAR(0.25, clamped.m_interp(0.5).m_v[0], 1e-12);
  for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(2.0, clamped.m_arrDeriv2.at(i).m_v[0], 1e-12) << i;
  // The constant coordinate stays constant.
  EXPECT_NEAR(1.0, clamped.m_interp(2.7).m_v[2], 1e-12);
}

TEST(CSpline, DescendingTimes) {
  const CStateVectors s = SampledAt({3, 2, 1, 0}, [](double t) { return V3{t, -t, 5}; });
  CCSpline spline(s, 4, 2, V3{kFree, kFree, kFree}, V3{kFree, kFree, kFree});
  for (double t : {2.5, 0.25, 1.0, 3.5}) {
    const V3 v = spline.m_interp(t);
    EXPECT_NEAR(t, v.m_v[0], 1e-12) << t;
    EXPECT_NEAR(-t, v.m_v[1], 1e-12) << t;
  }
}

TEST(CSpline, DegenerateSplinesGiveTheZeroVector) {
  CCSpline empty;
  const V3 a = empty.m_interp(1.0);
  EXPECT_EQ((std::vector<double>{0, 0, 0}), (std::vector<double>{a.m_v[0], a.m_v[1], a.m_v[2]}));
  EXPECT_EQ(0, empty.locate(4.0));

  // One sample, whatever the rest of the caller's array holds.
  CStateVectors one = Samples({{1, 2, 3, 0}});
  one.at(1) = tqmath::Vec<double, 4>{9, 9, 9, 1};
  CCSpline single(one, 1, 2, V3{kFree, kFree, kFree}, V3{kFree, kFree, kFree});
  const V3 b = single.m_interp(0.5);
  EXPECT_EQ(0.0, b.m_v[0]);
  EXPECT_EQ(0.0, b.m_v[2]);

  // Two samples at one time around the query.
  const CStateVectors same = Samples({{0, 0, 0, 0}, {1, 1, 1, 1}, {2, 2, 2, 1}, {3, 3, 3, 2}});
  CCSpline twin(same, 4, 2, V3{kFree, kFree, kFree}, V3{kFree, kFree, kFree});
  const V3 c = twin.rawinterp(1, 1.0);
  EXPECT_EQ(0.0, c.m_v[0]);

  // Block sizes outside 2..n: the searches answer 0 and leave their state alone.
  const CStateVectors s = SampledAt({0, 1, 2}, [](double t) { return V3{t, t, t}; });
  CCSpline wide(s, 3, 4, V3{kFree, kFree, kFree}, V3{kFree, kFree, kFree});
  wide.m_iLastIndex = 1;
  EXPECT_EQ(0, wide.locate(2.5));
  EXPECT_EQ(0, wide.hunt(2.5));
  EXPECT_EQ(1, wide.m_iLastIndex);
  EXPECT_EQ(0, CCSpline(s, 3, 1, V3{kFree, kFree, kFree}, V3{kFree, kFree, kFree}).locate(1.5));
}

TEST(CSpline, SearchStateFollowsTheQueries) {
  std::vector<double> times;
  for (int i = 0; i < 40; ++i) times.push_back(i * 10.0);
  const CStateVectors s = SampledAt(times, [](double t) { return V3{std::sin(t), t, 0}; });
  CCSpline spline(s, 40, 2, V3{kFree, kFree, kFree}, V3{kFree, kFree, kFree});
  EXPECT_EQ(1, spline.m_iCorrelationDistance);
  spline.m_interp(105.0);
  EXPECT_EQ(10, spline.m_iLastIndex);
  EXPECT_EQ(0, spline.m_iCorrelated);
  spline.m_interp(115.0);  // the next interval
  EXPECT_EQ(11, spline.m_iLastIndex);
  EXPECT_EQ(1, spline.m_iCorrelated);
  spline.m_interp(116.0);
  EXPECT_EQ(1, spline.m_iCorrelated);
  spline.m_interp(355.0);  // far away
  EXPECT_EQ(35, spline.m_iLastIndex);
  EXPECT_EQ(0, spline.m_iCorrelated);

  // From any previous interval, hunting finds the interval that bisection finds.
  std::mt19937 gen(7);
  std::uniform_real_distribution<double> any(-50.0, 450.0), near(-15.0, 15.0);
  CCSpline hunter = spline;
  double t = 200;
  for (int i = 0; i < 2000; ++i) {
    t = (i % 3 == 0) ? any(gen) : t + near(gen);
    CCSpline bisector = spline;
    EXPECT_EQ(bisector.locate(t), hunter.hunt(t)) << t;
  }
  // Blocks of four start one interval below the one holding the time, within the table.
  CCSpline four(s, 40, 4, V3{kFree, kFree, kFree}, V3{kFree, kFree, kFree});
  EXPECT_EQ(9, four.locate(105.0));
  EXPECT_EQ(0, four.locate(5.0));
  EXPECT_EQ(36, four.locate(395.0));
}

TEST(CSpline, CopiesAreIndependent) {
  const CStateVectors s = SampledAt({0, 1, 2, 3}, [](double t) { return V3{t * t, t, 1}; });
  CCSpline a(s, 4, 2, V3{kFree, kFree, kFree}, V3{kFree, kFree, kFree});
  CCSpline b = a;
  b.m_arrSamples.at(1).m_v[0] = 100;
  b.m_interp(2.5);
  EXPECT_EQ(1.0, a.m_arrSamples.at(1).m_v[0]);
  EXPECT_EQ(0, a.m_iLastIndex);
  EXPECT_EQ(2, b.m_iLastIndex);
  EXPECT_EQ(256u, tqimproc::CInterpolator::kDIM_ARRAY_STATE_VECTOR);
  EXPECT_EQ(8192u, a.m_arrSamples.sizeInBytes());
  EXPECT_REPORT_COND(a.m_arrSamples.at(256), "Array out of bounds", "szIndex >= szN");
}

TEST(CSpline, MatchesScipyCubicSpline) {
  std::mt19937 gen(99);
  std::uniform_real_distribution<double> step(0.2, 3.0), value(-50.0, 50.0), slope(-5.0, 5.0);
  const int n = 17;
  std::vector<double> times, data;
  double t = -4.0;
  for (int i = 0; i < n; ++i) {
    t += step(gen);
    times.push_back(t);
    for (int k = 0; k < 3; ++k) data.push_back(value(gen));
  }
  std::vector<tqmath::Vec<double, 4>> list;
  for (int i = 0; i < n; ++i) list.push_back({data[3 * i], data[3 * i + 1], data[3 * i + 2], times[i]});
  const CStateVectors s = Samples(list);
  const V3 d0{slope(gen), slope(gen), slope(gen)}, dn{slope(gen), slope(gen), slope(gen)};
  std::vector<double> queries;
  std::uniform_real_distribution<double> q(times.front() - 2.0, times.back() + 2.0);
  for (int i = 0; i < 300; ++i) queries.push_back(q(gen));
  queries.push_back(times.front());
  queries.push_back(times.back());

  std::vector<double> ours;  // natural then clamped, three coordinates per query
  CCSpline natural(s, n, 2, V3{kFree, kFree, kFree}, V3{kFree, kFree, kFree});
  CCSpline clamped(s, n, 2, d0, dn);
  for (CCSpline* spline : {&natural, &clamped}) {
    for (double x : queries) {
      const V3 v = spline->m_interp(x);
      ours.insert(ours.end(), {v.m_v[0], v.m_v[1], v.m_v[2]});
    }
  }
  const std::string dir = tqtest::TempDir();
  improctest::WriteRaw(dir + "/t.f64", times);
  improctest::WriteRaw(dir + "/y.f64", data);
  improctest::WriteRaw(dir + "/q.f64", queries);
  improctest::WriteRaw(dir + "/d.f64", std::vector<double>{d0.m_v[0], d0.m_v[1], d0.m_v[2], dn.m_v[0], dn.m_v[1], dn.m_v[2]});
  IMPROC_SCIPY(
      "d = sys.argv[1]\n"
      "t = np.fromfile(d + '/t.f64'); y = np.fromfile(d + '/y.f64').reshape(-1, 3)\n"
      "q = np.fromfile(d + '/q.f64'); s = np.fromfile(d + '/d.f64')\n"
      "out = []\n"
      "out.append(np.stack([scipy.interpolate.CubicSpline(t, y[:, k], bc_type='natural')(q) for k in range(3)], 1))\n"
      "out.append(np.stack([scipy.interpolate.CubicSpline(t, y[:, k], bc_type=((1, s[k]), (1, s[3 + k])))(q)\n"
      "                     for k in range(3)], 1))\n"
      "np.concatenate(out).astype(np.float64).tofile(d + '/expected.f64')\n");
  const auto expected = improctest::ReadRaw<double>(dir + "/expected.f64");
  improctest::ExpectClose(expected, ours, improctest::Relative1e9, [&](size_t i) {
    return std::string(i < expected.size() / 2 ? "natural" : "clamped") + " query " +
           std::to_string(queries[(i / 3) % queries.size()]);
  });
}

}  // namespace
