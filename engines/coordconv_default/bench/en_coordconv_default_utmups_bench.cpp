// UTM/UPS forward and reverse through the fastlet registry beside GeographicLib called directly
// on the same 10^6 points. Compare the pairs (ours / anchor).
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <GeographicLib/UTMUPS.hpp>
#include <cstdio>
#include <functional>
#include <vector>

#include "acc_service_engine_loader.h"
#include "acc_service_registry_fastlet.h"
#include "core_service_manager.h"
#include "en_coordconv_default_fastlets.h"

namespace {

using namespace tq_en_coordconv_default;

constexpr int kPOINTS = 1000000;

struct SPoints {
  std::vector<double> lat, lon, x, y;
  std::vector<int> zone;
  std::vector<char> northp;
};

// The engine loaded once from the build tree, beside this program's folder.
class CEngine {
 public:
  CEngine() {
    const std::string path = std::string(TQ_BENCH_PLUGIN_DIR) + "/tq_orvantis_en_coordconv_default.so";
    auto valid = m_loader.isValidEngine(path);
    if (valid.isError()) std::fprintf(stderr, "%s\n", valid.error().message());
    auto exp = m_loader.loadEngine(path);
    if (exp.isError()) std::fprintf(stderr, "%s\n", exp.error().message());
    auto& fsr = tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSFastletRegistry>();
    forward = fsr.__fastlet<std::function<SigUtmupsForward>>(TQ_FASTLET_COORD_CONV_DEFAULT_UTMUPSFORWARD,
                                                            tqcore::CCoreTrace::Empty());
    reverse = fsr.__fastlet<std::function<SigUtmupsReverse>>(TQ_FASTLET_COORD_CONV_DEFAULT_UTMUPSREVERSE,
                                                            tqcore::CCoreTrace::Empty());
    double u = 0.5, v = 0.5;
    for (int i = 0; i < kPOINTS; ++i) {
      u += 0.7548776662466927;
      u -= static_cast<int>(u);
      v += 0.5698402909980532;
      v -= static_cast<int>(v);
      points.lat.push_back(-89.5 + 179.0 * u);
      points.lon.push_back(-180.0 + 360.0 * v);
      int zone = 0;
      bool northp = false;
      double x = 0, y = 0, gamma = 0, k = 0;
      GeographicLib::UTMUPS::Forward(points.lat.back(), points.lon.back(), zone, northp, x, y, gamma, k);
      points.zone.push_back(zone);
      points.northp.push_back(northp);
      points.x.push_back(x);
      points.y.push_back(y);
    }
  }
  tqacc::CCSEngineLoader m_loader;
  std::function<SigUtmupsForward> forward;
  std::function<SigUtmupsReverse> reverse;
  SPoints points;
};

CEngine& Engine() {
  static CEngine engine;
  return engine;
}

// Runs body(engine, i) over every point per iteration and keeps the sum of its results.
template <typename F>
void OverAllPoints(benchmark::State& state, F body) {
  auto& e = Engine();
  for (auto _ : state) {
    double sum = 0;
    for (int i = 0; i < kPOINTS; ++i) sum += body(e, i);
    benchmark::DoNotOptimize(sum);
  }
}

void BM_UtmupsForwardRegistry(benchmark::State& state) {
  OverAllPoints(state, [](CEngine& e, int i) {
    int zone = 0;
    bool northp = false;
    double x = 0, y = 0;
    auto exp = e.forward(e.points.lat[i], e.points.lon[i], zone, northp, x, y);
    if (exp.isError()) (void)exp.error();
    return x + y;
  });
}

void BM_UtmupsForwardGeographicLib(benchmark::State& state) {
  OverAllPoints(state, [](CEngine& e, int i) {
    int zone = 0;
    bool northp = false;
    double x = 0, y = 0, gamma = 0, k = 0;
    GeographicLib::UTMUPS::Forward(e.points.lat[i], e.points.lon[i], zone, northp, x, y, gamma, k);
    return x + y;
  });
}

void BM_UtmupsReverseRegistry(benchmark::State& state) {
  OverAllPoints(state, [](CEngine& e, int i) {
    double lat = 0, lon = 0;
    auto exp = e.reverse(e.points.zone[i], e.points.northp[i] != 0, e.points.x[i], e.points.y[i], lat, lon);
    if (exp.isError()) (void)exp.error();
    return lat + lon;
  });
}

void BM_UtmupsReverseGeographicLib(benchmark::State& state) {
  OverAllPoints(state, [](CEngine& e, int i) {
    double lat = 0, lon = 0, gamma = 0, k = 0;
    GeographicLib::UTMUPS::Reverse(e.points.zone[i], e.points.northp[i] != 0, e.points.x[i], e.points.y[i], lat, lon,
                                   gamma, k);
    return lat + lon;
  });
}

BENCHMARK(BM_UtmupsForwardRegistry)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UtmupsForwardGeographicLib)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UtmupsReverseRegistry)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UtmupsReverseGeographicLib)->Unit(benchmark::kMillisecond);

}  // namespace
