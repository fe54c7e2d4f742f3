#pragma once
// Logger service: trace scopes ask it for a record, fill it and queue it for writing.
#include <cstdint>
#include <functional>
#include <utility>
#include "core_export.h"
#include "core_service.h"

namespace tqcore {

class CCoreTrace;
class CCoreTraceModule;

struct TQCORE_API CLogItem {
  // bits 0..7 the level; bits 8..31 the text capacity, then the stored length + 1
  uint32_t size;
};

class TQCORE_API CCSLogger : public CCoreService {
 public:
  static constexpr uint8_t kLEVEL_NONE = 0;
  static constexpr uint8_t kLEVEL_DEBUG = 1;
  static constexpr uint8_t kLEVEL_INFO = 2;
  static constexpr uint8_t kLEVEL_WARN = 3;
  static constexpr uint8_t kLEVEL_ERROR = 4;
  static constexpr uint8_t kLEVEL_CRITICAL = 5;

  static const char* Type() { return "tqcore::CCSLogger"; }
  const char* type() const override { return Type(); }

  uint8_t level() const;
  void setLevel(uint8_t level);
  // A free record and its text buffer, or two nulls when none can be had.
  std::pair<CLogItem*, char*> askForItem(const CCoreTrace& scope, const CCoreTraceModule& module, uint8_t level);
  void enqueueForLogging(CLogItem* item);

  // Until the log file writer exists, records that pass every filter go to this sink (none
  // by default: log calls then go nowhere). Called on the logging thread.
  using Sink = std::function<void(uint8_t level, const char* text)>;
  void setSink(const Sink& sink);

 private:
  uint8_t m_level = kLEVEL_NONE;
};

}  // namespace tqcore
