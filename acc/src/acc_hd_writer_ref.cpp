#include "acc_hd_writer_ref.h"

#include "acc_hd_ref_impl.h"
#include "acc_service_hd_registry_writer_factory.h"
#include "core_abort.h"
#include "core_named_thread.h"
#include "core_trace.h"

TQ_TRACE_MODULE("acc_hd_writer_ref");

namespace tqacc {

template class CHDObjectRef<CHDWriter, CCSHDWriterFactoryRegistry>;

namespace {
// What a writer-requiring operation of a NIL handle hands out after its report returned.
SHierarchyDataNode& NilNode() {
  thread_local SHierarchyDataNode node;
  node = SHierarchyDataNode();
  return node;
}
}  // namespace

// Operations that need a writer.
#define TQACC_NEEDS_WRITER(...)                             \
  do {                                                      \
    if (nullptr == m_pObject) {                                  \
      TQ_BUG("nullptr == m_pW", "Access to a NIL writer"); \
      return __VA_ARGS__;                                   \
    }                                                       \
  } while (0)

CHDWriterRef::CHDWriterRef(CHDWriter* pW) : CHDObjectRef(pW) {
  TQ_TRACE_SCOPE("tqacc::CHDWriterRef::CHDWriterRef");
  if (nullptr == m_pObject) TQ_BUG("nullptr == m_pW", "Could not use a NULL HDW");
}

CHDWriterRef CHDWriterRef::Create(const char* pStrFSPath, const char* pStrDataType, const tqcore::CProperties& pro) {
  TQ_TRACE_SCOPE("tqacc::CHDWriterRef::Create");
  CHDWriter* p = detail::CreateThroughRegistry<CCSHDWriterFactoryRegistry, CHDWriter>(
      ___ct, "hnf.createFor(pStrFSPath,pStrDataType,pro)", pStrFSPath, pStrDataType, pro);
  if (nullptr == p) return CHDWriterRef();
  return CHDWriterRef(p);
}

uint32_t CHDWriterRef::id() const { return nullptr == m_pObject ? CHDWriter::kINVALID_ID : m_pObject->id(); }
std::string CHDWriterRef::type() const { return nullptr == m_pObject ? std::string() : m_pObject->type(); }
std::vector<std::string> CHDWriterRef::supportedFileTypes() const {
  return nullptr == m_pObject ? std::vector<std::string>() : m_pObject->supportedFileTypes();
}
std::vector<std::string> CHDWriterRef::supportedDirTypes() const {
  return nullptr == m_pObject ? std::vector<std::string>() : m_pObject->supportedDirTypes();
}
bool CHDWriterRef::isLittleEndianByteOrder() const { return nullptr != m_pObject && m_pObject->isLittleEndianByteOrder(); }
void CHDWriterRef::setLittleEndianByteOrder(bool littleEndian) {
  if (nullptr != m_pObject) m_pObject->setLittleEndianByteOrder(littleEndian);
}
tqcore::CProgressInfo CHDWriterRef::progressInfo() const {
  return nullptr == m_pObject ? tqcore::CProgressInfo() : m_pObject->progressInfo();
}
void CHDWriterRef::initialize() {
  if (nullptr != m_pObject) m_pObject->initialize();
}

SHierarchyDataNode& CHDWriterRef::nextNode() {
  TQ_TRACE_SCOPE("tqacc::CHDWriterRef::nextNode");
  TQACC_NEEDS_WRITER(NilNode());
  return m_pObject->nextNode();
}
SHierarchyDataNode& CHDWriterRef::nextNode(CHDWriter::NodeType type, const CImage2D& image) {
  TQ_TRACE_SCOPE("tqacc::CHDWriterRef::nextNode");
  TQACC_NEEDS_WRITER(NilNode());
  return m_pObject->nextNode(type, image);
}
SHierarchyDataNode& CHDWriterRef::nextNode(CHDWriter::NodeType type, const std::string& imagePath) {
  TQ_TRACE_SCOPE("tqacc::CHDWriterRef::nextNode");
  TQACC_NEEDS_WRITER(NilNode());
  return m_pObject->nextNode(type, imagePath);
}
SHierarchyDataNode& CHDWriterRef::nextNode(CHDWriter::NodeType type, uint64_t bufferId) {
  TQ_TRACE_SCOPE("tqacc::CHDWriterRef::nextNode");
  TQACC_NEEDS_WRITER(NilNode());
  return m_pObject->nextNode(type, bufferId);
}
tqcore::CExpected<bool> CHDWriterRef::pushNode(const SHierarchyDataNode& node) {
  TQ_TRACE_SCOPE("tqacc::CHDWriterRef::pushNode");
  TQACC_NEEDS_WRITER(TQ_ERROR("Access to a NIL writer"));
  return m_pObject->pushNode(node);
}
tqcore::CExpected<bool> CHDWriterRef::removeNode(const std::string& path, bool withChildren) {
  TQ_TRACE_SCOPE("tqacc::CHDWriterRef::removeNode");
  TQACC_NEEDS_WRITER(TQ_ERROR("Access to a NIL writer"));
  return m_pObject->removeNode(path, withChildren);
}
tqcore::CExpected<bool> CHDWriterRef::write(const char* path) {
  TQ_TRACE_SCOPE("tqacc::CHDWriterRef::write");
  TQACC_NEEDS_WRITER(TQ_ERROR("Access to a NIL writer"));
  return m_pObject->write(path);
}

std::future<bool> CHDWriterRef::asyncWrite(const char* path) {
  return detail::RunOnHDPool([this, target = std::string(path == nullptr ? "" : path)]() {
    TQ_TRACE_SCOPE("tqacc::CHDWriterRef::asyncWrite");
    const tqcore::CCoreNamedThread named(&___ct, "AsyncWriter", tqcore::CCoreNamedThread::kTYPE_WORKER);
    auto exp = write(target.c_str());
    if (exp.isError()) {
      ___ct.logE(nullptr, "%s", exp.error().message());
      return false;
    }
    return true;
  });
}

}  // namespace tqacc
