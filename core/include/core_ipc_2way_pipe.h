#pragma once
// Two-way counterpart of the IPC ring buffer, declared for its users but not yet working:
// it keeps only its NIL flag, and every operation answers a fixed result or the error
// "Not implemented yet".
#include <cstdint>
#include <string>
#include <vector>
#include "core_expected.h"
#include "core_export.h"

namespace tqcore {

class CProperties;

class TQCORE_API CIpc2WayPipe {
 public:
  // A NIL pipe.
  CIpc2WayPipe();
  // A pipe that is not NIL; the sizes are not kept.
  CIpc2WayPipe(uint64_t szItemSize, uint64_t szItemCount);
  // Moving is not supported: the new pipe has no implementation (every operation on it is a
  // bug report) and assignment leaves both pipes as they were.
  CIpc2WayPipe(CIpc2WayPipe&& other) noexcept;
  CIpc2WayPipe& operator=(CIpc2WayPipe&& other);
  CIpc2WayPipe(const CIpc2WayPipe&) = delete;
  CIpc2WayPipe& operator=(const CIpc2WayPipe&) = delete;
  ~CIpc2WayPipe();

  bool isNIL() const;
  CExpected<bool> create(const std::string& strName);
  CExpected<bool> attach(const std::string& strName);
  static CExpected<CIpc2WayPipe, CError> AcceptPipe(int argc, char** argv);
  static CExpected<CIpc2WayPipe, CError> GetPipeForProgram(const std::vector<std::string>& arguments);

  bool canPush() const;
  bool canPop() const;
  bool isConnected() const;
  uint64_t itemSize() const;
  uint64_t size() const;
  void clear();
  void askForInfo(CProperties& properties) const;

 protected:
  void setNIL(bool bNIL);
  void push(const void* item, uint64_t size);
  void* pop(uint64_t& size);
  const void* pop(uint64_t& size) const;

 private:
  struct Impl;
  Impl* m_pImpl;
};

}  // namespace tqcore
