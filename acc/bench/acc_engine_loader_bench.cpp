// A scan of a folder of 50 trivial acceleration plug-ins by the engine loader (listing, name
// checks, validation, loading, init) beside a raw loop of dlopen(RTLD_NOW | RTLD_LOCAL), two
// dlsym and the init call over the same files. Libraries stay open in both, as the loader
// keeps them. Report ours / raw. Skipped when the test fixtures were not built.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "acc_service_engine_loader.h"

namespace {

namespace fs = std::filesystem;
constexpr int kPLUGINS = 50;

// build/bin/<bench> -> build/lib/testing/acc_engine_fixtures
std::string FixturePath() {
  char self[PATH_MAX] = {};
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof(self) - 1);
  if (n <= 0) return std::string();
  return (fs::path(std::string(self, n)).parent_path().parent_path() / "lib/testing/acc_engine_fixtures/tq_orvantis_en_trivial.so")
      .string();
}

// The folder with the 50 copies, made once per process.
const std::vector<std::string>& Plugins(std::string& folder) {
  static std::string dir;
  static std::vector<std::string> paths;
  if (paths.empty()) {
    const std::string source = FixturePath();
    if (!fs::exists(source)) return paths;
    dir = (fs::temp_directory_path() / ("tq_acc_engine_bench_" + std::to_string(::getpid()))).string();
    fs::create_directories(dir);
    for (int i = 0; i < kPLUGINS; ++i) {
      char name[64];
      std::snprintf(name, sizeof(name), "/tq_orvantis_en_t%02d.so", i);
      fs::copy_file(source, dir + name, fs::copy_options::overwrite_existing);
      paths.push_back(dir + name);
    }
  }
  folder = dir;
  return paths;
}

void BM_EngineLoaderScan(benchmark::State& state) {
  std::string folder;
  if (Plugins(folder).empty()) {
    state.SkipWithError("fixture plug-ins not built");
    return;
  }
  tqacc::CCSEngineLoader loader;
  for (auto _ : state) {
    state.PauseTiming();
    // Every pass starts with nothing loaded in the loader's own tables.
    tqacc::CCSEngineLoader::ModuleList modules;
    loader.enumerate(modules);
    for (const auto& module : modules) {
      auto unloaded = loader.unloadEngine(module.first);
      if (unloaded.isError()) (void)unloaded.error();
    }
    state.ResumeTiming();
    auto scanned = loader.scanPath(folder, {}, {});
    if (scanned.isError()) (void)scanned.error();
  }
  state.SetItemsProcessed(state.iterations() * kPLUGINS);
}
BENCHMARK(BM_EngineLoaderScan)->Unit(benchmark::kMicrosecond);

void BM_RawDlopenLoop(benchmark::State& state) {
  std::string folder;
  const std::vector<std::string>& paths = Plugins(folder);
  if (paths.empty()) {
    state.SkipWithError("fixture plug-ins not built");
    return;
  }
  std::vector<void*> handles(paths.size());
  for (auto _ : state) {
    state.PauseTiming();
    for (void*& handle : handles)
      if (handle) ::dlclose(handle), handle = nullptr;
    state.ResumeTiming();
    for (std::size_t i = 0; i < paths.size(); ++i) {
      handles[i] = ::dlopen(paths[i].c_str(), RTLD_NOW | RTLD_LOCAL);
      auto init = reinterpret_cast<void (*)()>(::dlsym(handles[i], "tq_acc_plugin_init"));
      benchmark::DoNotOptimize(::dlsym(handles[i], "tq_acc_plugin_teardown"));
      if (init) init();
    }
  }
  for (void* handle : handles)
    if (handle) ::dlclose(handle);
  state.SetItemsProcessed(state.iterations() * kPLUGINS);
}
BENCHMARK(BM_RawDlopenLoop)->Unit(benchmark::kMicrosecond);

}  // namespace
