#include "core_logger.h"

#include <mutex>

#include "core_trace.h"

TQ_TRACE_MODULE("core_logger");

namespace tqcore {

namespace {
std::mutex gSinkLock;
CCSLogger::Sink gSink;
constexpr uint32_t kTextCapacity = 1024;

// One record per thread: it is asked for, filled and handed back on the same thread.
struct SThreadItem {
  CLogItem item;
  char text[kTextCapacity];
};
thread_local SThreadItem tItem;
}  // namespace

uint8_t CCSLogger::level() const { return m_level; }
void CCSLogger::setLevel(uint8_t level) { m_level = level; }

void CCSLogger::setSink(const Sink& sink) {
  std::lock_guard<std::mutex> guard(gSinkLock);
  gSink = sink;
}

std::pair<CLogItem*, char*> CCSLogger::askForItem(const CCoreTrace&, const CCoreTraceModule&, uint8_t level) {
  {
    std::lock_guard<std::mutex> guard(gSinkLock);
    if (!gSink) return {nullptr, nullptr};
  }
  tItem.item.size = level | (kTextCapacity << 8);
  tItem.text[0] = '\0';
  return {&tItem.item, tItem.text};
}

void CCSLogger::enqueueForLogging(CLogItem* item) {
  if (item == nullptr) return;
  std::lock_guard<std::mutex> guard(gSinkLock);
  const char* text = item == &tItem.item ? tItem.text : "";
  if (gSink) gSink(static_cast<uint8_t>(item->size & 0xFFu), text);
}

}  // namespace tqcore
