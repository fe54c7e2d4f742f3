#pragma once
// Cuts a text at every occurrence of a separator text into a fixed array of views, without
// copying characters: each cell points into the text and counts its characters only.
#include <cstdint>
#include "core_array.h"
#include "core_const_text.h"
#include "core_expected.h"
#include "core_export.h"

namespace tqcore {

constexpr uint64_t kSPLIT_MAX_CELLS = 128000;
using CConstTextCells = CArray<CConstText, kSPLIT_MAX_CELLS>;

// Returns the number of cells (separators found + 1); an empty separator never matches.
// Matching restarts at the mismatching character, so an occurrence overlapping a failed
// partial match is not found. A text of more than 128000 pieces fills all 128000 cells with
// its first pieces and returns an error.
TQCORE_API CExpected<uint64_t> Split(const CConstText& text, const CConstText& separator, CConstTextCells& cells);

}  // namespace tqcore
