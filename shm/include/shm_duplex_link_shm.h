#pragma once
// The duplex link between the main application (parent, node "PEER_A") and the render
// server (child, node "PEER_B") over a variable space in a temporary area file: one message
// slot per direction. The parent makes the area, runs the child program and starts it again
// whenever it ends; on shutdown it sends the child the shutdown order and ends it for certain.
#include <cstdint>
#include <string>
#include <vector>

#include "shm_duplex_link.h"

namespace tqshm {

class TQSHM_API CDuplexLinkSHM : public CDuplexLink {
 public:
  class Impl;

  CDuplexLinkSHM();
  // Parent: args is the child's command line, program first.
  explicit CDuplexLinkSHM(const std::vector<std::string>& args);
  // Child: the area file's name as the parent passed it after "--shm-duplex-id".
  explicit CDuplexLinkSHM(const std::string& strConnID);
  CDuplexLinkSHM(CDuplexLinkSHM&& other) noexcept;
  CDuplexLinkSHM& operator=(CDuplexLinkSHM&& other) noexcept;
  ~CDuplexLinkSHM() override;

  bool isNIL() const override;
  tqcore::CExpected<bool> start() override;
  void shutdown() override;
  void monitor() override;

  // The argument after the last "--shm-duplex-id" (empty when there is none).
  static std::string ExtractLinkID(int argc, char** argv);
  // The argument after the last "--cfg-host-path".
  static std::string ExtractCfgHostPath(int argc, char** argv);

 private:
  Impl* m_pImpl = nullptr;
};

}  // namespace tqshm
