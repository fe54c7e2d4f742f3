#pragma once
// tqacc::CCSAlgorithmController: the service through which the main desktop program (master)
// has the render server (slave) load data, list analyzers and algorithms, run algorithm
// instances, execute command lists and export views. Both processes hold one, built by the
// engine loader; the role is chosen with setWorkingMode (SLAVE at construction).
#include <cstddef>
#include <cstdint>
#include <string>

#include "acc_export.h"
#include "core_property_publisher.h"
#include "core_service.h"

namespace tqacc {

class TQACC_API CCSAlgorithmController : public tqcore::CCoreService, public tqcore::CPropertyPublisher {
 public:
  enum WorkingMode : uint8_t { MASTER = 0, SLAVE = 1 };

  CCSAlgorithmController();
  ~CCSAlgorithmController() override;
  CCSAlgorithmController(const CCSAlgorithmController&) = delete;
  CCSAlgorithmController& operator=(const CCSAlgorithmController&) = delete;

  static const char* Type() { return "tqacc::CCSAlgorithmController"; }
  const char* type() const override { return Type(); }

  WorkingMode workingMode() const;
  void setWorkingMode(WorkingMode mode);

 private:
  struct Impl;
  Impl* m_pImpl;
};

// File-name hand-over: a core-link payload is too small for a path or a command line, so the
// text goes into the exchange store (region "filename-exchange" + the tag's text before its
// first "@@@", item "filename.<counter>", text property "filename") and only the item's unique
// key travels, as decimal text. The counter is the caller's and is incremented first. Every
// failure gives the empty text and one console line.
TQACC_API std::string TqPrivExchangeStoreSetFilename(const std::string& tag, const char* text, std::size_t& counter);
// The text stored under the key text; a null key text is a bug report.
TQACC_API std::string TqPrivExchangeStoreGetFilename(const char* pStr);

}  // namespace tqacc
