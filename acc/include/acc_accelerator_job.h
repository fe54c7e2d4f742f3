#pragma once
// tqacc::CAcceleratorJob: the value object a submitter fills with task ids, in the order the
// tasks must run, and with a start and a completion callback. An accelerator runs its own copy
// of a submitted job and advances that copy's status, which fires the callbacks.
#include <cstdint>
#include <functional>
#include <vector>

#include "acc_export.h"

namespace tqacc {

class CAbstractAccelerator;

class TQACC_API CAcceleratorJob {
 public:
  static constexpr uint32_t kINVALID_ID = 0;

  enum Status : uint32_t {
    kNEW = 0,        // new, or reset
    kSTARTED = 1,    // the accelerator has started it
    kCOMPLETED = 2,  // the accelerator has completed it
  };

  CAcceleratorJob();
  CAcceleratorJob(const CAcceleratorJob& oth);
  // The source is left without a record: its named operations report, its destructor does not.
  CAcceleratorJob(CAcceleratorJob&& oth) noexcept;
  CAcceleratorJob& operator=(const CAcceleratorJob& oth);
  CAcceleratorJob& operator=(CAcceleratorJob&& oth) noexcept;
  ~CAcceleratorJob();

  uint32_t id() const;
  void setID(const uint32_t& id);
  // Appends id (0 and repeats included); true.
  bool addTask(const uint32_t& id);
  // Removes every occurrence of id, keeping the others' order; false only for id 0.
  bool removeTask(const uint32_t& id);
  std::vector<uint32_t> tasks() const;
  bool isEmpty() const;
  // Replace the callback; an empty one clears it.
  void onStart(const std::function<void()>& callback);
  void onCompletion(const std::function<void()>& callback);
  Status status() const;
  // Empties the task list and returns to status 0; the id and the callbacks stay.
  void reset();

 protected:
  friend class CAbstractAccelerator;
  // 0 -> 1 fires the start callback, 1 -> 2 the completion callback; nothing else fires.
  void setStatus(Status status);

 private:
  struct Impl;
  Impl* m_pImpl;
};

}  // namespace tqacc
