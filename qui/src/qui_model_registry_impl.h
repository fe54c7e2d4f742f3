#pragma once
// How a registry table model sees its registry: the events it follows, the texts under which
// a refused unsubscription is logged, the registry's count and enumeration, the titles, and the
// trace module and scope names of the model's own source.
#include <cstdint>
#include <functional>

#include "core_trace.h"

namespace tqqui::detail {

struct SRegistryTable {
  const char* added;
  const char* removed;
  const char* addedCall;
  const char* removedCall;
  uint64_t (*count)();
  void (*enumerate)(const std::function<void(unsigned)>& fn);
  const char* const* titles;
  int columns;
  tqcore::CCoreTraceModule& module;
  const char* constructorScope;
  const char* destructorScope;
  const char* updateScope;
  // The model source's 128-byte text buffer for the "%p" subscriber identifier.
  char* nfyBuffer;
};

}  // namespace tqqui::detail
