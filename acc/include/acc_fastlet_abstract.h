#pragma once
// tqacc::CAbstractFastlet: what the fastlet registry and its callers know about a named
// operation without knowing its signature (name, callable type text, a short code of that
// text, the adding module, the registry id). The callable itself lives in a subclass.
#include <cstdint>
#include <string>

#include "acc_export.h"

namespace tqacc {

class CCSFastletRegistry;

class TQACC_API CAbstractFastlet {
 public:
  static constexpr uint32_t kINVALID_ID = 0;

  CAbstractFastlet(const std::string& name, const std::string& type, const std::string& module);
  virtual ~CAbstractFastlet();
  // The held callable, or null when the fastlet holds none.
  virtual void* address() = 0;

  CAbstractFastlet(const CAbstractFastlet&) = delete;
  CAbstractFastlet& operator=(const CAbstractFastlet&) = delete;

  uint32_t id() const;
  std::string name() const;
  std::string type() const;
  std::string module() const;
  // CRC-32 of the type text (running value 0x8a889a54); a label for diagnostics only.
  uint64_t typeCode() const;

 protected:
  friend class CCSFastletRegistry;
  void setID(const uint32_t& id);

 private:
  struct Impl;
  Impl* m_pImpl;
};

}  // namespace tqacc
