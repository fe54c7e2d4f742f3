#pragma once
// tqacc::CAcceleratorTaskFactory: what a task may point to as its maker. It has no data and no
// operations; nothing in the system sets it.
namespace tqacc {

class CAcceleratorTaskFactory {
 public:
  CAcceleratorTaskFactory& operator=(const CAcceleratorTaskFactory&) = default;
  CAcceleratorTaskFactory& operator=(CAcceleratorTaskFactory&&) = default;
};

}  // namespace tqacc
