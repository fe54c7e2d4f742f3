#pragma once
// The math types as the type registration walks them, and the core's converter templates
// over them. Each converter class is compiled once, in the source module of its type (or
// math_vec_io.cpp / math_mat_io*.cpp for types without one); everywhere else it is declared
// extern here, so no other module compiles it again.
#include <new>
#include <string>
#include <vector>

#include "core_buffer_getter.h"
#include "core_buffer_setter.h"
#include "core_property_io.h"
#include "math_mat_inlines.h"
#include "math_type_system.h"
#include "math_vec_inlines.h"

// The value types with every converter, in registration order: X(short name, type).
#define TQMATH_MAIN_VECS(X)                                                                                 \
  X("vec2i", tqmath::Vec<int, 2>) X("vec2is", tqmath::Vec<short, 2>) X("vec2u", tqmath::Vec<unsigned int, 2>) \
  X("vec2us", tqmath::Vec<unsigned short, 2>) X("vec2z", tqmath::Vec<uint64_t, 2>)                          \
  X("vec3i", tqmath::Vec<int, 3>) X("vec3is", tqmath::Vec<short, 3>) X("vec3u", tqmath::Vec<unsigned int, 3>) \
  X("vec3us", tqmath::Vec<unsigned short, 3>) X("vec3z", tqmath::Vec<uint64_t, 3>)                          \
  X("vec4i", tqmath::Vec<int, 4>) X("vec4is", tqmath::Vec<short, 4>) X("vec4u", tqmath::Vec<unsigned int, 4>) \
  X("vec4us", tqmath::Vec<unsigned short, 4>)                                                               \
  X("vec10i", tqmath::Vec<int, 10>) X("vec10is", tqmath::Vec<short, 10>)                                    \
  X("vec10u", tqmath::Vec<unsigned int, 10>) X("vec10us", tqmath::Vec<unsigned short, 10>)                  \
  X("vec2f", tqmath::Vec<float, 2>) X("vec3f", tqmath::Vec<float, 3>) X("vec4f", tqmath::Vec<float, 4>)     \
  X("vec10f", tqmath::Vec<float, 10>)                                                                       \
  X("vec2d", tqmath::Vec<double, 2>) X("vec3d", tqmath::Vec<double, 3>) X("vec4d", tqmath::Vec<double, 4>) \
  X("vec10d", tqmath::Vec<double, 10>)
#define TQMATH_MATS(X)                                                                                      \
  X("mat2f", tqmath::Mat<float, 2, 2>) X("mat2i", tqmath::Mat<int, 2, 2>) X("mat2d", tqmath::Mat<double, 2, 2>) \
  X("mat3f", tqmath::Mat<float, 3, 3>) X("mat3i", tqmath::Mat<int, 3, 3>) X("mat3d", tqmath::Mat<double, 3, 3>) \
  X("mat4f", tqmath::Mat<float, 4, 4>) X("mat4i", tqmath::Mat<int, 4, 4>) X("mat4d", tqmath::Mat<double, 4, 4>)
// The vectors that are stored only as list items. Z receives the two unsigned 64-bit ones that
// are in the main list as well ("vec2ul" and "vec3ul" name them again).
#define TQMATH_EXTRA_VECS(X, Z)                                                                             \
  X("vec2l", tqmath::Vec<int64_t, 2>) X("vec3l", tqmath::Vec<int64_t, 3>) X("vec4l", tqmath::Vec<int64_t, 4>) \
  X("vec2c", tqmath::Vec<signed char, 2>) X("vec3c", tqmath::Vec<signed char, 3>)                           \
  X("vec4c", tqmath::Vec<signed char, 4>)                                                                   \
  Z("vec2ul", tqmath::Vec<uint64_t, 2>) Z("vec3ul", tqmath::Vec<uint64_t, 3>) X("vec4ul", tqmath::Vec<uint64_t, 4>) \
  X("vec2uc", tqmath::Vec<unsigned char, 2>) X("vec3uc", tqmath::Vec<unsigned char, 3>)                     \
  X("vec4uc", tqmath::Vec<unsigned char, 4>)
#define TQMATH_NONE(name, ...)

// The converters of a value type of the main lists (the list converters of its std::vector
// included), and of a type stored only in lists. EXTERN is `extern` or empty.
#define TQMATH_VALUE_IO(EXTERN, ...)                                 \
  EXTERN template class tqcore::CScalarBufferGetter<__VA_ARGS__>;    \
  EXTERN template class tqcore::CScalarBufferSetter<__VA_ARGS__>;    \
  EXTERN template class tqcore::CVectorBufferSetter<__VA_ARGS__>;    \
  EXTERN template class tqcore::CPropertyMemoryIO<__VA_ARGS__>;      \
  EXTERN template class tqcore::CPropertyMemoryIOVector<__VA_ARGS__>
#define TQMATH_LIST_ONLY_IO(EXTERN, ...) EXTERN template class tqcore::CPropertyMemoryIOVector<__VA_ARGS__>

#define TQMATH_EXTERN_VALUE_IO(name, ...) TQMATH_VALUE_IO(extern, __VA_ARGS__);
#define TQMATH_EXTERN_LIST_ONLY_IO(name, ...) TQMATH_LIST_ONLY_IO(extern, __VA_ARGS__);
TQMATH_MAIN_VECS(TQMATH_EXTERN_VALUE_IO)
TQMATH_MATS(TQMATH_EXTERN_VALUE_IO)
TQMATH_EXTRA_VECS(TQMATH_EXTERN_LIST_ONLY_IO, TQMATH_NONE)
#undef TQMATH_EXTERN_VALUE_IO
#undef TQMATH_EXTERN_LIST_ONLY_IO

// Compiles the converters of one value type in its own source module.
#define TQMATH_DEFINE_VALUE_IO(...) TQMATH_VALUE_IO(, __VA_ARGS__)
// Compiles the converters of the three square matrix types of element type E (math_mat_io.cpp
// and its parts, one element type per file).
#define TQMATH_DEFINE_MAT_IO_OF(E)                 \
  TQMATH_DEFINE_VALUE_IO(tqmath::Mat<E, 2, 2>);    \
  TQMATH_DEFINE_VALUE_IO(tqmath::Mat<E, 3, 3>);    \
  TQMATH_DEFINE_VALUE_IO(tqmath::Mat<E, 4, 4>)

namespace tqmath::detail {

// The registry keeps the converter objects for the life of the process and never frees them;
// this list keeps them reachable as well, whatever the registry does with a replaced slot.
void KeepConverter(const void* p);

// Keeps and registers one converter object for the type it serves (null when it could not be
// allocated: the registry reports it); HandConverter creates it first.
template <typename Served, typename Base>
void HandMadeConverter(void (*registerFn)(const std::string&, Base*), Base* p) {
  KeepConverter(p);
  registerFn(tqcore::GetTypeNameHelper<Served>::GetTypeName(), p);
}
template <typename Converter, typename Served, typename Base>
void HandConverter(void (*registerFn)(const std::string&, Base*)) {
  HandMadeConverter<Served>(registerFn, static_cast<Base*>(new (std::nothrow) Converter()));
}

// The text converters, registered from the modules that compile them.
void RegisterBufferTextIO();    // the value types of the main lists (math_priv_buffer_strio.cpp)
void RegisterValueTextIO();     // the 26 vector types (math_priv_property_strio.cpp)
void RegisterListTextIO();      // lists of the 36 vector types (math_priv_property_strio.cpp)

}  // namespace tqmath::detail
