#include "acc_hd_writer.h"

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

}  // namespace tqacc
