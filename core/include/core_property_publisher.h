#pragma once
// Publishing a named, typed value to the peer process, and the byte transport the core-link
// manager moves packets over.
#include <cstdint>
#include <string>
#include <vector>
#include "core_buffer.h"
#include "core_expected.h"
#include "core_export.h"

namespace tqcore {

class TQCORE_API CPropertyPublisher {
 public:
  CPropertyPublisher() = default;
  CPropertyPublisher(const CPropertyPublisher&) {}
  CPropertyPublisher(CPropertyPublisher&&) noexcept {}
  CPropertyPublisher& operator=(const CPropertyPublisher&) { return *this; }
  CPropertyPublisher& operator=(CPropertyPublisher&&) noexcept { return *this; }
  virtual ~CPropertyPublisher() = default;

  // Packs the value into one core-link packet and schedules it with the core-link manager.
  virtual void publish(const char* pStrGroup, const char* pStrName, const char* pStrType, const void* pValue,
                       uint64_t szSize);
  // The text with its terminating zero.
  void publish(const char* pStrGroup, const char* pStrName, const char* pStrType, const char* pStrValue);
};

// Byte transport under the core-link manager; implemented outside the core.
class TQCORE_API CCommunicationSystem {
 public:
  CCommunicationSystem() = default;
  CCommunicationSystem(const CCommunicationSystem&) {}
  CCommunicationSystem(CCommunicationSystem&&) noexcept {}
  CCommunicationSystem& operator=(const CCommunicationSystem&) { return *this; }
  CCommunicationSystem& operator=(CCommunicationSystem&&) noexcept { return *this; }
  virtual ~CCommunicationSystem() = default;

  virtual const char* name() const = 0;
  // Starts the peer process with these arguments and the link to it.
  virtual CExpected<bool> request(const std::vector<std::string>& args) = 0;
  // Joins the link that the identifier names.
  virtual CExpected<bool> connect(const std::string& linkId) = 0;
  // Empties the buffer and fills it with the whole messages received since the last call.
  virtual CExpected<uint64_t> receive(CBuffer& buffer) = 0;
  // Takes over (copies) the buffer's bytes before returning.
  virtual CExpected<uint64_t> transmit(const CBuffer& buffer) = 0;
  virtual void monitor() = 0;
};

}  // namespace tqcore
