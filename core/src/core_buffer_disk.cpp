#include "core_buffer_disk.h"

#include "core_abort.h"
#include "core_error.h"
#include "core_trace.h"

TQ_TRACE_MODULE("core_buffer_disk");

namespace tqcore {

CDiskBuffer::CDiskBuffer(const char* pStrFilename, Flags flags, uint64_t offset, uint64_t size) {
  TQ_TRACE_SCOPE("tqcore::CDiskBuffer::CDiskBuffer");
  TQ_BUG_IF(nullptr == pStrFilename, "Filename is NULL");
  if (nullptr == pStrFilename) return;
  CExpected<bool> exp = activate(pStrFilename, flags, offset, size);
  if (!exp.isError()) return;
  (void)exp.error();
  // Only a read-write open may settle for reading: a file that was to be created new and
  // already exists belongs to someone else and is not taken over.
  if (kDISK_OPEN_READ_WRITE != flags) return;
  CExpected<bool> expRead = activate(pStrFilename, kDISK_OPEN_READ_ONLY, offset, size);
  if (expRead.isError()) (void)expRead.error();
}

CDiskBuffer::CDiskBuffer(CDiskBuffer&& oth) noexcept
    : CBuffer(std::move(static_cast<CBuffer&>(oth))), m_pView(oth.m_pView), m_file(std::move(oth.m_file)) {
  oth.m_pView = nullptr;
}

CDiskBuffer& CDiskBuffer::operator=(CDiskBuffer&& oth) {
  TQ_TRACE_SCOPE("tqcore::CDiskBuffer::operator =");
  if (this == &oth) {
    TQ_BUG("this == &oth", "Operation not permitted");
    return *this;
  }
  m_file.close();
  CBuffer::operator=(std::move(static_cast<CBuffer&>(oth)));
  m_pView = oth.m_pView;
  m_file = std::move(oth.m_file);
  oth.m_pView = nullptr;
  return *this;
}

CDiskBuffer::~CDiskBuffer() { m_pView = nullptr; }

bool CDiskBuffer::synchronize() {
  sync();
  return true;
}

void CDiskBuffer::sync() {
  TQ_TRACE_SCOPE("tqcore::CDiskBuffer::sync");
  if (nullptr == m_pView) return;
  CExpected<bool> exp = m_file.flush(m_pView, 0, 1, CMappedFile::ProgressFn());
  if (exp.isError()) (void)exp.error();
}

uint64_t CDiskBuffer::offset() { return m_file.offset(); }
uint64_t CDiskBuffer::size() { return m_file.size(); }

CExpected<bool> CDiskBuffer::activate(const char* pStrFilename, Flags flags, uint64_t offset, uint64_t size,
                                      uint32_t uMode) {
  TQ_TRACE_SCOPE("tqcore::CDiskBuffer::activate");
  m_pView = nullptr;
  reset();
  if (nullptr == pStrFilename) {
    m_file.close();
    return true;
  }
  m_file.setFilename(pStrFilename);
  CExpected<bool> expOpen(false);
  switch (flags) {
    case kDISK_CREATE:
      expOpen = m_file.create(size, uMode);
      break;
    case kDISK_OPEN_READ_WRITE:
      expOpen = m_file.open(CMappedFile::kOPEN_READ_WRITE);
      break;
    case kDISK_OPEN_READ_ONLY:
      expOpen = m_file.open(CMappedFile::kOPEN_READ_ONLY);
      break;
    default:
      TQ_BUG("true", "Invalid open mode");
      flags = kDISK_OPEN_READ_ONLY;
      expOpen = m_file.open(CMappedFile::kOPEN_READ_ONLY);
      break;
  }
  if (expOpen.isError()) return expOpen.error();
  CExpected<void*> expMap = m_file.map(offset, size);
  if (expMap.isError()) {
    m_file.close();
    return expMap.error();
  }
  void* pView = expMap.get();
  if (nullptr == pView) {
    m_file.close();
    return TQ_ERROR("Map pointer cannot be NULL");
  }
  const uint64_t viewSize = m_file.size();
  if (0 == viewSize) {
    m_file.close();
    return TQ_ERROR("Detected map size cannot be 0");
  }
  m_pView = pView;
  if (kDISK_OPEN_READ_ONLY == flags) {
    init(static_cast<const void*>(pView), viewSize, viewSize);
  } else {
    init(pView, viewSize, viewSize);
  }
  return true;
}

}  // namespace tqcore
