#pragma once
// Service that files one prototype per session item feature type, under the feature's type()
// at registration. The providers make their instances from these prototypes; the registry
// never calls, copies or deletes them.
#include <QString>
#include <cstdint>
#include <functional>

#include "core_expected.h"
#include "core_service.h"
#include "qui_export.h"

namespace tqqui {

class CSessionItemFeature;
class CSessionItemFeatureProvider;

class TQQUI_API CCSSIFRegistry : public tqcore::CCoreService {
 public:
  CCSSIFRegistry();
  // Prototypes still filed are not deleted.
  ~CCSSIFRegistry() override;
  CCSSIFRegistry(const CCSSIFRegistry&) = delete;
  CCSSIFRegistry& operator=(const CCSSIFRegistry&) = delete;

  static const char* Type() { return "tqqui::CCSSIFRegistry"; }
  const char* type() const override { return Type(); }

  // The error "Already registered" when a prototype is filed under feature.type().
  virtual tqcore::CExpected<bool, tqcore::CError> registerSIF(CSessionItemFeature& feature);
  // The error "Not registered" when nothing is filed under the type.
  virtual tqcore::CExpected<bool, tqcore::CError> unregisterSIF(const QString& type);
  uint64_t count() const;
  // Ascending type name; nothing for an empty function.
  void enumerate(const std::function<void(CSessionItemFeature&)>& fn);

 protected:
  friend class CSessionItemFeatureProvider;
  // Exact, case-sensitive; null when nothing is filed.
  virtual CSessionItemFeature* sif(const QString& type);

 private:
  struct Impl;
  Impl* m_pImpl;
};

}  // namespace tqqui
