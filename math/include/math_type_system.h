#pragma once
// The math library's version record and the type ids of its registered types. Loading the
// library enters the types in the core's type registry and the record in the core's
// sub-framework table as "MATH".
//
// The ids are part of stored files and of the core link, so every library that stores math
// values compiles the same constants from this header.
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "core_type_system.h"
#include "math_export.h"

namespace tqmath {

template <typename T, std::size_t N>
struct Vec;
template <typename T, std::size_t R, std::size_t C>
struct Mat;

class CInfo {
 public:
  TQMATH_API static const CInfo& GetInstance();
  TQMATH_API uint32_t versionNumber() const;      // 4.10.0.1 = 0x040A0001
  TQMATH_API const char* versionString() const;   // "4.10.0-" and the build tag; same pointer every call
  TQMATH_API const char* tagString() const;       // "NO-TI/"; same pointer every call
  // True when d.c.b.a <= versionNumber() <= d.c.(b+1).a (low bytes only, b + 1 modulo 256).
  TQMATH_API static bool VerifyGT(uint32_t a, uint32_t b, uint32_t c, uint32_t d);
  TQMATH_API CInfo& operator=(const CInfo&);

 private:
  TQMATH_API CInfo();
  TQMATH_API CInfo(const CInfo&);
};

namespace detail {

// First id of each element type's block (sizes 2, 3, 4, then 10 where it exists); 0: no block.
template <typename E>
constexpr uint32_t VecBlockStart() {
  if constexpr (std::is_same_v<E, double>) return 101;
  else if constexpr (std::is_same_v<E, float>) return 106;
  else if constexpr (std::is_same_v<E, uint64_t>) return 111;
  else if constexpr (std::is_same_v<E, int64_t>) return 116;
  else if constexpr (std::is_same_v<E, uint32_t>) return 121;
  else if constexpr (std::is_same_v<E, int32_t>) return 126;
  else if constexpr (std::is_same_v<E, uint16_t>) return 131;
  else if constexpr (std::is_same_v<E, int16_t>) return 136;
  else if constexpr (std::is_same_v<E, uint8_t>) return 141;
  else if constexpr (std::is_same_v<E, int8_t>) return 145;
  else return 0;
}
// 8-bit and 64-bit elements have no 10-element vector.
template <typename E>
constexpr bool HasVec10() {
  return sizeof(E) == 2 || sizeof(E) == 4 || std::is_same_v<E, double>;
}
template <typename E, std::size_t N>
constexpr uint32_t VecTypeID() {
  constexpr uint32_t start = VecBlockStart<E>();
  if constexpr (start == 0) return 0;
  else if constexpr (N >= 2 && N <= 4) return start + uint32_t(N - 2);
  else if constexpr (N == 10 && HasVec10<E>()) return start + 3;
  else return 0;
}
template <typename E, std::size_t N>
constexpr uint32_t MatTypeID() {
  constexpr uint32_t start = std::is_same_v<E, double> ? 196 : std::is_same_v<E, float> ? 199
                             : std::is_same_v<E, int32_t> ? 202 : 0;
  if constexpr (start == 0 || N < 2 || N > 4) return 0;
  else return start + uint32_t(N - 2);
}
// A standard vector of a vector type is the item's id plus 48, of a matrix plus 9.
constexpr uint32_t kVecListOffset = 48;
constexpr uint32_t kMatListOffset = 9;

}  // namespace detail

}  // namespace tqmath

namespace tqcore {

template <typename E, std::size_t N>
  requires(tqmath::detail::VecTypeID<E, N>() != 0)
struct GetTypeIDHelper<tqmath::Vec<E, N>> {
  static constexpr uint32_t kID = tqmath::detail::VecTypeID<E, N>();
  static constexpr uint32_t GetTypeID() { return kID; }
};
template <typename E, std::size_t N>
  requires(tqmath::detail::VecTypeID<E, N>() != 0)
struct GetTypeIDHelper<std::vector<tqmath::Vec<E, N>>> {
  static constexpr uint32_t kID = tqmath::detail::VecTypeID<E, N>() + tqmath::detail::kVecListOffset;
  static constexpr uint32_t GetTypeID() { return kID; }
};
template <typename E, std::size_t N>
  requires(tqmath::detail::MatTypeID<E, N>() != 0)
struct GetTypeIDHelper<tqmath::Mat<E, N, N>> {
  static constexpr uint32_t kID = tqmath::detail::MatTypeID<E, N>();
  static constexpr uint32_t GetTypeID() { return kID; }
};
template <typename E, std::size_t N>
  requires(tqmath::detail::MatTypeID<E, N>() != 0)
struct GetTypeIDHelper<std::vector<tqmath::Mat<E, N, N>>> {
  static constexpr uint32_t kID = tqmath::detail::MatTypeID<E, N>() + tqmath::detail::kMatListOffset;
  static constexpr uint32_t GetTypeID() { return kID; }
};

}  // namespace tqcore
