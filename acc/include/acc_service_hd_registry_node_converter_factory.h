#pragma once
// CCSHDNodeConverterFactoryRegistry: the process's registry of hierarchical-data node-converter factories
// (the family's shape is in acc_service_hd_registry_factory.h).
#include "acc_export.h"
#include "acc_hd_node_converter.h"
#include "acc_service_hd_registry_factory.h"

namespace tqacc {

extern template class TQACC_API CHDFactoryRegistry<CHDNodeConverterFactory, CHDNodeConverter>;

class TQACC_API CCSHDNodeConverterFactoryRegistry : public CHDFactoryRegistry<CHDNodeConverterFactory, CHDNodeConverter> {
 public:
  CCSHDNodeConverterFactoryRegistry();
  ~CCSHDNodeConverterFactoryRegistry() override;

  static const char* Type() { return "tqacc::CCSHDNodeConverterFactoryRegistry"; }
  const char* type() const override { return Type(); }
};

}  // namespace tqacc
