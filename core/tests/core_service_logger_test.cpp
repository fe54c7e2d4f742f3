#include <cstdio>
#include <future>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core_os.h"
#include "core_service_logger.h"
#include "core_service_manager.h"
#include "tq_test.h"

TQ_TRACE_MODULE("core_service_logger_test");

namespace {

using tqcore::CCSLogger;

CCSLogger& Logger() { return tqcore::CCoreServiceManager::GetInstance().service<CCSLogger>(); }

struct SEntry {
  std::string header;
  std::string text;
};

// Entries of a log file: a header line, then the text indented by two blanks.
std::vector<SEntry> Entries(const std::string& path) {
  std::istringstream in(tqtest::ReadFile(path));
  std::vector<SEntry> entries;
  std::string header, text;
  while (std::getline(in, header) && std::getline(in, text)) entries.push_back({header, text.substr(2)});
  return entries;
}

const SEntry* Find(const std::vector<SEntry>& entries, const std::string& text) {
  for (const auto& e : entries)
    if (e.text == text) return &e;
  return nullptr;
}

// Opens the registered logger on a fresh file, with the banner.
std::string OpenDefault(uint64_t queueSize, uint64_t messageSize) {
  const std::string path = tqtest::TempDir() + "/test.log";
  Logger().setDisabled(false);
  Logger().setLevel(CCSLogger::kLEVEL_NONE);
  CCSLogger::SetupDefault(path.c_str(), queueSize, messageSize);
  return path;
}

TEST(CCSLogger, EntryLayoutBannerAndCuts) {
  const std::string path = OpenDefault(8, 200);
  TQ_TRACE_SCOPE("core_service_logger_test::EntryLayout");
  ___ct.logW(nullptr, "first line\nsecond line\rend");
  ___ct.logN(nullptr, "%s", std::string(300, 'x').c_str());
  Logger().flush();
  const auto entries = Entries(path);

  ASSERT_NE(nullptr, Find(entries, "LOGGER: QUEUESIZE=8 MSGSIZE=200"));
  ASSERT_NE(nullptr, Find(entries, "QUORVANE TqOrvantis|FRAMEWORK Initialized."));
  ASSERT_NE(nullptr, Find(entries, "TQ_CORE_SYSTEM_NAME: Linux"));
  ASSERT_NE(nullptr, Find(entries, "APP_NAME: APPWITHNONAME"));
  const std::string header(R"(^\[\d{8}T\d{6}\.\d{3}\] \[ *(NONE|DEBUG|INFO|WARN|ERROR|CRITICAL)\] \[ *[^\]]+\] \[ *[^\]]+\] \[[0-9a-f]{16}\]$)");
  for (const auto& e : entries) EXPECT_TRUE(tqtest::RegexMatch(e.header, header)) << e.header;

  const SEntry* joined = Find(entries, "first line second line end");
  ASSERT_NE(nullptr, joined);
  char expected[512];
  std::snprintf(expected, sizeof(expected), "] [%10s] [%64s] [%128s] [%016llx]", "WARN", "core_service_logger_test",
                "core_service_logger_test::EntryLayout",
                static_cast<unsigned long long>(tqcore::CCSOperatingSystem::GetCurrentThreadIdAsNumber()));
  EXPECT_EQ(20u, joined->header.find(expected)) << joined->header;
  EXPECT_NE(nullptr, Find(entries, std::string(199, 'x')));
}

TEST(CCSLogger, LevelFiltersDebugAndInfo) {
  const std::string path = OpenDefault(8, 200);
  Logger().setLevel(CCSLogger::kLEVEL_WARN);
  {
    TQ_TRACE_SCOPE("core_service_logger_test::Levels");
    ___ct.logD(nullptr, "debug entry");
    ___ct.logI(nullptr, "info entry");
    ___ct.logW(nullptr, "warn entry");
    ___ct.logE(nullptr, "error entry");
    ___ct.logC(nullptr, "critical entry");
    ___ct.logN(nullptr, "none entry");
  }
  Logger().flush();
  Logger().setLevel(CCSLogger::kLEVEL_NONE);
  const auto entries = Entries(path);
  EXPECT_EQ(nullptr, Find(entries, "debug entry"));
  EXPECT_EQ(nullptr, Find(entries, "info entry"));
  for (const char* text : {"warn entry", "error entry", "critical entry", "none entry"})
    EXPECT_NE(nullptr, Find(entries, text)) << text;
  EXPECT_NE(nullptr, Find(entries, "LOG-LEVEL changed from NONE to WARN"));
}

TEST(CCSLogger, SixteenThreadsLoseNothing) {
  const std::string path = OpenDefault(CCSLogger::kRECORD_QUEUE_CELLS, 64);
  constexpr int kThreads = 16, kEntries = 10000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      TQ_TRACE_SCOPE("core_service_logger_test::producer");
      for (int i = 0; i < kEntries; ++i) ___ct.logI(nullptr, "P%02d-%05d", t, i);
    });
  }
  for (auto& t : threads) t.join();
  Logger().flush();
  std::vector<std::vector<bool>> seen(kThreads, std::vector<bool>(kEntries, false));
  int count = 0;
  for (const auto& e : Entries(path)) {
    int t = 0, i = 0;
    if (std::sscanf(e.text.c_str(), "P%d-%d", &t, &i) == 2 && t < kThreads && i < kEntries && !seen[t][i]) {
      seen[t][i] = true;
      ++count;
    }
  }
  EXPECT_EQ(kThreads * kEntries, count);
}

TEST(CCSLogger, DroppedRecordsGiveTheirBlocksBack) {
  const std::string path = OpenDefault(1, 100);
  const uint64_t blocks = CCSLogger::PoolCellCount(1);
  FILE* file = Logger().currentStdStream();
  Logger().setStdStream(nullptr);
  TQ_TRACE_SCOPE("core_service_logger_test::Dropped");
  for (int round = 0; round < 4; ++round) {
    for (uint64_t i = 0; i < blocks; ++i) ___ct.logN(nullptr, "dropped");
    Logger().flush();
    Logger().setDisabled(false);
  }
  Logger().setStdStream(file);
  ___ct.logN(nullptr, "written after the drops");
  Logger().flush();
  const auto entries = Entries(path);
  EXPECT_NE(nullptr, Find(entries, "written after the drops"));
  EXPECT_EQ(nullptr, Find(entries, "dropped"));
}

TEST(CCSLogger, OpenAfterTheWriterStoppedReturns) {
  CCSLogger logger;
  const std::string first = tqtest::TempDir() + "/first.log";
  const std::string second = tqtest::TempDir() + "/second.log";
  ASSERT_TRUE(logger.open(first.c_str(), 4, 100));
  logger.loggerThreadStop();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  TQ_TRACE_SCOPE("core_service_logger_test::Stopped");
  auto [item, text] = logger.askForItem(___ct, ___cm, CCSLogger::kLEVEL_INFO);
  ASSERT_NE(nullptr, item);
  std::snprintf(text, 100, "queued while stopped");
  item->size = (item->size & 0xFFu) | (21u << 8);
  logger.enqueueForLogging(item);
  auto reopened = std::async(std::launch::async, [&] { return logger.open(second.c_str(), 4, 100); });
  ASSERT_EQ(std::future_status::ready, reopened.wait_for(std::chrono::seconds(60)));
  EXPECT_TRUE(reopened.get());
  EXPECT_NE(nullptr, Find(Entries(first), "queued while stopped"));
}

TEST(CCSLogger, OpenStatesAndSmallPieces) {
  CCSLogger logger;
  TQ_TRACE_SCOPE("core_service_logger_test::States");
  EXPECT_EQ(nullptr, logger.askForItem(___ct, ___cm, 0).first);  // not opened yet
  EXPECT_TRUE(logger.open(nullptr, 8, 100));
  EXPECT_EQ(nullptr, logger.askForItem(___ct, ___cm, 0).first);
  EXPECT_FALSE(logger.open((tqtest::TempDir() + "/missing/dir/x.log").c_str(), 8, 100));
  EXPECT_EQ(nullptr, logger.askForItem(___ct, ___cm, 0).first);
  EXPECT_STREQ((tqtest::TempDir() + "/missing/dir/x.log").c_str(), logger.resource());
  EXPECT_REPORT_COND(logger.enqueueForLogging(nullptr), "Log item pointer is NULL", "nullptr == pLogItem");
  EXPECT_STREQ("UNKNOWN", tqcore::TqGetLevelString(6));
  EXPECT_STREQ("CRITICAL", tqcore::TqGetLevelString(5));
  logger.setTextLogFileMaxSize(1000);
  EXPECT_EQ(1000u, logger.textLogFileMaxSize());
  const uint64_t cells = CCSLogger::PoolCellCount(512);
  EXPECT_EQ(0u, cells & (cells - 1));
  EXPECT_GE(cells, 512u);
  EXPECT_LE(cells, 512u * 16u * 2u);
}

TEST(CCSLogger, SetupDefaultWithBadPathsGoesOn) {
  const std::string bad = tqtest::TempDir() + "/missing/dir/x.log";
  testing::internal::CaptureStderr();
  CCSLogger::SetupDefault(bad.c_str(), 8, 100);
  EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("Could not open log file: " + bad + "\n"));
  CCSLogger::SetupDefault(nullptr, 8, 100);
  EXPECT_TRUE(Logger().isDisabled());
  Logger().setDisabled(false);
}

}  // namespace
