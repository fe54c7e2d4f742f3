#include "acc_hd_writer.h"

#include <atomic>

#include "core_abort.h"
#include "core_trace.h"

TQ_TRACE_MODULE("acc_hd_writer");

namespace tqacc {

CHDWriterFactory::CHDWriterFactory() = default;
CHDWriterFactory::~CHDWriterFactory() = default;

CHDWriter::CHDWriter(CHDWriterFactory* pF) : m_pFactory(pF) {
  TQ_TRACE_SCOPE("tqacc::CHDWriter::CHDWriter");
  TQ_BUG_IF(nullptr == pF, "Factory pointer is NULL");
}

CHDWriter::~CHDWriter() = default;

std::vector<std::string> CHDWriter::supportedFileTypes() { return {}; }
std::vector<std::string> CHDWriter::supportedDirTypes() { return {}; }

tqcore::CProgressInfo CHDWriter::progressInfo() const {
  auto& record = const_cast<tqcore::CProgressInfo&>(m_progress);
  tqcore::CProgressInfo copy;
  copy.uStageID = std::atomic_ref<uint32_t>(record.uStageID).load(std::memory_order_relaxed);
  copy.uProgressTotal = std::atomic_ref<uint64_t>(record.uProgressTotal).load(std::memory_order_relaxed);
  copy.uProgressCur = std::atomic_ref<uint64_t>(record.uProgressCur).load(std::memory_order_relaxed);
  return copy;
}

void CHDWriter::setProgressStatus(Status status) {
  std::atomic_ref<uint32_t>(m_progress.uStageID).store(status, std::memory_order_relaxed);
}
void CHDWriter::setProgressTotal(uint64_t total) {
  std::atomic_ref<uint64_t>(m_progress.uProgressTotal).store(total, std::memory_order_relaxed);
}
void CHDWriter::setProgressDone(uint64_t done) {
  std::atomic_ref<uint64_t>(m_progress.uProgressCur).store(done, std::memory_order_relaxed);
}

const char* CHDWriter::StatusToString(Status status) {
  static constexpr const char* kNames[] = {"UNDEFINED", "INITIALIZED", "WRITING", "WRITTEN", "ERROR"};
  return static_cast<unsigned>(status) < 5 ? kNames[status] : "UNKNOWN";
}

}  // namespace tqacc
