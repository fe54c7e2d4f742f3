#include "core_service_safe_store.h"

#include "core_trace.h"

TQ_TRACE_MODULE("core_service_safe_store");

namespace tqcore {

CCSSafeStore::~CCSSafeStore() = default;

void CCSSafeStore::reset() {}

CExpected<bool> CCSSafeStore::open(const char*, const std::function<bool(CCSSafeStore&)>&) {
  TQ_TRACE_SCOPE("tqcore::CCSSafeStore::open");
  return TQ_ERROR("NIL Service");
}

const char* CCSSafeStore::storeID() const { return nullptr; }

CExpected<uint64_t> CCSSafeStore::store(const char*, const CBuffer&) {
  TQ_TRACE_SCOPE("tqcore::CCSSafeStore::store");
  return TQ_ERROR("NIL Service");
}

bool CCSSafeStore::contains(const char*) const { return false; }

void CCSSafeStore::enumerateKeys(const std::function<void(const char*)>&) {}

CExpected<uint64_t> CCSSafeStore::load(const char*, CBuffer&) {
  TQ_TRACE_SCOPE("tqcore::CCSSafeStore::load");
  return TQ_ERROR("NIL Service");
}

CExpected<bool> CCSSafeStore::close(const char*) {
  TQ_TRACE_SCOPE("tqcore::CCSSafeStore::close");
  return TQ_ERROR("NIL Service");
}

}  // namespace tqcore
