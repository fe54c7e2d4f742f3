#pragma once
// The duplex link over a socket engine plug-in: it opens no socket itself but calls the seven
// "SOCKETIO::*" operations that the engine registers in the operation registry. Client mode
// connects to a host and port; server mode listens and keeps the connections the engine
// reports. Each monitor() hands the engine one send step.
#include <cstdint>
#include <functional>
#include <string>

#include "core_buffer.h"
#include "shm_duplex_link.h"

namespace tqshm {

class TQSHM_API CDuplexLinkSIO : public CDuplexLink {
 public:
  class Impl;

  // Signatures under which the engine registers its operations ("SOCKETIO::Setup", "Listen"
  // and "Cleanup" share the first); a different signature is refused by the typed lookup.
  using UrlFn = std::function<tqcore::CExpected<bool>(const std::string&)>;
  using ConnectFn = std::function<tqcore::CExpected<bool>(const std::string&, const std::string&, unsigned short)>;
  using MonitorFn = std::function<tqcore::CExpected<bool>(uint64_t, uint64_t, const std::function<void()>&)>;
  using SendFn =
      std::function<tqcore::CExpected<uint64_t>(const std::string&, const std::string&, const tqcore::CBuffer&)>;
  // Event handler: (first text, second text, event name, data).
  using EventFn =
      std::function<void(const std::string&, const std::string&, const std::string&, const tqcore::CBuffer&)>;
  using RecvFn = std::function<tqcore::CExpected<bool>(const std::string&, const EventFn&)>;

  CDuplexLinkSIO();
  // Client: URL protocol://LINK_TO_<host>_<port, five digits>:0.
  CDuplexLinkSIO(const std::string& host, unsigned short port, const std::string& protocol);
  // Server: URL protocol://<address>:<port>.
  CDuplexLinkSIO(unsigned short port, const std::string& address, const std::string& protocol);
  CDuplexLinkSIO(CDuplexLinkSIO&& other) noexcept;
  CDuplexLinkSIO& operator=(CDuplexLinkSIO&& other) noexcept;
  ~CDuplexLinkSIO() override;

  bool isNIL() const override;
  tqcore::CExpected<bool> start() override;
  void shutdown() override;
  void monitor() override;

  // Connection filter for server mode: a connection it refuses is not kept. Empty accepts all.
  void setOnConnection(const std::function<bool(const std::string&)>& f);

 private:
  Impl* m_pImpl = nullptr;
};

}  // namespace tqshm
