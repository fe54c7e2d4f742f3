#pragma once
// Named periodic tasks run by the owner's loop: every monitor() call runs each registered
// task once, in ascending byte order of the identifiers. No thread and no clock of its own.
#include <functional>
#include "core_expected.h"
#include "core_export.h"
#include "core_service.h"

namespace tqcore {

class TQCORE_API CCSLowPriorityScheduler : public CCoreService {
 public:
  CCSLowPriorityScheduler();
  ~CCSLowPriorityScheduler() override;
  CCSLowPriorityScheduler(const CCSLowPriorityScheduler&) = delete;
  CCSLowPriorityScheduler& operator=(const CCSLowPriorityScheduler&) = delete;

  static const char* Type() { return "tqcore::CCSLowPriorityScheduler"; }
  const char* type() const override { return Type(); }

  CExpected<bool> registerTask(const char* pStrTaskID, const std::function<void()>& cb);
  CExpected<bool> unregisterTask(const char* pStrTaskID);
  void enumerateTasks(const std::function<void(const char*)>& callback) const;
  void monitor();

 private:
  struct Impl;
  Impl* m_pImpl;
};

}  // namespace tqcore
