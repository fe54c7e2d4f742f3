#include "acc_hd_loader.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>
#include <thread>

#include "acc_hd_inspector_ref.h"
#include "acc_hd_loader_impl.h"
#include "acc_service_registry_buffer.h"
#include "acc_service_registry_image2d.h"
#include "core_abort.h"
#include "core_buffer_heap.h"
#include "core_buffer_reader.h"
#include "core_buffer_writer.h"
#include "core_error.h"
#include "core_properties.h"
#include "core_property_io.h"
#include "core_service_manager.h"
#include "core_service_os.h"
#include "core_strings.h"
#include "core_trace.h"
#include "core_type_system.h"

TQ_TRACE_MODULE("acc_hd_loader");

namespace tqacc {

namespace {

// At most 511 characters, as the full node path is formed in a 512-byte area.
std::string Cut(std::string text) {
  if (text.size() > 511) text.resize(511);
  return text;
}

}  // namespace


namespace {

// The typed text of an attribute's value, as the property set receives it.
tqcore::CExpected<std::string> AttributeText(const tqcore::CCoreTrace& ___ct, const std::string& fullPath,
                                             const SHierarchyDataNode& node) {
  if (fullPath.empty()) return TQ_ERROR("Empty path");
  if (nullptr == node.pValue) return TQ_ERROR("Buffer reader for node is NULL");
  const tqcore::CBuffer* pBuffer = node.pValue->buffer();
  if (nullptr == pBuffer) return TQ_ERROR("Buffer is null");
  const std::string type = HDTypeToFrameworkTypeEx(node);
  if (type == tqcore::CTypes::kUNDEFINED) return TQ_ERROR("Undefined type");
  tqcore::CAbstractBufferStringIO* pIO =
      tqcore::CTypes::BufferStringIO(tqcore::CTypes::TypeIDForInternalType(type));
  if (nullptr == pIO) {
    char message[512];
    std::snprintf(message, sizeof(message), "String transformer missing [%s]", fullPath.c_str());
    return TQ_ERROR(message);
  }
  return pIO->tostring(*pBuffer, 1, 18, ",");
}

}  // namespace

tqcore::CExpected<bool> CHDLoader::Impl::m_LoadAttribute(const SHierarchyDataNode& node, const std::string& fullPath) {
  TQ_TRACE_SCOPE("tqacc::CHDLoader::Impl::m_LoadAttribute");
  if (nullptr == node.pValue) return TQ_ERROR("Buffer reader for node is NULL");
  const tqcore::CBuffer* pSource = node.pValue->buffer();
  if (nullptr == pSource) return TQ_ERROR("Buffer for node is NULL");
  const uint64_t count = pSource->countInBytes();
  tqcore::CHeapBuffer copy = tqcore::CHeapBuffer::Create(count == 0 ? 16 : count, 16, ___ct, __LINE__);
  if (copy.isNIL()) return TQ_ERROR("Could not allocate attribute buffer");
  if (count > 0) {
    tqcore::CUnsafeBufferReader reader(*pSource);
    tqcore::CBufferWriter writer(copy);
    auto exp = writer.appendBytes(count, reader.unsafeBytePtrAt(0));
    if (exp.isError()) return exp.error();
  }
  auto expAdd = HDServices().service<CCSCoreBufferRegistry>().itemAdd(copy);
  if (expAdd.isError()) return expAdd.error();
  m_mapPath2BufferID.emplace(fullPath, expAdd.get());
  return true;
}

tqcore::CExpected<bool> CHDLoader::Impl::m_setProperties(const std::string& fullPath, const SHierarchyDataNode& node) {
  TQ_TRACE_SCOPE("tqacc::CHDLoader::Impl::m_setProperties");
  if (node.type != SHierarchyDataNode::ATTRIBUTE) return true;
  auto expText = AttributeText(___ct, fullPath, node);
  if (expText.isError()) return expText.error();
  std::string text = expText.get();
  // ":" and "=" would end the key and the type of the descriptor.
  text.erase(std::remove(text.begin(), text.end(), ':'), text.end());
  text.erase(std::remove(text.begin(), text.end(), '='), text.end());
  const std::string type = HDTypeToFrameworkTypeEx(node);
  const std::string descriptor = fullPath + ":" + tqcore::CTypes::TypePublic(type.c_str()) + "=" + text;
  return m_propAttributes.setPropertyFromDescriptor(descriptor, ",");
}

std::string CHDLoader::Impl::m_FullPathOf(const tqcore::CCoreTrace& ___ct, const SHierarchyDataNode& node) {
  const std::string own = HDNodePath(node);
  switch (node.type) {
    case SHierarchyDataNode::GROUP:
      if (own == ".") return std::string();
      [[fallthrough]];
    case SHierarchyDataNode::DATASET: {
      std::string full = Cut(own);
      m_strOwnerPath = full;
      std::vector<std::string> parts = full.empty() ? std::vector<std::string>() : tqcore::split(full, "/");
      if (parts.size() >= 2) {
        std::string name = parts.back();
        parts.pop_back();
        m_lastPathAndName = {tqcore::join(parts, "/"), name};
      } else {
        m_lastPathAndName = {std::string(), full};
      }
      return full;
    }
    case SHierarchyDataNode::ATTRIBUTE:
      m_lastPathAndName = {m_strOwnerPath, own};
      return Cut(m_strOwnerPath.empty() ? own : m_strOwnerPath + "/" + own);
    default:
      (void)___ct;
      return std::string();
  }
}

void CHDLoader::Impl::m_WaitForTasks() {
  bool ok = true;
  for (;;) {
    const tqcore::CProgressInfo pi = m_MonitoringFuture(ok);
    if (pi.uProgressCur >= pi.uProgressTotal) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void CHDLoader::Impl::m_Clear() {
  TQ_TRACE_SCOPE("tqacc::CHDLoader::Impl::m_Clear");
  m_WaitForTasks();
  std::lock_guard<std::recursive_mutex> lock(m_datasetMutex);
  auto& services = HDServices();
  if (services.exists(CCSImage2DRegistry::Type())) {
    auto& images = services.service<CCSImage2DRegistry>();
    for (const auto& [path, id] : m_mapPath2ImageID) {
      auto exp = images.itemRemove(id);
      if (exp.isError()) ___ct.logE(nullptr, "%s", exp.error().message());
    }
  }
  if (services.exists(CCSCoreBufferRegistry::Type())) {
    auto& buffers = services.service<CCSCoreBufferRegistry>();
    for (const auto& [path, id] : m_mapPath2BufferID) {
      auto exp = buffers.itemRemove(id);
      if (exp.isError()) ___ct.logE(nullptr, "%s", exp.error().message());
    }
  }
  m_vecNodePaths.clear();
  m_mapPath2Node.clear();
  m_mapPath2NodePathAndName.clear();
  m_mapPath2ImageID.clear();
  m_mapPath2BufferID.clear();
  m_mapPath2PathImage.clear();
  m_mapPath2Future.clear();
  m_mapPath2NodeConverter.clear();
  m_propKeyMapper.clear();
  m_propNodeDesc.clear();
  m_setDatasets.clear();
  m_setGroups.clear();
  m_setFailedTasks.clear();
  m_stats = Stats{};
  m_eStatus = INITIALIZED;
}


CHDLoader::CHDLoader() : m_pImpl(new (std::nothrow) Impl) {
  TQ_TRACE_SCOPE("tqacc::CHDLoader::CHDLoader");
  if (nullptr == m_pImpl) TQ_BUG("nullptr == m_pImpl", "Could not allocate IMPL");
}

CHDLoader::CHDLoader(CHDLoader&& oth) noexcept : m_pImpl(oth.m_pImpl) { oth.m_pImpl = nullptr; }

CHDLoader& CHDLoader::operator=(CHDLoader&& oth) noexcept {
  if (this == &oth) return *this;
  if (m_pImpl != nullptr) m_pImpl->m_Clear();
  delete m_pImpl;
  m_pImpl = oth.m_pImpl;
  oth.m_pImpl = nullptr;
  return *this;
}

CHDLoader::~CHDLoader() {
  if (nullptr == m_pImpl) return;
  m_pImpl->m_Clear();
  delete m_pImpl;
}

const char* CHDLoader::DatasetModeLoadToString(DatasetModeLoad mode) {
  TQ_TRACE_SCOPE("tqacc::CHDLoader::DatasetModeLoadToString");
  switch (mode) {
    case kEXPORTED: return "EXPORTED";
    case kDEFERRED: return "DEFERRED";
    case kDIRECT: return "DIRECT";
    case kMEMORY: return "MEMORY";
  }
  TQ_BUG("true", "Unexpected status");
  return "UNKNOWN";
}

const char* CHDLoader::StatusToString(Status status) {
  TQ_TRACE_SCOPE("tqacc::CHDLoader::StatusToString");
  static constexpr const char* kNames[] = {"UNDEFINED", "INITIALIZED", "LOADING", "DSLOADING", "LOADED", "ERROR"};
  if (static_cast<unsigned>(status) < 6) return kNames[status];
  TQ_BUG("true", "Unexpected status");
  return "UNKNOWN";
}

std::string CHDLoader::filename() const {
  TQ_TRACE_SCOPE("tqacc::CHDLoader::filename");
  TQACC_LOADER_NEEDS_IMPL(std::string());
  return m_pImpl->m_strFSPath;
}

uint32_t CHDLoader::id() const {
  TQ_TRACE_SCOPE("tqacc::CHDLoader::id");
  TQACC_LOADER_NEEDS_IMPL(kINVALID_ID);
  return m_pImpl->m_uiID;
}

void CHDLoader::setID(const uint32_t& id) {
  TQ_TRACE_SCOPE("tqacc::CHDLoader::setID");
  TQACC_LOADER_NEEDS_IMPL();
  m_pImpl->m_uiID = id;
}

tqcore::CExpected<bool> CHDLoader::loadFromPath(const char* pStrFSPath, DatasetModeLoad mode,
                                                const ProgressFn& progress) {
  TQ_TRACE_SCOPE("tqacc::CHDLoader::loadFromPath");
  TQACC_LOADER_NEEDS_IMPL(TQ_ERROR("Implementation is NULL"));
  if (nullptr == pStrFSPath) {
    TQ_BUG("nullptr == pStrFSPath", "Filename pointer is NULL");
    return TQ_ERROR("Filename pointer is NULL");
  }
  Impl& impl = *m_pImpl;
  impl.m_strFSPath = pStrFSPath;
  impl.m_eDatasetMode = mode;
  impl.m_Clear();
  CHDInspectorRef inspector = CHDInspectorRef::Create(pStrFSPath, nullptr, tqcore::CProperties());
  if (inspector.isNIL()) return TQ_ERROR("Missing plugin or unsupported file");
  impl.m_eStatus = LOADING;
  tqcore::CProgressInfo walk;
  walk.uProgressTotal = 1;
  bool walkOk = true;
  impl.m_strOwnerPath.clear();
  impl.m_lastPathAndName = {};

  auto callback = [&](const SHierarchyDataNode& node) -> bool {
    const std::string full = impl.m_FullPathOf(___ct, node);
    auto recorded = impl.m_mapPath2Node.find(full);
    if (recorded != impl.m_mapPath2Node.end()) {
      // Walks deliver objects again (objects, then links); a node of another kind under the
      // same path (a root attribute and a top-level object of one name) is lost, so say so.
      if (recorded->second.type != node.type)
        ___ct.logW(nullptr, "%s %s refused: the path is already recorded as %s", HDNodeTypeToString(node.type),
                   full.c_str(), HDNodeTypeToString(recorded->second.type));
      return false;
    }
    switch (node.type) {
      case SHierarchyDataNode::DATASET: {
        ++impl.m_stats.szDatasets;
        impl.m_setDatasets.insert(full);
        auto exp = impl.m_LoadDataset(pStrFSPath, node, impl.m_eDatasetMode, full);
        if (exp.isError()) {
          ___ct.logE(nullptr, "%s", exp.error().message());
          walkOk = false;
        }
        break;
      }
      case SHierarchyDataNode::ATTRIBUTE: {
        ++impl.m_stats.szAttributes;
        auto exp = impl.m_LoadAttribute(node, full);
        if (exp.isError()) {
          ___ct.logE(nullptr, "%s", exp.error().message());
          walkOk = false;
        }
        break;
      }
      case SHierarchyDataNode::GROUP:
        impl.m_setGroups.insert(full);
        ++impl.m_stats.szGroups;
        break;
      default:
        ___ct.logE(nullptr, "UNEXPECTED HD TYPE for %s", HDNodePath(node).c_str());
        break;
    }
    impl.m_vecNodePaths.push_back(full);
    SHierarchyDataNode copy = node;
    copy.pValue = nullptr;  // the reader belongs to the inspector
    impl.m_mapPath2Node.emplace(full, copy);
    impl.m_mapPath2NodePathAndName.emplace(full, impl.m_lastPathAndName);
    if (progress) {
      walk.uStageID = impl.m_eStatus;
      ++walk.uProgressCur;
      walk.uProgressTotal = walk.uProgressCur + 1;
      progress(walk);
    }
    auto expProp = impl.m_setProperties(full, node);
    if (expProp.isError())
      ___ct.logE(nullptr, "%s E=%s", "m_pImpl->m_setProperties(strFullHDNodePath, node)", expProp.error().message());
    return true;
  };
  auto expInspect = inspector.inspect(pStrFSPath, callback);
  if (expInspect.isError()) return expInspect.error();

  bool tasksOk = true;
  for (;;) {
    const tqcore::CProgressInfo pi = impl.m_MonitoringFuture(tasksOk);
    if (pi.uProgressCur >= pi.uProgressTotal) break;
    if (progress) progress(pi);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const bool ok = walkOk && tasksOk;
  impl.m_eStatus = ok ? LOADED : ERROR;
  walk.uProgressTotal = walk.uProgressCur;
  walk.uStageID = impl.m_eStatus;
  if (progress) progress(walk);
  if (!ok) return TQ_ERROR("HD loading completed with errors, show log for major info.");
  return true;
}

bool CHDLoader::contains(const char* key) const {
  TQ_TRACE_SCOPE("tqacc::CHDLoader::contains");
  TQACC_LOADER_NEEDS_IMPL(false);
  return key != nullptr && m_pImpl->m_mapPath2Node.count(key) != 0;
}

SHierarchyDataNode CHDLoader::nodeFor(const char* key) const {
  TQ_TRACE_SCOPE("tqacc::CHDLoader::nodeFor");
  TQACC_LOADER_NEEDS_PIMPL(SHierarchyDataNode());
  auto it = key == nullptr ? m_pImpl->m_mapPath2Node.end() : m_pImpl->m_mapPath2Node.find(key);
  if (it == m_pImpl->m_mapPath2Node.end()) {
    ___ct.logE(nullptr, "%s -> %s", key == nullptr ? "" : key, "Cannot find HDnode");
    return SHierarchyDataNode();
  }
  return it->second;
}

std::pair<std::string, std::string> CHDLoader::nodePathAndNameFor(const char* key) const {
  TQ_TRACE_SCOPE("tqacc::CHDLoader::nodePathAndNameFor");
  TQACC_LOADER_NEEDS_PIMPL({});
  auto it = key == nullptr ? m_pImpl->m_mapPath2NodePathAndName.end() : m_pImpl->m_mapPath2NodePathAndName.find(key);
  if (it == m_pImpl->m_mapPath2NodePathAndName.end()) {
    ___ct.logE(nullptr, "%s -> %s", key == nullptr ? "" : key, "Cannot find HDnode");
    return {};
  }
  return it->second;
}

bool CHDLoader::enumerate(const EnumerateFn& callback) const {
  TQ_TRACE_SCOPE("tqacc::CHDLoader::enumerate");
  TQACC_LOADER_NEEDS_PIMPL(false);
  if (!callback) return false;
  for (const std::string& path : m_pImpl->m_vecNodePaths) {
    auto it = m_pImpl->m_mapPath2Node.find(path);
    const SHierarchyDataNode::Type type = it == m_pImpl->m_mapPath2Node.end() ? SHierarchyDataNode::UNKNOWN
                                                                              : it->second.type;
    if (!callback(type, path.c_str())) break;
  }
  return false;
}

void CHDLoader::groups(std::vector<std::string>& out) const {
  TQ_TRACE_SCOPE("tqacc::CHDLoader::groups");
  TQACC_LOADER_NEEDS_IMPL();
  out.assign(m_pImpl->m_setGroups.begin(), m_pImpl->m_setGroups.end());
}

void CHDLoader::datasets(std::vector<std::string>& out) const {
  TQ_TRACE_SCOPE("tqacc::CHDLoader::datasets");
  TQACC_LOADER_NEEDS_IMPL();
  out.assign(m_pImpl->m_setDatasets.begin(), m_pImpl->m_setDatasets.end());
}

void CHDLoader::attributes(const std::string&, std::vector<std::string>&) const {
  TQ_TRACE_SCOPE("tqacc::CHDLoader::attributes");
  TQACC_LOADER_NEEDS_IMPL();
}

const tqcore::CBuffer& CHDLoader::bufferFor(const char* key) const {
  TQ_TRACE_SCOPE("tqacc::CHDLoader::bufferFor");
  static const tqcore::CBuffer nil = tqcore::CBuffer::NIL();
  TQACC_LOADER_NEEDS_PIMPL(nil);
  auto it = key == nullptr ? m_pImpl->m_mapPath2BufferID.end() : m_pImpl->m_mapPath2BufferID.find(key);
  if (it != m_pImpl->m_mapPath2BufferID.end()) {
    auto& buffers = HDServices().service<CCSCoreBufferRegistry>();
    if (buffers.contains(it->second)) return buffers.item(it->second);
  }
  ___ct.logE(nullptr, "%s -> %s", key == nullptr ? "" : key, "Cannot find a valid buffer for this attribute");
  return nil;
}

const tqcore::CProperties& CHDLoader::properties() const {
  TQ_TRACE_SCOPE("tqacc::CHDLoader::properties");
  static const tqcore::CProperties none;
  TQACC_LOADER_NEEDS_PIMPL(none);
  return m_pImpl->m_propAttributes;
}

CHDLoader::Stats CHDLoader::stats() const {
  TQ_TRACE_SCOPE("tqacc::CHDLoader::stats");
  TQACC_LOADER_NEEDS_IMPL(Stats{});
  return m_pImpl->m_stats;
}

std::string CHDLoader::keyMapper() const {
  TQ_TRACE_SCOPE("tqacc::CHDLoader::keyMapper");
  TQACC_LOADER_NEEDS_IMPL(std::string());
  return m_pImpl->m_strKeyMapperPath;
}

std::string CHDLoader::keyNodeDesc() const {
  TQ_TRACE_SCOPE("tqacc::CHDLoader::keyNodeDesc");
  TQACC_LOADER_NEEDS_IMPL(std::string());
  return m_pImpl->m_strNodeDescPath;
}

namespace {
// Loads a property text file into the installed set and its path; both stay on failure.
tqcore::CExpected<bool> Install(const std::string& file, tqcore::CProperties& installed, std::string& path) {
  std::string normalised = file;
  std::replace(normalised.begin(), normalised.end(), '\\', '/');
  // A missing file is the user's mistake, not the core mapper's bug report.
  auto expExists = HDServices().service<tqcore::CCSOperatingSystem>().fileExists(normalised.c_str());
  if (expExists.isError()) return expExists.error();
  auto exp = tqcore::CProperties::Load(normalised);
  if (exp.isError()) return exp.error();
  installed = exp.get();
  path = file;
  return true;
}
}  // namespace

tqcore::CExpected<bool> CHDLoader::keyMapperInstall(const std::string& file) {
  TQ_TRACE_SCOPE("tqacc::CHDLoader::keyMapperInstall");
  TQACC_LOADER_NEEDS_IMPL(TQ_ERROR("Implementation is NULL"));
  return Install(file, m_pImpl->m_propKeyMapper, m_pImpl->m_strKeyMapperPath);
}

tqcore::CExpected<bool> CHDLoader::keyNodeDescInstall(const std::string& file) {
  TQ_TRACE_SCOPE("tqacc::CHDLoader::keyNodeDescInstall");
  TQACC_LOADER_NEEDS_IMPL(TQ_ERROR("Implementation is NULL"));
  return Install(file, m_pImpl->m_propNodeDesc, m_pImpl->m_strNodeDescPath);
}

void CHDLoader::keyMapperReset() {
  TQ_TRACE_SCOPE("tqacc::CHDLoader::keyMapperReset");
  TQACC_LOADER_NEEDS_IMPL();
  m_pImpl->m_propKeyMapper = tqcore::CProperties();
  m_pImpl->m_strKeyMapperPath.clear();
}

void CHDLoader::keyNodeDescReset() {
  TQ_TRACE_SCOPE("tqacc::CHDLoader::keyNodeDescReset");
  TQACC_LOADER_NEEDS_IMPL();
  m_pImpl->m_propNodeDesc = tqcore::CProperties();
  m_pImpl->m_strNodeDescPath.clear();
}

std::string CHDLoader::map(const std::string& key) const {
  TQ_TRACE_SCOPE("tqacc::CHDLoader::map");
  TQACC_LOADER_NEEDS_IMPL(key);
  return tqcore::PGet<std::string>(m_pImpl->m_propKeyMapper, key, key);
}

std::string CHDLoader::mapping(const std::string& key) const {
  TQ_TRACE_SCOPE("tqacc::CHDLoader::mapping");
  TQACC_LOADER_NEEDS_IMPL(std::string());
  return tqcore::PGet<std::string>(m_pImpl->m_propKeyMapper, key, std::string());
}

std::string CHDLoader::description(const std::string& key) const {
  TQ_TRACE_SCOPE("tqacc::CHDLoader::description");
  TQACC_LOADER_NEEDS_IMPL(std::string());
  return tqcore::PGet<std::string>(m_pImpl->m_propNodeDesc, key, std::string());
}

void CHDLoader::clear() {
  TQ_TRACE_SCOPE("tqacc::CHDLoader::clear");
  TQACC_LOADER_NEEDS_IMPL();
}

void CHDLoader::waitForCompletion() {
  TQ_TRACE_SCOPE("tqacc::CHDLoader::waitForCompletion");
  TQACC_LOADER_NEEDS_PIMPL();
}

}  // namespace tqacc
