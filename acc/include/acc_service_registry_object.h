#pragma once
// tqacc::CCSObjectRegistry: the one contract of the services that keep process-wide objects
// under numeric ids 1, 2, 3 ... (never handed out twice) and, optionally, under names, so that
// components pass an id or a name instead of the object. Members differ only in their traits:
// value store (owned, moved in) or pointer store (the caller's object), what item() returns,
// whether itemAdd hands out ids, a name index, a lock and clear().
//
// Adding a member is one declaration in the member's own header, after including the item's
// header, plus one line in its source file (the member's trace module):
//
//   // acc_service_registry_image2d.h
//   TQACC_OBJECT_REGISTRY(CCSImage2DRegistry, "acc_service_registry_image2d", tqacc::CImage2D,
//                         kREG_ITEM_COPY | kREG_LOCKED | kREG_CLEAR);
//   // acc_service_registry_image2d.cpp
//   #include "acc_service_registry_object_inlines.h"
//   TQACC_OBJECT_REGISTRY_INSTANCE(CCSImage2DRegistry);
//
// (inside namespace tqacc in both files).
//
// The item type provides id() and setID(const Id&) (Id is what id() returns); a value store
// also needs a move constructor, a default constructor and, for kREG_ITEM_COPY, a copy.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "acc_export.h"
#include "core_expected.h"
#include "core_service.h"
#include "core_trace.h"

namespace tqacc {

enum ERegistryTraits : unsigned {
  kREG_VALUE_REF = 0,       // items moved in and owned; item() gives a mutable reference
  kREG_ITEM_COPY = 1u << 0, // items moved in and owned; item() (const) gives a copy
  kREG_POINTER = 1u << 1,   // the caller's object kept by address, never owned; item() gives it or null
  kREG_ADD_BOOL = 1u << 2,  // itemAdd gives bool; the new id is read back from the item
  kREG_OWN_KEYS = 1u << 3,  // no counter: the item's own id is its key (itemAdd gives bool)
  kREG_NO_INDEX = 1u << 4,  // no name index (no index, indexAdd, indexRemove, list enumerate)
  kREG_LOCKED = 1u << 5,    // one mutex around every operation but clear and enumerate
  kREG_CLEAR = 1u << 6,     // clear() empties the store and the index (the counter goes on)
};

// Traits: a struct with kType (type string), kModule (trace module), Item and kTraits, made by
// TQACC_OBJECT_REGISTRY.
template <typename Traits>
class TQACC_API CCSObjectRegistry : public tqcore::CCoreService {
  using T = typename Traits::Item;
  static constexpr unsigned kTraits = Traits::kTraits;
  static constexpr bool kPointer = (kTraits & kREG_POINTER) != 0;
  static constexpr bool kCopy = !kPointer && (kTraits & kREG_ITEM_COPY) != 0;
  static constexpr bool kRef = !kPointer && !kCopy;
  static constexpr bool kNamed = (kTraits & kREG_NO_INDEX) == 0;
  static constexpr bool kClear = (kTraits & kREG_CLEAR) != 0;

 public:
  using Id = std::decay_t<decltype(std::declval<const T&>().id())>;
  using AddResult = std::conditional_t<(kTraits & (kREG_ADD_BOOL | kREG_OWN_KEYS)) != 0, bool, Id>;

  CCSObjectRegistry();
  ~CCSObjectRegistry() override;
  CCSObjectRegistry(const CCSObjectRegistry&) = delete;
  CCSObjectRegistry& operator=(const CCSObjectRegistry&) = delete;

  static const char* Type() { return Traits::kType; }
  const char* type() const override { return Type(); }

  // Gives the item the next id and stores it (value stores leave item moved-from); the id is
  // spent even when storing fails ("Item exists"), and "No more ids" once the counter is full.
  tqcore::CExpected<AddResult> itemAdd(T& item);
  // Forgets the entry (a value store destroys the item); names of the id stay.
  tqcore::CExpected<bool> itemRemove(const Id& id);
  // A missing id: the bug report "No item in registry" (value stores; check contains first).
  T item(const Id& id) const requires kCopy;
  // The reference outlives the lock: no other thread may remove that item meanwhile.
  T& item(const Id& id) requires kRef;
  T* item(const Id& id) requires kPointer;
  const T* item(const Id& id) const requires kPointer;
  bool contains(const Id& id) const;
  uint64_t count() const;
  // Appends (name, id) per indexed name after what names holds. Unlocked.
  void enumerate(std::vector<std::pair<std::string, Id>>& names) const requires kNamed;
  // Calls callback per stored id until it returns false (then false). Unlocked: the callback
  // may call locked operations but must not add or remove items.
  bool enumerate(const std::function<bool(const Id&)>& callback) const;
  // The id the name maps to, 0 when it is not indexed.
  Id index(const std::string& name) const requires kNamed;
  // "Already here" for an indexed name, even with the same id; the id is not checked.
  tqcore::CExpected<bool> indexAdd(const std::string& name, Id id) requires kNamed;
  tqcore::CExpected<bool> indexRemove(const std::string& name) requires kNamed;
  // Unlocked: no other thread may use the registry meanwhile.
  void clear() requires kClear;

 private:
  struct Impl;
  static tqcore::CCoreTraceModule& TraceModule();
  Impl* m_pImpl;
};

}  // namespace tqacc

// Declares the member Name (type string "tqacc::Name") and the library's one instance of it.
#define TQACC_OBJECT_REGISTRY(Name, module, ItemType, traits)                 \
  struct TQACC_API Name##Traits {                                                \
    static constexpr const char* kType = "tqacc::" #Name;                    \
    static constexpr const char* kModule = module;                           \
    using Item = ItemType;                                                   \
    static constexpr unsigned kTraits = (traits);                            \
  };                                                                         \
  using Name = ::tqacc::CCSObjectRegistry<Name##Traits>;                     \
  extern template class ::tqacc::CCSObjectRegistry<Name##Traits>
