// The hierarchical-data loader beside plain anchors, over a synthetic file of 200 groups,
// 2,000 datasets and 20,000 attributes (ten float64 attributes per dataset):
// - a DEFERRED load and unload beside the same records (full path -> node, attribute bytes)
//   put into and cleared from an std::unordered_map;
// - a typed attribute read (mapped<double>) beside std::unordered_map::find and a copy.
// Report ours / anchor per pair.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "acc_hd_inspector.h"
#include "acc_hd_loader_ref.h"
#include "acc_service_hd_registry_inspector_factory.h"
#include "acc_service_registry_buffer.h"
#include "acc_service_registry_hd_loader.h"
#include "acc_service_registry_image2d.h"
#include "core_buffer.h"
#include "core_buffer_reader.h"
#include "core_service_manager.h"

namespace {

using tqacc::SHierarchyDataNode;

constexpr int kGROUPS = 200, kDATASETS_PER_GROUP = 10, kATTRIBUTES_PER_DATASET = 10;

// Calls fn(node) for every node of the synthetic walk; attribute values are 8-byte doubles.
template <typename Fn>
void Walk(Fn&& fn) {
  double value = 0.5;
  const tqcore::CBuffer bytes = tqcore::CBuffer::AssumeInside(&value, sizeof(value), sizeof(value));
  tqcore::CBufferReader reader(bytes);
  SHierarchyDataNode node{};
  auto set = [&node](SHierarchyDataNode::Type type, const char* path, const char* dataType, uint64_t size) {
    node = SHierarchyDataNode{};
    node.type = type;
    std::snprintf(node.strPath, sizeof(node.strPath), "%s", path);
    std::snprintf(node.strDataType, sizeof(node.strDataType), "%s", dataType);
    node.bSigned = 1;
    node.szSizeInBytes = size;
    node.szCount = 1;
    node.uElementSize = 8;
  };
  char path[64];
  set(SHierarchyDataNode::GROUP, ".", "GROUP", 0);
  fn(node);
  for (int g = 0; g < kGROUPS; ++g) {
    std::snprintf(path, sizeof(path), "g%03d", g);
    set(SHierarchyDataNode::GROUP, path, "GROUP", 0);
    fn(node);
    for (int d = 0; d < kDATASETS_PER_GROUP; ++d) {
      std::snprintf(path, sizeof(path), "g%03d/d%02d", g, d);
      set(SHierarchyDataNode::DATASET, path, "FLOAT64", 64);
      node.szRank = 2;
      node.uDims[0] = node.uDims[1] = 2;
      fn(node);
      for (int a = 0; a < kATTRIBUTES_PER_DATASET; ++a) {
        std::snprintf(path, sizeof(path), "a%d", a);
        set(SHierarchyDataNode::ATTRIBUTE, path, "FLOAT64", 8);
        node.pValue = &reader;
        fn(node);
      }
    }
  }
}

class CSyntheticInspector : public tqacc::CHDInspector {
 public:
  explicit CSyntheticInspector(tqacc::CHDInspectorFactory* pF) : tqacc::CHDInspector(pF) {}
  std::string type() override { return "SYNTHETIC"; }
  tqcore::CExpected<bool> inspect(const char*, const std::function<bool(const SHierarchyDataNode&)>& cb) override {
    Walk([&cb](const SHierarchyDataNode& n) { cb(n); });
    return true;
  }
};

class CSyntheticFactory : public tqacc::CHDInspectorFactory {
 public:
  std::string name() override { return "SYNTHETIC"; }
  bool accepts(const std::string& path) override { return path == "synthetic.hd"; }
  tqacc::CHDInspector* create(const tqcore::CProperties&) override { return new CSyntheticInspector(this); }
  void destroy(tqacc::CHDInspector* p) override { delete p; }
};

// The services a load needs, registered once for the whole binary and never torn down.
void Services() {
  static const bool ready = [] {
    auto& m = tqcore::CCoreServiceManager::GetInstance();
    auto* inspectors = new tqacc::CCSHDInspectorFactoryRegistry;
    auto* factory = new CSyntheticFactory;
    for (tqcore::CCoreService* s : std::initializer_list<tqcore::CCoreService*>{
             inspectors, new tqacc::CCSHDLoaderRegistry, new tqacc::CCSCoreBufferRegistry,
             new tqacc::CCSImage2DRegistry}) {
      auto exp = m.registerService(*s);
      if (exp.isError()) (void)exp.error();
    }
    auto exp = inspectors->itemAdd(*factory);
    if (exp.isError()) (void)exp.error();
    return true;
  }();
  (void)ready;
}

void BM_HDLoaderDeferredLoadUnload(benchmark::State& state) {
  Services();
  for (auto _ : state) {
    auto exp = tqacc::CHDLoaderRef::Load("synthetic.hd", tqacc::CHDLoader::kDEFERRED, nullptr);
    if (exp.isError()) {
      state.SkipWithError(exp.error().messageOnly());
      break;
    }
    tqacc::CHDLoaderRef ref = exp.get();
    ref.unload();
  }
}
BENCHMARK(BM_HDLoaderDeferredLoadUnload)->Unit(benchmark::kMillisecond);

// Anchor: the same records keyed by full path in an unordered map, attribute bytes copied.
void BM_HDLoaderAnchorUnorderedMap(benchmark::State& state) {
  for (auto _ : state) {
    std::unordered_map<std::string, SHierarchyDataNode> nodes;
    std::unordered_map<std::string, std::vector<unsigned char>> values;
    std::string owner;
    Walk([&](const SHierarchyDataNode& n) {
      std::string full = n.type == SHierarchyDataNode::ATTRIBUTE ? owner + "/" + n.strPath : std::string(n.strPath);
      if (n.type == SHierarchyDataNode::DATASET) owner = full;
      if (!nodes.emplace(full, n).second) return;
      if (n.pValue != nullptr) {
        const unsigned char* p = tqcore::CUnsafeBufferReader(*n.pValue->buffer()).unsafeBytePtrAt(0);
        values.emplace(full, std::vector<unsigned char>(p, p + n.pValue->countInBytes()));
      }
    });
    benchmark::DoNotOptimize(nodes.size() + values.size());
  }
}
BENCHMARK(BM_HDLoaderAnchorUnorderedMap)->Unit(benchmark::kMillisecond);

void BM_HDLoaderMappedDouble(benchmark::State& state) {
  Services();
  static tqacc::CHDLoaderRef ref = [] {
    auto exp = tqacc::CHDLoaderRef::Load("synthetic.hd", tqacc::CHDLoader::kDEFERRED, nullptr);
    return exp.isError() ? (static_cast<void>(exp.error()), tqacc::CHDLoaderRef()) : exp.get();
  }();
  for (auto _ : state) {
    auto value = ref.mapped<double>("g100/d05/a3");
    benchmark::DoNotOptimize(value.get());
  }
}
BENCHMARK(BM_HDLoaderMappedDouble);

void BM_HDLoaderAnchorFind(benchmark::State& state) {
  static const std::unordered_map<std::string, std::vector<unsigned char>> values = [] {
    std::unordered_map<std::string, std::vector<unsigned char>> out;
    std::string owner;
    Walk([&](const SHierarchyDataNode& n) {
      if (n.type == SHierarchyDataNode::DATASET) owner = n.strPath;
      if (n.type != SHierarchyDataNode::ATTRIBUTE) return;
      const unsigned char* p = tqcore::CUnsafeBufferReader(*n.pValue->buffer()).unsafeBytePtrAt(0);
      out.emplace(owner + "/" + n.strPath, std::vector<unsigned char>(p, p + 8));
    });
    return out;
  }();
  const std::string key = "g100/d05/a3";
  for (auto _ : state) {
    double value = 0;
    auto it = values.find(key);
    if (it != values.end()) std::memcpy(&value, it->second.data(), sizeof(value));
    benchmark::DoNotOptimize(value);
  }
}
BENCHMARK(BM_HDLoaderAnchorFind);

}  // namespace
