#pragma once
// Time samples, elapsed-time breakdowns, formatted current times, epoch conversions,
// process-unique identifiers and a small stopwatch.
#include <cstdint>
#include <string>
#include "core_export.h"

namespace tqcore {

// A sample of the wall clock; only differences between two samples are meaningful.
struct STimeValue {
  int32_t iSeconds = 0;       // whole seconds since 1601-01-01 UTC, low 32 bits
  int32_t iMicroseconds = 0;  // 0 to 999999 within that second
};

struct STimeDesc {
  int32_t iHours = 0;
  int32_t iMinutes = 0;
  int32_t iSeconds = 0;
  int32_t iMilliseconds = 0;
  int32_t iMicroseconds = 0;
};

enum TimeCode : uint32_t { kTC_SECONDS_1970 = 0, kTC_SECONDS_EPOCH = 1, kTC_DAYS_MILLISECONDS = 2 };
enum TimeEpoch : uint32_t { kTE_1980 = 0, kTE_1958 = 1 };

TQCORE_API void TimeGetValue(STimeValue* pTv);
// Breakdown of end - start into pDesc; the difference in microseconds (0xFFFFFFFF for a null argument).
TQCORE_API uint32_t TimeGetElapsed(const STimeValue* pStart, const STimeValue* pEnd, STimeDesc* pDesc);
TQCORE_API const char* TimeGetString(char* pStrOut, uint64_t szSize, const char* pStrFmt, bool bWithFraction);
TQCORE_API const char* TimeNowLocal(char* pStrOut, uint64_t szSize, const char* pStrFmt, bool bWithMilliseconds);
TQCORE_API const char* TimeNowUTC(char* pStrOut, uint64_t szSize, const char* pStrFmt, bool bWithMicroseconds);
// Local time of a second count from 1970 as "%Y%m%d%H%M%S".
TQCORE_API const char* TimeFromSeconds(char* pStrOut, uint64_t szSize, const int64_t* pSeconds);
TQCORE_API const char* TimeLocalFromSeconds(char* pStrOut, uint64_t szSize, int64_t iSeconds, const char* pStrFmt);
TQCORE_API const char* TimeUtcFromSeconds(char* pStrOut, uint64_t szSize, int64_t iSeconds, const char* pStrFmt);
TQCORE_API const char* TimeSpace(char* pStrOut, uint64_t szSize, uint32_t uValue, TimeCode code, TimeEpoch epoch,
                                 bool bWithMilliseconds, uint32_t uMilliseconds, const char* pStrFmt);
// Seconds since 1970-01-01 of a date text read as UTC with a get_time format; 0 when it does not parse.
TQCORE_API uint64_t HumanDateToTimestamp(const std::string& text, const std::string& format);
TQCORE_API uint64_t SecondsSinceEpoch(uint32_t uCoarse, const char* pStrTimeDef);
TQCORE_API uint64_t UniqueSessionID();

class TQCORE_API TimingChronograph {
 public:
  enum Mode : uint32_t { kRESTART = 0, kKEEP = 1 };
  TimingChronograph();
  void lap();
  // Microseconds since the lap started; kRESTART also starts a new lap.
  uint32_t elapsed(Mode mode);

  STimeValue tvLap;
  STimeValue tvNow;
  STimeDesc tdLast;
};

}  // namespace tqcore
