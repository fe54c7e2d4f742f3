#pragma once
// A core-link transport that keeps every transmitted packet and receives nothing.
#include <cstring>
#include <string>
#include <vector>

#include "core_buffer_reader.h"
#include "core_corelink.h"
#include "core_corelink_manager.h"

namespace tqacctest {

class CCaptureTransport : public tqcore::CCommunicationSystem {
 public:
  const char* name() const override { return "Capture"; }
  tqcore::CExpected<bool> request(const std::vector<std::string>&) override { return true; }
  tqcore::CExpected<bool> connect(const std::string&) override { return true; }
  tqcore::CExpected<uint64_t> receive(tqcore::CBuffer&) override { return uint64_t(0); }
  tqcore::CExpected<uint64_t> transmit(const tqcore::CBuffer& buffer) override {
    tqcore::CUnsafeBufferReader reader(buffer);
    const auto* bytes = reinterpret_cast<const char*>(reader.unsafeBytePtrAt(0));
    for (uint64_t at = 0; at + sizeof(tqcore::CCoreLinkPacket) <= buffer.countInBytes();
         at += sizeof(tqcore::CCoreLinkPacket)) {
      tqcore::CCoreLinkPacket packet;
      std::memcpy(&packet, bytes + at, sizeof(packet));
      packets.push_back(packet);
    }
    return buffer.countInBytes();
  }
  void monitor() override {}
  std::vector<tqcore::CCoreLinkPacket> packets;
};

}  // namespace tqacctest
