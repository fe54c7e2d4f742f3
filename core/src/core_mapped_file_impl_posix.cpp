// POSIX back-end of CMappedFile: open/fstat/ftruncate/mmap(MAP_SHARED)/msync/munmap.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core_console.h"
#include "core_file_open_impl.h"
#include "core_impl_alloc.h"
#include "core_mapped_file_impl.h"

TQ_TRACE_MODULE("core_mapped_file_impl_posix");

namespace tqcore {

namespace {
uint64_t SystemPageSize() {
  const long page = ::sysconf(_SC_PAGESIZE);
  return page > 0 ? static_cast<uint64_t>(page) : 4096u;
}
}  // namespace

CMappedFile::Impl* CMappedFile::Impl::Create(CMappedFile* pObject) {
  TQ_TRACE_SCOPE("tqcore::CMappedFile::Impl::Create");
  Impl* pImpl = detail::NewImpl<Impl>(___ct, __LINE__, pObject);
  TQ_BUG_IF(nullptr == pImpl, "Could not allocate IMPL");
  return pImpl;
}

void CMappedFile::Impl::Dispose(Impl* pImpl) {
  if (nullptr == pImpl) return;
  pImpl->close();
  detail::DeleteImpl(pImpl);
}

CMappedFile::Impl::Impl(CMappedFile* pObject) : m_pObject(pObject) {
  TQ_TRACE_SCOPE("tqcore::CMappedFile::Impl::Impl");
  TQ_BUG_IF(nullptr == pObject, "Object to implement is NULL");
  // View offsets must be multiples of the page size on this platform.
  if (m_pObject) m_pObject->m_szPageSize = SystemPageSize();
}

CExpected<bool> CMappedFile::Impl::open(CMappedFile::OpenMode mode) {
  TQ_TRACE_SCOPE("tqcore::CMappedFile::Impl::open");
  TQ_BUG_IF(nullptr == m_pObject, "Internal object is NULL");
  if (nullptr == m_pObject) return false;
  m_mode = mode;
  int flags = O_RDONLY;
  if (CMappedFile::kOPEN_READ_WRITE == mode) {
    flags = O_RDWR;
  } else if (CMappedFile::kOPEN_READ_ONLY != mode) {
    TQ_BUG("true", "Invalid open mode");
  }
  if (m_pObject->m_bNameTooLong) return TQ_ERROR("File name too long");
  if ('\0' == m_pObject->m_strFilename[0]) return TQ_ERROR("Empty file name");
  // A second open of the same object must not leak the handle it holds.
  close();
  // Only regular files are mapped; a FIFO or a device is refused without waiting.
  auto opened = detail::OpenRegularFile(___ct, __LINE__, m_pObject->m_strFilename, O_RDWR == flags);
  if (opened.isError()) return opened.error();
  m_fd = opened.get().fd;
  m_pObject->m_szFileSize = opened.get().size;
  m_pObject->m_bOpen = true;
  return true;
}

CExpected<bool> CMappedFile::Impl::create(uint64_t szSize, uint32_t uMode) {
  TQ_TRACE_SCOPE("tqcore::CMappedFile::Impl::create");
  TQ_BUG_IF(nullptr == m_pObject, "Internal object is NULL");
  if (nullptr == m_pObject) return false;
  if (0 == szSize) return TQ_ERROR("File size cannot be 0");
  if (m_pObject->m_bNameTooLong) return TQ_ERROR("File name too long");
  if ('\0' == m_pObject->m_strFilename[0]) return TQ_ERROR("Empty file name");
  close();
  m_mode = CMappedFile::kOPEN_READ_WRITE;
  const int fd = ::open(m_pObject->m_strFilename, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC,
                        static_cast<mode_t>(uMode & 07777u));
  if (fd < 0) return TQ_ERROR("Could not create file");
  if (szSize > static_cast<uint64_t>(INT64_MAX)) {
    ::close(fd);
    return TQ_ERROR("Could not set file pointer");
  }
  int rc;
  do {
    rc = ::ftruncate(fd, static_cast<off_t>(szSize));
  } while (rc != 0 && EINTR == errno);
  if (rc != 0) {
    ::close(fd);
    return TQ_ERROR("Could not set end of file");
  }
  m_fd = fd;
  m_pObject->m_szFileSize = szSize;
  m_pObject->m_bOpen = true;
  return true;
}

void CMappedFile::Impl::dropView() {
  m_pMappedAddr = nullptr;
  m_szViewOffset = 0;
  m_szViewSize = 0;
  if (m_pObject) m_pObject->m_bMapped = false;
}

CExpected<void*> CMappedFile::Impl::map(uint64_t szOffset, uint64_t szSize) {
  TQ_TRACE_SCOPE("tqcore::CMappedFile::Impl::map");
  TQ_BUG_IF(nullptr == m_pObject, "Internal object is NULL");
  if (nullptr == m_pObject) return static_cast<void*>(nullptr);
  const uint64_t szFile = m_pObject->m_szFileSize;
  if (0 == szFile) return TQ_ERROR("File size is 0");
  if (0 == m_pObject->m_szPageSize || 0 != szOffset % m_pObject->m_szPageSize)
    return TQ_ERROR("Offset shall be multiple of page size");
  if (m_pMappedAddr) {
    auto unmapped = unmap(m_pMappedAddr, m_szViewSize);  // errors ignored: the view is replaced
    if (unmapped.isError()) (void)unmapped.error();
  }

  int prot = PROT_READ;
  if (CMappedFile::kOPEN_READ_WRITE == m_mode) {
    prot = PROT_READ | PROT_WRITE;
  } else if (CMappedFile::kOPEN_READ_ONLY != m_mode) {
    CConsole::GetInstance().perr("OpenMode = %u\n", static_cast<unsigned>(m_mode));
    TQ_BUG("true", "Invalid open mode");
  }

  // A view reaching past the end of the file would fault on access here (SIGBUS), where
  // the system this mirrors refuses to map it: refuse it the same way.
  const uint64_t szView = (0 == szSize) ? (szOffset < szFile ? szFile - szOffset : 0) : szSize;
  void* pAddr = MAP_FAILED;
  int lastError = EINVAL;
  if (szView > 0 && szOffset < szFile && szView <= szFile - szOffset) {
    pAddr = ::mmap(nullptr, szView, prot, MAP_SHARED, m_fd, static_cast<off_t>(szOffset));
    lastError = errno;
  }
  if (MAP_FAILED == pAddr) {
    CConsole::GetInstance().perr("LAST-ERROR: %x\n", static_cast<unsigned>(lastError));
    close();
    return TQ_ERROR("Could not map view of file");
  }
  m_pMappedAddr = pAddr;
  m_szViewOffset = szOffset;
  m_szViewSize = szView;
  m_pObject->m_bMapped = true;
  return pAddr;
}

bool CMappedFile::Impl::syncRange(uint8_t* pStart, uint64_t szLength) {
  // msync wants a page-aligned start: widen the range down to its page.
  const uint64_t page = m_pObject->m_szPageSize ? m_pObject->m_szPageSize : SystemPageSize();
  const uintptr_t start = reinterpret_cast<uintptr_t>(pStart);
  const uintptr_t aligned = start - (start % page);
  return 0 == ::msync(reinterpret_cast<void*>(aligned), szLength + (start - aligned), MS_SYNC);
}

CExpected<bool> CMappedFile::Impl::unmap(void* pAddr, uint64_t /*szSize*/) {
  TQ_TRACE_SCOPE("tqcore::CMappedFile::Impl::unmap");
  TQ_BUG_IF(nullptr == m_pObject, "Internal object is NULL");
  if (nullptr == m_pObject) return false;
  TQ_BUG_IF(nullptr == pAddr, "Pointer to unmap cannot be NULL");
  if (nullptr == pAddr) return false;
  TQ_BUG_IF(m_pMappedAddr != pAddr, "Pointer mismatch");
  if (nullptr == m_pMappedAddr) return TQ_ERROR("Could not unmap view of file");
  if (!syncRange(static_cast<uint8_t*>(m_pMappedAddr), m_szViewSize)) ___ct.logW(nullptr, "Flush failed. Ignoring...");
  if (0 != ::munmap(m_pMappedAddr, m_szViewSize)) return TQ_ERROR("Could not unmap view of file");
  dropView();
  return true;
}

CExpected<bool> CMappedFile::Impl::flush(void* pAddr, uint64_t szSize, uint32_t uChunks,
                                         const CMappedFile::ProgressFn& progress) {
  TQ_TRACE_SCOPE("tqcore::CMappedFile::Impl::flush");
  TQ_BUG_IF(nullptr == m_pObject, "Internal object is NULL");
  if (nullptr == m_pObject) return false;
  TQ_BUG_IF(nullptr == pAddr, "Pointer to flush cannot be NULL");
  if (nullptr == pAddr) return false;
  if (0 == szSize) szSize = m_szViewSize;
  if (0 == uChunks) uChunks = 1;

  // Only bytes of the current view can be written back.
  uint8_t* const pView = static_cast<uint8_t*>(m_pMappedAddr);
  uint8_t* const pBase = static_cast<uint8_t*>(pAddr);
  if (nullptr == pView || pBase < pView || pBase > pView + m_szViewSize ||
      szSize > static_cast<uint64_t>(pView + m_szViewSize - pBase))
    return TQ_ERROR("Could not flush view of file");
  const uint64_t szViewEnd = static_cast<uint64_t>(pView + m_szViewSize - pBase);

  const uint64_t szChunk = szSize / uChunks;
  const uint64_t szRest = szSize - szChunk * uChunks;
  // A chunk of 0 bytes writes back from its address to the end of the view.
  auto syncChunk = [&](uint64_t szAt, uint64_t szLength) {
    return syncRange(pBase + szAt, szLength ? szLength : szViewEnd - szAt);
  };
  for (uint32_t i = 0; i < uChunks; ++i) {
    if (!syncChunk(i * szChunk, szChunk)) return TQ_ERROR("Could not flush view of file");
    if (progress) progress(i, i * szChunk, reinterpret_cast<void*>(static_cast<uintptr_t>(szSize)));
  }
  if (szRest) {
    if (!syncChunk(uChunks * szChunk, szRest)) return TQ_ERROR("Could not flush view of file");
    if (progress) progress(uChunks, szSize, reinterpret_cast<void*>(static_cast<uintptr_t>(szSize)));
  }
  return true;
}

void CMappedFile::Impl::close() {
  TQ_TRACE_SCOPE("tqcore::CMappedFile::Impl::close");
  TQ_BUG_IF(nullptr == m_pObject, "Internal object is NULL");
  if (nullptr == m_pObject || !m_pObject->m_bOpen) return;
  if (m_pMappedAddr) {
    (void)syncRange(static_cast<uint8_t*>(m_pMappedAddr), m_szViewSize);
    (void)::munmap(m_pMappedAddr, m_szViewSize);
    dropView();
  }
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
  m_pObject->m_bOpen = false;
}

}  // namespace tqcore
