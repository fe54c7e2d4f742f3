#include "core_logger.h"

#include "core_trace.h"

TQ_TRACE_MODULE("core_logger");

namespace tqcore {

// Until the log file writer exists, no record is handed out and log calls go nowhere.
uint8_t CCSLogger::level() const { return m_level; }
void CCSLogger::setLevel(uint8_t level) { m_level = level; }

std::pair<CLogItem*, char*> CCSLogger::askForItem(const CCoreTrace&, const CCoreTraceModule&, uint8_t) {
  return {nullptr, nullptr};
}

void CCSLogger::enqueueForLogging(CLogItem*) {}

}  // namespace tqcore
