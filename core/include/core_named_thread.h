#pragma once
// Named threads: a thread body creates one object right after its trace scope, which
// registers the thread under a name and a type in a process-wide registry, so that tools
// can find it by name, by thread ordinal (as flow items carry it) or by thread-id hash
// (as log records carry it). Destroying the object marks the thread inactive; its records stay.
#include <cstdint>
#include <vector>
#include "core_export.h"

namespace tqcore {

class CCoreTrace;

class TQCORE_API CCoreNamedThread {
 public:
  enum Type : uint8_t { kTYPE_UNDEFINED = 0, kTYPE_SYSTEM = 1, kTYPE_WORKER = 2 };

  struct __attribute__((packed)) Info {
    const char* name;         // as given (a string literal), not copied
    const CCoreTrace* ct;     // the thread body's scope; meaningful while the thread is active
    uint64_t tidHash;         // FNV-1a 64 of the 4 bytes of the OS thread id, lowest byte first
    uint32_t threadOrdinal;   // from flow tracking, 1 or more
    uint8_t type;             // a Type value
    uint8_t active;           // 1 from registration until the object's destruction
  };

  // Unregistered, every field 0.
  CCoreNamedThread();
  // Registers the calling thread when both ct and name are non-null.
  CCoreNamedThread(const CCoreTrace* ct, const char* name, Type type);
  ~CCoreNamedThread();
  CCoreNamedThread(const CCoreNamedThread&) = delete;
  CCoreNamedThread& operator=(const CCoreNamedThread&) = delete;

  const char* name() const { return m_info.name; }
  const CCoreTrace* ct() const { return m_info.ct; }
  uint64_t tidHash() const { return m_info.tidHash; }
  uint32_t threadOrdinal() const { return m_info.threadOrdinal; }
  Type type() const { return static_cast<Type>(m_info.type); }
  bool isActive() const { return m_info.active != 0; }

  // Replaces the vector's content by every record, active or not, sorted by ordinal.
  static uint64_t EnumerateThreads(std::vector<const Info*>& threads);
  // The active thread with that hash or ordinal, or null.
  static const Info* GetThreadByHash(uint64_t tidHash);
  static const Info* GetThreadByOrdinal(uint32_t threadOrdinal);
  // Every record under that name, active or not, by ascending ordinal then hash.
  static std::vector<const Info*> GetThreadByName(const char* name);

  // The thread-id hash of a 32-bit OS thread id, and of the calling thread (gettid()).
  static uint64_t ThreadIdHash(uint32_t osThreadId);
  static uint64_t CallingThreadIdHash();

 private:
  Info m_info;
  bool m_registered;
};

}  // namespace tqcore
