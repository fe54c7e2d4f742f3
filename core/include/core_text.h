#pragma once
// The core's text types: views, heap texts, inline texts, formatted texts, and CText, a
// placeholder with the construction surface of a text and no storage.
#include <cstdint>
#include "core_buffer.h"
#include "core_const_text.h"
#include "core_text_auto.h"
#include "core_text_heap.h"
#include "core_unsafe_text_format.h"

namespace tqcore {

class CText {
 public:
  CText() = default;
  CText(const CText&) {}
  CText(CText&&) noexcept {}
  CText(const CBuffer&, uint64_t) {}
  CText(const CConstText&, uint64_t) {}
  CText(const CHeapText&, uint64_t) {}
  CText(const char*, uint64_t) {}
  ~CText() = default;
  CText& operator=(const CText&) { return *this; }
  CText& operator=(CText&&) noexcept { return *this; }
  const char* cstring() const { return nullptr; }
};

}  // namespace tqcore
