#pragma once
// tqioh5::CH5InspectorSO: lists one HDF5 file as a stream of hierarchical-data nodes (groups,
// datasets with their storage description, attributes with their values).
#include <functional>
#include <string>
#include <vector>

#include "acc_hd_inspector.h"

namespace tqioh5 {

class CH5InspectorSO : public tqacc::CHDInspector {
 public:
  explicit CH5InspectorSO(tqacc::CHDInspectorFactory* pF) : tqacc::CHDInspector(pF) {}
  ~CH5InspectorSO() override = default;
  std::string type() override { return "HDF5"; }
  std::vector<std::string> supportedFileTypes() override;
  // Walks the objects, then the links; every node to callback (objects met by both walks
  // twice). "Could not open file", or "Could not walk file" when HDF5 ends a walk with an error.
  tqcore::CExpected<bool> inspect(const char* path,
                                  const std::function<bool(const tqacc::SHierarchyDataNode&)>& callback) override;
};

}  // namespace tqioh5
