#pragma once
// CCSHDWriterFactoryRegistry: the process's registry of hierarchical-data writer factories
// (the family's shape is in acc_service_hd_registry_factory.h).
#include "acc_export.h"
#include "acc_hd_writer.h"
#include "acc_service_hd_registry_factory.h"

namespace tqacc {

extern template class TQACC_API CHDFactoryRegistry<CHDWriterFactory, CHDWriter>;

class TQACC_API CCSHDWriterFactoryRegistry : public CHDFactoryRegistry<CHDWriterFactory, CHDWriter> {
 public:
  CCSHDWriterFactoryRegistry();
  ~CCSHDWriterFactoryRegistry() override;

  static const char* Type() { return "tqacc::CCSHDWriterFactoryRegistry"; }
  const char* type() const override { return Type(); }
};

}  // namespace tqacc
