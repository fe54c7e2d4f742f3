#pragma once
// tqacc::CAcceleratorTask: base of one unit of device work (a copy, a kernel launch, a mapping,
// a host callback) that an accelerator prepares, numbers and keeps until a job runs it.
#include <cstdint>
#include <string>
#include <vector>

#include "acc_accelerator_task_factory.h"
#include "acc_export.h"
#include "core_expected.h"

namespace tqacc {

class TQACC_API CAcceleratorTask {
 public:
  static constexpr uint32_t kINVALID_ID = 0;

  CAcceleratorTask();
  virtual ~CAcceleratorTask();
  CAcceleratorTask(const CAcceleratorTask&) = delete;
  CAcceleratorTask& operator=(const CAcceleratorTask&) = delete;

  // The base answers true.
  virtual bool isNIL() const;
  // Starts the work so that it begins after the listed tasks have finished.
  virtual tqcore::CExpected<bool> run(const std::vector<CAcceleratorTask*>& predecessors) = 0;
  // True once the work has finished (or when there is none).
  virtual bool isCompleted() = 0;
  // Address of the task's device event handle, through which later tasks wait for this one.
  virtual void* eventAddress() = 0;
  // Short name of the task kind, for log lines.
  virtual std::string name() const = 0;

  uint32_t id() const;
  void setID(const uint32_t& id);
  CAcceleratorTaskFactory* factory() const;

 protected:
  void setFactory(CAcceleratorTaskFactory* pFactory);

 private:
  struct Impl;
  Impl* m_pImpl;
};

}  // namespace tqacc
