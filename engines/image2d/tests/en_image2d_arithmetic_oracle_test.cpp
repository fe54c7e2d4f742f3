// The pixel arithmetic against an independent model: a python3 program (numpy float32/float64
// for float components, exact integers otherwise) recomputes every output from the inputs and
// the output's previous content, and the bytes must agree (a NaN matches any NaN).
#include <cmath>
#include <fstream>
#include <limits>
#include <random>

#include "en_image2d_arithmetic_support.h"

namespace {

using namespace en_image2d_test;

constexpr const char* kMODEL = R"PY(
import numpy as np, sys, os
d = sys.argv[1]
K = {'RGB16': (np.uint16, 3, 'u', None), 'GRAY8': (np.uint8, 1, 'u', 255), 'GRAY16': (np.uint16, 1, 'u', 65535),
     'RGB24': (np.uint8, 3, 'u', 255), 'BGR24': (np.uint8, 3, 'u', 255), 'RGBA': (np.uint8, 4, 'u', 255),
     'ABGR': (np.uint8, 4, 'u', 255), 'REAL32': (np.float32, 1, 'f', None), 'CPXF32': (np.float32, 2, 'f', None),
     'CPXI16': (np.int16, 2, 's', 32767), 'CPXU16': (np.uint16, 2, 'u', 65535), 'CPXI32': (np.int32, 2, 's', 2147483647),
     'CPXU32': (np.uint32, 2, 'u', 4294967295), 'CPXF64': (np.float64, 2, 'f', None), 'REAL64': (np.float64, 1, 'f', None)}
def load(name, t):
    dt, n, kind, _ = K[t]
    raw = np.fromfile(os.path.join(d, name), dtype=dt)
    if t == 'RGB16':
        return np.stack([raw & 31, (raw >> 5) & 31, raw >> 10], axis=1).astype(object)
    raw = raw.reshape(-1, n)
    return raw if kind == 'f' else raw.astype(object)
def rule(op, t, a, b):
    dt, n, kind, M = K[t]
    if t == 'RGB16':
        M = np.array([31, 31, 63], dtype=object)
    if kind == 'f':
        F = dt(np.finfo(dt).max)
        with np.errstate(all='ignore'):
            if op == 'diff':
                r = a - b
                r = np.where((a < 0) & (b > 0) & (b > a + F), -F, r)
                return np.where((a > 0) & (b < 0) & (-b > F - a), F, r)
            if op == 'sum':
                r = a + b
                r = np.where((a > 0) & (b > 0) & (r > F), F, r)
                return np.where((a < 0) & (b < 0) & (r < -F), -F, r)
            if op == 'mul':
                r = a * b
                nz = (a != 0) & (b != 0)
                r = np.where(nz & (r > F), F, r)
                return np.where(nz & (r < -F), -F, r)
            if op == 'div':
                r = a / b
                small = (np.abs(b) > 0) & (np.abs(b) < 1) & (np.abs(r) > F)
                return np.where(small, np.copysign(F, r), r)
    if op == 'diff':
        r = a - b
        if kind == 'u':
            return np.where(r < 0, 0, r)
        r = np.where(r > M, M, r)
        return np.where((r < -M) & (b > 0), -M, r)
    if op == 'sum':
        return np.minimum(a + b, M)
    if op == 'mul':
        if t == 'RGB16':
            return (a * b) & M
        r = a * b
        r = np.where(r > M, M, r)
        return np.where(r < -M, -M, r) if kind == 's' else r
    if op == 'div':
        return np.array([[(x // y if y else (M if x > 0 else 0)) for x, y in zip(ra, rb)] for ra, rb in zip(a, b)], dtype=object)
def store(t, r):
    dt, n, kind, _ = K[t]
    if t == 'RGB16':
        r = r.astype(np.int64)
        return (r[:, 0] | (r[:, 1] << 5) | (r[:, 2] << 10)).astype(np.uint16)
    return np.array(r.astype(np.float64 if kind == 'f' else np.int64), dtype=dt) if kind != 'f' else r.astype(dt)
bad = 0
for line in open(os.path.join(d, 'manifest')):
    case, op, t, nonfinite, scalar = line.split()
    a, b, init, out = (load(case + s, t) for s in ('.a', '.b', '.init', '.out'))
    if scalar == '1':
        b = np.repeat(b, len(a), axis=0)
    fin = lambda x: np.all(np.isfinite(x), axis=1) if K[t][2] == 'f' else np.ones(len(x), bool)
    ok = fin(a) & (fin(b) if scalar == '0' else True)
    want = store(t, rule(op, t, a, b))
    if nonfinite == 'mos':
        zero = (a[:, 0] == 0) | (b[:, 0] == 0)
        want = np.where(zero.reshape((-1,) + (1,) * (want.ndim - 1)), np.zeros_like(want), want)
    sel = ok.reshape((-1,) + (1,) * (want.ndim - 1))
    other = store(t, a) if nonfinite == 'copy' else store(t, init)
    want = np.where(sel, want, other)
    got = store(t, out)
    if K[t][2] == 'f':
        same = (want == got) & (np.signbit(want) == np.signbit(got)) | (np.isnan(want) & np.isnan(got))
    else:
        same = want == got
    if not np.all(same):
        i = int(np.argmin(same.reshape(len(same), -1).all(axis=1)))
        print(case, op, t, 'first difference at', i, a[i], b[i], want[i], got[i])
        bad += 1
print('BAD', bad)
)PY";

// Random bytes with the edge values of each component kind mixed in.
template <typename E>
E Edge(std::mt19937_64& rng) {
  if constexpr (std::is_floating_point_v<E>) {
    const E edges[] = {0, -E(0), std::numeric_limits<E>::max(), -std::numeric_limits<E>::max(),
                       std::numeric_limits<E>::infinity(), -std::numeric_limits<E>::infinity(),
                       std::numeric_limits<E>::quiet_NaN(), std::numeric_limits<E>::denorm_min(), 1, -1, E(0.5)};
    const uint64_t pick = rng() % 24;
    if (pick < std::size(edges)) return edges[pick];
    const int shape = static_cast<int>(rng() % 3);
    std::uniform_real_distribution<double> u(-1, 1);
    const double scale = shape == 0 ? 1e3 : (shape == 1 ? double(std::numeric_limits<E>::max()) : 1e-3);
    return static_cast<E>(u(rng) * scale);
  } else {
    const E edges[] = {0, std::numeric_limits<E>::max(), std::numeric_limits<E>::min(), 1, E(std::numeric_limits<E>::max() / 2)};
    const uint64_t pick = rng() % 12;
    if (pick < std::size(edges)) return edges[pick];
    return static_cast<E>(rng() >> (pick % 3 == 0 ? 60 : 0));
  }
}

template <typename P>
std::vector<P> RandomPixels(std::mt19937_64& rng, size_t n) {
  std::vector<P> out(n);
  if constexpr (requires(P p) { p.vPx.m_v[0]; }) {
    using E = std::remove_reference_t<decltype(out[0].vPx.m_v[0])>;
    for (auto& p : out)
      for (auto& c : p.vPx.m_v) c = Edge<E>(rng);
  } else if constexpr (std::is_same_v<P, tqacc::SPixelF32>) {
    for (auto& p : out) p.f4Px = Edge<float>(rng);
  } else if constexpr (std::is_same_v<P, tqacc::SPixelF64>) {
    for (auto& p : out) p.f8Px = Edge<double>(rng);
  } else {
    std::vector<uint8_t> bytes(n * sizeof(P));
    for (auto& b : bytes) b = Edge<uint8_t>(rng);
    std::memcpy(out.data(), bytes.data(), bytes.size());
  }
  return out;
}

class EnImage2DArithmeticOracle : public CEnImage2D {
 protected:
  void SetUp() override {
    CEnImage2D::SetUp();
    if (!HavePython() || 0 != Python("import numpy").exitCode) GTEST_SKIP() << "no /usr/bin/python3 with numpy";
    m_dir = tqtest::TempDir() + "/oracle";
    std::filesystem::create_directories(m_dir);
    m_manifest.open(m_dir + "/manifest");
  }
  template <typename P>
  void save(const std::string& name, const std::vector<P>& pixels) {
    std::ofstream(m_dir + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(pixels.data()), std::streamsize(pixels.size() * sizeof(P)));
  }
  // Two-image operation over n pixels (a 1000-wide image).
  template <typename P>
  void twoImages(const char* name, const char* rule, const char* nonFinite, size_t n = 100000) {
    const std::vector<P> a = RandomPixels<P>(m_rng, n), b = RandomPixels<P>(m_rng, n), init = RandomPixels<P>(m_rng, n);
    const uint32_t w = 1000, h = static_cast<uint32_t>(n / w);
    CImage2D out = ImageOf(w, h, init);
    const CImage2D ia = ImageOf(w, h, a), ib = ImageOf(w, h, b);
    const uint64_t far = 1u << 30;
    const CExpected<bool> done = std::string(name) == "IMAGE2D::DIFF_2IMAGES"
                                     ? this->op<Diff2>(name)(ia, ib, out)
                                     : this->op<Region2>(name)(ia, ib, out, 0, far, 0, far);
    ASSERT_FALSE(done.isError()) << name;
    const std::string type = tqacc::PixelTypeToString(tqacc::PixelTypeFor<P>());
    record(name + type, rule, nonFinite, type, a, b, init, PixelsOf<P>(out), "0");
  }
  // Scalar operation: 20 constants over 5000 pixels each.
  template <typename P>
  void scalar(const char* family, const char* rule, const char* nonFinite) {
    const std::string type = tqacc::PixelTypeToString(tqacc::PixelTypeFor<P>());
    const auto fn = this->op<Scalar<P>>((std::string("IMAGE2D::SCALAR_") + family + "_" + type).c_str());
    const std::vector<P> constants = RandomPixels<P>(m_rng, 20);
    for (size_t k = 0; k < constants.size(); ++k) {
      const std::vector<P> a = RandomPixels<P>(m_rng, 5000), init = RandomPixels<P>(m_rng, 5000);
      CImage2D out = ImageOf(100, 50, init);
      ASSERT_FALSE(fn(ImageOf(100, 50, a), out, constants[k]).isError()) << family << type;
      record(std::string(family) + type + std::to_string(k), rule, nonFinite, type, a, {constants[k]}, init,
             PixelsOf<P>(out), "1");
    }
  }
  template <typename P>
  void record(std::string name, const char* rule, const char* nonFinite, const std::string& type, const std::vector<P>& a,
              const std::vector<P>& b, const std::vector<P>& init, const std::vector<P>& out, const char* isScalar) {
    for (char& c : name)
      if (c == ':') c = '_';
    save(name + ".a", a), save(name + ".b", b), save(name + ".init", init), save(name + ".out", out);
    m_manifest << name << ' ' << rule << ' ' << type << ' ' << nonFinite << ' ' << isScalar << '\n';
  }
  void check() {
    m_manifest.close();
    const std::string script = m_dir + "/model.py";
    std::ofstream(script) << kMODEL;
    const tqtest::SProcessResult r = tqtest::RunProcess({"/usr/bin/python3", script, m_dir});
    EXPECT_EQ(0, r.exitCode) << r.err;
    EXPECT_NE(std::string::npos, r.out.find("BAD 0")) << r.out << r.err;
  }
  std::string m_dir;
  std::ofstream m_manifest;
  std::mt19937_64 m_rng{20261217};
};

#define TQ_EACH_RECORD(X)                                                                                       \
  X(tqacc::SPixelRGB16) X(tqacc::SPixelGray8) X(tqacc::SPixelGray16) X(tqacc::SPixelRGB24) X(tqacc::SPixelBGR24) \
  X(tqacc::SPixelRGBA) X(tqacc::SPixelABGR) X(tqacc::SPixelF32) X(tqacc::SPixelComplexF32)                       \
  X(tqacc::SPixelComplexI16) X(tqacc::SPixelComplexU16) X(tqacc::SPixelComplexI32) X(tqacc::SPixelComplexU32)    \
  X(tqacc::SPixelComplexF64) X(tqacc::SPixelF64)

TEST_F(EnImage2DArithmeticOracle, TwoImageOperationsAgreeWithTheModel) {
#define TQ_DIFF(P) twoImages<P>("IMAGE2D::DIFF_2IMAGES", "diff", "leave");
  TQ_EACH_RECORD(TQ_DIFF)
#undef TQ_DIFF
  for (const char* mos : {"IMAGE2D::DIFF_2IMAGES_MOS"}) {
    twoImages<tqacc::SPixelGray8>(mos, "diff", "mos");
    twoImages<tqacc::SPixelF32>(mos, "diff", "mos");
    twoImages<tqacc::SPixelF64>(mos, "diff", "mos");
  }
  struct SOp {
    const char* name;
    const char* op;
    const char* nonFinite;
  } const ops[] = {{"IMAGE2D::DIV_2IMAGES", "div", "copy"},
                   {"IMAGE2D::PROD_2IMAGES", "mul", "leave"},
                   {"IMAGE2D::SUM_2IMAGES", "sum", "leave"}};
  for (const SOp& o : ops) {
    twoImages<tqacc::SPixelGray8>(o.name, o.op, o.nonFinite, o.op[0] == 'd' ? 20000 : 100000);
    twoImages<tqacc::SPixelGray16>(o.name, o.op, o.nonFinite, o.op[0] == 'd' ? 20000 : 100000);
    twoImages<tqacc::SPixelF32>(o.name, o.op, o.nonFinite);
    twoImages<tqacc::SPixelF64>(o.name, o.op, o.nonFinite);
  }
  check();
}

TEST_F(EnImage2DArithmeticOracle, ScalarOperationsAgreeWithTheModel) {
#define TQ_SCALAR(P)                              \
  scalar<P>("MULTIPLICATION", "mul", "leave");    \
  scalar<P>("SUBTRACTION", "diff", "leave");
  TQ_EACH_RECORD(TQ_SCALAR)
#undef TQ_SCALAR
  scalar<tqacc::SPixelF32>("SUM", "sum", "leave");
  scalar<tqacc::SPixelF64>("SUM", "sum", "leave");
  m_manifest.flush();
  check();
}

}  // namespace
