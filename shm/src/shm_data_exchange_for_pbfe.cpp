#include "shm_data_exchange_for_pbfe.h"
#include "shm_result_internal.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <shared_mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core_abort.h"
#include "core_app.h"
#include "core_auth_module.h"
#include "core_buffer_disk.h"
#include "core_buffer_reader.h"
#include "core_console.h"
#include "core_crc.h"
#include "core_file_temporary.h"
#include "core_mpmc_queue.h"
#include "core_named_thread.h"
#include "core_property_io.h"
#include "core_strings.h"
#include "core_strings_from.h"
#include "core_time.h"
#include "core_trace.h"
#include "core_typed_ring_buffer_ipc.h"

TQ_TRACE_MODULE("shm_data_exchange_for_pbfe");

namespace tqshm {

namespace {

using tqcore::CCoreTrace;
using FlowItem = tqcore::CCoreTrace::FlowItem;

constexpr uint64_t kBLOCK_SIZE = 8204;
constexpr uint64_t kRING_ITEMS = 524288;
constexpr uint32_t kMAX_ENTRIES = 1024;
constexpr uint64_t kBATCH_CELLS = 524288;
constexpr uint32_t kMAGIC_FUNC = 0x434E5546u;  // "FUNC"
constexpr uint32_t kMAGIC_AUTH = 0x48545541u;  // "AUTH"
constexpr uint32_t kSEGMENT_SEED = 0xb1e03433u;
constexpr int kSEND_CHECKS = 25;
constexpr uint32_t kEXEMPT = 1;  // trace scopes of the exchange make no flow items and are never refused
// An authorisation set longer than one block goes out in several; every block after the first
// opens with this entry (operation 2, which changes nothing), so that its receiver adds to the
// refusals of the block before instead of replacing them.
constexpr uint32_t kOP_CONTINUE = 2;
constexpr uint32_t kCONTINUE_SIGNATURE = 0x544E4F43u;  // "CONT"

struct SSigEntry {
  uint32_t control;
  uint32_t signature;
};
static_assert(sizeof(SSigEntry) == 8 && sizeof(FlowItem) == 8, "block entries are 8 bytes");

// One ring item.
struct SSigBlock {
  uint8_t bytes[kBLOCK_SIZE];
};
static_assert(sizeof(SSigBlock) == kBLOCK_SIZE, "one block is one ring item");

struct SBatch {
  uint32_t ordinal = 0;
  std::vector<FlowItem> items;
};

uint32_t U32At(const uint8_t* block, size_t at) {
  uint32_t v;
  std::memcpy(&v, block + at, sizeof(v));
  return v;
}
void PutU32(uint8_t* block, size_t at, uint32_t v) { std::memcpy(block + at, &v, sizeof(v)); }

// The receiving test of a block: expected magic, 1 to 1024 entries, a new sequence number.
bool Accept(const uint8_t* block, uint32_t magic, uint32_t& lastAccepted) {
  const uint32_t count = U32At(block, 4);
  const uint32_t sequence = U32At(block, 8);
  if (U32At(block, 0) != magic || count == 0 || count > kMAX_ENTRIES || sequence <= lastAccepted) return false;
  lastAccepted = sequence;
  return true;
}

SSigEntry EntryAt(const uint8_t* block, uint32_t i) {
  SSigEntry e;
  std::memcpy(&e, block + 12 + 8 * static_cast<size_t>(i), sizeof(e));
  return e;
}

// "0x" optional, then the longest run of hexadecimal digits; too large saturates. False when no
// digit can be taken.
bool HexValue(const std::string& text, uint32_t& value) {
  size_t at = text.rfind("0x", 0) == 0 ? 2 : 0;
  uint64_t v = 0;
  bool any = false;
  for (; at < text.size(); ++at) {
    const char c = text[at];
    const int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
    if (d < 0) break;
    any = true;
    v = v * 16 + static_cast<uint64_t>(d);
    if (v > 0xFFFFFFFFull) v = 0x100000000ull;  // stays saturated
  }
  value = v > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(v);
  return any;
}

bool LowerHexOrDigits(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

// A quoted function text: module, "/", function, each part not empty, no line terminator.
bool FunctionText(const std::string& text) {
  if (text.find_first_of("\r\n") != std::string::npos) return false;
  for (size_t i = 1; i + 1 < text.size(); ++i) {
    if (text[i] == '/') return true;
  }
  return false;
}

// Name line: "text"=digits. Signature line: digits="text".
bool NameLine(const std::string& line, std::string& text, std::string& digits) {
  const size_t quote = line.rfind('"');
  if (line.size() < 2 || line[0] != '"' || quote == 0 || quote == std::string::npos || quote + 1 >= line.size() ||
      line[quote + 1] != '=')
    return false;
  text = line.substr(1, quote - 1);
  digits = line.substr(quote + 2);
  return LowerHexOrDigits(digits) && FunctionText(text);
}
bool SignatureLine(const std::string& line, std::string& digits, std::string& text) {
  const size_t eq = line.find('=');
  if (eq == std::string::npos || eq + 2 >= line.size() || line[eq + 1] != '"' || line.back() != '"') return false;
  digits = line.substr(0, eq);
  text = line.substr(eq + 2, line.size() - eq - 3);
  return LowerHexOrDigits(digits) && FunctionText(text);
}

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace

struct CCSDataExchangeForPBFE::Impl {
  CCSDataExchangeForPBFE* m_pObj = nullptr;
  WorkingMode m_mode = kMONITORED;
  bool m_bStarted = false;
  std::string m_segmentName, m_a2bPath, m_b2aPath;
  tqcore::CIpcRingBuffer m_rxRing{kBLOCK_SIZE, 0};
  tqcore::CIpcRingBuffer m_txRing{kBLOCK_SIZE, kRING_ITEMS};
  std::unique_ptr<SSigBlock> m_txBlock = std::make_unique<SSigBlock>();
  // Watched: next number to send; monitor: last number accepted (and the mirror for AUTH).
  uint32_t m_funcSequence = 0;
  uint32_t m_authSequence = 0;
  std::unordered_map<std::string, uint32_t> m_nameToSignature;
  std::unordered_map<uint32_t, std::string> m_signatureToName;
  std::unordered_map<uint32_t, std::vector<FlowItem>> m_pendingBatches;
  // Made by the first watched start (the monitor does not need its half million cells).
  std::unique_ptr<tqcore::CMPMCQueue<SBatch, 64>> m_batchQueue;
  // The traced threads read the refusals while the exchange thread replaces them.
  mutable std::shared_mutex m_unauthorizedLock;
  std::unordered_map<uint32_t, std::unordered_set<uint32_t>> m_unauthorized;
  std::thread m_thread;
  bool m_bThreadLaunched = false;
  std::atomic<bool> m_bStopRequested{false};
  std::atomic<bool> m_bThreadExited{false};
  bool m_bReadAttachPending = false;
  bool m_bHooksInstalled = false;
  // Monitor tables.
  tqcore::CProperties m_functions;
  tqcore::CProperties m_authorizations;
  std::map<uint32_t, tqcore::CProperties> m_threadFunctions;
  std::map<uint32_t, tqcore::CProperties> m_threadAuthorizations;
  bool m_bAuthChangePending = true;

  bool isReady() const { return !m_a2bPath.empty() && !m_b2aPath.empty(); }
  tqcore::CExpected<bool> makeSegments(const std::string& name);
  tqcore::CExpected<bool> attachAsMonitored();
  tqcore::CExpected<bool> attachAsMonitor();
  void installHooks();
  void removeHooks();
  void onTracking(const char* text, const char* second, const FlowItem& item);
  bool isAuthorized(uint32_t signature, uint32_t ordinal) const;
  void handOver(uint32_t ordinal, std::vector<FlowItem>& batch, const char* which);
  void threadBody();
  bool watchedCycle();
  void monitorCycle();
  void sendFunctionBlock(const SBatch& batch);
  void processAuthBlock(const uint8_t* block);
  void processFuncBlock(const uint8_t* block);
  void sendAuthorizations();
  bool pushBlock();
  std::string textFor(uint32_t signature) const;
};

tqcore::CExpected<bool> CCSDataExchangeForPBFE::Impl::makeSegments(const std::string& name) {
  TQ_TRACE_SCOPE("tqshm::CCSDataExchangeForPBFE::Impl::makeSegments");
  if (name.empty()) {
    char when[64];
    tqcore::TimeGetString(when, sizeof(when), "%Y-%m-%dT%H:%M:%S", true);
    const std::string base = tqcore::CApp::Name() + "#" + when;
    char id[32];
    std::snprintf(id, sizeof(id), ".PBFE.%08x", tqcore::CRC32OfData(base.data(), base.size(), kSEGMENT_SEED));
    using tqcore::CTemporaryFile;
    CTemporaryFile a2b(CTemporaryFile::kUNIQUE_IN_TEMPORARY_FOLDER, std::string(id) + ".A2B.irb", CTemporaryFile::kREMOVE_AT_EXIT);
    CTemporaryFile b2a(CTemporaryFile::kUNIQUE_IN_TEMPORARY_FOLDER, std::string(id) + ".B2A.irb", CTemporaryFile::kREMOVE_AT_EXIT);
    m_a2bPath = a2b.filename();
    m_b2aPath = b2a.filename();
    m_segmentName = m_a2bPath + "@@@" + m_b2aPath;
  } else {
    const size_t cut = name.find("@@@");
    if (cut == std::string::npos) return TQ_ERROR("Segment name without \"@@@\"");
    const size_t end = name.find("@@@", cut + 3);
    m_segmentName = name;
    m_a2bPath = name.substr(0, cut);
    m_b2aPath = name.substr(cut + 3, end == std::string::npos ? std::string::npos : end - cut - 3);
  }
  std::fprintf(stderr, "[DE4PBFE]: A2B=%s\n", m_a2bPath.c_str());
  std::fprintf(stderr, "[DE4PBFE]: B2A=%s\n", m_b2aPath.c_str());
  return true;
}

tqcore::CExpected<bool> CCSDataExchangeForPBFE::Impl::attachAsMonitored() {
  TQ_TRACE_SCOPE("tqshm::CCSDataExchangeForPBFE::Impl::m_AttachAsMonitored");
  for (const std::string* path : {&m_a2bPath, &m_b2aPath}) {
    // The files are made sparse by the ring's own sizing; nothing writes their slots here.
    tqcore::CIpcRingBuffer maker(kBLOCK_SIZE, kRING_ITEMS);
    auto made = maker.attachForWriting(*path, tqcore::CIpcRingBuffer::kCREATE_IF_MISSING);
    if (made.isError()) return made;
    maker.shutdown();
  }
  tqcore::CConsole& console = tqcore::CConsole::GetInstance();
  console.perr("[DE4PBFE]: Attach for writing to %s\n", m_a2bPath.c_str());
  auto writing = m_txRing.attachForWriting(m_a2bPath, tqcore::CIpcRingBuffer::kOPEN_EXISTING);
  if (writing.isError()) return writing;
  console.perr("[DE4PBFE]: Attach for reading to %s\n", m_b2aPath.c_str());
  auto reading = m_rxRing.attachForReading(m_b2aPath);
  m_bReadAttachPending = false;
  if (reading.isError()) {
    const uint64_t code = reading.error().code();
    if (code != 1 && code != 2) return reading;
    m_bReadAttachPending = true;
  }
  return true;
}

tqcore::CExpected<bool> CCSDataExchangeForPBFE::Impl::attachAsMonitor() {
  TQ_TRACE_SCOPE("tqshm::CCSDataExchangeForPBFE::Impl::m_AttachAsMonitor");
  tqcore::CConsole& console = tqcore::CConsole::GetInstance();
  console.perr("[DE4PBFE]: Attach for writing to %s\n", m_b2aPath.c_str());
  auto writing = m_txRing.attachForWriting(m_b2aPath, tqcore::CIpcRingBuffer::kCREATE_IF_MISSING);
  if (writing.isError()) return writing;
  console.perr("[DE4PBFE]: Attach for reading to %s\n", m_a2bPath.c_str());
  auto reading = m_rxRing.attachForReading(m_a2bPath);
  if (reading.isError()) return reading;
  return true;
}

void CCSDataExchangeForPBFE::Impl::installHooks() {
  tqcore::CConsole& console = tqcore::CConsole::GetInstance();
  CCoreTrace::InjectTrackingThreadCallback(
      [this](const char* text, const char* second, const FlowItem& item) { onTracking(text, second, item); });
  console.perr("[DE4PBFE]: Installed custom Tracking-Thread Callback.\n");
  tqcore::CTraceAuthModule& module = tqcore::CTraceAuthModuleFromLambda::Make(
      [this](uint32_t signature, uint32_t ordinal, const char*, const char*) { return isAuthorized(signature, ordinal); });
  tqcore::CTraceAuthModule::RegisterAuthModule(&module);
  console.perr("[DE4PBFE]: Installed custom Trace Auth Module.\n");
  m_bHooksInstalled = true;
}

void CCSDataExchangeForPBFE::Impl::removeHooks() {
  CCoreTrace::InjectTrackingThreadCallback(CCoreTrace::TrackingCallback());
  tqcore::CTraceAuthModule::ResetAuthModule();
  m_bHooksInstalled = false;
}

void CCSDataExchangeForPBFE::Impl::handOver(uint32_t ordinal, std::vector<FlowItem>& batch, const char* which) {
  SBatch full;
  full.ordinal = ordinal;
  full.items = batch;
  if (!m_batchQueue->tryPush(std::move(full))) tqcore::CConsole::GetInstance().perr("[DE4PBFE]: [%s] SHM QUEUE FULL !\n", which);
  batch.clear();
}

void CCSDataExchangeForPBFE::Impl::onTracking(const char* text, const char* second, const FlowItem& item) {
  TQ_TRACE_SCOPE_FLAGS("tqshm::CCSDataExchangeForPBFE::Impl::onTracking", kEXEMPT);
  if (m_batchQueue == nullptr) return;
  if (text == nullptr) {
    if (second != nullptr || item.signature() != 0 || item.kind() != 0) return;
    for (auto& pending : m_pendingBatches) {
      if (!pending.second.empty()) handOver(pending.first, pending.second, "2");
    }
    return;
  }
  if (second == nullptr) return;
  const uint32_t ordinal = item.threadOrdinal();
  std::vector<FlowItem>& batch = m_pendingBatches[ordinal];
  if (batch.size() >= kMAX_ENTRIES) handOver(ordinal, batch, "1");
  batch.push_back(item);
}

bool CCSDataExchangeForPBFE::Impl::isAuthorized(uint32_t signature, uint32_t ordinal) const {
  TQ_TRACE_SCOPE_FLAGS("tqshm::CCSDataExchangeForPBFE::Impl::isAuthorized", kEXEMPT);
  std::shared_lock<std::shared_mutex> hold(m_unauthorizedLock);
  const auto refused = m_unauthorized.find(ordinal % 16384u);
  return refused == m_unauthorized.end() || refused->second.count(signature) == 0;
}

std::string CCSDataExchangeForPBFE::Impl::textFor(uint32_t signature) const {
  const auto known = m_signatureToName.find(signature);
  if (known != m_signatureToName.end()) return known->second;
  char text[16];
  std::snprintf(text, sizeof(text), "0x%08x", signature);
  return text;
}

void CCSDataExchangeForPBFE::Impl::threadBody() {
  TQ_TRACE_SCOPE_FLAGS("tqshm::CCSDataExchangeForPBFE::Impl::m_ThreadBody", kEXEMPT);
  tqcore::CCoreNamedThread named(&___ct, "DE4PBFE", tqcore::CCoreNamedThread::kTYPE_WORKER);
  while (!m_bStopRequested.load()) {
    if (!CCoreTrace::IsPBFEEnabled()) SleepMs(1);
    if (watchedCycle()) SleepMs(1);
  }
  m_bThreadExited.store(true);
}

bool CCSDataExchangeForPBFE::Impl::watchedCycle() {
  TQ_TRACE_SCOPE_FLAGS("tqshm::CCSDataExchangeForPBFE::Impl::m_RxAuthAndTxFuncData", kEXEMPT);
  if (m_bReadAttachPending) {
    auto reading = m_rxRing.attachForReading(m_b2aPath);
    if (reading.isError()) {
      (void)reading.error();
    } else {
      m_bReadAttachPending = false;
    }
  }
  bool busy = false;
  if (!m_bReadAttachPending && !m_rxRing.isEmpty()) {
    busy = true;
    while (!m_rxRing.isEmpty()) {
      const SSigBlock* block = m_rxRing.pop<SSigBlock>();
      if (block != nullptr) processAuthBlock(block->bytes);
    }
  }
  SBatch batch;
  while (m_batchQueue->tryPop(batch)) {
    busy = true;
    sendFunctionBlock(batch);
  }
  return !busy;
}

void CCSDataExchangeForPBFE::Impl::sendFunctionBlock(const SBatch& batch) {
  uint8_t* block = m_txBlock->bytes;
  std::memset(block, 0, kBLOCK_SIZE);
  const uint32_t count = static_cast<uint32_t>(std::min<size_t>(batch.items.size(), kMAX_ENTRIES));
  PutU32(block, 0, kMAGIC_FUNC);
  PutU32(block, 4, count);
  PutU32(block, 8, m_funcSequence++);
  std::memcpy(block + 12, batch.items.data(), 8 * static_cast<size_t>(count));
  if (m_txRing.isFull()) {
    std::fputs("[DE4PBFE]: IPC output ring buffer is FULL !\n", stderr);
    return;
  }
  m_txRing.push(*m_txBlock);
}

void CCSDataExchangeForPBFE::Impl::processAuthBlock(const uint8_t* block) {
  if (!Accept(block, kMAGIC_AUTH, m_authSequence)) return;
  const uint32_t count = U32At(block, 4);
  const SSigEntry first = EntryAt(block, 0);
  const bool continuation = (first.control & 3u) == kOP_CONTINUE && first.signature == kCONTINUE_SIGNATURE;
  // The new table is built aside and published whole.
  std::unordered_map<uint32_t, std::unordered_set<uint32_t>> table;
  if (continuation) {
    std::shared_lock<std::shared_mutex> hold(m_unauthorizedLock);
    table = m_unauthorized;
  }
  std::vector<SSigEntry> added;
  for (uint32_t i = 0; i < count; ++i) {
    const SSigEntry e = EntryAt(block, i);
    if (e.signature == 0) continue;
    const uint32_t ordinal = (e.control >> 2) & 0x3FFFu;
    const uint32_t op = e.control & 3u;
    if (op == 0) {
      table[ordinal].insert(e.signature);
      added.push_back(e);
    } else if (op == 1) {
      const auto set = table.find(ordinal);
      if (set != table.end()) set->second.erase(e.signature);
    }
  }
  {
    std::unique_lock<std::shared_mutex> hold(m_unauthorizedLock);
    m_unauthorized.swap(table);
  }
  for (const SSigEntry& e : added) {
    const auto known = m_signatureToName.find(e.signature);
    tqcore::CConsole::GetInstance().perr("[DE4PBFE]: For thread %u, added UNAUTHORIZED 0x%08x (%s)\n",
                                         (e.control >> 2) & 0x3FFFu, e.signature,
                                         known == m_signatureToName.end() ? "Unknown" : known->second.c_str());
  }
}

void CCSDataExchangeForPBFE::Impl::monitorCycle() {
  TQ_TRACE_SCOPE_FLAGS("tqshm::CCSDataExchangeForPBFE::Impl::m_RxFuncDataAndTxAuth", kEXEMPT);
  for (int i = 0; i < 2 && !m_rxRing.isEmpty(); ++i) {
    const SSigBlock* block = m_rxRing.pop<SSigBlock>();
    if (block != nullptr) processFuncBlock(block->bytes);
  }
  if (m_bAuthChangePending) {
    sendAuthorizations();
    m_bAuthChangePending = false;
    tqcore::CConsole::GetInstance().perr("[DE4PBFE]: Authorization Changes Sent.\n");
  }
}

void CCSDataExchangeForPBFE::Impl::processFuncBlock(const uint8_t* block) {
  TQ_TRACE_SCOPE_FLAGS("tqshm::CCSDataExchangeForPBFE::Impl::m_ProcessFuncSigBuffer", kEXEMPT);
  if (!Accept(block, kMAGIC_FUNC, m_funcSequence)) return;
  const uint32_t count = U32At(block, 4);
  for (uint32_t i = 0; i < count; ++i) {
    const SSigEntry e = EntryAt(block, i);
    if (e.signature == 0) continue;
    const uint32_t ordinal = (e.control >> 2) & 0x3FFFu;
    const std::string text = textFor(e.signature);
    const std::string key = std::to_string(ordinal);
    tqcore::CProperties& flags = m_threadAuthorizations[ordinal];
    if (!flags.contains(text)) {
      Drop(tqcore::PSet<bool>(flags, text, false));
      Drop(tqcore::PSet<tqcore::CProperties>(m_authorizations, key, flags));
    }
    tqcore::CProperties& counts = m_threadFunctions[ordinal];
    const uint64_t n = tqcore::PGet<uint64_t>(counts, text, 0) + 1;
    Drop(tqcore::PSet<uint64_t>(counts, text, n));
    Drop(tqcore::PSet<tqcore::CProperties>(m_functions, key, counts));
  }
}

bool CCSDataExchangeForPBFE::Impl::pushBlock() {
  for (int check = 0; check < kSEND_CHECKS; ++check) {
    if (!m_txRing.isFull()) {
      m_txRing.push(*m_txBlock);
      return true;
    }
  }
  tqcore::CConsole::GetInstance().perr("[DE4PBFE]: Could not send function authorization data: Ipc ring buffer full!\n");
  return false;
}

void CCSDataExchangeForPBFE::Impl::sendAuthorizations() {
  TQ_TRACE_SCOPE_FLAGS("tqshm::CCSDataExchangeForPBFE::Impl::m_SendAuthSigBuffer", kEXEMPT);
  std::vector<SSigEntry> entries;
  std::vector<std::pair<std::string, uint32_t>> threads;
  m_authorizations.keys(threads);
  for (const auto& thread : threads) {
    uint32_t ordinal = 0;
    auto parsed = tqcore::FromString<unsigned int>(thread.first);
    if (parsed.isError()) {
      (void)parsed.error();
    } else {
      ordinal = parsed.get();
    }
    const tqcore::CProperties flags = tqcore::PGet<tqcore::CProperties>(m_authorizations, thread.first, tqcore::CProperties());
    std::vector<std::pair<std::string, uint32_t>> functions;
    flags.keys(functions);
    for (const auto& function : functions) {
      const bool refuse = tqcore::PGet<bool>(flags, function.first, false);
      const auto known = m_nameToSignature.find(function.first);
      if (known == m_nameToSignature.end()) {
        tqcore::CConsole::GetInstance().perr("[DE4PBFE]: THRORD=%u, Symbol %s not found!\n", ordinal, function.first.c_str());
        continue;
      }
      const uint32_t op = refuse && known->second != 0 ? 0u : 1u;
      entries.push_back(SSigEntry{((ordinal % 16384u) << 2) | op, known->second});
    }
  }
  // One block per 1024 entries; the blocks after the first carry the continuation entry.
  size_t at = 0;
  bool firstBlock = true;
  do {
    uint8_t* block = m_txBlock->bytes;
    std::memset(block, 0, kBLOCK_SIZE);
    uint32_t count = 0;
    if (!firstBlock) {
      const SSigEntry more{kOP_CONTINUE, kCONTINUE_SIGNATURE};
      std::memcpy(block + 12, &more, sizeof(more));
      count = 1;
    }
    while (count < kMAX_ENTRIES && at < entries.size()) {
      std::memcpy(block + 12 + 8 * static_cast<size_t>(count), &entries[at], sizeof(SSigEntry));
      ++count;
      ++at;
    }
    PutU32(block, 0, kMAGIC_AUTH);
    PutU32(block, 4, count);
    PutU32(block, 8, m_authSequence++);
    pushBlock();
    firstBlock = false;
  } while (at < entries.size());
}

// ---- The service object.

CCSDataExchangeForPBFE::CCSDataExchangeForPBFE() : m_pImpl(new (std::nothrow) Impl()) {
  TQ_TRACE_SCOPE("tqshm::CCSDataExchangeForPBFE::CCSDataExchangeForPBFE");
  if (nullptr == m_pImpl) {
    TQ_BUG("nullptr == m_pImpl", "Could not allocate IMPL");
    return;
  }
  m_pImpl->m_pObj = this;
}

CCSDataExchangeForPBFE::~CCSDataExchangeForPBFE() {
  shutdown();
  delete m_pImpl;
}

#define TQ_PBFE_IMPL_OR(...)                                      \
  if (nullptr == m_pImpl) {                                       \
    TQ_BUG("nullptr == m_pImpl", "NULL implementation pointer");  \
    return __VA_ARGS__;                                           \
  }

tqcore::CExpected<std::string, tqcore::CError> CCSDataExchangeForPBFE::start(const std::string& segmentName) {
  TQ_TRACE_SCOPE("tqshm::CCSDataExchangeForPBFE::start");
  TQ_PBFE_IMPL_OR(TQ_ERROR("NULL implementation pointer"));
  Impl& d = *m_pImpl;
  if (d.m_bStarted) shutdown();
  tqcore::CConsole& console = tqcore::CConsole::GetInstance();
  d.m_bStopRequested.store(false);
  tqcore::CExpected<bool> attached = true;
  if (!segmentName.empty()) {
    d.m_mode = kMONITOR;
    auto made = d.makeSegments(segmentName);
    if (made.isError()) return made.error();
    console.perr("[DE4PBFE]: <MONITOR> (%s)\n", d.m_segmentName.c_str());
    d.m_funcSequence = 0;
    d.m_authSequence = 1;
    attached = d.attachAsMonitor();
  } else {
    d.m_mode = kMONITORED;
    auto made = d.makeSegments(segmentName);
    if (made.isError()) return made.error();
    if (d.m_batchQueue == nullptr) d.m_batchQueue = std::make_unique<tqcore::CMPMCQueue<SBatch, 64>>(kBATCH_CELLS);
    d.installHooks();
    console.perr("[DE4PBFE]: >MONITORED< (%s)\n", d.m_segmentName.c_str());
    d.m_funcSequence = 1;
    d.m_authSequence = 0;
    attached = d.attachAsMonitored();
    // Hooks without a running exchange would only fill the batch queue.
    if (attached.isError()) d.removeHooks();
  }
  if (attached.isError()) return attached.error();
  d.m_bStarted = true;
  return d.m_segmentName;
}

void CCSDataExchangeForPBFE::shutdown() {
  TQ_TRACE_SCOPE("tqshm::CCSDataExchangeForPBFE::shutdown");
  TQ_PBFE_IMPL_OR();
  Impl& d = *m_pImpl;
  if (!d.m_bStarted) return;
  d.removeHooks();
  if (d.m_mode == kMONITORED && d.m_bThreadLaunched) {
    d.m_bStopRequested.store(true);
    while (!d.m_bThreadExited.load()) SleepMs(1);
    d.m_thread.join();
    d.m_bThreadLaunched = false;
  }
  d.m_rxRing.shutdown();
  d.m_txRing.shutdown();
  d.m_bStarted = false;
}

void CCSDataExchangeForPBFE::exchange() {
  TQ_TRACE_SCOPE_FLAGS("tqshm::CCSDataExchangeForPBFE::exchange", kEXEMPT);
  TQ_PBFE_IMPL_OR();
  Impl& d = *m_pImpl;
  if (!d.isReady() || !d.m_bStarted) return;
  if (d.m_mode == kMONITOR) {
    d.monitorCycle();
    return;
  }
  if (d.m_bThreadLaunched) return;
  d.m_bThreadLaunched = true;
  d.m_bStopRequested.store(false);
  d.m_bThreadExited.store(false);
  d.m_thread = std::thread([&d] { d.threadBody(); });
}

tqcore::CExpected<bool, tqcore::CError> CCSDataExchangeForPBFE::databaseLoad(const std::string& path) {
  TQ_TRACE_SCOPE_FLAGS("tqshm::CCSDataExchangeForPBFE::databaseLoad", kEXEMPT);
  TQ_PBFE_IMPL_OR(TQ_ERROR("NULL implementation pointer"));
  Impl& d = *m_pImpl;
  tqcore::CConsole& console = tqcore::CConsole::GetInstance();
  console.perr("[DE4PBFE]: Request to load database %s...\n", path.c_str());
  std::string text;
  {
    tqcore::CDiskBuffer file;
    auto opened = file.activate(path.c_str(), tqcore::CDiskBuffer::kDISK_OPEN_READ_ONLY, 0, 0);
    if (opened.isError()) (void)opened.error();
    if (file.isNIL()) return TQ_ERROR("Could not open database");
    tqcore::CUnsafeBufferReader reader(file);
    const uint64_t n = file.countInBytes() ? file.countInBytes() : file.capacityInBytes();
    if (n > 0) text.assign(reinterpret_cast<const char*>(reader.unsafeBytePtrAt(0)), n);
  }
  d.m_nameToSignature.clear();
  d.m_signatureToName.clear();
  d.m_functions.clear();
  d.m_authorizations.clear();
  d.m_threadFunctions.clear();
  d.m_threadAuthorizations.clear();
  size_t start = 0;
  while (start <= text.size()) {
    const size_t end = text.find('\n', start);
    const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    start = end == std::string::npos ? text.size() + 1 : end + 1;
    std::string functionText, digits;
    auto signature = [&console](const std::string& value) {
      uint32_t v = 0;
      if (!HexValue(value, v)) console.perr("%s\n", value.c_str());
      return v;
    };
    if (NameLine(line, functionText, digits)) d.m_nameToSignature.emplace(functionText, signature(digits));
    if (SignatureLine(line, digits, functionText)) d.m_signatureToName.emplace(signature(digits), functionText);
  }
  console.perr("[DE4PBFE]: Database %s loaded.\n", path.c_str());
  return true;
}

const tqcore::CProperties& CCSDataExchangeForPBFE::functions() const {
  TQ_TRACE_SCOPE_FLAGS("tqshm::CCSDataExchangeForPBFE::functions", kEXEMPT);
  static const tqcore::CProperties none;
  TQ_PBFE_IMPL_OR(none);
  return m_pImpl->m_functions;
}

tqcore::CProperties& CCSDataExchangeForPBFE::authorizations() {
  TQ_TRACE_SCOPE_FLAGS("tqshm::CCSDataExchangeForPBFE::authorizations", kEXEMPT);
  static tqcore::CProperties none;
  TQ_PBFE_IMPL_OR(none);
  return m_pImpl->m_authorizations;
}

void CCSDataExchangeForPBFE::authorizationsChangeTx() {
  TQ_TRACE_SCOPE_FLAGS("tqshm::CCSDataExchangeForPBFE::authorizationsChangeTx", kEXEMPT);
  TQ_PBFE_IMPL_OR();
  tqcore::CConsole& console = tqcore::CConsole::GetInstance();
  if (!m_pImpl->isReady()) {
    console.perr("[DE4PBFE]: NOT INITIALIZED YET.\n");
  } else if (m_pImpl->m_mode == kMONITOR) {
    m_pImpl->m_bAuthChangePending = true;
  } else {
    console.perr("[DE4PBFE]: MONITORED CANNOT UPDATE AUTHORIZATIONS.\n");
  }
}

bool CCSDataExchangeForPBFE::isNIL() const {
  TQ_TRACE_SCOPE_FLAGS("tqshm::CCSDataExchangeForPBFE::isNIL", kEXEMPT);
  TQ_PBFE_IMPL_OR(true);
  return !m_pImpl->isReady();
}

bool CCSDataExchangeForPBFE::isStarted() const {
  TQ_TRACE_SCOPE_FLAGS("tqshm::CCSDataExchangeForPBFE::isStarted", kEXEMPT);
  TQ_PBFE_IMPL_OR(false);
  return m_pImpl->m_bStarted;
}

CCSDataExchangeForPBFE::WorkingMode CCSDataExchangeForPBFE::workingMode() const {
  TQ_TRACE_SCOPE("tqshm::CCSDataExchangeForPBFE::workingMode");
  TQ_PBFE_IMPL_OR(kMONITORED);
  return m_pImpl->m_mode;
}

std::string CCSDataExchangeForPBFE::segmentName() const {
  TQ_TRACE_SCOPE("tqshm::CCSDataExchangeForPBFE::segmentName");
  TQ_PBFE_IMPL_OR(std::string());
  return m_pImpl->m_segmentName;
}

}  // namespace tqshm
