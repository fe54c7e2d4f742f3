#pragma once
// Hands named tasks from any thread to the main thread. An accepted task stays scheduled and
// runs once on every monitor() call until its name is marked with remove(); the watchdog
// thread "ServiceForMTTS" marks the main thread blocked when monitor() stops completing.
#include <cstdint>
#include <functional>
#include <string>
#include "core_expected.h"
#include "core_export.h"
#include "core_service.h"

namespace tqcore {

class TQCORE_API CCSMainThreadTaskScheduler : public CCoreService {
 public:
  struct Task {
    std::string name;
    // Receives its own record, so a running task can read its name (to remove itself).
    std::function<void(Task&)> fn;
  };

  CCSMainThreadTaskScheduler();
  ~CCSMainThreadTaskScheduler() override;
  CCSMainThreadTaskScheduler(const CCSMainThreadTaskScheduler&) = delete;
  CCSMainThreadTaskScheduler& operator=(const CCSMainThreadTaskScheduler&) = delete;

  static const char* Type() { return "tqcore::CCSMainThreadTaskScheduler"; }
  const char* type() const override { return Type(); }

  // Runs every scheduled task once, in order of acceptance (main thread).
  virtual void monitor();
  virtual CExpected<bool> trySchedule(const Task& task);
  // As trySchedule; on another thread than the owner it retries up to 10 times, 250 ms apart.
  virtual void schedule(const Task& task);
  // Marks a name: the next task of that name that runs is dropped after its run (main thread).
  virtual CExpected<bool> remove(const std::string& name);
  // Called for each task of the next pass just before it runs (main thread).
  virtual void enumerate(const std::function<void(Task&)>& fn);

 private:
  struct Impl;
  Impl* m_pImpl;
};

}  // namespace tqcore
