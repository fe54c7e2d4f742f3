#include "acc_hd_node_converter.h"

#include "core_abort.h"
#include "core_trace.h"

TQ_TRACE_MODULE("acc_hd_node_converter");

namespace tqacc {

CHDNodeConverterFactory::CHDNodeConverterFactory() = default;
CHDNodeConverterFactory::~CHDNodeConverterFactory() = default;

CHDNodeConverter::CHDNodeConverter(CHDNodeConverterFactory* pF, const std::string& filename) : m_pFactory(pF) {
  TQ_TRACE_SCOPE("tqacc::CHDNodeConverter::CHDNodeConverter");
  (void)filename;
  TQ_BUG_IF(nullptr == pF, "Factory pointer is NULL");
}

CHDNodeConverter::~CHDNodeConverter() = default;

std::vector<std::string> CHDNodeConverter::supportedFileTypes() { return {}; }
std::vector<std::string> CHDNodeConverter::supportedDirTypes() { return {}; }

}  // namespace tqacc
