#pragma once
// Stream sources: named objects that hand out data of one kind (2-D images, band stacks or
// attribute sets), shaped by a configuration property set. CSource is the abstract base,
// CSourceNIL what a lookup answers when it finds nothing.
#include <string>

#include "core_expected.h"
#include "core_properties.h"
#include "stream_export.h"

namespace tqstream {

class TQSTREAM_API CSource {
 public:
  CSource();
  CSource(const CSource&) = delete;
  CSource& operator=(const CSource&) = delete;
  virtual ~CSource();

  // The kind text; empty for the NIL source.
  virtual std::string type() const = 0;
  virtual tqcore::CProperties configuration() = 0;
  // True when the settings were taken, false when there is nothing to configure, an error
  // when the settings are unusable.
  virtual tqcore::CExpected<bool> setConfiguration(const tqcore::CProperties& configuration) = 0;

  std::string name() const;
  void setName(const std::string& name);
  bool isNIL() const;

 private:
  struct Impl;
  Impl* m_pImpl;
};

class TQSTREAM_API CSourceNIL : public CSource {
 public:
  CSourceNIL();
  ~CSourceNIL() override;
  std::string type() const override;
  tqcore::CProperties configuration() override;
  tqcore::CExpected<bool> setConfiguration(const tqcore::CProperties& configuration) override;
};

}  // namespace tqstream
