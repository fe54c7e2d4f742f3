#pragma once
// The buffer engine as its callers see it: the names of its operations (module "en_buffer") and
// the callable types to look them up with (tqacc::CCSFastletRegistry::__fastlet). An extreme
// operation takes (input, value, positions): the input's content holds packed pixel records; the
// largest (MAX) or smallest (MIN) magnitude goes to value and the indices of the elements that
// reach it, as native u64 from byte 0, to positions (the rest of its capacity zeroed).
#include <cstdint>
#include <functional>

#include "core_buffer.h"
#include "core_error.h"
#include "core_expected.h"
#include "core_properties.h"

namespace tq_en_buffer {

inline constexpr const char* kMODULE = "en_buffer";

inline constexpr const char* TQ_FASTLET_BUFFER_DUMP = "BUFFER::DUMP";
inline constexpr const char* TQ_FASTLET_BUFFER_MAX_REAL32 = "BUFFER::MAX_REAL32";
inline constexpr const char* TQ_FASTLET_BUFFER_MAX_REAL64 = "BUFFER::MAX_REAL64";
inline constexpr const char* TQ_FASTLET_BUFFER_MAX_GRAY8 = "BUFFER::MAX_GRAY8";
inline constexpr const char* TQ_FASTLET_BUFFER_MAX_GRAY16 = "BUFFER::MAX_GRAY16";
inline constexpr const char* TQ_FASTLET_BUFFER_MAX_CPXF32 = "BUFFER::MAX_CPXF32";
inline constexpr const char* TQ_FASTLET_BUFFER_MAX_CPXF64 = "BUFFER::MAX_CPXF64";
inline constexpr const char* TQ_FASTLET_BUFFER_MAX_CPXI16 = "BUFFER::MAX_CPXI16";
inline constexpr const char* TQ_FASTLET_BUFFER_MAX_CPXI32 = "BUFFER::MAX_CPXI32";
inline constexpr const char* TQ_FASTLET_BUFFER_MAX_CPXU16 = "BUFFER::MAX_CPXU16";
inline constexpr const char* TQ_FASTLET_BUFFER_MAX_CPXU32 = "BUFFER::MAX_CPXU32";
inline constexpr const char* TQ_FASTLET_BUFFER_MIN_REAL32 = "BUFFER::MIN_REAL32";
inline constexpr const char* TQ_FASTLET_BUFFER_MIN_REAL64 = "BUFFER::MIN_REAL64";
inline constexpr const char* TQ_FASTLET_BUFFER_MIN_GRAY8 = "BUFFER::MIN_GRAY8";
inline constexpr const char* TQ_FASTLET_BUFFER_MIN_GRAY16 = "BUFFER::MIN_GRAY16";
inline constexpr const char* TQ_FASTLET_BUFFER_MIN_CPXF32 = "BUFFER::MIN_CPXF32";
inline constexpr const char* TQ_FASTLET_BUFFER_MIN_CPXF64 = "BUFFER::MIN_CPXF64";
inline constexpr const char* TQ_FASTLET_BUFFER_MIN_CPXI16 = "BUFFER::MIN_CPXI16";
inline constexpr const char* TQ_FASTLET_BUFFER_MIN_CPXI32 = "BUFFER::MIN_CPXI32";
inline constexpr const char* TQ_FASTLET_BUFFER_MIN_CPXU16 = "BUFFER::MIN_CPXU16";
inline constexpr const char* TQ_FASTLET_BUFFER_MIN_CPXU32 = "BUFFER::MIN_CPXU32";

using Result = tqcore::CExpected<bool, tqcore::CError>;
// Value type T: uint8_t (GRAY8), uint16_t (GRAY16), double (REAL64, CPXF64), float (the others).
template <typename T>
using FnBufferExtreme = std::function<Result(const tqcore::CBuffer&, T&, tqcore::CBuffer&)>;
// (buffer, properties "dump" and "consoleErr", both bool, default true).
using FnBufferDump = std::function<void(const tqcore::CBuffer&, tqcore::CProperties&)>;

}  // namespace tq_en_buffer
