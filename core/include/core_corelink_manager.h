#pragma once
// Moves core-link packets between two processes over a transport: a queue of packets to
// send and a receive buffer; each loopBody sends every queued packet, receives, feeds the
// core link and dispatches. Inert until a transport is set.
#include <cstdint>
#include <string>
#include <vector>
#include "core_corelink.h"
#include "core_export.h"
#include "core_property_publisher.h"
#include "core_service.h"

namespace tqcore {

class TQCORE_API CCSCoreLinkManager : public CCoreService {
 public:
  explicit CCSCoreLinkManager(CCommunicationSystem* pCommunicationSystem = nullptr);
  ~CCSCoreLinkManager() override;
  CCSCoreLinkManager(const CCSCoreLinkManager&) = delete;
  CCSCoreLinkManager& operator=(const CCSCoreLinkManager&) = delete;

  static const char* Type() { return "tqcore::CCSCoreLinkManager"; }
  const char* type() const override { return Type(); }

  // Replaces the transport (not owned); null stops all traffic.
  virtual void setup(CCommunicationSystem* pCommunicationSystem);
  virtual bool connect(const std::string& linkId);
  virtual bool request(const std::vector<std::string>& args);
  // False only when the send queue is full.
  virtual bool scheduleForSending(const CCoreLinkPacket& packet);
  virtual void loopBody();
  virtual void clearRingBuffer();

  CCSCoreLink& corelink();
  CCommunicationSystem* communicationSystem();
  const CCommunicationSystem* communicationSystem() const;
  CCoreLinkPacket packetMake(const char* pStrGroup, const char* pStrProperty, const char* pStrType,
                             const void* pPayload, uint64_t szSize);

 private:
  struct Impl;
  Impl* m_pImpl;
};

}  // namespace tqcore
