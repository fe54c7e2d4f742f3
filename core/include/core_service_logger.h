#pragma once
// The process's log: trace scopes on any thread take a free record from a lock-free pool,
// format their message into it and queue it; the writer thread "Logger" writes the records
// to the log file and returns their blocks to the pool. Nothing is allocated per message.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include "core_export.h"
#include "core_service.h"

namespace tqcore {

class CCoreTrace;
class CCoreTraceModule;

// Header of one log record; the record's text area follows it in the same block.
struct TQCORE_API CLogItem {
  static constexpr uint32_t kMARKER = 0x4C4F4749u;
  uint32_t marker;
  // bits 0..7 the level; bits 8..31 the text capacity when handed out, then the stored
  // length + 1 once the message is formatted
  uint32_t size;
  uint64_t reserved;
  uint64_t thread;  // FNV-1a hash of the producing thread's 32-bit id
  uint64_t time;    // milliseconds since 1970-01-01 00:00:00 UTC
  char function[128];
  char module[128];
};
static_assert(sizeof(CLogItem) == 288, "the log record header is 288 bytes");

// "NONE", "DEBUG", "INFO", "WARN", "ERROR", "CRITICAL"; "UNKNOWN" for any other level.
TQCORE_API const char* TqGetLevelString(uint8_t level);

class TQCORE_API CCSLogger : public CCoreService {
 public:
  static constexpr uint8_t kLEVEL_NONE = 0;
  static constexpr uint8_t kLEVEL_DEBUG = 1;
  static constexpr uint8_t kLEVEL_INFO = 2;
  static constexpr uint8_t kLEVEL_WARN = 3;
  static constexpr uint8_t kLEVEL_ERROR = 4;
  static constexpr uint8_t kLEVEL_CRITICAL = 5;
  static constexpr uint64_t kHEADER_SIZE = sizeof(CLogItem);
  static constexpr uint64_t kRECORD_QUEUE_CELLS = 262144;

  using Formatter = std::function<void(FILE*, const CLogItem&, const char*)>;
  using LogFilenameStrategy = std::function<std::string(const std::string&)>;

  CCSLogger();
  ~CCSLogger() override;
  CCSLogger(const CCSLogger&) = delete;
  CCSLogger& operator=(const CCSLogger&) = delete;

  static const char* Type() { return "tqcore::CCSLogger"; }
  const char* type() const override { return Type(); }

  // Closes; for a non-null path builds the record pool and opens (truncates) the file.
  virtual bool open(const char* path, uint64_t queueSize, uint64_t messageSize);
  virtual void reset();
  // Refuses new records and waits until the writer has written what was queued.
  virtual void flush();
  virtual const char* resource() const;
  virtual void monitor();
  virtual std::pair<CLogItem*, char*> askForItem(const CCoreTrace& trace, const CCoreTraceModule& module,
                                                 uint8_t level);
  virtual void enqueueForLogging(CLogItem* pLogItem);

  void setLevel(uint8_t level);
  uint8_t level() const;
  void setDisabled(bool disabled);
  bool isDisabled() const;
  void setFormatter(const Formatter& formatter);
  Formatter formatter() const;
  void setLogFilenameStrategy(const LogFilenameStrategy& strategy);
  LogFilenameStrategy logFilenameStrategy() const;
  void setStdStream(FILE* stream);
  FILE* currentStdStream() const;
  // Stored only: the log file is never limited, truncated or rotated.
  void setTextLogFileMaxSize(uint64_t size);
  uint64_t textLogFileMaxSize() const;
  // Ends the writer after its current period, without a final drain.
  void loggerThreadStop();

  // Opens the registered logger's file and writes the start-up banner.
  static void SetupDefault(const char* path, uint64_t queueSize, uint64_t messageSize);
  // Number of pool blocks open() makes for a queue size (power of two, at least 2).
  static uint64_t PoolCellCount(uint64_t queueSize);

 private:
  struct Impl;
  Impl* m_pImpl;
};

}  // namespace tqcore
