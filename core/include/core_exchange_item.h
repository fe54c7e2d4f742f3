#pragma once
// Base of objects kept in the process's exchange store and loaded back: carries the store's
// data handle of the item.
#include <cstdint>
#include <string>
#include "core_expected.h"
#include "core_export.h"

namespace tqcore {

class CProperties;

class TQCORE_API CExchangeItem {
 public:
  CExchangeItem();
  CExchangeItem(const CExchangeItem& other);
  CExchangeItem(CExchangeItem&& other) noexcept;
  virtual ~CExchangeItem();
  CExchangeItem& operator=(const CExchangeItem& other);
  CExchangeItem& operator=(CExchangeItem&& other) noexcept;

  virtual std::string exchangeItemType() = 0;
  virtual CExpected<bool> load() = 0;
  virtual CExpected<bool> save() = 0;
  virtual void setDrivingProperties(const CProperties& properties) = 0;

  uint32_t dataHandle() const;

 protected:
  void setDataHandle(const uint32_t& handle);

 private:
  struct Impl;
  Impl* m_pImpl;
};

// 32-bit identifiers with a deleted mark in bit 28; 0 is never valid.
class CSmartID {
 public:
  static constexpr uint32_t kDELETED = 0x10000000u;
  static void MarkDeleted(uint32_t& id) { id |= kDELETED; }
  static void UnmarkDeleted(uint32_t& id) { id &= ~kDELETED; }
  static bool IsDeleted(uint32_t id) { return (id & kDELETED) != 0; }
  static bool IsValid(uint32_t id) { return id != 0 && !IsDeleted(id); }
};

// Empty base of factory implementations.
class TQCORE_API CFactoryImpl {
 public:
  CFactoryImpl() = default;
  CFactoryImpl(const CFactoryImpl&) = default;
  CFactoryImpl(CFactoryImpl&&) = default;
  CFactoryImpl& operator=(const CFactoryImpl&) = default;
  CFactoryImpl& operator=(CFactoryImpl&&) = default;
  virtual ~CFactoryImpl() = default;
  virtual void* create(const std::string& kind) = 0;
  virtual void destroy(void* object) = 0;
};

}  // namespace tqcore
