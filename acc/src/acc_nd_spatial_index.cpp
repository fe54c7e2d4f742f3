#include "acc_nd_spatial_index.h"

#include <mutex>
#include <string>
#include <unordered_map>

#include "core_abort.h"
#include "core_property_io.h"
#include "core_trace.h"

TQ_TRACE_MODULE("acc_nd_spatial_index");

namespace tqacc {

namespace {

// The index handed out when none can be made: every query fails with "NIL".
class CNDSpatialIndexNIL final : public CNDSpatialIndex {
 public:
  void clear() override {}
  void build() override {}
  void shrink() override {}
  tqcore::CExpected<bool> add(const std::vector<float>&, uint64_t) override { return Nil(); }
  tqcore::CExpected<bool> add(const std::vector<double>&, uint64_t) override { return Nil(); }
  tqcore::CExpected<bool> add(const double*, uint64_t, uint64_t) override { return Nil(); }
  tqcore::CExpected<unsigned long long> knnSearch(const std::vector<float>&, uint64_t, std::vector<uint64_t>&,
                                                  std::vector<float>&) override {
    return NilSearch();
  }
  tqcore::CExpected<unsigned long long> knnSearch(const std::vector<double>&, uint64_t, std::vector<uint64_t>&,
                                                  std::vector<double>&) override {
    return NilSearch();
  }
  tqcore::CExpected<unsigned long long> knnSearch(const double*, uint64_t, uint64_t, std::vector<uint64_t>&,
                                                  std::vector<double>&) override {
    return NilSearch();
  }
  std::string typeName() const override { return std::string(); }
  CNDSpatialIndex* createInstance(const tqcore::CProperties&) override { return nullptr; }
  void destroyInstance(CNDSpatialIndex*) override {}

 private:
  static tqcore::CError Nil() {
    TQ_TRACE_SCOPE("tqacc::CNDSpatialIndexNIL::add");
    return TQ_ERROR("NIL");
  }
  static tqcore::CError NilSearch() {
    TQ_TRACE_SCOPE("tqacc::CNDSpatialIndexNIL::knnSearch");
    return TQ_ERROR("NIL");
  }
};

// The library's one NIL index, built at load right after the module's trace record.
CNDSpatialIndexNIL gNil;

// Type name to prototype; the prototypes belong to their providers. Built on first use.
struct STable {
  std::mutex lock;
  std::unordered_map<std::string, CNDSpatialIndex*> map;
  STable() {
    map.max_load_factor(1.0f);
    map.rehash(8);
  }
};

STable& Table() {
  static STable table;
  return table;
}

}  // namespace

CNDSpatialIndex& CNDSpatialIndex::Create(const tqcore::CProperties& properties) {
  TQ_TRACE_SCOPE("tqacc::CNDSpatialIndex::Create");
  const std::string type = tqcore::PGet<std::string>(properties, "type", std::string("KNN"));
  const uint64_t nDimensions = tqcore::PGet<uint64_t>(properties, "ndimensions", 0);
  if (0 == nDimensions) return gNil;
  auto found = ImplementationForType(type);
  if (found.isError()) {
    (void)found.error();
    return gNil;
  }
  CNDSpatialIndex* pProto = found.get();
  if (nullptr == pProto) {
    TQ_BUG("nullptr == pProto", "Prototype pointer is NULL");
    return gNil;
  }
  CNDSpatialIndex* pInstance = pProto->createInstance(properties);
  if (nullptr == pInstance) {
    TQ_BUG("nullptr == pInstance", "Instance cannot be NULL");
    return gNil;
  }
  return *pInstance;
}

void CNDSpatialIndex::Destroy(CNDSpatialIndex& index) {
  TQ_TRACE_SCOPE("tqacc::CNDSpatialIndex::Destroy");
  if (index.isNIL()) return;
  auto exp = ImplementationForType(index.typeName());
  if (exp.isError()) {
    const tqcore::CError& error = exp.error();
    TQ_BUG("exp.isError()", error.message());
    return;
  }
  CNDSpatialIndex* pProto = exp.get();
  if (nullptr == pProto) {
    TQ_BUG("nullptr == pProto", "Prototype pointer is NULL");
    return;
  }
  pProto->destroyInstance(&index);
}

tqcore::CExpected<CNDSpatialIndex*> CNDSpatialIndex::ImplementationForType(const std::string& type) {
  TQ_TRACE_SCOPE("tqacc::CNDSpatialIndex::ImplementationForType");
  STable& table = Table();
  CNDSpatialIndex* pItem = nullptr;
  {
    std::lock_guard<std::mutex> lock(table.lock);
    auto found = table.map.find(type);
    if (found == table.map.end()) return TQ_ERROR("Unknown type");
    pItem = found->second;
  }
  TQ_BUG_IF(nullptr == pItem, "Item in map cannot be NULL");
  return pItem;
}

tqcore::CExpected<bool> CNDSpatialIndex::RegisterImplementationForType(const std::string& type,
                                                                       CNDSpatialIndex* pIndex) {
  TQ_TRACE_SCOPE("tqacc::CNDSpatialIndex::RegisterImplementationForType");
  if (nullptr == pIndex) {
    TQ_BUG("nullptr == pIndex", "Item in map cannot be NULL");
    return TQ_ERROR("Item in map cannot be NULL");
  }
  if (type.empty()) return TQ_ERROR("Invalid type specified");
  STable& table = Table();
  std::lock_guard<std::mutex> lock(table.lock);
  if (!table.map.emplace(type, pIndex).second) return TQ_ERROR("Already registered");
  return true;
}

void CNDSpatialIndex::UnregisterImplementationForType(const std::string& type) {
  TQ_TRACE_SCOPE("tqacc::CNDSpatialIndex::UnregisterImplementationForType");
  STable& table = Table();
  std::lock_guard<std::mutex> lock(table.lock);
  table.map.erase(type);
}

}  // namespace tqacc
