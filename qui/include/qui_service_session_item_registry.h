#pragma once
// Service that owns the live session items by id, hands out ids, keeps the items taken out of
// use until it destroys them through their factories, and collects unreferenced items.
#include <cstdint>
#include <functional>

#include "core_expected.h"
#include "core_service.h"
#include "qui_export.h"

namespace tqqui {

class CSessionItem;

class TQQUI_API CCSSessionItemRegistry : public tqcore::CCoreService {
 public:
  static const char* const kEV_ITEM_ADDED;    // "CCSSessionItemRegistry::ItmAdd"
  static const char* const kEV_ITEM_REMOVED;  // "CCSSessionItemRegistry::ItmRem"
  // An item attached at least this long ago (steady clock) may be collected.
  static constexpr uint64_t kGC_AGE_NS = 10000000;

  CCSSessionItemRegistry();
  // Items still filed, live or waiting, are not destroyed.
  ~CCSSessionItemRegistry() override;
  CCSSessionItemRegistry(const CCSSessionItemRegistry&) = delete;
  CCSSessionItemRegistry& operator=(const CCSSessionItemRegistry&) = delete;

  static const char* Type() { return "tqqui::CCSSessionItemRegistry"; }
  const char* type() const override { return Type(); }

  // An invalid id is a bug report, not false.
  bool contains(unsigned id);
  uint64_t count() const;
  CSessionItem& itemByID(unsigned id);
  void enumerateItems(const std::function<void(unsigned)>& fn);
  void enumerateRemovedItems(const std::function<void(const CSessionItem&)>& fn);
  // Destroys the waiting items, then takes every live item without listener or client that was
  // attached at least kGC_AGE_NS ago out of use.
  void gc();

 protected:
  friend class CSessionItemCreator;
  unsigned allocateNextID();
  tqcore::CExpected<bool> itemAdd(CSessionItem& item);
  tqcore::CExpected<bool> itemRemove(unsigned id);
  // cleanup(), then the destroy of the factory registered for the item's type.
  void destroy(CSessionItem* item);

 private:
  struct Impl;
  Impl* m_pImpl;
};

}  // namespace tqqui
