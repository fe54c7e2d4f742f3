#pragma once
// Helpers of the IPC ring tests: the untyped push and pop made public, a test item, the
// ring header as the file holds it, and small file helpers.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

#include "core_properties.h"
#include "core_property_io.h"
#include "core_typed_ring_buffer_ipc.h"
#include "tq_test.h"

namespace tqtest::ring {

using tqcore::CIpcRingBuffer;

// Exposes the untyped push and pop.
struct CTestRing : CIpcRingBuffer {
  using CIpcRingBuffer::CIpcRingBuffer;
  using CIpcRingBuffer::pop;
  using CIpcRingBuffer::push;
};

struct SItem {
  uint64_t sequence;
  char text[8];
};

inline std::string RingPath(const char* name = "ring.bin") { return tqtest::TempDir() + "/" + name; }

template <typename T>
inline std::string ErrorOf(tqcore::CExpected<T>&& result) {
  if (!result.isError()) return "<no error>";
  return result.error().messageOnly();
}
template <typename T>
inline uint64_t CodeOf(tqcore::CExpected<T>&& result) {
  if (!result.isError()) return ~uint64_t(0);
  return result.error().code();
}

inline uint64_t Info(const CIpcRingBuffer& ring, const char* key) {
  tqcore::CProperties info;
  ring.askForInfo(info);
  return tqcore::PGet<uint64_t>(info, key, 99);
}

// A header as the file holds it, for building rings by hand.
struct SHeaderBytes {
  char marker[8] = {'R', 'I', 'N', 'G', 'I', 'P', 'C', 'X'};
  uint64_t version = 1;
  uint64_t size = 0;
  uint64_t itemSize = 0;
  uint64_t itemCount = 0;
  uint64_t dataOffset = 80;
  uint64_t flags = 0;
  uint64_t txActivity = 0;
  uint64_t rxActivity = 0;
  uint32_t writeIndex = 0;
  uint32_t readIndex = 0;
};
static_assert(sizeof(SHeaderBytes) == 80);

inline SHeaderBytes ReadHeader(const std::string& path) {
  SHeaderBytes h;
  const std::string bytes = tqtest::ReadFile(path);
  if (bytes.size() >= sizeof(h)) std::memcpy(&h, bytes.data(), sizeof(h));
  return h;
}

inline void WriteRing(const std::string& path, const SHeaderBytes& h, uint64_t fileSize) {
  std::string bytes(fileSize, '\0');
  std::memcpy(bytes.data(), &h, std::min<uint64_t>(sizeof(h), fileSize));
  tqtest::WriteFile(path, bytes);
}

// Overwrites bytes of a file in place, as the other process would through its mapping.
inline void Poke(const std::string& path, std::streamoff offset, const void* data, std::size_t size) {
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  file.seekp(offset);
  file.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace tqtest::ring
