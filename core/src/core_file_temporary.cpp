#include "core_file_temporary.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <new>
#include <string>

#include "core_abort.h"
#include "core_service_configuration.h"
#include "core_service_globals.h"
#include "core_service_manager.h"
#include "core_service_os.h"
#include "core_service_temporary_file_remover.h"
#include "core_strings.h"
#include "core_trace.h"

TQ_TRACE_MODULE("core_file_temporary");

namespace tqcore {

struct CTemporaryFile::Impl {
  std::string name;
  uint32_t mode = 0;
};

namespace {
void Schedule(const std::string& name) {
  CCoreServiceManager::GetInstance().service<CCSTemporaryFileRemover>().schedule(name);
}
}  // namespace

CTemporaryFile::CTemporaryFile() : m_pImpl(new (std::nothrow) Impl) {
  TQ_TRACE_SCOPE("tqcore::CTemporaryFile::CTemporaryFile");
  if (nullptr == m_pImpl) TQ_BUG("nullptr == m_pImpl", "Could not allocate IMPL");
}

CTemporaryFile::CTemporaryFile(const std::string& fileName, RemoveMode mode) : CTemporaryFile() {
  TQ_TRACE_SCOPE("tqcore::CTemporaryFile::CTemporaryFile");
  if (nullptr == m_pImpl) {
    TQ_BUG("nullptr == m_pImpl", "Implementation is NULL");
    return;
  }
  if (fileName.empty()) return;
  m_pImpl->name = fileName;
  m_pImpl->mode = mode;
  Schedule(fileName);
}

CTemporaryFile::CTemporaryFile(AutomaticMode, const std::string& suffix, RemoveMode mode) : CTemporaryFile() {
  TQ_TRACE_SCOPE("tqcore::CTemporaryFile::CTemporaryFile");
  if (nullptr == m_pImpl) {
    TQ_BUG("nullptr == m_pImpl", "Implementation is NULL");
    return;
  }
  auto& manager = CCoreServiceManager::GetInstance();
  const std::string base = manager.service<CCSConfiguration>().get<std::string>("system.tmp", ".");
  const std::string folder = manager.service<CCSGlobals>().get<std::string>("working_dir", base);
  const std::string stem = join({folder, "data"}, "/");
  m_pImpl->name = join({CCSOperatingSystem::UniqueFileName(stem), suffix}, "");
  m_pImpl->mode = mode;
  Schedule(m_pImpl->name);
}

CTemporaryFile::CTemporaryFile(const CTemporaryFile& other) : CTemporaryFile() {
  if (nullptr != m_pImpl && nullptr != other.m_pImpl) *m_pImpl = *other.m_pImpl;
}

CTemporaryFile::CTemporaryFile(CTemporaryFile&& other) noexcept : m_pImpl(other.m_pImpl) { other.m_pImpl = nullptr; }

CTemporaryFile& CTemporaryFile::operator=(const CTemporaryFile& other) {
  if (this != &other && nullptr != m_pImpl && nullptr != other.m_pImpl) *m_pImpl = *other.m_pImpl;
  return *this;
}

CTemporaryFile& CTemporaryFile::operator=(CTemporaryFile&& other) noexcept {
  if (this != &other) {
    // The released object's file is left alone, whatever its mode.
    delete m_pImpl;
    m_pImpl = other.m_pImpl;
    other.m_pImpl = nullptr;
  }
  return *this;
}

CTemporaryFile::~CTemporaryFile() {
  TQ_TRACE_SCOPE("tqcore::CTemporaryFile::~CTemporaryFile");
  if (nullptr != m_pImpl && kREMOVE_ON_DESTRUCTION == m_pImpl->mode && !m_pImpl->name.empty()) {
    CExpected<bool> removed =
        CCoreServiceManager::GetInstance().service<CCSOperatingSystem>().removeFile(m_pImpl->name.c_str());
    if (removed.isError()) (void)removed.error();
  }
  delete m_pImpl;
  m_pImpl = nullptr;
}

const std::string& CTemporaryFile::filename() const {
  TQ_TRACE_SCOPE("tqcore::CTemporaryFile::filename");
  static const std::string kNone;
  if (nullptr == m_pImpl) {
    TQ_BUG("nullptr == m_pImpl", "Implementation is NULL");
    return kNone;
  }
  return m_pImpl->name;
}

CExpected<int> CTemporaryFile::createExclusive() const {
  TQ_TRACE_SCOPE("tqcore::CTemporaryFile::createExclusive");
  if (nullptr == m_pImpl) return TQ_ERROR("Implementation is NULL");
  if (m_pImpl->name.empty()) return TQ_ERROR("No file name");
  std::string path = m_pImpl->name;
  for (char& c : path) if (c == '\\') c = '/';
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return TQ_ERROR("Can't create temporary file");
  return fd;
}

}  // namespace tqcore
