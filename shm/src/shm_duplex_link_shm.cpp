#include "shm_duplex_link_shm.h"
#include "shm_result_internal.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>
#include <thread>

#include "core_abort.h"
#include "core_app.h"
#include "core_buffer_disk.h"
#include "core_buffer_heap.h"
#include "core_console.h"
#include "core_crc.h"
#include "core_file_temporary.h"
#include "core_named_thread.h"
#include "core_service_os.h"
#include "core_strings.h"
#include "core_time.h"
#include "core_trace.h"
#include "shm_interface.h"
#include "shm_interface_internal.h"
#include "shm_maker.h"

TQ_TRACE_MODULE("shm_duplex_link_shm");

namespace tqshm {

namespace {

constexpr uint64_t kSLOT_SIZE = 65536;
constexpr uint64_t kHEADER_SIZE = 24;
constexpr uint64_t kALL_ONES = UINT64_MAX;
constexpr uint32_t kAREA_NAME_SEED = 0xB1E03433u;
constexpr int kSHUTDOWN_ATTEMPTS = 501;
// A child that could not be started or has ended waits this long before the next start, so a
// broken program path does not spin a core.
constexpr int kRESTART_PAUSE_MS = 100;

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The fields of a message slot (little-endian, which the host is).
uint32_t ReadU32(const uint8_t* slot, size_t at) {
  uint32_t v;
  std::memcpy(&v, slot + at, sizeof(v));
  return v;
}
uint64_t ReadU64(const uint8_t* slot, size_t at) {
  uint64_t v;
  std::memcpy(&v, slot + at, sizeof(v));
  return v;
}
template <typename T>
void Write(uint8_t* slot, size_t at, T v) {
  std::memcpy(slot + at, &v, sizeof(v));
}
constexpr size_t kAT_MARKER = 0;
constexpr size_t kAT_SEQUENCE = 8;
constexpr size_t kAT_LENGTH = 16;

// One argument as the command-line splitter of the operating-system service gives it back:
// plain words stay as they are, anything with blanks, quotes or backslashes (or nothing at
// all) is double-quoted with \" and \\ escaped, so each argument reaches the child whole.
std::string QuotedArgument(const std::string& arg) {
  if (!arg.empty() && arg.find_first_of(" \t\n'\"\\") == std::string::npos) return arg;
  std::string quoted = "\"";
  for (char c : arg) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

// The program's name without its folder, for the console lines.
std::string ShownName(const std::string& program) {
  const size_t cut = program.find_last_of("\\/");
  const std::string last = cut == std::string::npos ? program : program.substr(cut + 1);
  return last.empty() ? program : last;
}

std::string ScanArgument(int argc, char** argv, const char* option) {
  std::string result;
  if (argv == nullptr) return result;
  for (int i = 0; i < argc; ++i) {
    if (argv[i] != nullptr && std::strcmp(argv[i], option) == 0 && i + 1 < argc && argv[i + 1] != nullptr) {
      result = argv[i + 1];
      ++i;
    }
  }
  return result;
}

}  // namespace

class CDuplexLinkSHM::Impl {
 public:
  std::thread runner;
  std::vector<std::string> args;
  void* handle = nullptr;
  alignas(8) uint8_t inImage[kSLOT_SIZE];
  alignas(8) uint8_t outImage[kSLOT_SIZE];
  uint64_t inAddress = kALL_ONES;
  uint64_t outAddress = kALL_ONES;
  const uint32_t linkMarker = 0x4C505544u;  // "DUPL"
  uint64_t lastSequence = 0;
  CDuplexLinkSHM* m_pObj = nullptr;
  const uint64_t payloadLimit = kSLOT_SIZE - kHEADER_SIZE;
  const uint32_t shutdownMarker = 0x4D524554u;             // "TERM"
  const uint64_t shutdownSequence = 0x574F4E4554414E49ull;  // "WBECUAND"
  std::atomic<uint64_t> childProcessId{kALL_ONES};
  std::atomic<uint64_t> runnerEnded{0};
  std::atomic<uint32_t> stop{0};

  bool parent = false;
  // Counts the children the runner has started; a pass that sees it move accepts the new
  // child's numbering, which starts at 1 again.
  std::atomic<uint64_t> childGeneration{0};
  uint64_t generationSeen = 0;
  // The area this parent made (removed with its semaphores when the link is shut down).
  std::string areaFile;

  Impl() {
    std::memset(inImage, 0, sizeof(inImage));
    std::memset(outImage, 0, sizeof(outImage));
  }
  ~Impl() { shutdown(); }

  bool isReady() const {
    TQ_TRACE_SCOPE("tqshm::CDuplexLinkSHM::Impl::isReady");
    TQ_BUG_IF(nullptr == m_pObj, "NULL pointer");
    if (nullptr == m_pObj) return false;
    return !m_pObj->processName().empty() && !args.empty() && handle != nullptr && runnerEnded.load() == 0;
  }

  std::string makeSegment();
  tqcore::CExpected<bool> start();
  void runProcess(const std::string& commandLine);
  void manageIO();
  void shutdown();
  void removeArea();
};

std::string CDuplexLinkSHM::Impl::makeSegment() {
  TQ_TRACE_SCOPE("tqshm::CDuplexLinkSHM::Impl::makeSegment");
  tqShmMakerEnableQuitedMode(true);
  char when[64];
  tqcore::TimeGetString(when, sizeof(when), "%Y-%m-%dT%H:%M:%S", true);
  const std::string naming = tqcore::CApp::Name() + "#" + tqcore::join(args, "_") + "#" + when;
  const uint32_t crc = tqcore::CRC32OfData(naming.data(), naming.size(), kAREA_NAME_SEED);
  char suffix[32];
  std::snprintf(suffix, sizeof(suffix), ".SHM.%08x.shmf", crc);
  tqcore::CTemporaryFile file(tqcore::CTemporaryFile::kUNIQUE_IN_TEMPORARY_FOLDER, suffix,
                              tqcore::CTemporaryFile::kREMOVE_AT_EXIT);
  uint64_t size = 0;
  tqShmComputeSize(tqShmDefaultDescriptor()).toLog(size, tqcore::CError::kERROR);
  if (size == 0) {
    tqShmMakerEnableQuitedMode(false);
    return std::string();
  }
  {
    // A new file only, private to this user: the child and nobody else attaches to it.
    tqcore::CDiskBuffer mapped;
    auto made = mapped.activate(file.filename().c_str(), tqcore::CDiskBuffer::kDISK_CREATE, 0, size,
                                tqcore::CMappedFile::kMODE_PRIVATE);
    bool ok = false;
    made.toLog(ok, tqcore::CError::kERROR);
    if (ok && !mapped.isNIL()) {
      tqcore::CUnsafeBufferWriter writer(mapped);
      bool laid = false;
      tqShmMake(writer.unsafeBytePtrAt(0), size, tqShmDefaultDescriptor()).toLog(laid, tqcore::CError::kERROR);
      mapped.sync();
    }
  }
  tqShmMakerEnableQuitedMode(false);
  areaFile = file.filename();
  return file.filename();
}

tqcore::CExpected<bool> CDuplexLinkSHM::Impl::start() {
  TQ_TRACE_SCOPE("tqshm::CDuplexLinkSHM::Impl::start");
  const char* inName = parent ? "PEER_A.B_2_A" : "PEER_B.A_2_B";
  const char* outName = parent ? "PEER_B.A_2_B" : "PEER_A.B_2_A";
  std::string area;
  std::string attachName;
  if (parent) {
    area = makeSegment();
    attachName = "PEER_A@" + area;
  } else {
    attachName = "PEER_B@" + m_pObj->processName();
  }
  handle = tqShmAttach(attachName.c_str(), tqShmDefaultDescriptor().c_str());
  if (handle == nullptr) return TQ_ERROR(tqShmLastError());
  uint8_t type = 0;
  inAddress = tqShmAddressForVariable(handle, inName, &type);
  if (inAddress == kALL_ONES) return TQ_ERROR("Bad address");
  outAddress = tqShmAddressForVariable(handle, outName, &type);
  if (outAddress == kALL_ONES) return TQ_ERROR("Bad address");
  if (parent) {
    args.push_back("--shm-duplex-id");
    args.push_back(area);
    const std::string configuration = tqcore::CApp::ConfigurationFileName();
    if (!configuration.empty()) {
      args.push_back("--cfg-host-path");
      args.push_back(configuration);
    }
    std::string commandLine;
    for (const std::string& arg : args) {
      if (!commandLine.empty()) commandLine += ' ';
      commandLine += QuotedArgument(arg);
    }
    runner = std::thread([this, commandLine] { runProcess(commandLine); });
  }
  return true;
}

void CDuplexLinkSHM::Impl::runProcess(const std::string& commandLine) {
  TQ_TRACE_SCOPE("tqshm::CDuplexLinkSHM::start");
  tqcore::CCoreNamedThread named(&___ct, "DuplexLinkProcessRunner", tqcore::CCoreNamedThread::kTYPE_WORKER);
  tqcore::CHeapBuffer output(16384, 0);
  const std::string shown = ShownName(args.front());
  tqcore::CConsole& console = tqcore::CConsole::GetInstance();
  bool first = true;
  while (stop.load() != 1) {
    if (tqcore::CApp::ApplicationShallQuit() != 0) break;
    if (!first) {
      for (int waited = 0; waited < kRESTART_PAUSE_MS && stop.load() != 1; waited += 10) SleepMs(10);
      if (stop.load() == 1) break;
    }
    first = false;
    console.perr("[SHM]: STARTING %s...\n", shown.c_str());
    auto produce = [](tqcore::CUnsafeBufferWriter& writer) -> tqcore::CExpected<uint64_t> {
      return writer.countInBytes();
    };
    auto consume = [&output, &shown, &console](tqcore::CUnsafeBufferReader& chunk) -> tqcore::CExpected<uint64_t> {
      const uint64_t n = chunk.countInBytes();
      tqcore::CUnsafeBufferWriter writer(output);
      writer.clear();
      writer.zeroize();
      const uint64_t kept = std::min<uint64_t>(n, output.capacityInBytes() - 1);
      if (kept > 0) writer.append(chunk.unsafeBytePtrAt(0), kept);
      console.perr("[PROCESS %s]: %s", shown.c_str(), reinterpret_cast<const char*>(writer.unsafeBytePtrAt(0)));
      return n;
    };
    auto started = [this](uint64_t pid) {
      childProcessId.store(pid);
      childGeneration.fetch_add(1);
      // A child started while shutdown was already under way is not left running.
      if (stop.load() == 1) Drop(tqcore::CCSOperatingSystem::TryKillProcess(pid));
    };
    auto ran = tqcore::CCSOperatingSystem::RunProcessEx(commandLine, produce, consume, started);
    if (ran.isError()) console.perr("%s\n", ran.error().message());
    console.perr("[SHM]: %s TERMINATED\n", shown.c_str());
  }
  runnerEnded.exchange(1);
}

void CDuplexLinkSHM::Impl::manageIO() {
  TQ_TRACE_SCOPE("tqshm::CDuplexLinkSHM::Impl::manageIO");
  TQ_BUG_IF(nullptr == m_pObj, "NULL object pointer");
  if (nullptr == m_pObj || handle == nullptr) return;
  DataReadyFn onDataReady = m_pObj->onDataReady();
  DataToSendFn getDataToSend = m_pObj->getDataToSend();
  BlockedSendFn onBlockedSend = m_pObj->onBlockedSend();
  DataSentFn onDataSent = m_pObj->onDataSent();

  bool fresh = false;
  const uint64_t n = GetByAddressTaking(handle, inAddress, inImage, kSLOT_SIZE, &fresh);
  if (n == 0 || n == kALL_ONES) {
    SleepMs(1);
  } else if (fresh) {
    const uint32_t marker = ReadU32(inImage, kAT_MARKER);
    const uint64_t sequence = ReadU64(inImage, kAT_SEQUENCE);
    if (marker == shutdownMarker && sequence == shutdownSequence) {
      tqcore::CAbort::GetInstance().exit(0);
      return;
    }
    if (marker == linkMarker) {
      bool take = sequence > lastSequence;
      // A restarted child numbers from 1 again: its first message is taken once the runner
      // has started it, even though an earlier child had gone further.
      const uint64_t generation = childGeneration.load();
      if (!take && generation != generationSeen) {
        generationSeen = generation;
        take = true;
      }
      if (take) {
        if (onDataReady) {
          const uint64_t length = std::min<uint64_t>(ReadU32(inImage, kAT_LENGTH), payloadLimit);
          tqcore::CBuffer view = tqcore::CBuffer::AssumeInside(inImage + kHEADER_SIZE, payloadLimit, length);
          tqcore::CUnsafeBufferReader reader(view);
          onDataReady(reader);
        }
        lastSequence = sequence;
      }
    }
  }

  if (getDataToSend) {
    tqcore::CBuffer area = tqcore::CBuffer::CreateInside(outImage + kHEADER_SIZE, payloadLimit);
    tqcore::CUnsafeBufferWriter writer(area);
    const uint64_t wanted = getDataToSend(writer);
    if (wanted == 0) {
      SleepMs(1);
      return;
    }
    const uint64_t length = std::min(wanted, payloadLimit);
    Write<uint32_t>(outImage, kAT_MARKER, linkMarker);
    Write<uint32_t>(outImage, kAT_LENGTH, static_cast<uint32_t>(length));
    Write<uint64_t>(outImage, kAT_SEQUENCE, ReadU64(outImage, kAT_SEQUENCE) + 1);
    for (;;) {
      const uint64_t written = tqShmSetByAddress(handle, outAddress, outImage, kSLOT_SIZE);
      const bool giveUp = onBlockedSend && onBlockedSend() == kCYCLE_STOP;
      if (written == 0) {
        if (giveUp) return;
        continue;
      }
      if (written == kALL_ONES) return;
      break;
    }
    if (onDataSent) {
      tqcore::CBuffer view = tqcore::CBuffer::AssumeInside(outImage + kHEADER_SIZE, payloadLimit, length);
      tqcore::CUnsafeBufferReader reader(view);
      onDataSent(reader);
    }
  }
}

void CDuplexLinkSHM::Impl::shutdown() {
  TQ_TRACE_SCOPE("tqshm::CDuplexLinkSHM::shutdown");
  stop.store(1);
  if (runner.joinable()) {
    if (handle != nullptr) {
      Write<uint32_t>(outImage, kAT_MARKER, shutdownMarker);
      Write<uint64_t>(outImage, kAT_SEQUENCE, shutdownSequence);
      Write<uint32_t>(outImage, kAT_LENGTH, 0);
      for (int attempt = 0; attempt < kSHUTDOWN_ATTEMPTS; ++attempt) {
        // A child that waits for room in its own output slot reads nothing; taking (and
        // dropping) what it sent lets it reach the order.
        (void)tqShmGetByAddress(handle, inAddress, inImage, kSLOT_SIZE, nullptr);
        const uint64_t written = tqShmSetByAddress(handle, outAddress, outImage, kSLOT_SIZE);
        SleepMs(10);
        if (written != 0) break;
      }
    }
    tqcore::CConsole& console = tqcore::CConsole::GetInstance();
    const uint64_t pid = childProcessId.load();
    console.perr("[DUPLEX 0x%016llx]: Trying to kill process(%s)...\n", static_cast<unsigned long long>(pid),
                 args.empty() ? "" : args.front().c_str());
    // Only a child of this process that has not been reaped yet can be killed: an id that
    // the system may have given to another process since is refused.
    if (pid != kALL_ONES) Drop(tqcore::CCSOperatingSystem::TryKillProcess(pid));
    console.perr("[DUPLEX 0x%016llx]: Waiting for thread to join...\n", static_cast<unsigned long long>(pid));
    runner.join();
  }
  if (handle != nullptr) {
    tqShmDetach(handle);
    handle = nullptr;
  }
  removeArea();
}

void CDuplexLinkSHM::Impl::removeArea() {
  if (areaFile.empty()) return;
  UnlinkAreaSemaphores(areaFile, {"PEER_A", "PEER_B"});
  Drop(tqcore::CCSOperatingSystem::RemoveFile(areaFile.c_str()));
  areaFile.clear();
}

// ---- The link object.

namespace {

CDuplexLinkSHM::Impl* MakeImpl(CDuplexLinkSHM* owner, const tqcore::CCoreTrace& ___ct) {
  auto* impl = new (std::nothrow) CDuplexLinkSHM::Impl();
  if (nullptr == impl) TQ_BUG("nullptr == m_pImpl", "Could not allocate IMPL");
  if (impl != nullptr) impl->m_pObj = owner;
  return impl;
}

}  // namespace

CDuplexLinkSHM::CDuplexLinkSHM() {
  TQ_TRACE_SCOPE("tqshm::CDuplexLinkSHM::CDuplexLinkSHM");
  m_pImpl = MakeImpl(this, ___ct);
}

CDuplexLinkSHM::CDuplexLinkSHM(const std::vector<std::string>& args) {
  TQ_TRACE_SCOPE("tqshm::CDuplexLinkSHM::CDuplexLinkSHM");
  m_pImpl = MakeImpl(this, ___ct);
  if (m_pImpl == nullptr) return;
  m_pImpl->parent = true;
  m_pImpl->args = args;
  setName(args.empty() ? std::string() : args.front());
  setListener(false);
}

CDuplexLinkSHM::CDuplexLinkSHM(const std::string& strConnID) {
  TQ_TRACE_SCOPE("tqshm::CDuplexLinkSHM::CDuplexLinkSHM");
  TQ_BUG_IF(strConnID.empty(), "Empty connection identifier");
  m_pImpl = MakeImpl(this, ___ct);
  if (m_pImpl == nullptr) return;
  m_pImpl->args = {strConnID};
  setName(strConnID);
  setListener(true);
}

CDuplexLinkSHM::CDuplexLinkSHM(CDuplexLinkSHM&& other) noexcept
    : CDuplexLink(std::move(other)), m_pImpl(other.m_pImpl) {
  other.m_pImpl = nullptr;
  if (m_pImpl != nullptr) m_pImpl->m_pObj = this;
}

CDuplexLinkSHM& CDuplexLinkSHM::operator=(CDuplexLinkSHM&& other) noexcept {
  if (this == &other) return *this;
  delete m_pImpl;  // shuts the old link down
  CDuplexLink::operator=(std::move(other));
  m_pImpl = other.m_pImpl;
  other.m_pImpl = nullptr;
  if (m_pImpl != nullptr) m_pImpl->m_pObj = this;
  return *this;
}

CDuplexLinkSHM::~CDuplexLinkSHM() { delete m_pImpl; }

#define TQ_SHM_IMPL_OR(value)                                 \
  TQ_BUG_IF(nullptr == m_pImpl, "NULL implementation pointer"); \
  if (nullptr == m_pImpl) return value

bool CDuplexLinkSHM::isNIL() const {
  TQ_TRACE_SCOPE("tqshm::CDuplexLinkSHM::isNIL");
  TQ_SHM_IMPL_OR(true);
  return !m_pImpl->isReady();
}

tqcore::CExpected<bool> CDuplexLinkSHM::start() {
  TQ_TRACE_SCOPE("tqshm::CDuplexLinkSHM::start");
  TQ_SHM_IMPL_OR(TQ_ERROR("NULL implementation pointer"));
  return m_pImpl->start();
}

void CDuplexLinkSHM::shutdown() {
  TQ_TRACE_SCOPE("tqshm::CDuplexLinkSHM::shutdown");
  TQ_SHM_IMPL_OR();
  m_pImpl->shutdown();
}

void CDuplexLinkSHM::monitor() {
  TQ_TRACE_SCOPE("tqshm::CDuplexLinkSHM::monitor");
  TQ_SHM_IMPL_OR();
  m_pImpl->manageIO();
}

std::string CDuplexLinkSHM::ExtractLinkID(int argc, char** argv) {
  TQ_TRACE_SCOPE("tqshm::CDuplexLinkSHM::ExtractLinkID");
  return ScanArgument(argc, argv, "--shm-duplex-id");
}

std::string CDuplexLinkSHM::ExtractCfgHostPath(int argc, char** argv) {
  TQ_TRACE_SCOPE("tqshm::CDuplexLinkSHM::ExtractCfgHostPath");
  return ScanArgument(argc, argv, "--cfg-host-path");
}

}  // namespace tqshm
