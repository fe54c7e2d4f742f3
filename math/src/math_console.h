#pragma once
// The one path by which the math library writes diagnostics to the error stream.
#include <cstddef>

#include "core_console.h"
#include "core_format.h"
#include "math_vec_inlines.h"

namespace tqmath::detail {

inline void WriteErrorText(const char* text) { ::tqcore::CConsole::GetInstance().err(text); }

// Each element formatted with its own conversion and followed by one blank, then a line end.
template <typename T>
void PrintVec4(const Vec<T, 4>& a, const char* format) {
  for (std::size_t i = 0; i < 4; ++i) {
    char text[128];
    WriteErrorText(::tqcore::TqF(text, sizeof(text), format, +a.at(i)));
  }
  WriteErrorText("\n");
}

}  // namespace tqmath::detail
