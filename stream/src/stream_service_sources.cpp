#include "stream_service_sources.h"

#include <map>
#include <new>

#include "core_format.h"
#include "core_trace.h"
#include "stream_satt_sim.h"
#include "stream_si2d_filesystem.h"
#include "stream_si2d_fixed.h"
#include "stream_si2d_noise.h"
#include "stream_si3d_fixed.h"
#include "stream_si3d_noise.h"

TQ_TRACE_MODULE("stream_service_sources");

namespace tqstream {

namespace {

// The built-in sources: created with the first registry, shared by every registry and kept
// until process exit.
struct SBuiltInSources {
  CI2DSFixed image2DFixed;
  CI2DSNoise image2DNoise;
  CI3DSFixed image3DFixed;
  CI3DSNoise image3DNoise;
  CASSim attributeSim;
  CI2DSFileSystem image2DFileSystem;
};

SBuiltInSources& BuiltIns() {
  static SBuiltInSources* sources = new SBuiltInSources();
  return *sources;
}

CSource& NILSource() {
  static CSourceNIL* nil = new CSourceNIL();
  return *nil;
}

}  // namespace

struct CCSStreamSources::Impl {
  std::map<std::string, CSource*> sources;
};

CCSStreamSources::CCSStreamSources() : m_pImpl(new (std::nothrow) Impl()) {
  TQ_TRACE_SCOPE("tqstream::CCSStreamSources::CCSStreamSources");
  TQ_BUG_IF(nullptr == m_pImpl, "Could not allocate IMPL");
  if (nullptr == m_pImpl) return;
  SBuiltInSources& b = BuiltIns();
  for (CSource* source : {static_cast<CSource*>(&b.image2DNoise), static_cast<CSource*>(&b.image2DFixed),
                          static_cast<CSource*>(&b.image3DNoise), static_cast<CSource*>(&b.image3DFixed),
                          static_cast<CSource*>(&b.attributeSim), static_cast<CSource*>(&b.image2DFileSystem)}) {
    auto exp = sourceRegister(*source);
    if (exp.isError()) TQ_BUG("exp.isError()", exp.error().message());
  }
}

CCSStreamSources::~CCSStreamSources() {
  delete m_pImpl;
  m_pImpl = nullptr;
}

tqcore::CExpected<bool> CCSStreamSources::sourceRegister(CSource& source) {
  TQ_TRACE_SCOPE("tqstream::CCSStreamSources::sourceRegister");
  TQ_SERVICE_NEED_IMPL(TQ_ERROR("Implementation is NULL"));
  if (source.isNIL()) return TQ_ERROR("NIL source");
  const std::string name = source.name();
  if (m_pImpl->sources.count(name) != 0) {
    thread_local char message[256];
    return TQ_ERROR(tqcore::TqF(message, sizeof(message), "Source \"%s\" (type=%s) is already registered.", name.c_str(),
                                source.type().c_str()));
  }
  m_pImpl->sources.emplace(name, &source);
  return true;
}

tqcore::CExpected<bool> CCSStreamSources::sourceUnregister(const std::string& name) {
  TQ_TRACE_SCOPE("tqstream::CCSStreamSources::sourceUnregister");
  TQ_SERVICE_NEED_IMPL(TQ_ERROR("Implementation is NULL"));
  if (name.empty()) return TQ_ERROR("Empty name");
  if (m_pImpl->sources.erase(name) == 0) {
    thread_local char message[256];
    return TQ_ERROR(tqcore::TqF(message, sizeof(message), "Source \"%s\" not registered.", name.c_str()));
  }
  return true;
}

CSource& CCSStreamSources::sourceByName(const std::string& name) {
  TQ_TRACE_SCOPE("tqstream::CCSStreamSources::sourceByName");
  TQ_SERVICE_NEED_IMPL(NILSource());
  if (name.empty()) return NILSource();
  auto it = m_pImpl->sources.find(name);
  return it == m_pImpl->sources.end() ? NILSource() : *it->second;
}

void CCSStreamSources::enumerate(const std::function<void(CSource&)>& fn_enum) {
  TQ_TRACE_SCOPE("tqstream::CCSStreamSources::enumerate");
  TQ_SERVICE_NEED_IMPL();
  if (!fn_enum) {
    TQ_BUG("!fn_enum", "Callback for enumeration is NIL");
    return;
  }
  for (const auto& [name, pSource] : m_pImpl->sources) {
    if (nullptr == pSource) {
      TQ_BUG("nullptr == pSource", "NULL source pointer");
      continue;
    }
    fn_enum(*pSource);
  }
}

void CCSStreamSources::enumerateByType(const std::string& type, const std::function<void(CSource&)>& fn_enum) {
  TQ_TRACE_SCOPE("tqstream::CCSStreamSources::enumerateByType");
  TQ_SERVICE_NEED_IMPL();
  if (!fn_enum) {
    TQ_BUG("!fn_enum", "Callback for enumeration is NIL");
    return;
  }
  enumerate([&](CSource& source) {
    if (source.type() == type) fn_enum(source);
  });
}

}  // namespace tqstream
