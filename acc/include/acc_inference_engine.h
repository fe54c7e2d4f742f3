#pragma once
// tqacc::CInferenceEngineAbstract: an engine that runs a model file on one device of a
// platform, fed with band stacks and producing band stacks. Engines are made by the prototype
// of their platform and kept by the inference manager, which gives them their ids.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "acc_export.h"
#include "acc_image3d.h"
#include "core_buffer.h"
#include "core_expected.h"
#include "core_properties.h"

#define TQ_ACC_INFENG_INVALID_ID 0xFFFFFFFFu

namespace tqacc {

class CCSInferenceManager;

class TQACC_API CInferenceEngineAbstract {
 public:
  using MonitorCallback =
      std::function<tqcore::CExpected<bool>(const tqcore::CBuffer&, const tqcore::CProperties&)>;
  using Processor =
      std::function<tqcore::CExpected<bool>(const tqcore::CProperties&, const CImage3D&, CImage3D&)>;

  CInferenceEngineAbstract();
  virtual ~CInferenceEngineAbstract();
  CInferenceEngineAbstract(const CInferenceEngineAbstract&) = delete;
  CInferenceEngineAbstract& operator=(const CInferenceEngineAbstract&) = delete;

  virtual tqcore::CProperties& configuration() = 0;
  // Kept for its place in the interface; nothing calls it.
  virtual void reserved() = 0;
  virtual std::string platform() = 0;
  virtual std::vector<std::string> deviceList() = 0;
  virtual std::vector<CImage3D>& inputs() = 0;
  virtual std::vector<CImage3D>& outputs() = 0;
  virtual tqcore::CExpected<bool> feed(const std::vector<CImage3D>& images) = 0;
  virtual tqcore::CExpected<bool> configure(const tqcore::CProperties& properties) = 0;
  virtual tqcore::CExpected<bool> run() = 0;
  virtual tqcore::CExpected<bool> stop() = 0;
  virtual tqcore::CExpected<bool> monitor(const MonitorCallback& callback) = 0;
  virtual void injectPreProcessor(const Processor& processor) = 0;
  virtual void injectPostProcessor(const Processor& processor) = 0;
  // On a prototype: a new engine of the same kind for this model file and device.
  virtual tqcore::CExpected<CInferenceEngineAbstract*> create(const std::string& fileName, const std::string& device,
                                                              const tqcore::CProperties& properties) = 0;

  uint32_t id() const;
  bool isNIL() const;
  bool isRunning() const;

 protected:
  void setId(const uint32_t& id);
  void setNIL(bool nil);
  void setIsRunning(bool running);

 private:
  friend class CCSInferenceManager;
  struct Impl;
  Impl* m_pImpl;
};

}  // namespace tqacc
