// Registry lookups beside their plain anchors:
// - a typed fastlet lookup (__fastlet<T>: name, type check, copy of the callable) beside
//   std::unordered_map<std::string, std::function<...>> find plus copy;
// - analyzer lookups by name and by id, on 1 and 8 threads, beside an
//   std::unordered_map<std::string, T*> guarded by one std::mutex.
// Report ours / anchor per pair.
#include <benchmark/benchmark.h>

#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "acc_service_image2d_analyzer_registry.h"
#include "acc_service_registry_fastlet.h"
#include "core_trace.h"

TQ_TRACE_MODULE("acc_registry_bench");

namespace {

using FnAdd = std::function<int(int, int)>;
constexpr int kITEMS = 64;

std::string NameOf(int k) { return "IMAGE2D::OP" + std::to_string(k); }

// Built once, shared by every run and thread, never torn down (the binary ends with it).
tqacc::CCSFastletRegistry& Fastlets() {
  static tqacc::CCSFastletRegistry* pReg = [] {
    auto* p = new tqacc::CCSFastletRegistry;
    for (int k = 0; k < kITEMS; ++k) (void)p->fastletAdd<FnAdd>(NameOf(k), [k](int a, int b) { return a + b + k; }, "bench");
    return p;
  }();
  return *pReg;
}

const std::unordered_map<std::string, FnAdd>& FastletAnchor() {
  static const auto* pMap = [] {
    auto* p = new std::unordered_map<std::string, FnAdd>;
    for (int k = 0; k < kITEMS; ++k) p->emplace(NameOf(k), [k](int a, int b) { return a + b + k; });
    return p;
  }();
  return *pMap;
}

class CNamedAnalyzer : public tqacc::CImage2DAnalyzer {
 public:
  explicit CNamedAnalyzer(const std::string& name) { setName(name); }
};

struct SAnalyzers {
  tqacc::CCSImage2DAnalyzerRegistry reg;
  std::vector<CNamedAnalyzer*> items;
  std::vector<std::string> names, ids;
  // The anchor: the same name -> object map under one mutex.
  std::mutex mutex;
  std::unordered_map<std::string, tqacc::CImage2DAnalyzer*> byName;
};

SAnalyzers& Analyzers() {
  static SAnalyzers* pA = [] {
    auto* p = new SAnalyzers;
    for (int k = 0; k < kITEMS; ++k) {
      auto* a = new CNamedAnalyzer(NameOf(k));
      (void)p->reg.itemAdd(*a);
      p->items.push_back(a);
      p->names.push_back(a->name());
      p->ids.push_back(a->id());
      p->byName.emplace(a->name(), a);
    }
    return p;
  }();
  return *pA;
}

void BM_FastletLookup(benchmark::State& state) {
  TQ_TRACE_SCOPE("BM_FastletLookup");
  auto& reg = Fastlets();
  std::vector<std::string> names;
  for (int k = 0; k < kITEMS; ++k) names.push_back(NameOf(k));
  size_t k = 0;
  for (auto _ : state) {
    FnAdd fn = reg.__fastlet<FnAdd>(names[k++ % kITEMS], ___ct);
    benchmark::DoNotOptimize(fn);
  }
}

void BM_FastletAnchorFindCopy(benchmark::State& state) {
  const auto& map = FastletAnchor();
  std::vector<std::string> names;
  for (int k = 0; k < kITEMS; ++k) names.push_back(NameOf(k));
  size_t k = 0;
  for (auto _ : state) {
    const auto it = map.find(names[k++ % kITEMS]);
    FnAdd fn = it == map.end() ? FnAdd() : it->second;
    benchmark::DoNotOptimize(fn);
  }
}

void BM_AnalyzerByName(benchmark::State& state) {
  auto& a = Analyzers();
  size_t k = state.thread_index();
  for (auto _ : state) benchmark::DoNotOptimize(a.reg.itemByName(a.names[k++ % kITEMS]));
}

void BM_AnalyzerById(benchmark::State& state) {
  auto& a = Analyzers();
  size_t k = state.thread_index();
  for (auto _ : state) benchmark::DoNotOptimize(a.reg.item(a.ids[k++ % kITEMS]));
}

void BM_AnalyzerAnchorMutexMap(benchmark::State& state) {
  auto& a = Analyzers();
  size_t k = state.thread_index();
  for (auto _ : state) {
    std::lock_guard<std::mutex> lock(a.mutex);
    const auto it = a.byName.find(a.names[k++ % kITEMS]);
    benchmark::DoNotOptimize(it == a.byName.end() ? nullptr : it->second);
  }
}

}  // namespace

BENCHMARK(BM_FastletLookup);
BENCHMARK(BM_FastletAnchorFindCopy);
BENCHMARK(BM_FastletLookup)->Threads(8)->UseRealTime();
BENCHMARK(BM_FastletAnchorFindCopy)->Threads(8)->UseRealTime();
BENCHMARK(BM_AnalyzerByName)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(BM_AnalyzerById)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(BM_AnalyzerAnchorMutexMap)->Threads(1)->Threads(8)->UseRealTime();
