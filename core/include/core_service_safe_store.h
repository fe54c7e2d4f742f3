#pragma once
// Service interface of a keyed store of byte buffers. The core's class is the null
// implementation: operations that can fail answer "NIL Service", the others false, null or
// nothing. A derived class can give the interface a working store.
#include <cstdint>
#include <functional>
#include "core_buffer.h"
#include "core_expected.h"
#include "core_export.h"
#include "core_service.h"

namespace tqcore {

class TQCORE_API CCSSafeStore : public CCoreService {
 public:
  CCSSafeStore() = default;
  ~CCSSafeStore() override;

  static const char* Type() { return "tqcore::CCSSafeStore"; }
  const char* type() const override { return Type(); }

  virtual void reset();
  virtual CExpected<bool> open(const char* pStrStoreName, const std::function<bool(CCSSafeStore&)>& callback);
  virtual const char* storeID() const;
  virtual CExpected<uint64_t> store(const char* pStrKey, const CBuffer& buffer);
  virtual bool contains(const char* pStrKey) const;
  virtual void enumerateKeys(const std::function<void(const char*)>& callback);
  virtual CExpected<uint64_t> load(const char* pStrKey, CBuffer& buffer);
  virtual CExpected<bool> close(const char* pStrStoreName);
};

}  // namespace tqcore
