#pragma once
// The processing session automaton: turns the notices about processing jobs (PRFs), input
// files and directory changes into session events, session modes and directory settings sent
// to the render server. One automaton per process.
#include <QObject>
#include <cstdint>
#include <string>

#include "core_buffer.h"
#include "core_error.h"
#include "core_expected.h"
#include "core_service.h"
#include "qui_export.h"

namespace tqqui {

enum PRFStatus : uint8_t {
  kUNDEFINED = 0,
  kPROCESSING = 1,
  kSTOPPPED = 2,
  kINVALID = 3,
  kERROR = 4,
  kARRIVED = 5,
  kCLOSED = 6,
  kCLEARHIST = 7,
  kUPDATETIME = 8,
};

class TQQUI_API CCSSessionAutomaton : public QObject, public tqcore::CCoreService {
  Q_OBJECT

 public:
  CCSSessionAutomaton();
  ~CCSSessionAutomaton() override;
  CCSSessionAutomaton(const CCSSessionAutomaton&) = delete;
  CCSSessionAutomaton& operator=(const CCSSessionAutomaton&) = delete;

  static const char* Type() { return "tqqui::CCSSessionAutomaton"; }
  const char* type() const override { return Type(); }

  tqcore::CExpected<bool, tqcore::CError> loadH5(std::string path);
  tqcore::CExpected<bool, tqcore::CError> loadDEM(std::string path);
  tqcore::CExpected<bool, tqcore::CError> loadGCP(std::string path);
  tqcore::CExpected<bool, tqcore::CError> reloadSession(const tqcore::CBuffer& payload);
  tqcore::CExpected<bool, tqcore::CError> setStatus(const tqcore::CBuffer& payload, PRFStatus status);
  tqcore::CExpected<bool, tqcore::CError> teardownSession(std::string name, PRFStatus status, bool publishStatus);

 protected slots:
  void slotOnTimeout();

 private:
  friend struct CSessionAutomatonAccess;
  static const char* strPrfFromEnum(PRFStatus status);
  static const char* strPrfKnowlFromEnum(PRFStatus status);

  struct Impl;
  Impl* m_pImpl;
};

}  // namespace tqqui
