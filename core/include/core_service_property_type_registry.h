#pragma once
// Reserved service identity for a registry of property types; the type table in use is
// CTypes. Nothing registers it.
#include "core_export.h"
#include "core_service.h"

namespace tqcore {

class TQCORE_API CCSPropertyTypeRegistry : public CCoreService {
 public:
  CCSPropertyTypeRegistry();
  ~CCSPropertyTypeRegistry() override;
  CCSPropertyTypeRegistry(const CCSPropertyTypeRegistry&) = delete;
  CCSPropertyTypeRegistry& operator=(const CCSPropertyTypeRegistry&) = delete;

  static const char* Type() { return "tqcore::CCSPropertyTypeRegistry"; }
  const char* type() const override { return Type(); }

 private:
  struct Impl;
  Impl* m_pImpl;
};

}  // namespace tqcore
