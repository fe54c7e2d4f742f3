#pragma once
// CCSHDInspectorFactoryRegistry: the process's registry of hierarchical-data inspector factories
// (the family's shape is in acc_service_hd_registry_factory.h).
#include "acc_export.h"
#include "acc_hd_inspector.h"
#include "acc_service_hd_registry_factory.h"

namespace tqacc {

extern template class TQACC_API CHDFactoryRegistry<CHDInspectorFactory, CHDInspector>;

class TQACC_API CCSHDInspectorFactoryRegistry : public CHDFactoryRegistry<CHDInspectorFactory, CHDInspector> {
 public:
  CCSHDInspectorFactoryRegistry();
  ~CCSHDInspectorFactoryRegistry() override;

  static const char* Type() { return "tqacc::CCSHDInspectorFactoryRegistry"; }
  const char* type() const override { return Type(); }
};

}  // namespace tqacc
