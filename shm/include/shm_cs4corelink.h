#pragma once
// The core link's transport over the shared-memory duplex link: transmit and receive only
// touch two bounded lock-free queues; the thread "CS4CL" moves messages between the queues
// and the link. One core-link packet per link message.
#include <cstdint>
#include <string>
#include <vector>

#include "core_property_publisher.h"
#include "shm_export.h"

namespace tqshm {

class TQSHM_API CComSystemForCoreLink : public tqcore::CCommunicationSystem {
 public:
  CComSystemForCoreLink();
  ~CComSystemForCoreLink() override;
  CComSystemForCoreLink(const CComSystemForCoreLink&) = delete;
  CComSystemForCoreLink& operator=(const CComSystemForCoreLink&) = delete;

  const char* name() const override;
  // Parent side: starts the program of args and the link to it. Asked again while a link
  // runs, the running link is shut down first (its child gets the shutdown order).
  tqcore::CExpected<bool> request(const std::vector<std::string>& args) override;
  // Child side: joins the area that id names.
  tqcore::CExpected<bool> connect(const std::string& id) override;
  tqcore::CExpected<uint64_t> receive(tqcore::CBuffer& out) override;
  tqcore::CExpected<uint64_t> transmit(const tqcore::CBuffer& in) override;
  void monitor() override;

 private:
  struct Impl;
  Impl* m_pImpl;
};

}  // namespace tqshm
