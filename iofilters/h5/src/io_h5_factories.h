#pragma once
// The plug-in's three factories, all named "HDF5" and accepting the same paths; each differs
// only in what it creates.
#include <string>

#include "acc_hd_inspector.h"
#include "acc_hd_node_converter.h"
#include "acc_hd_writer.h"

namespace tqioh5 {

bool AcceptsPath(const std::string& path);

// name, accepts and destroy of a factory whose objects are deleted through their virtual
// destructor.
template <typename TBase, typename TObject>
class CH5Factory : public TBase {
 public:
  std::string name() override { return "HDF5"; }
  bool accepts(const std::string& path) override { return AcceptsPath(path); }
  void destroy(TObject* pObject) override { delete pObject; }
};

class CHDIFactoryHDF5 : public CH5Factory<tqacc::CHDInspectorFactory, tqacc::CHDInspector> {
 public:
  tqacc::CHDInspector* create(const tqcore::CProperties& properties) override;
};

class CHDNCFactoryHDF5 : public CH5Factory<tqacc::CHDNodeConverterFactory, tqacc::CHDNodeConverter> {
 public:
  tqacc::CHDNodeConverter* create(const tqcore::CProperties& properties) override;
};

class CHDWFactoryHDF5 : public CH5Factory<tqacc::CHDWriterFactory, tqacc::CHDWriter> {
 public:
  tqacc::CHDWriter* create(const tqcore::CProperties& properties) override;
};

}  // namespace tqioh5
