// The gate exchange between two processes: this process is watched (gate on, one traced
// function of its own), a child program is the monitor. The first batch is counted (opening
// and closing of one call count 2) and the monitor's refusal reaches this process.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>

#include "core_auth_module.h"
#include "core_crc.h"
#include "core_service_globals.h"
#include "core_service_manager.h"
#include "core_trace.h"
#include "shm_data_exchange_for_pbfe.h"
#include "shm_pbfe_test_support.h"
#include "tq_test.h"

TQ_TRACE_MODULE("shm_gate_probe");

namespace {

using tqshm::CCSDataExchangeForPBFE;

const char* const kPROBE = "shm_gate_probe/probe::Call";

void ProbeCall() { TQ_TRACE_SCOPE("probe::Call"); }

// Bit 0 of the ring header's flags (offset 48): a reader has attached.
bool ReaderAttached(const std::string& ring) {
  const int fd = ::open(ring.c_str(), O_RDONLY);
  if (fd < 0) return false;
  uint64_t flags = 0;
  const bool read = ::pread(fd, &flags, sizeof(flags), 48) == static_cast<ssize_t>(sizeof(flags));
  ::close(fd);
  return read && (flags & 1u) != 0;
}

TEST(PbfeTwoProcesses, FirstBatchCountedAndRefusalApplied) {
  auto& globals = tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSGlobals>();
  globals.set<std::string>("working_dir", tqtest::TempDir());
  const uint32_t signature = tqcore::CRC32OfData(kPROBE, std::strlen(kPROBE), tqcore::CCoreTrace::kSIGNATURE_SEED);
  char lines[256];
  std::snprintf(lines, sizeof(lines), "\"%s\"=%08x\n%08x=\"%s\"\n", kPROBE, signature, signature, kPROBE);
  const std::string db = tqtest::TempDir() + "/probe.af_db";
  tqtest::WriteFile(db, lines);

  CCSDataExchangeForPBFE watched;
  ASSERT_FALSE(watched.databaseLoad(db).isError());
  testing::internal::CaptureStderr();
  auto started = watched.start("");
  ASSERT_FALSE(started.isError()) << started.error().message();
  const std::string segment = started.get();
  const std::string a2b = segment.substr(0, segment.find("@@@"));
  watched.exchange();

  tqtest::SProcessResult monitor;
  std::thread child([&] { monitor = tqtest::RunProcess({tqtest::BinPath("tq_shm_gate_peer"), segment, db, kPROBE}); });
  ASSERT_TRUE(tqshmtest::Eventually([&] { return ReaderAttached(a2b); }));
  ___cm.setTracingEnabled(true);
  tqcore::CCoreTrace::EnablePBFE(true);
  ProbeCall();  // one call: an opening and a closing item, in the first batch this process sends
  child.join();
  std::vector<std::string> groups;
  ASSERT_TRUE(tqtest::RegexSearch(monitor.out, "COUNT (\\d+) THREAD (\\d+)\n", &groups)) << monitor.out << monitor.err;
  EXPECT_EQ("2", groups[1]);
  const uint32_t ordinal = static_cast<uint32_t>(std::stoul(groups[2]));
  EXPECT_EQ(0, monitor.exitCode) << monitor.err;
  // The refusal: the monitor sent it before ending; the exchange thread applies it.
  EXPECT_TRUE(tqshmtest::Eventually([&] {
    return !tqcore::CTraceAuthModule::GetInstance().isAuthorized(signature, ordinal, "probe::Call", "shm_gate_probe");
  }));
  tqcore::CCoreTrace::EnablePBFE(false);
  ___cm.setTracingEnabled(false);
  watched.shutdown();
  const std::string err = testing::internal::GetCapturedStderr();
  char expect[160];
  std::snprintf(expect, sizeof(expect), "[DE4PBFE]: For thread %u, added UNAUTHORIZED 0x%08x (%s)\n", ordinal, signature, kPROBE);
  EXPECT_NE(std::string::npos, err.find(expect)) << err;
  globals.set<std::string>("working_dir", ".");
}

}  // namespace
