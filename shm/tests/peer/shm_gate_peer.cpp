// Monitor process of the gate exchange tests: joins the segment given as first argument,
// loads the database of the second, waits for a count of the function named third, prints
// "COUNT <n> THREAD <ordinal>", refuses that function in that thread and ends (exit 0; 3 when
// nothing came within a minute).
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "core_property_io.h"
#include "shm_data_exchange_for_pbfe.h"

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  const std::string function = argv[3];
  tqshm::CCSDataExchangeForPBFE monitor;
  auto loaded = monitor.databaseLoad(argv[2]);
  if (loaded.isError()) {
    std::fprintf(stderr, "load: %s\n", loaded.error().message());
    return 4;
  }
  auto started = monitor.start(argv[1]);
  if (started.isError()) {
    std::fprintf(stderr, "start: %s\n", started.error().message());
    return 5;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    monitor.exchange();
    std::vector<std::pair<std::string, uint32_t>> threads;
    monitor.functions().keys(threads);
    for (const auto& thread : threads) {
      const tqcore::CProperties counts = tqcore::PGet<tqcore::CProperties>(monitor.functions(), thread.first, tqcore::CProperties());
      const uint64_t n = tqcore::PGet<uint64_t>(counts, function, 0);
      if (n == 0) continue;
      std::printf("COUNT %llu THREAD %s\n", static_cast<unsigned long long>(n), thread.first.c_str());
      std::fflush(stdout);
      tqcore::CProperties flags = tqcore::PGet<tqcore::CProperties>(monitor.authorizations(), thread.first, tqcore::CProperties());
      auto set = tqcore::PSet<bool>(flags, function, true);
      auto put = tqcore::PSet<tqcore::CProperties>(monitor.authorizations(), thread.first, flags);
      if (set.isError() || put.isError()) {
        std::fprintf(stderr, "flags: %s%s\n", set.isError() ? set.error().message() : "", put.isError() ? put.error().message() : "");
        return 6;
      }
      monitor.authorizationsChangeTx();
      monitor.exchange();
      monitor.shutdown();
      return 0;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return 3;
}
