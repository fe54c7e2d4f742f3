#pragma once
// tqacc::CCSInferenceManager: keeps one prototype engine per platform (not owned) and the
// engines made from them (owned until engineDispose), under ids 1, 2, 3 ... never reused.
// No lock: callers keep changes of prototypes and engines apart from other users.
#include <cstdint>
#include <string>
#include <vector>

#include "acc_export.h"
#include "acc_inference_engine.h"
#include "acc_inference_engine_ref.h"
#include "core_expected.h"
#include "core_properties.h"
#include "core_service.h"

namespace tqacc {

class TQACC_API CCSInferenceManager : public tqcore::CCoreService {
 public:
  CCSInferenceManager();
  ~CCSInferenceManager() override;
  CCSInferenceManager(const CCSInferenceManager&) = delete;
  CCSInferenceManager& operator=(const CCSInferenceManager&) = delete;

  static const char* Type() { return "tqacc::CCSInferenceManager"; }
  const char* type() const override { return Type(); }

  virtual tqcore::CExpected<bool> engineDispose(const uint32_t& id);
  // Appends the platform names in ascending order; the list's size afterwards.
  virtual uint64_t platforms(std::vector<std::string>& list);
  // Replaces the list with the platform's devices; 0 and the list untouched when unknown.
  virtual uint64_t devicesForPlatform(const std::string& platform, std::vector<std::string>& list);
  virtual void monitor();
  virtual tqcore::CExpected<bool> inferenceEnginePrototypeRegister(CInferenceEngineAbstract* pPrototype);
  virtual tqcore::CExpected<bool> inferenceEnginePrototypeUnregister(const std::string& platform);

  tqcore::CExpected<CInferenceEngineRef> engineCreate(const std::string& platform, const std::string& fileName,
                                                      const std::string& device,
                                                      const tqcore::CProperties& properties);
  tqcore::CExpected<CInferenceEngineRef> engineGet(const uint32_t& id);

 protected:
  virtual tqcore::CExpected<CInferenceEngineAbstract*> createEngine(const std::string& platform,
                                                                    const std::string& fileName,
                                                                    const std::string& device,
                                                                    const tqcore::CProperties& properties);
  virtual tqcore::CExpected<CInferenceEngineAbstract*> engineById(const uint32_t& id);

 private:
  friend class CInferenceEngineRef;
  tqcore::CExpected<CInferenceEngineAbstract*> checkedEngine(const uint32_t& id);
  struct Impl;
  Impl* m_pImpl;
};

}  // namespace tqacc
