#include "acc_hd_writer_ref.h"

#include "acc_hd_ref_impl.h"
#include "acc_service_hd_registry_writer_factory.h"
#include "core_abort.h"
#include "core_named_thread.h"
#include "core_trace.h"

TQ_TRACE_MODULE("acc_hd_writer_ref");

namespace tqacc {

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
    if (nullptr == m_pW) {                                  \
      TQ_BUG("nullptr == m_pW", "Access to a NIL writer"); \
      return __VA_ARGS__;                                   \
    }                                                       \
  } while (0)

CHDWriterRef::CHDWriterRef(CHDWriter* pW) : m_pW(pW) {
  TQ_TRACE_SCOPE("tqacc::CHDWriterRef::CHDWriterRef");
  TQ_BUG_IF(nullptr == m_pW, "Could not use a NULL HDW");
}

CHDWriterRef::CHDWriterRef(CHDWriterRef&& oth) noexcept : m_pW(oth.m_pW) { oth.m_pW = nullptr; }

CHDWriterRef& CHDWriterRef::operator=(CHDWriterRef&& oth) noexcept {
  detail::MoveOwned<CCSHDWriterFactoryRegistry>(m_pW, oth.m_pW);
  return *this;
}

CHDWriterRef::~CHDWriterRef() { release(); }

void CHDWriterRef::release() {
  TQ_TRACE_SCOPE("tqacc::CHDWriterRef::release");
  detail::ReleaseThroughRegistry<CCSHDWriterFactoryRegistry>(m_pW);
}

CHDWriterRef CHDWriterRef::Create(const char* pStrFSPath, const char* pStrDataType, const tqcore::CProperties& pro) {
  TQ_TRACE_SCOPE("tqacc::CHDWriterRef::Create");
  CHDWriter* p = detail::CreateThroughRegistry<CCSHDWriterFactoryRegistry, CHDWriter>(
      ___ct, "hnf.createFor(pStrFSPath,pStrDataType,pro)", pStrFSPath, pStrDataType, pro);
  if (nullptr == p) return CHDWriterRef();
  return CHDWriterRef(p);
}

uint32_t CHDWriterRef::id() const { return nullptr == m_pW ? CHDWriter::kINVALID_ID : m_pW->id(); }
std::string CHDWriterRef::type() const { return nullptr == m_pW ? std::string() : m_pW->type(); }
std::vector<std::string> CHDWriterRef::supportedFileTypes() const {
  return nullptr == m_pW ? std::vector<std::string>() : m_pW->supportedFileTypes();
}
std::vector<std::string> CHDWriterRef::supportedDirTypes() const {
  return nullptr == m_pW ? std::vector<std::string>() : m_pW->supportedDirTypes();
}
bool CHDWriterRef::isLittleEndianByteOrder() const { return nullptr != m_pW && m_pW->isLittleEndianByteOrder(); }
void CHDWriterRef::setLittleEndianByteOrder(bool littleEndian) {
  if (nullptr != m_pW) m_pW->setLittleEndianByteOrder(littleEndian);
}
tqcore::CProgressInfo CHDWriterRef::progressInfo() const {
  return nullptr == m_pW ? tqcore::CProgressInfo() : m_pW->progressInfo();
}
void CHDWriterRef::initialize() {
  if (nullptr != m_pW) m_pW->initialize();
}

SHierarchyDataNode& CHDWriterRef::nextNode() {
  TQ_TRACE_SCOPE("tqacc::CHDWriterRef::nextNode");
  TQACC_NEEDS_WRITER(NilNode());
  return m_pW->nextNode();
}
SHierarchyDataNode& CHDWriterRef::nextNode(CHDWriter::NodeType type, const CImage2D& image) {
  TQ_TRACE_SCOPE("tqacc::CHDWriterRef::nextNode");
  TQACC_NEEDS_WRITER(NilNode());
  return m_pW->nextNode(type, image);
}
SHierarchyDataNode& CHDWriterRef::nextNode(CHDWriter::NodeType type, const std::string& imagePath) {
  TQ_TRACE_SCOPE("tqacc::CHDWriterRef::nextNode");
  TQACC_NEEDS_WRITER(NilNode());
  return m_pW->nextNode(type, imagePath);
}
SHierarchyDataNode& CHDWriterRef::nextNode(CHDWriter::NodeType type, uint64_t bufferId) {
  TQ_TRACE_SCOPE("tqacc::CHDWriterRef::nextNode");
  TQACC_NEEDS_WRITER(NilNode());
  return m_pW->nextNode(type, bufferId);
}
tqcore::CExpected<bool> CHDWriterRef::pushNode(const SHierarchyDataNode& node) {
  TQ_TRACE_SCOPE("tqacc::CHDWriterRef::pushNode");
  TQACC_NEEDS_WRITER(TQ_ERROR("Access to a NIL writer"));
  return m_pW->pushNode(node);
}
tqcore::CExpected<bool> CHDWriterRef::removeNode(const std::string& path, bool withChildren) {
  TQ_TRACE_SCOPE("tqacc::CHDWriterRef::removeNode");
  TQACC_NEEDS_WRITER(TQ_ERROR("Access to a NIL writer"));
  return m_pW->removeNode(path, withChildren);
}
tqcore::CExpected<bool> CHDWriterRef::write(const char* path) {
  TQ_TRACE_SCOPE("tqacc::CHDWriterRef::write");
  TQACC_NEEDS_WRITER(TQ_ERROR("Access to a NIL writer"));
  return m_pW->write(path);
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
