#include "core_mapped_file.h"

#include <cstring>

#include "core_mapped_file_impl.h"

TQ_TRACE_MODULE("core_mapped_file");

namespace tqcore {

CMappedFile::CMappedFile() : m_pImpl(nullptr), m_strFilename{}, m_szFileSize(0), m_bOpen(false), m_bMapped(false), m_szPageSize(0) {
  TQ_TRACE_SCOPE("tqcore::CMappedFile::CMappedFile");
  m_pImpl = Impl::Create(this);
  TQ_BUG_IF(nullptr == m_pImpl, "Implementation is NULL");
}

CMappedFile::CMappedFile(const char* pStrFilename) : CMappedFile() {
  TQ_TRACE_SCOPE("tqcore::CMappedFile::CMappedFile");
  TQ_BUG_IF(nullptr == pStrFilename, "Filename pointer is NULL");
  copyName(pStrFilename);
}

CMappedFile::CMappedFile(CMappedFile&& other)
    : m_pImpl(nullptr), m_strFilename{}, m_szFileSize(0), m_bOpen(false), m_bMapped(false), m_szPageSize(0) {
  TQ_TRACE_SCOPE("tqcore::CMappedFile::CMappedFile");
  if (nullptr == other.m_pImpl) TQ_BUG("nullptr == m_pImpl", "Implementation is NULL");
  takeOver(other);
}

CMappedFile& CMappedFile::operator=(CMappedFile&& other) {
  TQ_TRACE_SCOPE("tqcore::CMappedFile::operator =");
  if (this == &other) return *this;
  if (m_pImpl) {
    m_pImpl->close();
    Impl::Dispose(m_pImpl);
    m_pImpl = nullptr;
  }
  if (nullptr == other.m_pImpl) TQ_BUG("nullptr == m_pImpl", "Implementation is NULL");
  takeOver(other);
  return *this;
}

CMappedFile::~CMappedFile() {
  if (m_pImpl) {
    m_pImpl->close();
    Impl::Dispose(m_pImpl);
  }
}

void CMappedFile::takeOver(CMappedFile& other) {
  m_pImpl = other.m_pImpl;
  if (m_pImpl) m_pImpl->setObject(this);
  std::memcpy(m_strFilename, other.m_strFilename, sizeof(m_strFilename));
  m_szFileSize = other.m_szFileSize;
  m_bNameTooLong = other.m_bNameTooLong;
  m_bOpen = other.m_bOpen;
  m_bMapped = other.m_bMapped;
  m_szPageSize = other.m_szPageSize;
  other.m_pImpl = nullptr;
  other.m_szFileSize = 0;
  other.m_bOpen = false;
  other.m_bMapped = false;
  other.m_szPageSize = 0;
}

// Names longer than the field are kept cut to its 1023 characters, but opening or creating
// under such a name is an error ("File name too long"): the cut name is another file. An
// empty name is accepted here; opening or creating under it is an error.
void CMappedFile::copyName(const char* pStrFilename) {
  std::memset(m_strFilename, 0, sizeof(m_strFilename));
  m_bNameTooLong = ::strnlen(pStrFilename, sizeof(m_strFilename)) >= sizeof(m_strFilename);
  std::strncpy(m_strFilename, pStrFilename, sizeof(m_strFilename) - 1);
}

void CMappedFile::setFilename(const char* pStrFilename) {
  TQ_TRACE_SCOPE("tqcore::CMappedFile::setFilename");
  TQ_BUG_IF(nullptr == pStrFilename, "Filename pointer is NULL");
  if (nullptr == pStrFilename) return;
  close();
  copyName(pStrFilename);
}

CExpected<bool> CMappedFile::open(OpenMode mode) {
  TQ_TRACE_SCOPE("tqcore::CMappedFile::open");
  TQ_BUG_IF(nullptr == m_pImpl, "Implementation is NULL");
  if (nullptr == m_pImpl) return TQ_ERROR("Implementation is NULL");
  return m_pImpl->open(mode);
}

CExpected<bool> CMappedFile::create(uint64_t szSize, uint32_t uMode) {
  TQ_TRACE_SCOPE("tqcore::CMappedFile::create");
  TQ_BUG_IF(nullptr == m_pImpl, "Implementation is NULL");
  if (nullptr == m_pImpl) return TQ_ERROR("Implementation is NULL");
  return m_pImpl->create(szSize, uMode);
}

CExpected<void*> CMappedFile::map(uint64_t szOffset, uint64_t szSize) {
  TQ_TRACE_SCOPE("tqcore::CMappedFile::map");
  TQ_BUG_IF(nullptr == m_pImpl, "Implementation is NULL");
  if (nullptr == m_pImpl) return TQ_ERROR("Implementation is NULL");
  return m_pImpl->map(szOffset, szSize);
}

CExpected<bool> CMappedFile::unmap(void* pAddr, uint64_t szSize) {
  TQ_TRACE_SCOPE("tqcore::CMappedFile::unmap");
  TQ_BUG_IF(nullptr == m_pImpl, "Implementation is NULL");
  if (nullptr == m_pImpl) return TQ_ERROR("Implementation is NULL");
  return m_pImpl->unmap(pAddr, szSize);
}

CExpected<bool> CMappedFile::flush(void* pAddr, uint64_t szSize, uint32_t uChunks, const ProgressFn& progress) {
  TQ_TRACE_SCOPE("tqcore::CMappedFile::flush");
  TQ_BUG_IF(nullptr == m_pImpl, "Implementation is NULL");
  if (nullptr == m_pImpl) return TQ_ERROR("Implementation is NULL");
  return m_pImpl->flush(pAddr, szSize, uChunks, progress);
}

void CMappedFile::close() {
  TQ_TRACE_SCOPE("tqcore::CMappedFile::close");
  TQ_BUG_IF(nullptr == m_pImpl, "Implementation is NULL");
  if (m_pImpl) m_pImpl->close();
}

uint64_t CMappedFile::offset() const {
  TQ_TRACE_SCOPE("tqcore::CMappedFile::offset");
  TQ_BUG_IF(nullptr == m_pImpl, "Implementation is NULL");
  return m_pImpl ? m_pImpl->offset() : 0;
}

uint64_t CMappedFile::size() const {
  TQ_TRACE_SCOPE("tqcore::CMappedFile::size");
  TQ_BUG_IF(nullptr == m_pImpl, "Implementation is NULL");
  return m_pImpl ? m_pImpl->size() : 0;
}

}  // namespace tqcore
