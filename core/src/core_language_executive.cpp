#include "core_language_executive.h"

#include <new>

#include "core_abort.h"
#include "core_buffer_disk.h"
#include "core_buffer_heap.h"
#include "core_buffer_writer.h"
#include "core_properties.h"
#include "core_service.h"
#include "core_trace.h"

TQ_TRACE_MODULE("core_language_executive");

namespace tqcore {

namespace {
constexpr uint64_t kInitialCodeCapacity = 4096;
}

struct CLanguageExecutive::Impl {
  CProperties properties;
  bool nil = true;
  CHeapBuffer code;
  std::string filename;
};

CLanguageExecutive::CLanguageExecutive() : m_pImpl(new (std::nothrow) Impl) {
  TQ_TRACE_SCOPE("tqcore::CLanguageExecutive::CLanguageExecutive");
  if (nullptr == m_pImpl) {
    TQ_BUG("nullptr == m_pImpl", "Could not allocate IMPL");
    return;
  }
  m_pImpl->code = CHeapBuffer::Create(kInitialCodeCapacity, 0, ___ct, __LINE__);
}

CLanguageExecutive::~CLanguageExecutive() {
  delete m_pImpl;
  m_pImpl = nullptr;
}

const char* CLanguageExecutive::StatusToString(Status status) {
  switch (status) {
    case kLOADING: return "LOADING";
    case kREADY: return "READY";
    case kRUNNING: return "RUNNING";
    case kWAITING: return "WAITING";
    case kCRASHED: return "CRASHED";
    default: return "UNDEFINED";
  }
}

bool CLanguageExecutive::isNIL() const {
  TQ_TRACE_SCOPE("tqcore::CLanguageExecutive::isNIL");
  TQ_SERVICE_NEED_IMPL(true);
  return m_pImpl->nil;
}

void CLanguageExecutive::setNIL(bool nil) {
  TQ_TRACE_SCOPE("tqcore::CLanguageExecutive::setNIL");
  TQ_SERVICE_NEED_IMPL();
  m_pImpl->nil = nil;
}

std::string CLanguageExecutive::filename() const {
  TQ_TRACE_SCOPE("tqcore::CLanguageExecutive::filename");
  TQ_SERVICE_NEED_IMPL(std::string());
  return m_pImpl->filename;
}

void CLanguageExecutive::clearFilename() {
  TQ_TRACE_SCOPE("tqcore::CLanguageExecutive::clearFilename");
  TQ_SERVICE_NEED_IMPL();
  m_pImpl->filename.clear();
}

const CBuffer& CLanguageExecutive::codeBuffer() const {
  TQ_TRACE_SCOPE("tqcore::CLanguageExecutive::codeBuffer");
  if (nullptr == m_pImpl) {
    TQ_BUG("nullptr == m_pImpl", "Implementation is NULL");
    static const CBuffer nil;
    return nil;
  }
  return m_pImpl->code;
}

CProperties& CLanguageExecutive::properties() {
  TQ_TRACE_SCOPE("tqcore::CLanguageExecutive::properties");
  if (nullptr == m_pImpl) {
    TQ_BUG("nullptr == m_pImpl", "Implementation is NULL");
    std::abort();  // no set to hand out
  }
  return m_pImpl->properties;
}

const CProperties& CLanguageExecutive::properties() const {
  return const_cast<CLanguageExecutive*>(this)->properties();
}

CExpected<bool> CLanguageExecutive::load(const CBuffer& buffer) {
  TQ_TRACE_SCOPE("tqcore::CLanguageExecutive::load");
  TQ_SERVICE_NEED_IMPL(TQ_ERROR("Implementation is NULL"));
  if (buffer.isNIL()) return TQ_ERROR("NIL buffer as input");
  m_pImpl->code = CHeapBuffer::FromBuffer(buffer, 0, ___ct, __LINE__);
  if (m_pImpl->code.isNIL()) return TQ_ERROR("Allocation error");
  ___ct.logN(nullptr, "[LANGUAGE-EXECUTIVE]: Buffer loaded (%zu bytes)",
             static_cast<size_t>(m_pImpl->code.countInBytes()));
  return true;
}

CExpected<bool> CLanguageExecutive::loadFromFile(const std::string& filename) {
  TQ_TRACE_SCOPE("tqcore::CLanguageExecutive::loadFromFile");
  TQ_SERVICE_NEED_IMPL(TQ_ERROR("Implementation is NULL"));
  m_pImpl->filename = filename;
  if (filename.empty()) return TQ_ERROR("Empty filename");
  CDiskBuffer disk;
  auto mapped = disk.activate(filename.c_str(), CDiskBuffer::kDISK_OPEN_READ_ONLY, 0, 0);
  if (mapped.isError()) {
    const std::string reason = mapped.error().messageOnly();
    return TQ_ERROR(CError::ErrorFormat("Cannot map file %s (%s)", filename.c_str(), reason.c_str()));
  }
  return load(disk);
}

CExpected<uint64_t> CLanguageExecutive::runFromFile(const std::string& filename, RunMode mode) {
  TQ_TRACE_SCOPE("tqcore::CLanguageExecutive::runFromFile");
  TQ_SERVICE_NEED_IMPL(TQ_ERROR("Implementation is NULL"));
  m_pImpl->filename = filename;
  if (filename.empty()) return TQ_ERROR("Empty filename");
  clearInternalBuffers();
  auto loaded = loadFromFile(filename);
  if (loaded.isError()) return loaded.error();
  return run(mode);
}

CExpected<uint64_t> CLanguageExecutive::runFromString(const std::string& code, RunMode mode) {
  TQ_TRACE_SCOPE("tqcore::CLanguageExecutive::runFromString");
  TQ_SERVICE_NEED_IMPL(TQ_ERROR("Implementation is NULL"));
  m_pImpl->filename.clear();
  if (code.empty()) return TQ_ERROR("Empty string as input");
  clearInternalBuffers();
  auto loaded = load(CBuffer::AssumeInside(code.data(), code.size(), code.size()));
  if (loaded.isError()) return loaded.error();
  return run(mode);
}

void CLanguageExecutive::clearInternalBuffers() {
  TQ_TRACE_SCOPE("tqcore::CLanguageExecutive::clearInternalBuffers");
  TQ_SERVICE_NEED_IMPL();
  if (m_pImpl->code.isNIL()) return;
  CBufferWriter writer(m_pImpl->code);
  writer.clear();
  writer.zeroize();
  ___ct.logN(nullptr, "[LANGUAGE-EXECUTIVE]: Internal buffers cleared (actual capacity is %zu bytes).",
             static_cast<size_t>(m_pImpl->code.capacityInBytes()));
}

void CLanguageExecutive::shutdown() {}

}  // namespace tqcore
