#include "shm_interface.h"

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>

#include "core_console.h"
#include "core_crc.h"
#include "core_framework.h"
#include "core_strings.h"
#include "core_trace.h"
#include "shm_interface_internal.h"
#include "shm_semaphore.h"

TQ_TRACE_MODULE("shm_interface");

namespace tqshm {

namespace {

constexpr uint32_t kShmVersion = tqcore::PackVersion(6, 0, 0, 0);
constexpr const char* kShmVersionText = "6.0.0";
constexpr const char* kShmBuildTag = "LX-1";
constexpr const char* kShmTags = "NO-TI/";
constexpr uint32_t kSEMAPHORE_PREFIX_SEED = 0x87432f4fu;
constexpr uint64_t kFAIL = UINT64_MAX;

}  // namespace

TQ_DEFINE_VERSION_RECORD(CInfo, kShmVersion, kShmVersionText, kShmBuildTag, kShmTags)

namespace {

struct SSubFrameworkRegistration {
  explicit SSubFrameworkRegistration(const char* name) { tqcore::detail::RegisterVersionRecord<CInfo>(name); }
} gSubFrameworkRegistration("SHM");

thread_local char tLastError[128];

void SetLastError(const char* format, ...) __attribute__((format(printf, 1, 2)));
void SetLastError(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(tLastError, sizeof(tLastError), format, args);
  va_end(args);
}

struct SShmBufferContext {
  std::string name;
  std::string desc;
  uint8_t* memory = nullptr;
  size_t capacity = 0;
  bool bReady = false;
  uint32_t handles = 0;  // attached handles; in use while above 0
};

std::map<std::string, SShmBufferContext>& Registry() {
  static std::map<std::string, SShmBufferContext> registry;
  return registry;
}

struct SShmHandle {
  std::string areaName;
  std::string nodeName;
  uint32_t status = 0;
  uint8_t* area = nullptr;
  uint64_t areaSize = 0;
  bool mapped = false;  // the area is a file mapping of this handle
  TqShmValidationStructure vas;
  std::map<std::string, std::unique_ptr<CSemaphore>> mapSemR;
  std::map<std::string, std::unique_ptr<CSemaphore>> mapSemW;
  std::map<uint64_t, CSemaphore*> mapSemByAddr_R;
  std::map<uint64_t, CSemaphore*> mapSemByAddr_W;
  CSemaphore* semThisR = nullptr;
  CSemaphore* semThisW = nullptr;
  uint32_t uThisWriterID = 0;
  uint32_t uThisDataOffset = 0;
  std::vector<uint8_t> bufLocal;
  SShmBufferContext* pContext = nullptr;

  ~SShmHandle() {
    if (mapped && area != nullptr) ::munmap(area, areaSize);
    if (pContext != nullptr && pContext->handles > 0) --pContext->handles;
  }

  // The segment header of a node id that validation recorded (so it lies inside the area).
  TqShmSegmentHeader* segment(uint64_t nodeId) { return reinterpret_cast<TqShmSegmentHeader*>(area + nodeId); }

  // The layout fields as validation found them. The live header is written by other processes, so
  // sizes and offsets are always taken from this copy, never from the area again.
  const TqShmSegmentHeader& layout(uint64_t nodeId) { return vas.mapSegmentByNodeID.at(static_cast<uint32_t>(nodeId)); }

  // Segment check over the whole segment with its check field zeroed; the field is left at 0.
  uint32_t segmentCheck(TqShmSegmentHeader* seg) {
    seg->uSegmentCRC = 0;
    const uint64_t nodeId = static_cast<uint64_t>(reinterpret_cast<uint8_t*>(seg) - area);
    return tqcore::CRC32OfData(seg, layout(nodeId).uSegmentSize, kSHM_SEED_SEGMENT);
  }
};

SShmHandle* AsHandle(void* handle) { return static_cast<SShmHandle*>(handle); }

// The semaphore prefix: both peers must reach the same names from the same area text, whatever
// the case of its letters or the kind of its slashes.
uint32_t SemaphorePrefix(const std::string& areaName) {
  std::string bytes = areaName;
  for (char& c : bytes) {
    if (c == '/' || c == '\\') c = '_';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return tqcore::CRC32OfData(bytes.c_str(), bytes.size() + 1, kSEMAPHORE_PREFIX_SEED);
}

bool MapAreaFile(SShmHandle* h, std::string* error) {
  std::string path = h->areaName;
  std::replace(path.begin(), path.end(), '\\', '/');
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    *error = "Could not open file " + path + ": " + std::strerror(errno);
    return false;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || st.st_size <= 0) {
    ::close(fd);
    *error = "Empty or unreadable file " + path;
    return false;
  }
  void* mem = ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  ::close(fd);
  if (mem == MAP_FAILED) {
    *error = std::string("Could not map file ") + path + ": " + std::strerror(errno);
    return false;
  }
  h->area = static_cast<uint8_t*>(mem);
  h->areaSize = static_cast<uint64_t>(st.st_size);
  h->mapped = true;
  return true;
}

}  // namespace

}  // namespace tqshm

using tqshm::SShmHandle;

extern "C" uint32_t tqShmVersion() { return tqshm::CInfo::GetInstance().versionNumber(); }

extern "C" const char* tqShmLastError() { return tqshm::tLastError; }

extern "C" const char* tqShmStatusToString(uint32_t status) {
  return status == tqshm::kSHM_STATUS_INVALID_CRC ? "INVALID-CRC" : "UNDEFINED";
}

extern "C" uint32_t tqShmStatus(void* handle) {
  TQ_TRACE_SCOPE("tqShmStatus");
  TQ_BUG_IF(nullptr == handle, "Handle is null");
  return handle ? tqshm::AsHandle(handle)->status : 0;
}

extern "C" int tqShmRegisterBuffer(const char* name, const char* descriptor, void* memory, size_t size) {
  TQ_TRACE_SCOPE("tqShmRegisterBuffer");
  using tqshm::SetLastError;
  if (name == nullptr) {
    SetLastError("Buffer with name NULL not allowed !");
    return 1;
  }
  auto& registry = tqshm::Registry();
  if (descriptor != nullptr && memory != nullptr && size != 0) {
    if (registry.count(name) != 0) {
      SetLastError("Buffer with name \"%s\" already in registry", name);
      return 1;
    }
    auto needed = tqshm::tqShmComputeSize(descriptor);
    if (needed.isError()) {
      SetLastError("%s", needed.error().messageOnly());
      return 1;
    }
    if (size < needed.get()) {
      SetLastError("Buffer with name \"%s\" too small, use %zu", name, static_cast<size_t>(needed.get()));
      return 1;
    }
    auto made = tqshm::tqShmMake(static_cast<uint8_t*>(memory), size, descriptor);
    if (made.isError()) {
      SetLastError("%s", made.error().messageOnly());
      return 1;
    }
    tqshm::SShmBufferContext ctx;
    ctx.name = name;
    ctx.desc = descriptor;
    ctx.memory = static_cast<uint8_t*>(memory);
    ctx.capacity = size;
    ctx.bReady = true;
    registry.emplace(name, std::move(ctx));
    return 0;
  }
  const auto entry = registry.find(name);
  if (entry == registry.end()) {
    SetLastError("Buffer with name \"%s\" not found in registry", name);
    return 1;
  }
  if (entry->second.handles != 0) {
    SetLastError("Buffer with name \"%s\" is in use, cannot remove", name);
    return 1;
  }
  // The semaphores of an in-process area carry this process's id: nobody else can use them, so
  // they go with the entry instead of staying in /dev/shm after the process.
  std::map<std::string, uint32_t> checks;
  std::map<std::string, std::string> types;
  std::vector<std::string> nodes;
  std::vector<std::string> names;
  uint64_t segment = 0, interleave = 0, ordering = 0;
  auto parsed = tqshm::tqShmParseDescriptor(entry->second.desc, checks, types, nodes, names, segment, interleave, ordering);
  if (parsed.isError()) (void)parsed.error();
  for (const std::string& node : nodes) {
    for (const char* kind : {"R", "W"}) {
      char semaphore[64];
      std::snprintf(semaphore, sizeof(semaphore), "S%08X_P%d_%s_%s", tqshm::SemaphorePrefix(name),
                    static_cast<int>(::getpid()), node.c_str(), kind);
      tqshm::CSemaphore::Unlink(semaphore);
    }
  }
  registry.erase(entry);
  return 0;
}

extern "C" void* tqShmAttach(const char* name, const char* descriptor) {
  TQ_TRACE_SCOPE("tqShmAttach");
  using tqshm::SetLastError;
  TQ_BUG_IF(nullptr == name, "Name cannot be a NULL pointer !");
  if (name == nullptr) return nullptr;
  const std::vector<std::string> parts = tqcore::split(name, "@");
  if (parts.size() < 2) {
    SetLastError("Invalid name format.");
    return nullptr;
  }
  auto h = std::make_unique<SShmHandle>();
  h->nodeName = parts[0];
  h->areaName = parts[1];
  const uint32_t prefix = tqshm::SemaphorePrefix(h->areaName);
  std::string semaphoreTag;  // an in-process area's semaphores carry the process id

  auto& registry = tqshm::Registry();
  const auto entry = registry.find(h->areaName);
  if (entry != registry.end()) {
    tqshm::SShmBufferContext& ctx = entry->second;
    TQ_BUG_IF(ctx.memory == nullptr, "NIL buffer");
    TQ_BUG_IF(ctx.desc.empty(), "Empty descriptor");
    TQ_BUG_IF(ctx.name.empty(), "Empty name");
    TQ_BUG_IF(!ctx.bReady, "Non-ready context");
    if (ctx.memory == nullptr || !ctx.bReady) return nullptr;
    h->area = ctx.memory;
    h->areaSize = ctx.capacity;
    h->pContext = &ctx;
    ++ctx.handles;
    semaphoreTag = "P" + std::to_string(::getpid()) + "_";
  } else {
    std::string error;
    if (!tqshm::MapAreaFile(h.get(), &error)) {
      SetLastError("NULL: ERR=%s", error.c_str());
      return nullptr;
    }
  }

  auto valid = tqshm::tqShmValidate(h->area, h->areaSize, descriptor ? descriptor : "", &h->vas);
  if (valid.isError()) {
    SetLastError("NULL: ERR=%s", valid.error().messageOnly());
    return nullptr;
  }
  const auto self = h->vas.mapSegmentByName.find(h->nodeName);
  if (self == h->vas.mapSegmentByName.end()) {
    SetLastError("NULL: ERR=No node with name \"%s\"", h->nodeName.c_str());
    return nullptr;
  }
  h->uThisWriterID = self->second.uNodeOffset;
  h->uThisDataOffset = self->second.uDataOffset;
  h->bufLocal.assign(self->second.uSegmentSize, 0);
  if (h->uThisWriterID == 0) {
    SetLastError("NULL: ERR=Invalid node id for this node");
    return nullptr;
  }
  if (h->uThisDataOffset == 0) {
    SetLastError("NULL: ERR=Invalid data offset for this node");
    return nullptr;
  }

  for (const auto& node : h->vas.mapSegmentByName) {
    char r[64];
    char w[64];
    std::snprintf(r, sizeof(r), "S%08X_%s%s_R", prefix, semaphoreTag.c_str(), node.first.c_str());
    std::snprintf(w, sizeof(w), "S%08X_%s%s_W", prefix, semaphoreTag.c_str(), node.first.c_str());
    h->mapSemR[node.first] = std::make_unique<tqshm::CSemaphore>(r);
    h->mapSemW[node.first] = std::make_unique<tqshm::CSemaphore>(w);
  }
  auto mapAddress = [&h](uint64_t address, uint32_t owner) {
    const std::string& ownerName = h->vas.mapNodeByID.at(owner);
    h->mapSemByAddr_R[address] = h->mapSemR.at(ownerName).get();
    h->mapSemByAddr_W[address] = h->mapSemW.at(ownerName).get();
  };
  for (const auto& item : h->vas.mapValidAddress) mapAddress(item.first, static_cast<uint32_t>(item.second));
  for (const auto& node : h->vas.mapSegmentByName) mapAddress(node.second.uNodeOffset, node.second.uNodeOffset);

  h->semThisR = h->mapSemR.at(h->nodeName).get();
  h->semThisW = h->mapSemW.at(h->nodeName).get();
  h->semThisW->release(h->nodeName);
  return h.release();
}

extern "C" void* tqShmAttachByFilename(const char* nodeName, const char* path) {
  TQ_TRACE_SCOPE("tqShmAttachByFilename");
  using tqshm::SetLastError;
  if (nodeName == nullptr || path == nullptr) {
    SetLastError("NULL: %s", "Could not open descriptor");
    return nullptr;
  }
  std::string unixPath = path;
  std::replace(unixPath.begin(), unixPath.end(), '\\', '/');
  FILE* file = std::fopen(unixPath.c_str(), "rb");
  if (file == nullptr) {
    SetLastError("NULL: %s", "Could not open descriptor");
    return nullptr;
  }
  std::string descriptor;
  char chunk[4096];
  size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof(chunk), file)) > 0) descriptor.append(chunk, got);
  std::fclose(file);
  descriptor = descriptor.substr(0, descriptor.find('\0'));
  const std::vector<std::string> parts = tqcore::split(path, "\\.");
  if (parts.size() < 2) {
    char inner[1024];
    std::snprintf(inner, sizeof(inner), "Invalid pathname (%s)", path);
    SetLastError("NULL: %s", inner);
    return nullptr;
  }
  char attachName[1024];
  std::snprintf(attachName, sizeof(attachName), "%s@%s", nodeName, tqcore::join({parts[0], "shmf"}, ".").c_str());
  return tqShmAttach(attachName, descriptor.c_str());
}

extern "C" void tqShmDetach(void* handle) {
  TQ_TRACE_SCOPE("tqShmDetach");
  TQ_BUG_IF(nullptr == handle, "Handle cannot be a NULL pointer !");
  delete tqshm::AsHandle(handle);
}

// ---- Variable access: every node's segment is a one-slot mailbox behind its R and W tokens.

namespace tqshm {
namespace {

// Copies the owner's data area into bufLocal when this node's read token is there and the
// segment check holds. Result: 1 new data, 0 nothing new, -1 error (status set on a bad check).
int TakeNewData(SShmHandle* h, TqShmSegmentHeader* seg) {
  const uint64_t token = h->semThisR->acquire(h->nodeName);
  if (token == kFAIL) return -1;
  if (token == 0) return 0;
  h->semThisR->handOver(h->nodeName);  // the reader holds no claim on its own token
  const uint32_t saved = seg->uSegmentCRC;
  if (h->segmentCheck(seg) != saved) {
    h->status = kSHM_STATUS_INVALID_CRC;
    return -1;
  }
  const uint64_t dataOffset = h->layout(static_cast<uint64_t>(reinterpret_cast<uint8_t*>(seg) - h->area)).uDataOffset;
  const uint64_t n = std::min<uint64_t>(h->bufLocal.size(), h->areaSize - dataOffset);
  std::memcpy(h->bufLocal.data(), h->area + dataOffset, n);
  return 1;
}

// Writes into the owner's slot when its write token is there; 0 when the owner has not read yet.
uint64_t WriteSlot(SShmHandle* h, uint64_t ownerId, uint64_t address, uint64_t capacity, const void* src,
                   size_t srcSize) {
  CSemaphore* semW = h->mapSemByAddr_W.at(ownerId);
  CSemaphore* semR = h->mapSemByAddr_R.at(ownerId);
  const uint64_t token = semW->acquire(h->nodeName);
  if (token == kFAIL) return kFAIL;
  if (token == 0) return 0;
  TqShmSegmentHeader* seg = h->segment(ownerId);
  seg->uWriteCount += 1;
  seg->uWriterID = h->uThisWriterID;
  seg->u8Time = static_cast<int64_t>(std::time(nullptr));
  uint64_t result = 0;
  if (src == nullptr || srcSize == 0) {
    SetLastError("%p: ERR=%s", static_cast<void*>(h), "Source is empty");
    result = kFAIL;
  } else {
    result = std::min<uint64_t>(srcSize, capacity);
    std::memcpy(h->area + address, src, result);
  }
  const uint32_t check = h->segmentCheck(seg);
  seg->uSegmentCRC = check;
  semR->release(h->nodeName);
  semW->handOver(h->nodeName);  // the peer has its signal: this writer's claim ends here
  return result;
}

uint64_t ReadVariable(SShmHandle* h, uint64_t address, void* dst, size_t dstSize, int* writerId,
                      bool* pFresh = nullptr) {
  TQ_TRACE_SCOPE("tqShmGetByAddress");
  if (pFresh != nullptr) *pFresh = false;
  const auto owner = h->vas.mapValidAddress.find(address);
  if (owner == h->vas.mapValidAddress.end()) {
    SetLastError("%p: ERR=Invalid address 0x%08x", static_cast<void*>(h), static_cast<unsigned>(address));
    return kFAIL;
  }
  TqShmSegmentHeader* seg = h->segment(owner->second);
  if (seg->uMarker != kSHM_SEGMENT_MARKER) {
    SetLastError("%p: ERR=%s", static_cast<void*>(h), "Corrupted marker for segment");
    return kFAIL;
  }
  TQ_BUG_IF(nullptr == dst || 0 == dstSize, "Destination size shall not be 0");
  if (dst == nullptr || dstSize == 0) return kFAIL;
  const int fresh = TakeNewData(h, seg);
  if (fresh < 0) return kFAIL;
  const uint64_t offset = address - h->layout(owner->second).uDataOffset;
  const uint64_t size = h->vas.mapVarSizeByAddr.at(address);
  uint64_t n = std::min<uint64_t>(dstSize, size);
  // bufLocal is this node's segment size; another node's segment may be laid out larger.
  n = offset >= h->bufLocal.size() ? 0 : std::min<uint64_t>(n, h->bufLocal.size() - offset);
  std::memcpy(dst, h->bufLocal.data() + offset, n);
  if (writerId != nullptr) *writerId = static_cast<int>(seg->uWriterID);
  if (fresh == 1) {
    if (pFresh != nullptr) *pFresh = true;
    seg->uReadCount += 1;
    h->semThisW->release(h->nodeName);
  }
  return n;
}

uint64_t WriteVariable(SShmHandle* h, uint64_t address, const void* src, size_t srcSize) {
  TQ_TRACE_SCOPE("tqShmSetByAddress");
  const auto owner = h->vas.mapValidAddress.find(address);
  if (owner == h->vas.mapValidAddress.end()) {
    SetLastError("%p: ERR=Invalid address 0x%08x", static_cast<void*>(h), static_cast<unsigned>(address));
    return kFAIL;
  }
  if (h->segment(owner->second)->uMarker != kSHM_SEGMENT_MARKER) {
    SetLastError("%p: ERR=%s", static_cast<void*>(h), "Corrupted marker for segment");
    return kFAIL;
  }
  return WriteSlot(h, owner->second, address, h->vas.mapVarSizeByAddr.at(address), src, srcSize);
}

uint64_t AddressOfName(SShmHandle* h, const char* name, size_t nameSize) {
  TQ_TRACE_SCOPE("tqShmGet");
  TQ_BUG_IF(name == nullptr || nameSize != std::strlen(name), "Invalid name length");
  if (name == nullptr) return kFAIL;
  const auto item = h->vas.mapAddressByName.find(name);
  if (item == h->vas.mapAddressByName.end()) {
    SetLastError("%p: ERR=Invalid variable name %s", static_cast<void*>(h), name);
    return kFAIL;
  }
  return item->second.uOffset;
}

}  // namespace
}  // namespace tqshm

#define TQ_SHM_HANDLE_OR(value)             \
  TQ_BUG_IF(nullptr == handle, "Handle is null"); \
  if (handle == nullptr) return value;      \
  SShmHandle* h = tqshm::AsHandle(handle)

uint64_t tqshm::GetByAddressTaking(void* handle, uint64_t address, void* dst, size_t dstSize, bool* fresh) {
  TQ_TRACE_SCOPE("tqShmGetByAddress");
  TQ_SHM_HANDLE_OR(tqshm::kFAIL);
  return tqshm::ReadVariable(h, address, dst, dstSize, nullptr, fresh);
}

void tqshm::UnlinkAreaSemaphores(const std::string& areaName, const std::vector<std::string>& nodes) {
  const uint32_t prefix = SemaphorePrefix(areaName);
  for (const std::string& node : nodes) {
    for (const char* kind : {"R", "W"}) {
      char semaphore[64];
      std::snprintf(semaphore, sizeof(semaphore), "S%08X_%s_%s", prefix, node.c_str(), kind);
      CSemaphore::Unlink(semaphore);
    }
  }
}

extern "C" uint64_t tqShmGetByAddress(void* handle, uint64_t address, void* dst, size_t dstSize, int* writerId) {
  TQ_TRACE_SCOPE("tqShmGetByAddress");
  TQ_SHM_HANDLE_OR(tqshm::kFAIL);
  return tqshm::ReadVariable(h, address, dst, dstSize, writerId);
}

extern "C" uint64_t tqShmSetByAddress(void* handle, uint64_t address, const void* src, size_t srcSize) {
  TQ_TRACE_SCOPE("tqShmSetByAddress");
  TQ_SHM_HANDLE_OR(tqshm::kFAIL);
  return tqshm::WriteVariable(h, address, src, srcSize);
}

extern "C" uint64_t tqShmGet(void* handle, const char* name, size_t nameSize, void* dst, size_t dstSize, int* writerId) {
  TQ_TRACE_SCOPE("tqShmGet");
  TQ_SHM_HANDLE_OR(tqshm::kFAIL);
  const uint64_t address = tqshm::AddressOfName(h, name, nameSize);
  return address == tqshm::kFAIL ? address : tqshm::ReadVariable(h, address, dst, dstSize, writerId);
}

extern "C" uint64_t tqShmSet(void* handle, const char* name, size_t nameSize, const void* src, size_t srcSize) {
  TQ_TRACE_SCOPE("tqShmSet");
  TQ_SHM_HANDLE_OR(tqshm::kFAIL);
  const uint64_t address = tqshm::AddressOfName(h, name, nameSize);
  return address == tqshm::kFAIL ? address : tqshm::WriteVariable(h, address, src, srcSize);
}

extern "C" uint64_t tqShmBulkGet(void* handle, void* dst, size_t dstSize, int* writerId) {
  TQ_TRACE_SCOPE("tqShmBulkGet");
  TQ_SHM_HANDLE_OR(tqshm::kFAIL);
  tqshm::TqShmSegmentHeader* seg = h->segment(h->uThisWriterID);
  if (seg->uMarker != tqshm::kSHM_SEGMENT_MARKER) {
    tqshm::SetLastError("%p: ERR=%s", handle, "Corrupted marker for segment");
    return tqshm::kFAIL;
  }
  TQ_BUG_IF(nullptr == dst || 0 == dstSize, "Destination size shall not be 0");
  if (dst == nullptr || dstSize == 0) return tqshm::kFAIL;
  const int fresh = tqshm::TakeNewData(h, seg);
  if (fresh < 0) return tqshm::kFAIL;
  const uint64_t n = std::min<uint64_t>(dstSize, h->bufLocal.size());
  std::memcpy(dst, h->bufLocal.data(), n);
  if (writerId != nullptr) *writerId = static_cast<int>(seg->uWriterID);
  if (fresh == 1) {
    seg->uReadCount += 1;
    h->semThisW->release(h->nodeName);
  }
  return n;
}

extern "C" uint64_t tqShmBulkSetByAddress(void* handle, uint64_t nodeId, const void* src, size_t srcSize) {
  TQ_TRACE_SCOPE("tqShmBulkSetByAddress");
  TQ_SHM_HANDLE_OR(tqshm::kFAIL);
  if (nodeId == 0) return tqShmBulkBroadcast(handle, src, srcSize, nullptr, 0);
  TQ_BUG_IF(h->uThisWriterID == static_cast<uint32_t>(nodeId), "Cannot writer to self node");
  if (h->uThisWriterID == nodeId) return tqshm::kFAIL;
  const auto segEntry = h->vas.mapSegmentByNodeID.find(static_cast<uint32_t>(nodeId));
  if (nodeId > UINT32_MAX || segEntry == h->vas.mapSegmentByNodeID.end()) {
    tqshm::SetLastError("%p: ERR=Invalid node address 0x%08x", handle, static_cast<unsigned>(nodeId));
    return tqshm::kFAIL;
  }
  if (h->segment(nodeId)->uMarker != tqshm::kSHM_SEGMENT_MARKER) {
    tqshm::SetLastError("%p: ERR=%s", handle, "Corrupted marker for segment");
    return tqshm::kFAIL;
  }
  // The block is clipped to the node's data area: nothing past it is ever written.
  const tqshm::TqShmSegmentHeader& seg = segEntry->second;
  const uint64_t dataArea = seg.uNodeOffset + static_cast<uint64_t>(seg.uSegmentSize) - seg.uDataOffset;
  return tqshm::WriteSlot(h, nodeId, seg.uDataOffset, dataArea, src, srcSize);
}

extern "C" uint64_t tqShmBulkBroadcast(void* handle, const void* src, size_t srcSize, const char** failedNames,
                                       size_t capacity) {
  TQ_TRACE_SCOPE("tqShmBulkBroadcast");
  TQ_SHM_HANDLE_OR(0);
  uint64_t total = 0;
  size_t failed = 0;
  for (const auto& node : h->vas.mapSegmentByNodeID) {
    if (node.first == h->uThisWriterID) continue;
    const uint64_t r = tqShmBulkSetByAddress(handle, node.first, src, srcSize);
    if (r != 0 && r != tqshm::kFAIL) {
      total += r;
    } else if (failedNames != nullptr && failed < capacity) {
      failedNames[failed++] = h->vas.mapNodeByID.at(node.first).c_str();
    }
  }
  return total;
}

extern "C" uint64_t tqShmScatterSet(void*, tqshm::SScatterGatherIOItem*, size_t) {
  tqcore::CConsole::GetInstance().err("tqShmScatterSet: NOT AVAILABLE IN THIS RELEASE.\n");
  return 0;
}

extern "C" uint64_t tqShmGatherGet(void*, tqshm::SScatterGatherIOItem*, size_t) {
  tqcore::CConsole::GetInstance().err("tqShmGatherGet: NOT AVAILABLE IN THIS RELEASE.\n");
  return 0;
}

extern "C" void tqShmRegisterWakeupCallback(void* handle, TqShmWakeupCallback) {
  TQ_TRACE_SCOPE("tqShmRegisterWakeupCallback");
  TQ_BUG_IF(nullptr == handle, "Handle is null");
}

extern "C" int tqShmRequestRealtimeScheduling() {
  TQ_TRACE_SCOPE("tqShmRequestRealtimeScheduling");
  if (::setpriority(PRIO_PROCESS, 0, -20) != 0) return -1;
  sched_param param{};
  param.sched_priority = sched_get_priority_max(SCHED_FIFO);
  return ::pthread_setschedparam(::pthread_self(), SCHED_FIFO, &param) == 0 ? 0 : -1;
}

// ---- Queries: answered from the tables that validation filled at attach.

extern "C" uint16_t tqShmNodeCount(void* handle) {
  TQ_TRACE_SCOPE("tqShmNodeCount");
  TQ_BUG_IF(nullptr == handle, "Handle cannot be a NULL pointer !");
  if (handle == nullptr) return 0;
  return tqshm::AsHandle(handle)->vas.globalheader.u2NodeNum;
}

extern "C" const char* tqShmNodeName(void* handle, uint32_t nodeId) {
  TQ_TRACE_SCOPE("tqShmNodeName");
  TQ_SHM_HANDLE_OR(nullptr);
  TQ_BUG_IF(0 == nodeId, "NODEID 0 is not allowed");
  const auto node = h->vas.mapNodeByID.find(nodeId);
  return node == h->vas.mapNodeByID.end() ? nullptr : node->second.c_str();
}

extern "C" const char* tqShmThisNodeName(void* handle) {
  TQ_TRACE_SCOPE("tqShmThisNodeName");
  TQ_SHM_HANDLE_OR(nullptr);
  return h->nodeName.c_str();
}

extern "C" uint64_t tqShmAddressForNode(void* handle, const char* nodeName) {
  TQ_TRACE_SCOPE("tqShmAddressForNode");
  TQ_SHM_HANDLE_OR(tqshm::kFAIL);
  const auto node = nodeName ? h->vas.mapSegmentByName.find(nodeName) : h->vas.mapSegmentByName.end();
  return node == h->vas.mapSegmentByName.end() ? tqshm::kFAIL : node->second.uNodeOffset;
}

extern "C" uint64_t tqShmAddressForVariable(void* handle, const char* name, uint8_t* type) {
  TQ_TRACE_SCOPE("tqShmAddressForVariable");
  TQ_SHM_HANDLE_OR(tqshm::kFAIL);
  const auto item = name ? h->vas.mapAddressByName.find(name) : h->vas.mapAddressByName.end();
  if (item == h->vas.mapAddressByName.end()) return tqshm::kFAIL;
  if (type != nullptr) *type = item->second.u1Type;
  return item->second.uOffset;
}

extern "C" void tqShmEnumerateNodes(void* handle, TqShmEnumerateCallback callback) {
  TQ_TRACE_SCOPE("tqShmEnumerateNodes");
  TQ_SHM_HANDLE_OR();
  for (const auto& node : h->vas.mapSegmentByName) {
    callback(handle, node.first.c_str(), node.first.size(), nullptr, node.second.uNodeOffset);
  }
}

extern "C" void tqShmEnumerateVariables(void* handle, TqShmEnumerateCallback callback) {
  TQ_TRACE_SCOPE("tqShmEnumerateVariables");
  TQ_SHM_HANDLE_OR();
  for (const auto& item : h->vas.mapAddressByName) {
    const std::vector<std::string> parts = tqcore::split(item.first, "\\.");
    TQ_BUG_IF(parts.size() < 2, "Invalid name format");
    if (parts.size() < 2) continue;
    const std::string name = parts[0] + "." + parts[1];
    uint8_t tail[sizeof(tqshm::TqShmAddressMapItem) - 4];
    std::memcpy(tail, reinterpret_cast<const uint8_t*>(&item.second) + 4, sizeof(tail));
    callback(handle, name.c_str(), name.size(), tail, item.second.u1Type);
  }
}

extern "C" void tqShmDumpReport(void* handle) {
  TQ_TRACE_SCOPE("tqShmDumpReport");
  TQ_SHM_HANDLE_OR();
  std::printf("== NODES\n");
  for (const auto& node : h->vas.mapSegmentByName) std::printf("%s @ 0x%08x\n", node.first.c_str(), node.second.uNodeOffset);
  std::printf("== VARIABLES\n");
  for (const auto& item : h->vas.mapAddressByName) {
    const auto check = h->vas.mapVarNameByAddr.find(item.second.uOffset);
    std::printf("%40s @ 0x%08x [TYPE=%u,SIZE=%8u] (CHECK: %s)\n", item.first.c_str(), item.second.uOffset,
                item.second.u1Type, item.second.uSize,
                check == h->vas.mapVarNameByAddr.end() ? "" : check->second.c_str());
  }
  std::printf("== RANGE\n");
  for (const auto& range : h->vas.mapAdRangeByNode) {
    std::printf("%s RANGE 0x%08x 0x%08x\n", range.first.c_str(), static_cast<unsigned>(range.second.first),
                static_cast<unsigned>(range.second.second));
  }
  std::fflush(stdout);
}

namespace tqshm {

tqcore::CExpected<void*, tqcore::CError> tqShmAddressFromHandle(void* handle, uint64_t* size) {
  TQ_TRACE_SCOPE("tqshm::tqShmAddressFromHandle");
  if (handle == nullptr) return TQ_ERROR("Handle cannot be NULL");
  if (size == nullptr) return TQ_ERROR("Size pointer cannot be NULL");
  *size = AsHandle(handle)->areaSize;
  return static_cast<void*>(AsHandle(handle)->area);
}

tqcore::CExpected<bool, tqcore::CError> tqShmGetVariablesForNodeName(void* handle, const std::string& nodeName,
                                                                      std::vector<TqShmAddressMapItem>& items) {
  TQ_TRACE_SCOPE("tqshm::tqShmGetVariablesForNodeName");
  if (handle == nullptr) return TQ_ERROR("Handle cannot be NULL");
  for (const auto& item : AsHandle(handle)->vas.mapAddressByName) {
    const std::vector<std::string> parts = tqcore::split(item.first, "\\.");
    TQ_BUG_IF(parts.size() < 2, "Invalid name format");
    if (parts.size() >= 2 && parts[0] == nodeName) items.push_back(item.second);
  }
  return true;
}

}  // namespace tqshm
