#pragma once
// Service that owns every node of the session tree by identifier, in an active and a removed
// set. Removed nodes stay alive (identifiers resolve until the registry ends); the registry
// deletes every node it holds when it is destroyed.
#include <cstdint>
#include <functional>

#include "core_expected.h"
#include "core_service.h"
#include "qui_export.h"

namespace tqqui {

class CBasicTreeItem;

class TQQUI_API CCSBasicTreeItemRegistry : public tqcore::CCoreService {
 public:
  static const char* const kEV_ITEM_ADDED;    // "CCSBasicTreeItemRegistry::ItmAdd"
  static const char* const kEV_ITEM_REMOVED;  // "CCSBasicTreeItemRegistry::ItmRem"

  CCSBasicTreeItemRegistry();
  ~CCSBasicTreeItemRegistry() override;
  CCSBasicTreeItemRegistry(const CCSBasicTreeItemRegistry&) = delete;
  CCSBasicTreeItemRegistry& operator=(const CCSBasicTreeItemRegistry&) = delete;

  static const char* Type() { return "tqqui::CCSBasicTreeItemRegistry"; }
  const char* type() const override { return Type(); }

  // An invalid id is a bug report, not false.
  bool contains(unsigned id);
  uint64_t count() const;
  CBasicTreeItem& itemByID(unsigned id);
  void enumerateItems(const std::function<void(unsigned)>& fn);
  void enumerateRemovedItems(const std::function<void(const CBasicTreeItem&)>& fn);

 protected:
  friend class CBasicTreeItem;
  unsigned allocateNextID();
  tqcore::CExpected<bool> itemAdd(CBasicTreeItem& item);
  tqcore::CExpected<bool> itemRemove(unsigned id);

 private:
  struct Impl;
  Impl* m_pImpl;
};

}  // namespace tqqui
