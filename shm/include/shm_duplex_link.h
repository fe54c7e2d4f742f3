#pragma once
// A two-way message link between two processes. The owner gives it four callbacks (where
// incoming messages go, where outgoing ones come from, what to do with a refused send, what
// to see after a send), calls start() once and monitor() over and over.
#include <cstdint>
#include <functional>
#include <string>

#include "core_buffer_reader.h"
#include "core_buffer_writer.h"
#include "core_expected.h"
#include "shm_export.h"

namespace tqshm {

class TQSHM_API CDuplexLink {
 public:
  // Answer of onBlockedSend: give the refused message up, or try it again. Any value other
  // than 0 counts as a retry.
  enum Cycle : uint32_t { kCYCLE_STOP = 0, kCYCLE_RETRY = 1 };

  using DataReadyFn = std::function<void(tqcore::CUnsafeBufferReader&)>;
  using DataSentFn = std::function<void(tqcore::CUnsafeBufferReader&)>;
  using DataToSendFn = std::function<uint64_t(tqcore::CUnsafeBufferWriter&)>;
  using BlockedSendFn = std::function<Cycle()>;

  CDuplexLink();
  CDuplexLink(CDuplexLink&& other) noexcept;
  CDuplexLink& operator=(CDuplexLink&& other) noexcept;
  CDuplexLink(const CDuplexLink&) = delete;
  CDuplexLink& operator=(const CDuplexLink&) = delete;
  virtual ~CDuplexLink();

  virtual bool isNIL() const = 0;
  virtual tqcore::CExpected<bool> start() = 0;
  virtual void shutdown() = 0;
  virtual void monitor() = 0;

  // The getters hand out copies: a copy fetched earlier keeps calling the old callback.
  DataToSendFn getDataToSend();
  void setGetDataToSend(const DataToSendFn& f);
  DataReadyFn onDataReady();
  void setOnDataReady(const DataReadyFn& f);
  DataSentFn onDataSent();
  void setOnDataSent(const DataSentFn& f);
  BlockedSendFn onBlockedSend();
  void setOnBlockedSend(const BlockedSendFn& f);

  std::string processName();
  bool isListener() const;

 protected:
  void setName(const std::string& name);
  void setListener(bool flag);

 private:
  struct Impl;
  Impl* m_pImpl;
};

}  // namespace tqshm
