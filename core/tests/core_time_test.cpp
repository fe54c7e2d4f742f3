#include <cstdlib>
#include <ctime>
#include <string>

#include "core_console.h"
#include "core_time.h"
#include "tq_test.h"

namespace {

using namespace tqcore;

// Sets the process's time zone for one test and restores the previous one.
class CScopedTimeZone {
 public:
  explicit CScopedTimeZone(const char* zone) {
    const char* old = std::getenv("TZ");
    m_had = old != nullptr;
    if (m_had) m_old = old;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ~CScopedTimeZone() {
    if (m_had) ::setenv("TZ", m_old.c_str(), 1);
    else ::unsetenv("TZ");
    ::tzset();
  }

 private:
  bool m_had = false;
  std::string m_old;
};

class CRecordingConsole : public CConsole {
 public:
  void out(const char* text) override { outText += text; }
  void err(const char* text) override { errText += text; }
  void flushOut() override {}
  void flushErr() override {}
  std::string outText, errText;
};

TEST(TimeHelpers, ElapsedBreakdown) {
  struct Case {
    STimeValue start, end;
    uint32_t us;
    int h, m, s, ms, usPart;
  } cases[] = {
      {{10, 900000}, {12, 100000}, 1200000u, 0, 0, 1, 200, 0},
      {{10, 900000}, {10 + 3723, 900123}, 3723000123u, 1, 2, 3, 0, 123},
      {{-1, 999999}, {0, 1}, 2u, 0, 0, 0, 0, 2},  // across the wrap of the 32-bit seconds
  };
  for (const auto& c : cases) {
    STimeDesc d;
    EXPECT_EQ(c.us, TimeGetElapsed(&c.start, &c.end, &d));
    EXPECT_EQ(c.h, d.iHours);
    EXPECT_EQ(c.m, d.iMinutes);
    EXPECT_EQ(c.s, d.iSeconds);
    EXPECT_EQ(c.ms, d.iMilliseconds);
    EXPECT_EQ(c.usPart, d.iMicroseconds);
  }
  const STimeValue start{10, 900000};
  const STimeValue end{12, 100000};
  STimeDesc desc;
  EXPECT_EQ(0xFFFFFFFFu, TimeGetElapsed(&start, &end, nullptr));
  EXPECT_EQ(0xFFFFFFFFu, TimeGetElapsed(nullptr, &end, &desc));
  TimeGetValue(nullptr);  // quiet
}

TEST(TimeHelpers, SampleClockCountsFrom1601) {
  STimeValue tv;
  TimeGetValue(&tv);
  const uint64_t seconds1601 = static_cast<uint64_t>(std::time(nullptr)) + 11644473600u;
  const int32_t expectedLow = static_cast<int32_t>(static_cast<uint32_t>(seconds1601));
  EXPECT_LE(std::abs(static_cast<int64_t>(tv.iSeconds) - expectedLow), 2);
  EXPECT_GE(tv.iMicroseconds, 0);
  EXPECT_LT(tv.iMicroseconds, 1000000);
}

TEST(TimeHelpers, FromSecondsFollowsTheTimeZone) {
  char buffer[64];
  const int64_t zero = 0;
  {
    CScopedTimeZone utc("UTC");
    EXPECT_STREQ("19700101000000", TimeFromSeconds(buffer, sizeof(buffer), &zero));
    EXPECT_STREQ("1970-01-02", TimeLocalFromSeconds(buffer, sizeof(buffer), 86400, "%Y-%m-%d"));
  }
  {
    CScopedTimeZone tokyo("JST-9");
    const auto date = tqtest::RunProcess({"/usr/bin/date", "-d", "@1706745599", "+%Y%m%d%H%M%S"}, {"TZ=JST-9"});
    const int64_t when = 1706745599;
    EXPECT_EQ(date.out, std::string(TimeFromSeconds(buffer, sizeof(buffer), &when)) + "\n");
    EXPECT_STREQ("19700101090000", TimeFromSeconds(buffer, sizeof(buffer), &zero));
    EXPECT_STREQ("1970-01-01 00:00", TimeUtcFromSeconds(buffer, sizeof(buffer), 0, "%Y-%m-%d %H:%M"));
  }
  // Texts that do not fit are empty, never cut in the middle of a date.
  char tiny[5];
  EXPECT_STREQ("", TimeUtcFromSeconds(tiny, sizeof(tiny), 0, "%Y-%m-%d"));

  EXPECT_REPORT_COND(TimeFromSeconds(nullptr, 10, &zero), "Pointer to output string is NULL", "nullptr == pStrOut");
  EXPECT_REPORT_COND(TimeUtcFromSeconds(buffer, 0, 0, "%Y"), "Output buffer size is 0", "0 == szSize");
}

TEST(TimeHelpers, TimeSpaceCodesAndEpochs) {
  char buffer[64];
  const char* fmt = "%Y-%m-%d %H:%M:%S";
  EXPECT_STREQ("1958-01-01 00:00:01.500", TimeSpace(buffer, sizeof(buffer), 0, kTC_DAYS_MILLISECONDS, kTE_1980, true, 1500, fmt));
  EXPECT_STREQ("1980-01-06 00:00:00", TimeSpace(buffer, sizeof(buffer), 0, kTC_SECONDS_EPOCH, kTE_1980, false, 0, fmt));
  EXPECT_STREQ("1958-01-01 00:00:00", TimeSpace(buffer, sizeof(buffer), 0, kTC_SECONDS_EPOCH, kTE_1958, false, 0, fmt));
  EXPECT_STREQ("1980-01-06 00:00:00", TimeSpace(buffer, sizeof(buffer), 0, kTC_SECONDS_EPOCH, static_cast<TimeEpoch>(7), false, 0, fmt));
  EXPECT_STREQ("2024-01-31 23:59:59", TimeSpace(buffer, sizeof(buffer), 1706745599u, kTC_SECONDS_1970, kTE_1980, false, 0, fmt));
  EXPECT_STREQ("", TimeSpace(buffer, sizeof(buffer), 0, static_cast<TimeCode>(3), kTE_1980, false, 0, fmt));
  EXPECT_STREQ(".250", TimeSpace(buffer, sizeof(buffer), 0, static_cast<TimeCode>(3), kTE_1980, true, 1250, fmt));
  // Day counts from 1958 agree with the calendar also past 2088 (python3's datetime as oracle).
  const auto py = tqtest::RunProcess({"/usr/bin/python3", "-c",
                                      "import datetime;print((datetime.datetime(1958,1,1)+datetime.timedelta(days=50000)).strftime('%Y-%m-%d'))"});
  EXPECT_EQ(py.out, std::string(TimeSpace(buffer, sizeof(buffer), 50000, kTC_DAYS_MILLISECONDS, kTE_1980, false, 0, "%Y-%m-%d")) + "\n");
}

TEST(TimeHelpers, HumanDateToTimestampAgreesWithDate) {
  struct Case {
    const char* text;
    const char* format;
    const char* dateText;  // the same instant as GNU date reads it
  } cases[] = {
      {"1970-01-02", "%Y-%m-%d", "1970-01-02"},
      {"2024-01-31 23:59:59", "%Y-%m-%d %H:%M:%S", "2024-01-31 23:59:59"},
      {"2000-02-29 12:00:00", "%Y-%m-%d %H:%M:%S", "2000-02-29 12:00:00"},
      {"2038-01-19 03:14:08", "%Y-%m-%d %H:%M:%S", "2038-01-19 03:14:08"},
      {"2100-03-01 00:00:00", "%Y-%m-%d %H:%M:%S", "2100-03-01 00:00:00"},
      {"31/12/1999 23:59", "%d/%m/%Y %H:%M", "1999-12-31 23:59"},
      {"2024-03", "%Y-%m", "2024-02-29"},  // no day: day 0 is the last day of the month before
  };
  CScopedTimeZone tokyo("JST-9");  // the result must not depend on the local zone
  for (const auto& c : cases) {
    const auto date = tqtest::RunProcess({"/usr/bin/date", "-u", "-d", c.dateText, "+%s"});
    ASSERT_EQ(0, date.exitCode) << c.dateText << date.err;
    EXPECT_EQ(std::stoull(date.out), HumanDateToTimestamp(c.text, c.format)) << c.text;
  }
  EXPECT_EQ(0u, HumanDateToTimestamp("garbage", "%Y-%m-%d"));
  EXPECT_EQ(0u, HumanDateToTimestamp("", "%Y-%m-%d"));
}

TEST(TimeHelpers, CurrentTimeTexts) {
  char buffer[64];
  const uint64_t before = static_cast<uint64_t>(std::time(nullptr));
  const std::string utc = TimeNowUTC(buffer, sizeof(buffer), "%Y-%m-%d %H:%M:%S", true);
  ASSERT_EQ(26u, utc.size()) << utc;
  EXPECT_EQ('.', utc[19]);
  const uint64_t parsed = HumanDateToTimestamp(utc.substr(0, 19), "%Y-%m-%d %H:%M:%S");
  EXPECT_LE(before, parsed);
  EXPECT_LE(parsed, before + 5);

  const std::string ms = TimeNowLocal(buffer, sizeof(buffer), "%H", true);
  EXPECT_EQ(6u, ms.size()) << ms;
  const std::string frac = TimeGetString(buffer, sizeof(buffer), "%H", true);
  ASSERT_EQ(9u, frac.size()) << frac;
  EXPECT_EQ("000", frac.substr(6));
  EXPECT_EQ(2u, std::string(TimeGetString(buffer, sizeof(buffer), "%H", false)).size());
  EXPECT_STREQ("20", TimeNowUTC(buffer, 3, "%Y", false));  // cut by the bounded formatter

  EXPECT_REPORT_COND(TimeNowUTC(nullptr, 0, nullptr, false), "Pointer to output string is NULL", "nullptr == pStrOut");
  EXPECT_REPORT_COND(TimeNowUTC(buffer, 0, nullptr, false), "Pointer to format string is NULL", "nullptr == pStrFmt");
  EXPECT_REPORT_COND(TimeNowUTC(buffer, 0, "%Y", false), "Output buffer size is 0", "0 == szSize");
  EXPECT_REPORT_COND(TimeNowLocal(nullptr, 8, "%Y", false), "Pointer to output string is NULL", "nullptr == pStrOut");
  EXPECT_REPORT_COND(TimeGetString(buffer, 0, "%Y", false), "Output buffer size is 0", "0 == szSize");
}

TEST(TimeHelpers, SecondsSinceEpoch) {
  CRecordingConsole console;
  CConsole::RegisterConsole(&console);
  EXPECT_EQ(100u, SecondsSinceEpoch(100, "UTC"));
  EXPECT_EQ(100u, SecondsSinceEpoch(100, "CUC"));
  EXPECT_EQ(946684900u, SecondsSinceEpoch(100, "GPS"));
  CConsole::ResetConsole();
  EXPECT_EQ("[TQCORE] COARSE TIME = 100\n[TQCORE] COARSE TIME = 100\n[TQCORE] COARSE TIME = 100\n", console.errText);
  EXPECT_REPORT_COND(SecondsSinceEpoch(1, nullptr), "String pointer is NULL", "nullptr == pStrTimeDef");
}

TEST(TimeHelpers, UniqueSessionIdsGrow) {
  const uint64_t first = UniqueSessionID();
  const uint64_t second = UniqueSessionID();
  EXPECT_NE(first, second);
  EXPECT_LT(first, second);
}

TEST(TimingChronograph, KeepAndRestart) {
  TimingChronograph watch;
  const uint32_t a = watch.elapsed(TimingChronograph::kKEEP);
  struct timespec pause {0, 2000000};
  nanosleep(&pause, nullptr);
  const uint32_t b = watch.elapsed(TimingChronograph::kKEEP);
  EXPECT_GT(b, a);
  EXPECT_GE(b, 2000u);

  // A restart samples the clock again after its reading; the next measurement starts there.
  STimeDesc desc;
  (void)watch.elapsed(TimingChronograph::kRESTART);
  EXPECT_LT(TimeGetElapsed(&watch.tvNow, &watch.tvLap, &desc), 0x80000000u);
  const STimeValue restartedAt = watch.tvLap;
  const uint32_t afterRestart = watch.elapsed(TimingChronograph::kKEEP);
  EXPECT_EQ(TimeGetElapsed(&restartedAt, &watch.tvNow, &desc), afterRestart);
  // Only the low byte of the mode counts: 0x100 restarts.
  const STimeValue lapBefore = watch.tvLap;
  nanosleep(&pause, nullptr);
  (void)watch.elapsed(static_cast<TimingChronograph::Mode>(0x100));
  EXPECT_TRUE(watch.tvLap.iSeconds != lapBefore.iSeconds || watch.tvLap.iMicroseconds != lapBefore.iMicroseconds);
}

}  // namespace
