#pragma once
// User-authentication hook: an application may register a service of this type; the core
// asks it through IsUserAuthenticated.
#include <string>
#include "core_export.h"
#include "core_service.h"

namespace tqcore {

class TQCORE_API CCSAuth : public CCoreService {
 public:
  CCSAuth() = default;
  ~CCSAuth() override = default;
  CCSAuth(const CCSAuth&) = delete;
  CCSAuth& operator=(const CCSAuth&) = delete;

  static const char* Type() { return "tqcore::CCSAuth"; }
  const char* type() const override { return Type(); }

  virtual bool login(const std::string& user, const std::string& secret) = 0;
  virtual void logout(const std::string& user) = 0;
  virtual std::string currentUser() const = 0;
  virtual bool isUserAuthenticated(const std::string& user) = 0;

  // The installed service's answer; false (with a line on standard error) without one.
  static bool IsUserAuthenticated(const std::string& user);

 private:
  void* m_pReserved = nullptr;
};

}  // namespace tqcore
