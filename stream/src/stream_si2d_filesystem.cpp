#include "stream_si2d_filesystem.h"

#include <new>

#include "core_property_io.h"
#include "core_trace.h"

TQ_TRACE_MODULE("stream_si2d_filesystem");

namespace tqstream {

struct CI2DSFileSystem::Impl {
  tqcore::CProperties configuration;
};

CI2DSFileSystem::CI2DSFileSystem() : m_pImpl(new (std::nothrow) Impl()) {
  TQ_TRACE_SCOPE("tqstream::CI2DSFileSystem::CI2DSFileSystem");
  TQ_BUG_IF(nullptr == m_pImpl, "Could not allocate IMPL");
  setName("IMAGE2DFILESYSTEM");
  if (nullptr == m_pImpl) return;
  (void)tqcore::PSet<std::string>(m_pImpl->configuration, "folder", ".").isError();
  (void)tqcore::PSet<std::string>(m_pImpl->configuration, "filename_regexp", "").isError();
}

CI2DSFileSystem::~CI2DSFileSystem() { delete m_pImpl; }

tqcore::CProperties CI2DSFileSystem::configuration() {
  return nullptr == m_pImpl ? tqcore::CProperties() : m_pImpl->configuration;
}

tqcore::CExpected<bool> CI2DSFileSystem::setConfiguration(const tqcore::CProperties& configuration) {
  if (nullptr == m_pImpl) return false;
  m_pImpl->configuration = configuration;
  return true;
}

bool CI2DSFileSystem::hasImage2D() const { return false; }
tqacc::CImage2D CI2DSFileSystem::image2D() { return tqacc::CImage2D(); }

}  // namespace tqstream
