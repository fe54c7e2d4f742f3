#pragma once
// Two byte queues joining two core-link managers in one process: what one end transmits,
// the other end receives, message by message. Error results can be injected.
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "core_buffer_reader.h"
#include "core_buffer_writer.h"
#include "core_error.h"
#include "core_property_publisher.h"

namespace tqtest {

class CLoopbackEnd : public tqcore::CCommunicationSystem {
 public:
  CLoopbackEnd(std::deque<std::string>& in, std::deque<std::string>& out) : m_in(in), m_out(out) {}
  const char* name() const override { return "Loopback"; }
  tqcore::CExpected<bool> request(const std::vector<std::string>& args) override {
    requests.push_back(args);
    if (failNext) return Fail();
    return true;
  }
  tqcore::CExpected<bool> connect(const std::string& id) override {
    connects.push_back(id);
    if (failNext) return Fail();
    return true;
  }
  tqcore::CExpected<uint64_t> receive(tqcore::CBuffer& buffer) override {
    ++receives;
    tqcore::CBufferWriter writer(buffer);
    writer.clear();
    while (!m_in.empty() && m_in.front().size() <= buffer.capacityInBytes() - buffer.countInBytes()) {
      writer.append(m_in.front().data(), m_in.front().size());
      m_in.pop_front();
    }
    return buffer.countInBytes();
  }
  tqcore::CExpected<uint64_t> transmit(const tqcore::CBuffer& buffer) override {
    tqcore::CUnsafeBufferReader reader(buffer);
    transmitSizes.push_back(buffer.countInBytes());
    if (failTransmitAt == transmitSizes.size()) return Fail();
    m_out.emplace_back(reinterpret_cast<const char*>(reader.unsafeBytePtrAt(0)), buffer.countInBytes());
    return buffer.countInBytes();
  }
  void monitor() override { ++monitors; }

  std::vector<std::vector<std::string>> requests;
  std::vector<std::string> connects;
  std::vector<uint64_t> transmitSizes;
  int receives = 0;
  int monitors = 0;
  bool failNext = false;
  size_t failTransmitAt = 0;  // 1-based index of a transmit that fails; 0: none

 private:
  static tqcore::CError Fail() {
    return tqcore::CError(__LINE__, "loopback", "tqtest::CLoopbackEnd", "link down", tqcore::CError::kERROR, 0);
  }
  std::deque<std::string>& m_in;
  std::deque<std::string>& m_out;
};

// Both ends of one link.
struct SLoopback {
  std::deque<std::string> aToB, bToA;
  CLoopbackEnd a{bToA, aToB};
  CLoopbackEnd b{aToB, bToA};
};

}  // namespace tqtest
