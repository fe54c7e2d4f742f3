#include "core_time.h"

#include <time.h>

#include <atomic>
#include <chrono>
#include <iomanip>
#include <locale>
#include <mutex>
#include <sstream>

#include "core_abort.h"
#include "core_console.h"
#include "core_format.h"
#include "core_trace.h"

TQ_TRACE_MODULE("core_time");

namespace tqcore {

namespace {

constexpr int64_t kTICKS_PER_SECOND = 10000000;               // 100-nanosecond ticks
constexpr int64_t kTICKS_1601_TO_1970 = 116444736000000000;   // file-time epoch to 1970
constexpr int64_t kSECONDS_1970_TO_1980_01_06 = 315964800;
constexpr int64_t kSECONDS_1970_TO_1958 = -378691200;
constexpr uint64_t kSCRATCH_SIZE = 128;

// The wall clock in 100-nanosecond ticks since 1970-01-01 UTC.
int64_t TicksSince1970() {
  struct timespec ts {};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<int64_t>(ts.tv_sec) * kTICKS_PER_SECOND + ts.tv_nsec / 100;
}

bool Calendar(int64_t iSeconds, bool bUtc, struct tm* pTm) {
  const time_t t = static_cast<time_t>(iSeconds);
  return bUtc ? (nullptr != ::gmtime_r(&t, pTm)) : (nullptr != ::localtime_r(&t, pTm));
}

// strftime into a buffer; the text is empty when it does not fit or the format is missing.
void Strftime(char* pStrOut, uint64_t szSize, const char* pStrFmt, const struct tm* pTm) {
  if (nullptr == pStrFmt || 0 == std::strftime(pStrOut, szSize, pStrFmt, pTm)) pStrOut[0] = '\0';
}

// The date part of the current time in the 128-byte scratch text; empty when the conversion fails.
bool NowDatePart(char* pScratch, const char* pStrFmt, bool bUtc, int64_t* pTicks) {
  *pTicks = TicksSince1970();
  struct tm tm {};
  pScratch[0] = '\0';
  if (!Calendar(*pTicks / kTICKS_PER_SECOND, bUtc, &tm)) return false;
  Strftime(pScratch, kSCRATCH_SIZE, pStrFmt, &tm);
  return true;
}

}  // namespace

void TimeGetValue(STimeValue* pTv) {
  if (nullptr == pTv) return;
  const uint64_t c = static_cast<uint64_t>(TicksSince1970() + kTICKS_1601_TO_1970);
  pTv->iSeconds = static_cast<int32_t>(static_cast<uint32_t>(c / kTICKS_PER_SECOND));
  pTv->iMicroseconds = static_cast<int32_t>((c / 10) % 1000000);
}

uint32_t TimeGetElapsed(const STimeValue* pStart, const STimeValue* pEnd, STimeDesc* pDesc) {
  if (nullptr == pStart || nullptr == pEnd || nullptr == pDesc) return 0xFFFFFFFFu;
  int32_t dUs = pEnd->iMicroseconds - pStart->iMicroseconds;
  // Wrapping subtraction: the seconds hold only the low 32 bits of the clock.
  int32_t dS = static_cast<int32_t>(static_cast<uint32_t>(pEnd->iSeconds) - static_cast<uint32_t>(pStart->iSeconds));
  const int32_t dWhole = dS;
  int32_t u = dUs;
  if (dUs < 0) {
    dS -= 1;
    u += 1000000;
  }
  pDesc->iHours = dS / 3600;
  pDesc->iMinutes = (dS % 3600) / 60;
  pDesc->iSeconds = dS % 60;
  pDesc->iMilliseconds = u / 1000;
  pDesc->iMicroseconds = u % 1000;
  return static_cast<uint32_t>(dWhole) * 1000000u + static_cast<uint32_t>(dUs);
}

namespace {
// How the fraction of a second follows the date part of a current-time text.
struct SFraction {
  const char* pStrFormat;  // "%s.%03zu" or "%s.%06zu"
  int64_t iTicksPerUnit;   // ticks in one unit of the printed number
  size_t szMultiplier;     // printed number = units x multiplier
};

// The checks on the output buffer are made by the callers in their own names.
const char* NowText(char* pStrOut, uint64_t szSize, const char* pStrFmt, bool bUtc, bool bWithFraction,
                    const SFraction& fraction) {
  if (nullptr == pStrOut || 0 == szSize) return pStrOut;
  char scratch[kSCRATCH_SIZE];
  int64_t ticks = 0;
  if (!NowDatePart(scratch, pStrFmt, bUtc, &ticks) && bUtc) {
    auto area = CConsole::GetThreadLocalBuffer();
    CConsole::GetInstance().err(TqF(area.first, area.second, "[TIME]: <WARNING>: gmtime() reported an error!\n"));
  }
  if (!bWithFraction) return TqF(pStrOut, szSize, "%s", scratch);
  const size_t units = static_cast<size_t>((ticks % kTICKS_PER_SECOND) / fraction.iTicksPerUnit);
  return TqF(pStrOut, szSize, fraction.pStrFormat, scratch, units * fraction.szMultiplier);
}
}  // namespace

const char* TimeGetString(char* pStrOut, uint64_t szSize, const char* pStrFmt, bool bWithFraction) {
  TQ_TRACE_SCOPE("tqcore::TimeGetString");
  TQ_BUG_IF(nullptr == pStrOut, "Pointer to output string is NULL");
  TQ_BUG_IF(0 == szSize, "Output buffer size is 0");
  // Microsecond digits that carry only the milliseconds.
  return NowText(pStrOut, szSize, pStrFmt, false, bWithFraction, {"%s.%06zu", 10000, 1000});
}

const char* TimeNowLocal(char* pStrOut, uint64_t szSize, const char* pStrFmt, bool bWithMilliseconds) {
  TQ_TRACE_SCOPE("tqcore::TimeNowLocal");
  TQ_BUG_IF(nullptr == pStrOut, "Pointer to output string is NULL");
  TQ_BUG_IF(0 == szSize, "Output buffer size is 0");
  return NowText(pStrOut, szSize, pStrFmt, false, bWithMilliseconds, {"%s.%03zu", 10000, 1});
}

const char* TimeNowUTC(char* pStrOut, uint64_t szSize, const char* pStrFmt, bool bWithMicroseconds) {
  TQ_TRACE_SCOPE("tqcore::TimeNowUTC");
  TQ_BUG_IF(nullptr == pStrOut, "Pointer to output string is NULL");
  TQ_BUG_IF(nullptr == pStrFmt, "Pointer to format string is NULL");
  TQ_BUG_IF(0 == szSize, "Output buffer size is 0");
  return NowText(pStrOut, szSize, pStrFmt, true, bWithMicroseconds, {"%s.%06zu", 10, 1});
}

namespace {
const char* FromSeconds(const CCoreTrace& scope, int line, char* pStrOut, uint64_t szSize, const int64_t* pSeconds,
                        const char* pStrFmt, bool bUtc) {
  TQ_BUG_IF_AT(scope, line, nullptr == pStrOut, "Pointer to output string is NULL");
  TQ_BUG_IF_AT(scope, line, 0 == szSize, "Output buffer size is 0");
  if (nullptr == pStrOut || 0 == szSize) return pStrOut;
  struct tm tm {};
  if (nullptr == pSeconds || !Calendar(*pSeconds, bUtc, &tm)) {
    pStrOut[0] = '\0';
    return pStrOut;
  }
  Strftime(pStrOut, szSize, pStrFmt, &tm);
  return pStrOut;
}
}  // namespace

const char* TimeFromSeconds(char* pStrOut, uint64_t szSize, const int64_t* pSeconds) {
  TQ_TRACE_SCOPE("tqcore::TimeFromSeconds");
  return FromSeconds(___ct, __LINE__, pStrOut, szSize, pSeconds, "%Y%m%d%H%M%S", false);
}

const char* TimeLocalFromSeconds(char* pStrOut, uint64_t szSize, int64_t iSeconds, const char* pStrFmt) {
  TQ_TRACE_SCOPE("tqcore::TimeLocalFromSeconds");
  return FromSeconds(___ct, __LINE__, pStrOut, szSize, &iSeconds, pStrFmt, false);
}

const char* TimeUtcFromSeconds(char* pStrOut, uint64_t szSize, int64_t iSeconds, const char* pStrFmt) {
  TQ_TRACE_SCOPE("tqcore::TimeUtcFromSeconds");
  return FromSeconds(___ct, __LINE__, pStrOut, szSize, &iSeconds, pStrFmt, true);
}

const char* TimeSpace(char* pStrOut, uint64_t szSize, uint32_t uValue, TimeCode code, TimeEpoch epoch,
                      bool bWithMilliseconds, uint32_t uMilliseconds, const char* pStrFmt) {
  if (nullptr == pStrOut || 0 == szSize) return pStrOut;
  char scratch[kSCRATCH_SIZE] = {};
  bool bKnown = true;
  int64_t iSeconds = 0;
  switch (code) {
    case kTC_DAYS_MILLISECONDS:
      // Counted from 1958-01-01 directly, so dates after 2088 keep the right calendar day.
      iSeconds = kSECONDS_1970_TO_1958 + static_cast<int64_t>(uValue) * 86400 + uMilliseconds / 1000;
      break;
    case kTC_SECONDS_1970:
      iSeconds = uValue;
      break;
    case kTC_SECONDS_EPOCH:
      iSeconds = (kTE_1958 == epoch ? kSECONDS_1970_TO_1958 : kSECONDS_1970_TO_1980_01_06) + uValue;
      break;
    default:
      bKnown = false;
      break;
  }
  struct tm tm {};
  if (bKnown && Calendar(iSeconds, true, &tm)) Strftime(scratch, sizeof(scratch), pStrFmt, &tm);
  if (bWithMilliseconds) return TqF(pStrOut, szSize, "%s.%03d", scratch, static_cast<int>(uMilliseconds % 1000));
  return TqF(pStrOut, szSize, "%s", scratch);
}

uint64_t HumanDateToTimestamp(const std::string& text, const std::string& format) {
  std::istringstream stream(text);
  stream.imbue(std::locale::classic());
  std::tm tm{};
  stream >> std::get_time(&tm, format.c_str());
  if (stream.fail()) return 0;
  tm.tm_isdst = 0;
  const time_t t = ::timegm(&tm);
  // Dates before 1970 have no unsigned second count: they read as 0, like a text that does not parse.
  return t < 0 ? 0 : static_cast<uint64_t>(t);
}

uint64_t SecondsSinceEpoch(uint32_t uCoarse, const char* pStrTimeDef) {
  TQ_TRACE_SCOPE("tqcore::SecondsSinceEpoch");
  TQ_BUG_IF(nullptr == pStrTimeDef, "String pointer is NULL");
  CConsole::GetInstance().perr("[TQCORE] COARSE TIME = %d\n", static_cast<int>(uCoarse));
  if (nullptr == pStrTimeDef) return uCoarse;
  const std::string def(pStrTimeDef);
  if ("UTC" == def) return uCoarse;
  const uint64_t epoch = ("CUC" == def) ? 0u : 946684800u;
  return uCoarse + epoch;
}

uint64_t UniqueSessionID() {
  TQ_TRACE_SCOPE("tqcore::UniqueSessionID");
  static std::mutex mutex;
  static std::atomic<uint64_t> counter{1};
  uint64_t value;
  int64_t ticks;
  {
    std::lock_guard<std::mutex> lock(mutex);
    value = counter.fetch_add(1);
    ticks = TicksSince1970();
  }
  return value + 100u * static_cast<uint64_t>(ticks);
}

TimingChronograph::TimingChronograph() : tvLap(), tvNow(), tdLast() { TimeGetValue(&tvLap); }

void TimingChronograph::lap() { TimeGetValue(&tvLap); }

uint32_t TimingChronograph::elapsed(Mode mode) {
  TimeGetValue(&tvNow);
  const uint32_t us = TimeGetElapsed(&tvLap, &tvNow, &tdLast);
  if (0 == (static_cast<uint32_t>(mode) & 0xFFu)) TimeGetValue(&tvLap);
  return us;
}

}  // namespace tqcore
