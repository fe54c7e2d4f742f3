#pragma once
// tqioh5::CH5NodeConverterSO: reads one dataset of an HDF5 file, in one read, into an image
// whose memory layout is the dataset's own.
#include <string>
#include <vector>

#include "acc_hd_node_converter.h"

namespace tqioh5 {

class CH5NodeConverterSO : public tqacc::CHDNodeConverter {
 public:
  CH5NodeConverterSO(tqacc::CHDNodeConverterFactory* pF, const char* pStrFN);
  ~CH5NodeConverterSO() override;
  std::string type() override { return "HDF5"; }
  std::vector<std::string> supportedFileTypes() override;
  std::string filename() override;
  std::string resourceName() override;
  // Once per converter ("Already used" after); the image goes to output, or stays in memory
  // for imageOf when output is null. options are not read.
  tqcore::CExpected<bool> convert(const char* pStrHDNodePath, const char* output, const char* options) override;
  tqcore::CExpected<tqacc::CImage2D> imageOf(const char* pStrHDNodePath, const char* output) override;

 private:
  struct Impl;
  Impl* m_pImpl = nullptr;
};

}  // namespace tqioh5
