// A request's round trip between a master and a render-server controller in one process: the
// algorithm list of ten keywords (command payload, the slave's answer set written to the
// exchange store, the key answer, the master's read and its callback) beside the anchor, the
// property serialiser alone saving and loading the same answer set through a file. Report
// ours / anchor.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "acc_service_algorithm_controller.h"
#include "acc_service_scripting_engine.h"
#include "core_corelink.h"
#include "core_corelink_manager.h"
#include "core_properties.h"
#include "core_property_io.h"
#include "core_service_exchange_store.h"
#include "core_service_globals.h"
#include "core_service_manager.h"
#include "core_service_serdes_properties.h"

namespace {

namespace fs = std::filesystem;

// True for an error result (taken out, so that it counts as handled).
template <typename T>
bool Failed(tqcore::CExpected<T>&& result) {
  if (!result.isError()) return false;
  (void)result.error();
  return true;
}

tqcore::CCSCoreLink& Link() {
  return tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSCoreLinkManager>().corelink();
}

// A render-server controller whose answers reach this process's core link at once.
class CLoopbackSlave : public tqacc::CCSAlgorithmController {
 public:
  void publish(const char* group, const char* name, const char* type, const void* pValue, uint64_t size) override {
    Link().fireSyntheticProperty(group, name, type, pValue, size);
  }
};

std::string WorkFolder() {
  static const std::string dir = [] {
    const fs::path path = fs::temp_directory_path() / ("tq_acc_controller_bench_" + std::to_string(::getpid()));
    fs::create_directories(path);
    return path.string();
  }();
  return dir;
}

// The services and the two controllers, made once per process.
struct SPair {
  SPair() {
    auto& manager = tqcore::CCoreServiceManager::GetInstance();
    manager.service<tqcore::CCSGlobals>().set<std::string>("working_dir", WorkFolder());
    store = new tqcore::CCSExchangeStore();
    engine = new tqacc::CCSScriptingEngine();
    if (Failed(manager.registerService(*store)) || Failed(manager.registerService(*engine))) return;
    for (int i = 0; i < 10; ++i) {
      const std::string keyword = "proc.level.k" + std::to_string(i);
      if (Failed(engine->setKeywordHandler(keyword, [](tqcore::CAbstractScript::Item&) -> tqcore::CExpected<bool> {
            return true;
          })) ||
          Failed(engine->setKeywordHelp(keyword, "Keyword number " + std::to_string(i))))
        return;
    }
    slave = new CLoopbackSlave();
    slave->setWorkingMode(tqacc::CCSAlgorithmController::SLAVE);
    master = new tqacc::CCSAlgorithmController();
    master->setWorkingMode(tqacc::CCSAlgorithmController::MASTER);
    master->setCoreLinkDelegate([](const char* command, const char* type, const unsigned char* bytes,
                                   uint64_t size) -> tqcore::CExpected<bool> {
      const std::string text = command;
      const std::size_t at = text.find("###");
      return Link().fireSyntheticProperty(text.substr(0, at).c_str(), text.substr(at + 3).c_str(), type, bytes, size);
    });
    ready = true;
  }
  // Kept until the process ends: the core link's handlers reach them.
  tqcore::CCSExchangeStore* store = nullptr;
  tqacc::CCSScriptingEngine* engine = nullptr;
  CLoopbackSlave* slave = nullptr;
  tqacc::CCSAlgorithmController* master = nullptr;
  bool ready = false;
};

SPair& Pair() {
  static SPair pair;
  return pair;
}

void BM_ControllerRoundTrip(benchmark::State& state) {
  SPair& pair = Pair();
  if (!pair.ready) {
    state.SkipWithError("controller set-up failed");
    return;
  }
  std::size_t names = 0;
  for (auto _ : state) {
    if (Failed(pair.master->requestAlgorithmList(
            [&names](const std::vector<std::string>& list) { names = list.size(); }))) {
      state.SkipWithError("request refused");
      return;
    }
    pair.master->monitor();
    pair.slave->monitor();
    benchmark::DoNotOptimize(names);
  }
  if (10 != names) state.SkipWithError("the list did not arrive");
}
BENCHMARK(BM_ControllerRoundTrip);

// Anchor: the answer set (ten keyword -> help texts) saved and loaded by the serialiser.
void BM_SerializerAlone(benchmark::State& state) {
  tqcore::CProperties set;
  for (int i = 0; i < 10; ++i)
    if (Failed(tqcore::PSet<std::string>(set, "proc.level.k" + std::to_string(i), "Keyword number " + std::to_string(i)))) {
      state.SkipWithError("set-up failed");
      return;
    }
  tqcore::CCSSerDesProperties serdes;
  const std::string path = WorkFolder() + "/anchor.bin";
  for (auto _ : state) {
    tqcore::CProperties read;
    const bool failed = Failed(serdes.save(path.c_str(), set));
    if (failed || Failed(serdes.load(path.c_str(), read))) {
      state.SkipWithError("serialiser failed");
      return;
    }
    benchmark::DoNotOptimize(read);
  }
}
BENCHMARK(BM_SerializerAlone);

}  // namespace
