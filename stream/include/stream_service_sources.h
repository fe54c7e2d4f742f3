#pragma once
// The stream-source service: keeps the sources of a process by name (without owning them),
// looks them up and enumerates them. Its construction registers the library's built-in sources.
#include <functional>
#include <string>

#include "core_expected.h"
#include "core_service.h"
#include "stream_source.h"

namespace tqstream {

class TQSTREAM_API CCSStreamSources : public tqcore::CCoreService {
 public:
  CCSStreamSources();
  ~CCSStreamSources() override;
  CCSStreamSources(const CCSStreamSources&) = delete;
  CCSStreamSources& operator=(const CCSStreamSources&) = delete;

  static const char* Type() { return "tqstream::CCSStreamSources"; }
  const char* type() const override { return Type(); }

  virtual tqcore::CExpected<bool> sourceRegister(CSource& source);
  virtual tqcore::CExpected<bool> sourceUnregister(const std::string& name);
  // The registered source, or the process-wide NIL source.
  virtual CSource& sourceByName(const std::string& name);
  virtual void enumerateByType(const std::string& type, const std::function<void(CSource&)>& fn);
  // Every source in name order; fn must not register or remove sources.
  virtual void enumerate(const std::function<void(CSource&)>& fn);

 private:
  struct Impl;
  Impl* m_pImpl;
};

}  // namespace tqstream
