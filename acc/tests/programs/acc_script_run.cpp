// tq_script_run FILE: starts the acceleration services as the engine loader does (plug-ins from
// the configured plug-in root, "." by default), loads FILE into the script engine and steps it
// to the end. A failure prints its message and the statement's line index (0-based) on the
// standard error and exits with 1.
#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "acc_service_engine_loader.h"
#include "acc_service_scripting_engine.h"
#include "core_service_exchange_store.h"
#include "core_service_manager.h"

namespace {

int Fail(const char* message, uint64_t line) {
  std::fprintf(stderr, "%s (line %" PRIu64 ")\n", message, line);
  return 1;
}

int Run(const std::string& text) {
  auto& engine = tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSScriptingEngine>();
  engine.reset();
  tqcore::CExpected<uint64_t> loaded = engine.load(text.c_str(), text.size() + 1);
  if (loaded.isError()) return Fail(loaded.error().messageOnly(), 0);
  while (!engine.isTerminated()) {
    const uint64_t index = engine.currentIndex();
    tqcore::CExpected<uint64_t> step = engine.executeOneStep();
    if (step.isError()) {
      const uint64_t line = engine.itemAt(index).szPosition;
      const std::string message = step.error().messageOnly();
      engine.reset();
      return Fail(message.c_str(), line);
    }
  }
  engine.reset();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tq_script_run FILE\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "Cannot read %s\n", argv[1]);
    return 2;
  }
  std::ostringstream text;
  text << in.rdbuf();
  tqacc::CCSEngineLoader loader;
  // The exchange store of tools.store.create is the application's service, not the loader's.
  tqcore::CCSExchangeStore store;
  auto& manager = tqcore::CCoreServiceManager::GetInstance();
  const bool ownStore = !manager.exists(tqcore::CCSExchangeStore::Type()) && !manager.registerService(store).isError();
  loader.scanSystemDefaultPaths({}, {});
  // Plug-ins stay loaded until the process ends, as in the system: the reader plug-ins' worker
  // threads may still run their thread-exit code.
  const int code = Run(text.str());
  if (ownStore) (void)manager.unregisterService(tqcore::CCSExchangeStore::Type()).isError();
  return code;
}
