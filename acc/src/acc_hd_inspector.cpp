#include "acc_hd_inspector.h"

#include "core_abort.h"
#include "core_trace.h"

TQ_TRACE_MODULE("acc_hd_inspector");

namespace tqacc {

CHDInspectorFactory::CHDInspectorFactory() = default;
CHDInspectorFactory::~CHDInspectorFactory() = default;

CHDInspector::CHDInspector(CHDInspectorFactory* pF) : m_pFactory(pF) {
  TQ_TRACE_SCOPE("tqacc::CHDInspector::CHDInspector");
  TQ_BUG_IF(nullptr == pF, "Factory pointer is NULL");
}

CHDInspector::~CHDInspector() = default;

std::vector<std::string> CHDInspector::supportedFileTypes() { return {}; }
std::vector<std::string> CHDInspector::supportedDirTypes() { return {}; }

}  // namespace tqacc
