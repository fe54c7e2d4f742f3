#include "core_service_globals.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <new>
#include <unordered_map>
#include <vector>

#include "core_abort.h"
#include "core_app.h"
#include "core_buffer_reader.h"
#include "core_buffer_writer.h"
#include "core_format.h"
#include "core_service_serdes_properties.h"

TQ_TRACE_MODULE("core_service_globals");

namespace tqcore {

namespace detail {
CExpected<uint64_t> WriteBytes(CHeapBuffer& buffer, const void* data, uint64_t size) {
  CBufferWriter writer(buffer);
  return writer.appendBytes(size, static_cast<const unsigned char*>(data));
}
CExpected<uint64_t> ReadBytes(const CBuffer& buffer, void* out, uint64_t size) {
  CBufferReader reader(buffer);
  return reader.readBytesAt(0, static_cast<unsigned char*>(out), size);
}

CExpected<CHeapBuffer> MemoryFormToBuffer(const CAbstractPropertyMemoryIO& io, const void* pObject) {
  TQ_TRACE_SCOPE("tqcore::detail::MemoryFormToBuffer");
  const uint64_t size = io.size(std::string(), pObject);
  if (size == 0) return TQ_ERROR("MemoryIO returned 0 size");
  CHeapBuffer buffer = CHeapBuffer::Create(size, 0, ___ct, __LINE__);
  if (buffer.isNIL()) return TQ_ERROR("Allocation error");
  CUnsafeBufferWriter writer(buffer);
  auto written = io.tomemory(pObject, std::string(), writer.unsafeBytePtrAt(0), size);
  if (written.isError()) return written.error();
  writer.nopWrite(size);
  return buffer;
}

CExpected<uint64_t> MemoryFormFromBuffer(const CAbstractPropertyMemoryIO& io, const CBuffer& buffer, void* pObject) {
  TQ_TRACE_SCOPE("tqcore::detail::MemoryFormFromBuffer");
  if (buffer.isNIL() || buffer.countInBytes() == 0) return TQ_ERROR("Pointer to data is NULL");
  CUnsafeBufferReader reader(buffer);
  return io.frommemory(pObject, std::string(), reader.unsafeBytePtrAt(0), buffer.countInBytes());
}
}  // namespace detail

namespace {
struct SActiveProperty {
  std::string name;
  std::string type;
  CCSGlobals::Getter getter;
  CCSGlobals::Setter setter;
};

// Messages with a name are cut at 511 characters.
template <typename... Args>
const char* Message(const char* format, Args... args) {
  thread_local char buffer[512];
  return TqF(buffer, sizeof(buffer), format, args...);
}

void MakeFolders(const std::string& path) {
  for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1))
    ::mkdir(path.substr(0, at).c_str(), 0700);
}
}  // namespace

struct CCSGlobals::Impl {
  CProperties properties;
  std::unordered_map<std::string, SActiveProperty> active;
};

CCSGlobals::CCSGlobals() : m_pImpl(new (std::nothrow) Impl) {
  TQ_TRACE_SCOPE("tqcore::CCSGlobals::CCSGlobals");
  if (nullptr == m_pImpl) TQ_BUG("nullptr == m_pImpl", "Could not allocate IMPL");
}

CCSGlobals::~CCSGlobals() {
  delete m_pImpl;
  m_pImpl = nullptr;
}

std::string CCSGlobals::DefaultPath() {
  std::string folder;
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  if (xdg != nullptr && xdg[0] == '/') folder = xdg;
  else if (home != nullptr && home[0] != '\0') folder = std::string(home) + "/.config";
  else folder = ".";
  return folder + "/tqorvantis/" + CApp::Name() + ".globals";
}

CExpected<bool> CCSGlobals::load(const std::string& path) {
  TQ_TRACE_SCOPE("tqcore::CCSGlobals::load");
  TQ_SERVICE_NEED_IMPL(TQ_ERROR("Implementation is NULL"));
  const std::string file = path.empty() ? DefaultPath() : path;
  CCSSerDesProperties serdes;
  return serdes.load(file.c_str(), m_pImpl->properties);
}

CExpected<bool> CCSGlobals::save(const std::string& path) {
  TQ_TRACE_SCOPE("tqcore::CCSGlobals::save");
  TQ_SERVICE_NEED_IMPL(TQ_ERROR("Implementation is NULL"));
  std::string file = path;
  if (file.empty()) {
    file = DefaultPath();
    MakeFolders(file);
  }
  CCSSerDesProperties serdes;
  return serdes.save(file.c_str(), m_pImpl->properties);
}

bool CCSGlobals::contains(const std::string& key) const {
  TQ_TRACE_SCOPE("tqcore::CCSGlobals::contains");
  TQ_SERVICE_NEED_IMPL(false);
  return m_pImpl->properties.contains(key);
}

void CCSGlobals::enumerateKeys(const std::function<void(const std::string&)>& visitor) const {
  TQ_TRACE_SCOPE("tqcore::CCSGlobals::enumerateKeys");
  TQ_SERVICE_NEED_IMPL();
  std::vector<std::pair<std::string, uint32_t>> keys;
  m_pImpl->properties.keys(keys);
  for (const auto& key : keys) {
    if (visitor) visitor(key.first);
    else ___ct.logN(nullptr, "GLOBALS: %s=%s", key.first.c_str(), m_pImpl->properties.stringOf(key.first, 0).c_str());
  }
}

void CCSGlobals::enumerateActiveProperties(const std::function<void(const std::string&)>& visitor) const {
  TQ_TRACE_SCOPE("tqcore::CCSGlobals::enumerateActiveProperties");
  TQ_SERVICE_NEED_IMPL();
  for (const auto& entry : m_pImpl->active) {
    if (visitor) visitor(entry.first);
    else ___ct.logN(nullptr, "GLOBALS: ActiveProperty %s (type=%s)", entry.first.c_str(), entry.second.type.c_str());
  }
}

bool CCSGlobals::isActiveProperty(const std::string& name) const {
  TQ_TRACE_SCOPE("tqcore::CCSGlobals::isActiveProperty");
  TQ_SERVICE_NEED_IMPL(false);
  if (contains(name)) return false;
  return m_pImpl->active.count(name) != 0;
}

CExpected<bool> CCSGlobals::create(const std::string& name, const std::string& type, const Getter& getter,
                                   const Setter& setter) {
  TQ_TRACE_SCOPE("tqcore::CCSGlobals::create");
  TQ_SERVICE_NEED_IMPL(TQ_ERROR("Implementation is NULL"));
  if (name.empty()) return TQ_ERROR("Name is empty");
  if (type.empty()) return TQ_ERROR("Type is empty");
  if (!getter) return TQ_ERROR("Getter cannot be NIL");
  if (!setter) return TQ_ERROR("Setter cannot be NIL");
  if (contains(name)) return TQ_ERROR(Message("\"%s\" found as a normal property", name.c_str()));
  if (m_pImpl->active.count(name) != 0)
    return TQ_ERROR(Message("Active property \"%s\" already created", name.c_str()));
  m_pImpl->active.emplace(name, SActiveProperty{name, type, getter, setter});
  ___ct.logN(nullptr, "[GLOBALS]: Active property \"%s\" created.", name.c_str());
  return true;
}

CProperties& CCSGlobals::properties() {
  TQ_TRACE_SCOPE("tqcore::CCSGlobals::properties");
  if (nullptr == m_pImpl) {
    TQ_BUG("nullptr == m_pImpl", "Implementation is NULL");
    std::abort();  // no set to hand out
  }
  return m_pImpl->properties;
}

const CProperties& CCSGlobals::properties() const { return const_cast<CCSGlobals*>(this)->properties(); }

// The record of an active property for a caller of the given type, or why there is none;
// errors are made in the caller's scope.
CExpected<SActiveProperty> Lookup(const CCoreTrace& ct, bool isNormal,
                                  const std::unordered_map<std::string, SActiveProperty>& active,
                                  const std::string& name, const std::string& type) {
  if (isNormal) return TQ_ERROR_AT(ct, __LINE__, Message("\"%s\" is a normal property", name.c_str()));
  auto it = active.find(name);
  if (it == active.end())
    return TQ_ERROR_AT(ct, __LINE__, Message("Active property \"%s\" not found (did you create it?)", name.c_str()));
  const SActiveProperty aph = it->second;
  const std::string& n = name;
  TQ_BUG_IF_AT(ct, __LINE__, aph.name != n, "Name mismatch is IMPOSSIBLE!");
  if (aph.type != type)
    return TQ_ERROR_AT(ct, __LINE__,
                       Message("Type mismatch for \"%s\" (yours is %s, registered is %s)", name.c_str(),
                               type.c_str(), aph.type.c_str()));
  return aph;
}

CExpected<CHeapBuffer> CCSGlobals::getActiveProperty(const std::string& name, const std::string& type) {
  TQ_TRACE_SCOPE("tqcore::CCSGlobals::getActiveProperty");
  TQ_SERVICE_NEED_IMPL(TQ_ERROR("Implementation is NULL"));
  auto aph = Lookup(___ct, contains(name), m_pImpl->active, name, type);
  if (aph.isError()) return aph.error();
  if (!aph.get().getter) return TQ_ERROR(Message("No getter for \"%s\"", name.c_str()));
  auto value = aph.get().getter(name, type);
  if (value.isError()) return value.error();
  return CHeapBuffer(value.get());
}

CExpected<uint64_t> CCSGlobals::setActiveProperty(const std::string& name, const std::string& type,
                                                  const CBuffer& value) {
  TQ_TRACE_SCOPE("tqcore::CCSGlobals::setActiveProperty");
  TQ_SERVICE_NEED_IMPL(TQ_ERROR("Implementation is NULL"));
  auto aph = Lookup(___ct, contains(name), m_pImpl->active, name, type);
  if (aph.isError()) return aph.error();
  if (!aph.get().setter) return TQ_ERROR(Message("No setter for \"%s\"", name.c_str()));
  return aph.get().setter(name, type, value);
}

}  // namespace tqcore
