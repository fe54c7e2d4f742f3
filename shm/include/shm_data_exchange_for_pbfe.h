#pragma once
// Data exchange of the core's function-execution gate between two processes over two ring
// files: the watched process (kMONITORED) reports the flow items of its traced threads and
// applies the refusals it receives; the monitor (kMONITOR) counts the reported calls per
// thread and function and sends back which functions each thread must not run.
#include <cstdint>
#include <string>

#include "core_error.h"
#include "core_expected.h"
#include "core_properties.h"
#include "core_service.h"
#include "shm_export.h"

namespace tqshm {

class TQSHM_API CCSDataExchangeForPBFE : public tqcore::CCoreService {
 public:
  enum WorkingMode : uint32_t { kMONITORED = 0, kMONITOR = 1 };
  struct Impl;

  CCSDataExchangeForPBFE();
  ~CCSDataExchangeForPBFE() override;
  CCSDataExchangeForPBFE(const CCSDataExchangeForPBFE&) = delete;
  CCSDataExchangeForPBFE& operator=(const CCSDataExchangeForPBFE&) = delete;

  static const char* Type() { return "tqshm::CCSDataExchangeForPBFE"; }
  const char* type() const override { return Type(); }

  // Monitor: published call counts per thread ordinal and function text.
  virtual const tqcore::CProperties& functions() const;
  // Monitor: refusal flags per thread ordinal and function text, editable in place.
  virtual tqcore::CProperties& authorizations();
  // Monitor: the flags go out with the next exchange().
  virtual void authorizationsChangeTx();
  // Monitor: one exchange cycle. Watched: starts the exchange thread on the first call.
  virtual void exchange();

  // Empty name: watched role, makes the ring files. Otherwise monitor role on the files the
  // name gives ("<A2B path>@@@<B2A path>"). The value is the segment name.
  tqcore::CExpected<std::string, tqcore::CError> start(const std::string& segmentName);
  void shutdown();
  tqcore::CExpected<bool, tqcore::CError> databaseLoad(const std::string& path);

  bool isNIL() const;
  bool isStarted() const;
  WorkingMode workingMode() const;
  std::string segmentName() const;

 private:
  Impl* m_pImpl;
};

}  // namespace tqshm
