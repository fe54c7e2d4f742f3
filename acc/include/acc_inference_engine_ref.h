#pragma once
// tqacc::CInferenceEngineRef: a value handle naming an engine of the inference manager by id.
// Every operation looks the engine up again, so a handle whose engine was disposed of answers
// the manager's error instead of reaching a deleted engine.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "acc_inference_engine.h"

namespace tqacc {

class TQACC_API CInferenceEngineRef {
 public:
  CInferenceEngineRef();
  // Names the engine when the manager knows the id, else no engine.
  explicit CInferenceEngineRef(const uint32_t& id);
  CInferenceEngineRef(const CInferenceEngineRef& other);
  CInferenceEngineRef(CInferenceEngineRef&& other) noexcept;
  CInferenceEngineRef& operator=(const CInferenceEngineRef& other);
  CInferenceEngineRef& operator=(CInferenceEngineRef&& other) noexcept;
  ~CInferenceEngineRef();

  tqcore::CProperties& configuration();
  const tqcore::CProperties& configuration() const;
  tqcore::CExpected<bool> configure(const tqcore::CProperties& properties);
  std::vector<std::string> deviceList();
  tqcore::CExpected<bool> dispose();
  tqcore::CExpected<bool> feed(const std::vector<CImage3D>& images);
  uint32_t id() const;
  void injectPreProcessor(const CInferenceEngineAbstract::Processor& processor);
  void injectPostProcessor(const CInferenceEngineAbstract::Processor& processor);
  std::vector<CImage3D>& inputs();
  std::vector<CImage3D>& outputs();
  bool isNIL() const;
  bool isRunning() const;
  tqcore::CExpected<bool> monitor(const CInferenceEngineAbstract::MonitorCallback& callback);
  std::string platform();
  tqcore::CExpected<bool> run();
  tqcore::CExpected<bool> stop();

 private:
  friend class CCSInferenceManager;
  // A handle on an id the manager has just checked (no second lookup).
  static CInferenceEngineRef Known(const uint32_t& id);
  // The manager's engine for the id (its error when it has none).
  static tqcore::CExpected<CInferenceEngineAbstract*> Lookup(const uint32_t& id);
  // The shared path of the operations with an expected result: "Invalid ID", the lookup
  // error, or what fn answers for the engine.
  tqcore::CExpected<bool> forward(const tqcore::CCoreTrace& scope,
                                  const std::function<tqcore::CExpected<bool>(CInferenceEngineAbstract&)>& fn);
  // The engine of the queries (id, isNIL, isRunning): null for an invalid id or a failed
  // lookup, without a report; a null engine is reported when reportNull is set.
  CInferenceEngineAbstract* quietEngine(const tqcore::CCoreTrace& scope, bool reportNull) const;
  // The engine for the reference- and value-returning operations; null after a report.
  CInferenceEngineAbstract* engineOrReport(const tqcore::CCoreTrace& scope, bool reportInvalidId) const;
  uint32_t m_id;
};

}  // namespace tqacc
