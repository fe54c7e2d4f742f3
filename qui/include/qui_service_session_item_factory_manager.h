#pragma once
// Service that files the session-item factories by type name; it never creates, copies or
// deletes a factory. Misuse is a bug report; it returns no error values.
#include <functional>

#include "core_service.h"
#include "qui_export.h"

namespace tqqui {

class CSessionItemFactory;

class TQQUI_API CCSSessionItemFactoryManager : public tqcore::CCoreService {
 public:
  static const char* const kEV_FACTORY_ADDED;    // "CCSSessionItemFactoryManager::FctAdd"
  static const char* const kEV_FACTORY_REMOVED;  // "CCSSessionItemFactoryManager::FctRem"

  CCSSessionItemFactoryManager();
  ~CCSSessionItemFactoryManager() override;
  CCSSessionItemFactoryManager(const CCSSessionItemFactoryManager&) = delete;
  CCSSessionItemFactoryManager& operator=(const CCSSessionItemFactoryManager&) = delete;

  static const char* Type() { return "tqqui::CCSSessionItemFactoryManager"; }
  const char* type() const override { return Type(); }

  void registerFactoryFor(const char* pStrType, CSessionItemFactory& factory);
  void unregisterFactoryFor(const char* pStrType);
  // Exact, byte by byte.
  bool contains(const char* pStrType) const;
  CSessionItemFactory& factory(const char* pStrType);
  // Ascending byte order of type name.
  void enumerateFactories(const std::function<void(CSessionItemFactory&)>& fn);

 private:
  struct Impl;
  Impl* m_pImpl;
};

}  // namespace tqqui
