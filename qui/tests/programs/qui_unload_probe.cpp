// Loads the kit library given as argument, then unloads it, and prints how many of the kit's
// trace modules the core lists before, while loaded and after.
#include <dlfcn.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core_trace.h"

namespace {
int CountKitModules() {
  std::vector<tqcore::CCoreTraceModule*> modules;
  tqcore::ModuleList(modules);
  int n = 0;
  for (const tqcore::CCoreTraceModule* m : modules) n += std::string(m->modName()).rfind("qui_", 0) == 0 ? 1 : 0;
  return n;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::printf("before %d\n", CountKitModules());
  void* handle = ::dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    std::printf("dlopen %s\n", ::dlerror());
    return 3;
  }
  std::printf("loaded %d\n", CountKitModules());
  ::dlclose(handle);
  const bool stillMapped = ::dlopen(argv[1], RTLD_NOW | RTLD_NOLOAD) != nullptr;
  std::printf("unloaded %d %s\n", CountKitModules(), stillMapped ? "mapped" : "gone");
  return 0;
}
