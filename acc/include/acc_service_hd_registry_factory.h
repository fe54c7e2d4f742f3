#pragma once
// tqacc::CHDFactoryRegistry<TFactory, TObject>: the shape shared by the registries of
// hierarchical-data inspector, node-converter and writer factories. Plug-ins add their
// factories (which get ids 1, 2, 3 ... in the order of addition, never reused) and remove them
// by id; createFor asks the factories in that order and lets the earliest that accepts a path
// create the object; destroy gives an object back to the factory that made it.
// The registry owns no factory and takes no lock: callers serialise changes against lookups.
// The members are compiled once, in each registry's own source.
#include <cstdint>
#include <functional>

#include "acc_export.h"
#include "core_expected.h"
#include "core_service.h"

namespace tqcore {
class CProperties;
}

namespace tqacc {

template <typename TFactory, typename TObject>
class CHDFactoryRegistry : public tqcore::CCoreService {
 public:
  ~CHDFactoryRegistry() override;
  CHDFactoryRegistry(const CHDFactoryRegistry&) = delete;
  CHDFactoryRegistry& operator=(const CHDFactoryRegistry&) = delete;

  // Gives the factory the next id and stores it; "No more ids" once the 32-bit ids are used up.
  tqcore::CExpected<bool> itemAdd(TFactory& factory);
  // Drops the factory (which lives on); an id not registered fails "Item does not exist".
  tqcore::CExpected<bool> itemRemove(const uint32_t& id);
  bool contains(const uint32_t& id) const;
  uint64_t count() const;
  TFactory* item(const uint32_t& id);
  const TFactory* item(const uint32_t& id) const;
  // Calls callback per id in ascending order (the order of addition) until one returns false
  // (then false); an empty callback or registry gives true.
  bool enumerate(const std::function<bool(const uint32_t&)>& callback) const;
  // An object made by the earliest added factory that accepts pStrFSPath, from a copy of pro
  // with "filename" = pStrFSPath and "filename-type" = pStrDataType ("" when null).
  tqcore::CExpected<TObject*> createFor(const char* pStrFSPath, const char* pStrDataType,
                                        const tqcore::CProperties& pro);
  // Hands the object to its own factory's destroy, registered or not.
  void destroy(TObject* pObject);

 protected:
  CHDFactoryRegistry();

 private:
  struct Impl;
  Impl* m_pImpl;
};

}  // namespace tqacc
