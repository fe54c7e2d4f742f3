#pragma once
// tqioh5::CH5WriterSO: the hierarchical-data writer of HDF5 files. Callers take node records
// (nextNode), fill and push them, and write them all into one file in ascending path order.
#include <string>
#include <vector>

#include "acc_hd_writer.h"

namespace tqcore {
class CProperties;
}

namespace tqioh5 {

class CH5WriterSO : public tqacc::CHDWriter {
 public:
  // "create_file" (default true): build a new file; false: add to an existing one.
  CH5WriterSO(tqacc::CHDWriterFactory* pF, const tqcore::CProperties& properties);
  ~CH5WriterSO() override;
  std::string type() override { return "HDF5"; }
  std::vector<std::string> supportedFileTypes() override;
  void initialize() override;
  tqacc::SHierarchyDataNode& nextNode(NodeType type, uint64_t bufferId) override;
  tqacc::SHierarchyDataNode& nextNode(NodeType type, const std::string& imagePath) override;
  tqacc::SHierarchyDataNode& nextNode(NodeType type, const tqacc::CImage2D& image) override;
  tqacc::SHierarchyDataNode& nextNode() override;
  tqcore::CExpected<bool> pushNode(const tqacc::SHierarchyDataNode& node) override;
  tqcore::CExpected<bool> removeNode(const std::string& path, bool withChildren) override;
  tqcore::CExpected<bool> write(const char* path) override;

  struct Impl;

 private:
  Impl* m_pImpl = nullptr;
};

}  // namespace tqioh5
