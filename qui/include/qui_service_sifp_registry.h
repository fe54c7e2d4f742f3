#pragma once
// Service that files the session item feature providers under their name() at registration;
// the feature statics walk them with enumerate(). It never calls or deletes a provider itself.
#include <QString>
#include <cstdint>
#include <functional>

#include "core_expected.h"
#include "core_service.h"
#include "qui_export.h"

namespace tqqui {

class CSessionItemFeatureProvider;

class TQQUI_API CCSSIFPRegistry : public tqcore::CCoreService {
 public:
  CCSSIFPRegistry();
  // Providers still filed are not deleted.
  ~CCSSIFPRegistry() override;
  CCSSIFPRegistry(const CCSSIFPRegistry&) = delete;
  CCSSIFPRegistry& operator=(const CCSSIFPRegistry&) = delete;

  static const char* Type() { return "tqqui::CCSSIFPRegistry"; }
  const char* type() const override { return Type(); }

  // The error "Already registered" when a provider is filed under provider.name().
  virtual tqcore::CExpected<bool, tqcore::CError> registerProvider(CSessionItemFeatureProvider& provider);
  // The error "Not registered" when nothing is filed under the name.
  virtual tqcore::CExpected<bool, tqcore::CError> unregisterProvider(const QString& name);
  uint64_t count() const;
  // Ascending provider name; nothing for an empty function.
  void enumerate(const std::function<void(CSessionItemFeatureProvider&)>& fn);

 private:
  struct Impl;
  Impl* m_pImpl;
};

}  // namespace tqqui
