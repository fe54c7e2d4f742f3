#pragma once
// The core link's packet layer: named property updates framed as fixed 256-byte packets
// ("TQCL", the CRCs of the group, property and type names, a sequence number, a time, a
// size byte and up to 231 payload bytes), rebuilt from a received byte stream and
// delivered to the handlers registered per group and per (group, property).
#include <cstdint>
#include <functional>
#include "core_buffer.h"
#include "core_export.h"
#include "core_service.h"

namespace tqcore {

// Wire format: little-endian fields, no padding, exactly 256 bytes.
struct CCoreLinkPacket {
  static constexpr uint32_t kMAGIC = 0x4C435154u;  // "TQCL" in memory order
  static constexpr uint64_t kPAYLOAD_SIZE = 231;
  uint32_t u32Magic;
  uint32_t u32Group;
  uint32_t u32Property;
  uint32_t u32Type;
  uint32_t u32Sequence;
  uint32_t u32Time;
  uint8_t u8Size;
  uint8_t au1Payload[kPAYLOAD_SIZE];
};
static_assert(sizeof(CCoreLinkPacket) == 256, "A core-link packet is 256 bytes");

// What a handler is registered for; a group's record has property and type 0.
struct CCoreLinkProperty {
  uint32_t u32Group;
  uint32_t u32Property;
  uint32_t u32Type;
};

using CCoreLinkHandler = std::function<void(const CCoreLinkProperty&, const uint8_t* pPayload, uint64_t szSize)>;

class TQCORE_API CCSCoreLink : public CCoreService {
 public:
  enum FrameState : uint32_t { kSEEK_MAGIC = 0, kHEADER = 1, kBODY = 2, kLAST_BYTE = 3 };
  static constexpr uint32_t kNAME_SEED = 0xdeadbeefu;

  CCSCoreLink();
  ~CCSCoreLink() override;
  CCSCoreLink(const CCSCoreLink&) = delete;
  CCSCoreLink& operator=(const CCSCoreLink&) = delete;

  static const char* Type() { return "tqcore::CCSCoreLink"; }
  const char* type() const override { return Type(); }

  // Fills the packet; uCount is the caller's own and does not enter it. A payload longer
  // than 231 bytes is cut.
  static void MakePacket(CCoreLinkPacket& packet, uint32_t uCount, const char* pStrGroup, const char* pStrProperty,
                         const char* pStrType, const void* pPayload, uint64_t szSize);
  // CRC of a name with the core-link seed; a null or empty name gives the seed.
  static uint32_t NameCRC(const char* pStrName);

  // Takes bytes into the framer; returns how many were taken.
  virtual uint64_t feed(const uint8_t* pData, uint64_t szDataSz);
  uint64_t feed(const CBuffer& buffer);
  virtual bool hasPacket() const;
  virtual void nextPacket(CCoreLinkPacket& packet);
  // Delivers every framed packet: group handler, then property handler.
  virtual void processPendingPackets();
  virtual bool fireSyntheticProperty(const char* pStrGroup, const char* pStrProperty, const char* pStrType,
                                     const void* pPayload, uint64_t szSize);
  virtual bool registerProperty(const char* pStrGroup, const char* pStrProperty, const char* pStrType,
                                const CCoreLinkHandler& handler);
  virtual bool registerGroup(const char* pStrGroup, const CCoreLinkHandler& handler);

 private:
  struct Impl;
  Impl* m_pImpl;
};

}  // namespace tqcore
