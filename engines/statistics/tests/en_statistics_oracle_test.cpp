// "STATS" over whole random images of several pixel types, tile sizes and worker counts,
// against a numpy reference computed from the same pixel bytes.
#include <cfloat>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <random>
#include <sstream>

#include "en_statistics_fixture.h"

namespace {

using namespace enstatstest;
using StatsOracle = CStatisticsEngine;

// Reads the raw pixels named on the command line and prints the statistics "STATS" must find.
const char* const kReference = R"PY(
import sys
import numpy as np
path, kind, w, h = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
raw = open(path, 'rb').read()
f32, f64 = np.float32, np.float64
out = {}
def scalar(v, accepted):
    a = v[accepted]
    n = int(a.size)
    out['NPx'] = [n]
    out['NPxNull'] = [int((v == 0).sum())]
    out['Min'] = [float(a.min()) if n else float(np.finfo(f32).max)]
    out['Max'] = [float(a.max()) if n else -float(np.finfo(f32).max)]
    out['Acc'] = [float(a.astype(f64).sum())]
    out['Avg'] = [float(f32(out['Acc'][0] / f64(f32(n))))]
    return a
with np.errstate(all='ignore'):
    if kind in ('GRAY8', 'GRAY16', 'REAL32'):
        dt = {'GRAY8': np.uint8, 'GRAY16': '<u2', 'REAL32': '<f4'}[kind]
        v = np.frombuffer(raw, dt).astype(f32)
        scalar(v, np.isfinite(v) if kind == 'REAL32' else np.ones(v.shape, bool))
    elif kind in ('RGB24', 'RGBA'):
        px = np.frombuffer(raw, np.uint8).reshape(-1, 3 if kind == 'RGB24' else 4)
        r, g, b = (px[:, k].astype(f32) for k in range(3))
        v = (g / f32(255) * f32(0.7152) + r / f32(255) * f32(0.2126)) + b / f32(255) * f32(0.0722)
        n = scalar(v, np.ones(v.shape, bool)).size
        ch = [r, g, b]
        out['vRGBMin'] = [float(min(f32(255), c.min())) for c in ch]
        out['vRGBMax'] = [float(max(f32(0), c.max())) for c in ch]
        out['vRGBAcc'] = [float(c.sum(dtype=f32)) for c in ch]
        out['vRGBAvg'] = [float(f32(c.sum(dtype=f32)) / f32(n)) for c in ch]
    else:
        if kind == 'CPXF32':
            px = np.frombuffer(raw, '<f4').reshape(-1, 2)
            re, im = px[:, 0], px[:, 1]
            m = np.sqrt(re.astype(f64) ** 2 + im.astype(f64) ** 2).astype(f32)
            accepted = np.isfinite(m)
        else:
            px = np.frombuffer(raw, '<i2').reshape(-1, 2).astype(np.int64)
            re, im = px[:, 0].astype(f32), px[:, 1].astype(f32)
            m = np.sqrt((px[:, 0] ** 2 + px[:, 1] ** 2).astype(f64)).astype(f32)
            accepted = np.ones(m.shape, bool)
        n = scalar(m, accepted).size
        for suffix, part in (('R', re), ('I', im)):
            a = part[accepted]
            out['Min' + suffix] = [float(a.min())]
            out['Max' + suffix] = [float(a.max())]
            out['Acc' + suffix] = [float(a.astype(f64).sum())]
            out['Avg' + suffix] = [float(f32(out['Acc' + suffix][0] / f64(f32(n))))]
    out['PercPxNull'] = [out['NPxNull'][0] * 100.0 / (w * h)]
for k, vals in out.items():
    print(k + '=' + ','.join(repr(x) for x in vals))
)PY";

std::map<std::string, std::vector<double>> Parse(const std::string& text) {
  std::map<std::string, std::vector<double>> values;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    const size_t eq = line.find('=');
    if (std::string::npos == eq) continue;
    std::istringstream items(line.substr(eq + 1));
    for (std::string item; std::getline(items, item, ',');) values[line.substr(0, eq)].push_back(std::stod(item));
  }
  return values;
}

// Random pixel bytes of the type, with zeros and (for float types) NaN and infinities sown in.
std::vector<unsigned char> RandomPixels(tqacc::PixelType type, uint64_t count, uint64_t depth, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<unsigned char> bytes(count * depth);
  for (unsigned char& b : bytes) b = static_cast<unsigned char>(rng() & 0xFF);
  std::uniform_real_distribution<float> real(-1000.0f, 1000.0f);
  const float specials[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(), 0.0f};
  if (tqacc::REAL32 == type || tqacc::CPXF32 == type) {
    const uint64_t n = count * depth / sizeof(float);
    float* f = reinterpret_cast<float*>(bytes.data());
    for (uint64_t i = 0; i < n; ++i) f[i] = (0 == rng() % 53) ? specials[rng() % 4] : real(rng);
  } else {
    for (uint64_t i = 0; i < count; i += 7 + rng() % 29) std::memset(&bytes[i * depth], 0, depth);
  }
  return bytes;
}

void ExpectMatches(const tqcore::CProperties& r, const std::map<std::string, std::vector<double>>& want) {
  for (const auto& [key, values] : want) {
    SCOPED_TRACE(key);
    if (key.rfind("NPx", 0) == 0) {
      EXPECT_EQ(values[0], Get<int32_t>(r, key.c_str()));
    } else if (key.rfind("vRGB", 0) == 0) {
      const Vec3f v = Get<Vec3f>(r, key.c_str());
      for (int k = 0; k < 3; ++k) EXPECT_EQ(float(values[k]), v.m_v[k]) << k;
    } else if (key.rfind("Acc", 0) == 0 || key.rfind("Perc", 0) == 0) {
      EXPECT_NEAR(values[0], Get<double>(r, key.c_str()), 1e-12 * (1.0 + std::fabs(values[0])));
    } else if (key.rfind("Avg", 0) == 0) {
      EXPECT_NEAR(values[0], Get<float>(r, key.c_str()), 1e-6 * (1.0 + std::fabs(values[0])));
    } else {
      EXPECT_EQ(float(values[0]), Get<float>(r, key.c_str()));
    }
  }
}

TEST_F(StatsOracle, RandomImagesMatchNumpy) {
  if (!std::ifstream("/usr/bin/python3").good()) GTEST_SKIP() << "python3 missing";
  const tqacc::PixelType types[] = {tqacc::GRAY8,  tqacc::GRAY16, tqacc::REAL32, tqacc::RGB24,
                                    tqacc::RGBA,   tqacc::CPXF32, tqacc::CPXI16};
  const uint32_t w = 150, h = 130;
  struct {
    uint64_t tileW, tileH, workers;
  } runs[] = {{0, 0, 1}, {0, 0, 4}, {64, 48, 1}, {64, 48, 3}, {100, 37, 8}, {150, 130, 2}};
  uint32_t seed = 11;
  for (tqacc::PixelType type : types) {
    const char* name = tqacc::PixelTypeToString(type);
    SCOPED_TRACE(name);
    const tqacc::CImage2D probe = InRAM(1, 1, type);
    const std::vector<unsigned char> bytes = RandomPixels(type, uint64_t(w) * h, probe.info().uDepthInBytes, ++seed);
    const std::string path = tqtest::TempDir() + "/" + name + ".raw";
    tqtest::WriteFile(path, std::string(bytes.begin(), bytes.end()));
    const tqtest::SProcessResult py =
        tqtest::RunProcess({"/usr/bin/python3", "-c", kReference, path, name, std::to_string(w), std::to_string(h)});
    if (std::string::npos != py.err.find("No module named 'numpy'")) GTEST_SKIP() << "numpy missing";
    ASSERT_EQ(0, py.exitCode) << py.err;
    const auto want = Parse(py.out);
    ASSERT_FALSE(want.empty()) << py.out;
    const tqacc::CImage2D image = ImageOf(w, h, type, bytes.data());
    for (const auto& run : runs) {
      SCOPED_TRACE(testing::Message() << run.tileW << "x" << run.tileH << " workers " << run.workers);
      ExpectMatches(Stats(image, {}, run.tileW, run.tileH, run.workers), want);
    }
  }
}

}  // namespace
