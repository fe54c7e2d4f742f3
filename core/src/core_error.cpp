#include "core_error.h"

#include <unistd.h>
#include <sys/syscall.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "core_abort.h"
#include "core_array.h"
#include "core_crc.h"
#include "core_format.h"
#include "core_service_os.h"
#include "core_service_manager.h"
#include "core_trace.h"

TQ_TRACE_MODULE("core_error");

namespace tqcore {

namespace {

constexpr uint32_t kCodeSeed = 0x2F45A0E7u;

// Fixed pool of error records with a FIFO ring of free slot indexes. The storage is a
// zero-initialised static (no constructor runs over its 79 MB), so an idle process does
// not touch it; a record gets its default state when it is first taken.
template <typename T, size_t N>
class CTypedPool {
 public:
  static constexpr size_t kRing = N + 1;

  void build() {
    TQ_TRACE_MODULE("core_typed_pool_inlines");
    TQ_TRACE_SCOPE("tqcore::CTypedPool<tqcore::SErrorPayload,32769>::CTypedPool");
    m_write = m_read = 0;
    for (size_t i = 0; i < N; ++i) {
      if (isFull()) {
        TQ_BUG("m_rbIndexes.isFull()", "No space left on ring buffer");
        return;
      }
      push(i);
    }
  }
  bool hasObject() const { return m_read != m_write; }
  bool isFull() const { return m_read == (m_write + 1) % kRing; }
  void push(uint64_t index) {
    m_ring[m_write] = index;
    m_write = static_cast<uint32_t>((m_write + 1) % kRing);
  }
  uint64_t pop() {
    const uint64_t index = m_ring[m_read];
    m_read = static_cast<uint32_t>((m_read + 1) % kRing);
    return index;
  }
  T& at(size_t index) { return m_storage.at(index); }

  void releaseObject(uint64_t index) {
    TQ_TRACE_MODULE("core_typed_pool_inlines");
    TQ_TRACE_SCOPE("tqcore::CTypedPool<tqcore::SErrorPayload,32769>::releaseObject");
    if (isFull()) {
      TQ_BUG("m_rbIndexes.isFull()", "Ring buffer is FULL");
      return;
    }
    push(index);
  }

 private:
  uint64_t m_ring[kRing];
  uint32_t m_write;
  uint32_t m_read;
  CArray<T, N> m_storage;
};

CTypedPool<SErrorPayload, CError::kMAXLIVEERRORS + 1> gPoolImpl;
// The language-level id of each record's issuer, beside the 32-bit OS id in the record.
std::thread::id gIssuerIds[CError::kMAXLIVEERRORS + 1];
std::mutex gPoolMutex;
std::once_flag gPoolBuilt;

inline void EnsurePool() {
  std::call_once(gPoolBuilt, [] { gPoolImpl.build(); });
}

void CopyCut(char* dst, size_t dstSize, const char* src) {
  if (src == nullptr) src = "";
  const size_t n = strnlen(src, dstSize - 1);
  std::memcpy(dst, src, n);
  dst[n] = '\0';
}

// The line part read as a 32-bit strtoul does (the unsigned long of the platform the texts
// come from): leading blanks and a sign accepted, digits up to the first other character,
// 0 without digits, all ones on overflow, a negative value wrapped modulo 2^32.
unsigned int LineOfText(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && std::strchr(" \t\n\v\f\r", text[i]) != nullptr && text[i] != '\0') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  uint64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + static_cast<uint64_t>(text[i] - '0');
    if (value > UINT32_MAX) return UINT32_MAX;
  }
  const uint32_t magnitude = static_cast<uint32_t>(value);
  return negative ? 0u - magnitude : magnitude;
}

}  // namespace

CError::CError(unsigned int line, const char* module, const char* function, const char* message, Level level,
               uint64_t code)
    : m_payload(nullptr) {
  TQ_TRACE_SCOPE("tqcore::CError::CError");
  EnsurePool();
  if (message == nullptr) message = "";
  if (function == nullptr) function = "";
  std::lock_guard<std::mutex> lock(gPoolMutex);
  if (!gPoolImpl.hasObject()) {
    TQ_BUG("!gPoolImpl.hasObject()", "Error pool is empty");
    return;  // a returning handler gets the NIL error
  }
  const uint64_t index = gPoolImpl.pop();
  SErrorPayload& p = gPoolImpl.at(index);
  p.slotIndex = index;
  std::atomic_ref<int32_t>(p.references).store(0);
  p.issuerThread = static_cast<uint32_t>(::gettid());
  gIssuerIds[index] = std::this_thread::get_id();
  p.level = level;
  p.code = code != 0 ? code : CRC32OfData(message, std::strlen(message), kCodeSeed);
  p.line = line;
  p.functionId = CRC32OfData(function, std::strlen(function), kCodeSeed);
  CopyCut(p.message, sizeof(p.message), message);
  CopyCut(p.function, sizeof(p.function), function);
  CopyCut(p.module, sizeof(p.module), module);
  m_payload = &p;
}

CError::CError(const CError& other) noexcept : m_payload(other.m_payload) {
  if (m_payload) std::atomic_ref<int32_t>(m_payload->references).fetch_add(1);
}

CError::CError(CError&& other) noexcept : m_payload(other.m_payload) { other.m_payload = nullptr; }

CError& CError::operator=(const CError& other) {
  SErrorPayload* old = m_payload;
  if (other.m_payload) std::atomic_ref<int32_t>(other.m_payload->references).fetch_add(1);
  m_payload = other.m_payload;
  if (old) {
    SErrorPayload* keep = m_payload;
    m_payload = old;
    release();
    m_payload = keep;
  }
  return *this;
}

CError& CError::operator=(CError&& other) {
  if (this != &other) {
    release();
    m_payload = other.m_payload;
    other.m_payload = nullptr;
  }
  return *this;
}

CError::~CError() { release(); }

void CError::release() {
  if (m_payload == nullptr) return;
  SErrorPayload* p = m_payload;
  m_payload = nullptr;
  if (std::atomic_ref<int32_t>(p->references).fetch_sub(1) > 0) return;
  std::lock_guard<std::mutex> lock(gPoolMutex);
  gPoolImpl.releaseObject(p->slotIndex);
}

const CError& CError::GetNIL() {
  static const CError nil;
  return nil;
}

#define TQ_NEED_PAYLOAD(fallback)                        \
  do {                                                   \
    if (nullptr == m_payload) {                          \
      TQ_BUG("nullptr == m_payload", "NULL Payload");    \
      return fallback;                                   \
    }                                                    \
  } while (0)

uint64_t CError::code() const {
  TQ_TRACE_SCOPE("tqcore::CError::code");
  TQ_NEED_PAYLOAD(0);
  return m_payload->code;
}

CError::Level CError::level() {
  TQ_TRACE_SCOPE("tqcore::CError::level");
  TQ_NEED_PAYLOAD(kNONE);
  return static_cast<Level>(m_payload->level);
}

unsigned int CError::line() const {
  TQ_TRACE_SCOPE("tqcore::CError::line");
  TQ_NEED_PAYLOAD(0);
  return m_payload->line;
}

const char* CError::module() const {
  TQ_TRACE_SCOPE("tqcore::CError::module");
  TQ_NEED_PAYLOAD("");
  return m_payload->module;
}

const char* CError::function() const {
  TQ_TRACE_SCOPE("tqcore::CError::function");
  TQ_NEED_PAYLOAD("");
  return m_payload->function;
}

unsigned int CError::functionId() const {
  TQ_TRACE_SCOPE("tqcore::CError::functionId");
  TQ_NEED_PAYLOAD(0);
  return m_payload->functionId;
}

const char* CError::messageOnly() const {
  TQ_TRACE_SCOPE("tqcore::CError::messageOnly");
  TQ_NEED_PAYLOAD("");
  return m_payload->message;
}

const char* CError::message() const {
  TQ_TRACE_SCOPE("tqcore::CError::message");
  TQ_NEED_PAYLOAD("");
  thread_local char buffer[kERRORFORMATBUFFERSIZE];
  return TqF(buffer, sizeof(buffer), "L=%u,M=%s,F=%s,E=%s", m_payload->line, m_payload->module,
             m_payload->function, m_payload->message);
}

std::thread::id CError::errorIssuerThread() {
  TQ_TRACE_SCOPE("tqcore::CError::errorIssuerThread");
  TQ_NEED_PAYLOAD(std::thread::id());
  return gIssuerIds[m_payload->slotIndex];
}

bool CError::comesFromMainThread() const {
  TQ_TRACE_SCOPE("tqcore::CError::comesFromMainThread");
  TQ_NEED_PAYLOAD(false);
  return gIssuerIds[m_payload->slotIndex] == CCoreServiceManager::GetMainThreadID();
}

uint64_t CError::slotIndex() const { return m_payload ? m_payload->slotIndex : ~uint64_t(0); }
int32_t CError::references() const { return m_payload ? std::atomic_ref<int32_t>(m_payload->references).load() : 0; }

std::tuple<unsigned int, std::string, std::string, std::string> CError::ParseErrorMessage(const std::string& text) {
  TQ_TRACE_SCOPE("tqcore::CError::ParseErrorMessage");
  const std::tuple<unsigned int, std::string, std::string, std::string> none{0, "", "", ""};
  // Same result as matching "L=(.+),M=(.+),F=(.+),E=(.+)" as a whole with greedy groups
  // and "." excluding line breaks. Greedy from the left means: the message starts after the
  // last ",E=" that leaves it a character, the function after the last ",F=" that leaves it
  // one before that, the module after the last ",M=" that leaves it one before that, and
  // the line part must keep a character too. Linear in the text's length.
  if (text.size() < 2 || text.compare(0, 2, "L=") != 0) return none;
  if (text.find_first_of("\r\n") != std::string::npos) return none;
  const size_t n = text.size();
  if (n < 15) return none;  // "L=1,M=m,F=f,E=e" is the shortest match
  const size_t e = text.rfind(",E=", n - 4);
  if (e == std::string::npos || e < 11) return none;
  const size_t f = text.rfind(",F=", e - 4);
  if (f == std::string::npos || f < 7) return none;
  const size_t m = text.rfind(",M=", f - 4);
  if (m == std::string::npos || m < 3) return none;
  return {LineOfText(text.substr(2, m - 2)), text.substr(m + 3, f - m - 3), text.substr(f + 3, e - f - 3),
          text.substr(e + 3)};
}

namespace detail {

char* ErrorFormatBuffer(void* const* tagAddress) {
  thread_local std::unordered_map<const void*, std::unique_ptr<char[]>> buffers;
  auto& slot = buffers[tagAddress];
  if (!slot) {
    slot.reset(new char[CError::kERRORFORMATBUFFERSIZE]);
    slot[0] = '\0';
  }
  return slot.get();
}

const char* ErrorFormatInto(char* buffer, const char* format, ...) {
  TQ_TRACE_SCOPE("tqcore::CError::ErrorFormat");
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  const int size = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (size < 0) {
    va_end(args);
    TQ_BUG("size <= 0", "Error during formatting");
    buffer[0] = '\0';
    return buffer;
  }
  std::vsnprintf(buffer, CError::kERRORFORMATBUFFERSIZE, format, args);
  va_end(args);
  return buffer;
}

}  // namespace detail

}  // namespace tqcore
