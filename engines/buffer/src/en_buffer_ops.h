#pragma once
// What the engine's source modules share: the registrars, the removers and the table of the
// extreme operations (type word order: REAL32, REAL64, GRAY8, GRAY16, CPXF32, CPXF64, CPXI16,
// CPXI32, CPXU16, CPXU32).
#include "core_trace.h"
#include "en_buffer.h"

namespace tq_en_buffer {

void fastlet_dump_buffer();
void remove_fastlet_dump_buffer();
void fastlet_max_buffer();
void remove_fastlet_max_buffer();
void fastlet_min_buffer();
void remove_fastlet_min_buffer();

namespace detail {
// Removes a name when present (a failure logged "%s E=%s" with the call's text, when given).
void RemoveFastlet(const char* name, const char* callText, const tqcore::CCoreTrace& ___ct);
}  // namespace detail

}  // namespace tq_en_buffer
