// Typed writes and reads of 100,000 keys in a property set, beside the same work on
// std::unordered_map<std::string, std::vector<uint8_t>> holding the raw bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "core_properties.h"
#include "core_property_io.h"

namespace {

constexpr int kKeys = 100000;

const std::vector<std::string>& Keys() {
  static const std::vector<std::string> keys = [] {
    std::vector<std::string> k;
    k.reserve(kKeys);
    for (int i = 0; i < kKeys; ++i) k.push_back("group.item_" + std::to_string(i));
    return k;
  }();
  return keys;
}

void BM_PropertiesSetGetInt(benchmark::State& state) {
  const auto& keys = Keys();
  for (auto _ : state) {
    tqcore::CProperties p;
    for (int i = 0; i < kKeys; ++i) tqcore::PSet<int32_t>(p, keys[i], i).get();
    int64_t sum = 0;
    for (int i = 0; i < kKeys; ++i) sum += tqcore::PGet<int32_t>(p, keys[i], 0);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kKeys);
}

void BM_UnorderedMapSetGetInt(benchmark::State& state) {
  const auto& keys = Keys();
  for (auto _ : state) {
    std::unordered_map<std::string, std::vector<uint8_t>> m;
    for (int i = 0; i < kKeys; ++i) {
      auto& v = m[keys[i]];
      v.resize(sizeof(int32_t));
      std::memcpy(v.data(), &i, sizeof(i));
    }
    int64_t sum = 0;
    for (int i = 0; i < kKeys; ++i) {
      auto it = m.find(keys[i]);
      int32_t x = 0;
      if (it != m.end() && it->second.size() == sizeof(x)) std::memcpy(&x, it->second.data(), sizeof(x));
      sum += x;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kKeys);
}

void BM_PropertiesSetGetString(benchmark::State& state) {
  const auto& keys = Keys();
  for (auto _ : state) {
    tqcore::CProperties p;
    for (int i = 0; i < kKeys; ++i) tqcore::PSet<std::string>(p, keys[i], keys[i]).get();
    size_t total = 0;
    for (int i = 0; i < kKeys; ++i) total += tqcore::PGet<std::string>(p, keys[i], std::string()).size();
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * kKeys);
}

void BM_UnorderedMapSetGetString(benchmark::State& state) {
  const auto& keys = Keys();
  for (auto _ : state) {
    std::unordered_map<std::string, std::vector<uint8_t>> m;
    for (int i = 0; i < kKeys; ++i) {
      auto& v = m[keys[i]];
      v.assign(keys[i].c_str(), keys[i].c_str() + keys[i].size() + 1);
    }
    size_t total = 0;
    for (int i = 0; i < kKeys; ++i) {
      auto it = m.find(keys[i]);
      if (it != m.end()) total += std::string(reinterpret_cast<const char*>(it->second.data())).size();
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * kKeys);
}

}  // namespace

BENCHMARK(BM_PropertiesSetGetInt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnorderedMapSetGetInt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PropertiesSetGetString)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnorderedMapSetGetString)->Unit(benchmark::kMillisecond);
