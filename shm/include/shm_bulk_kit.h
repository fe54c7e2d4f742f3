#pragma once
// The definitions that a generated bulk-access header ("shm_bulk.h") relies on: include this
// first, then the generated header.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using tqchar_t = char;
using float32_t = float;
using float64_t = double;

// A structure without padding between its members.
#define TQ_CORE_PACKED_STRUCT(...) struct __attribute__((packed)) __VA_ARGS__

namespace tqshm {

// One member of a generated packet: its declared name, C type, offset and size in the packet.
template <typename Packet>
struct VarInfo {
  std::string name;
  std::string ctype;
  size_t offset;
  size_t size;
};

}  // namespace tqshm

#define TQ_SHM_VARINFO(Packet, name, ctype, member) \
  (::tqshm::VarInfo<Packet>{name, #ctype, offsetof(Packet, member), sizeof(Packet::member)})
