#include "math_type_system.h"

#include <cstddef>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

#include "core_framework.h"
#include "core_trace.h"
#include "math_type_io.h"

TQ_TRACE_MODULE("math_type_system");

namespace tqmath {

namespace {

constexpr uint32_t kMathVersion = tqcore::PackVersion(4, 10, 0, 1);
constexpr const char* kMathVersionText = "4.10.0";
constexpr const char* kMathBuildTag = "LX-1";
constexpr const char* kMathTags = "NO-TI/";

}  // namespace

TQ_DEFINE_VERSION_RECORD(CInfo, kMathVersion, kMathVersionText, kMathBuildTag, kMathTags)

void detail::KeepConverter(const void* p) {
  static std::vector<const void*>* pKept = new std::vector<const void*>();
  pKept->push_back(p);
}

namespace {

// ---- Type registration -------------------------------------------------------------------
//
// Names first (the registry refuses a converter for a type it does not know), then the
// converter objects. The first name of each type is its canonical name; the registry takes
// the type's check value over the text exactly as passed, blanks included, and stores that
// value with every property of the type in binary property files. The padded layouts below
// are therefore part of the stored format.

constexpr std::size_t kNameText = 23;

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// `lead` blanks, the name, blanks up to `width` (fewer leading blanks where the name is long).
std::string Padded(const std::string& name, std::size_t lead, std::size_t width) {
  if (lead + name.size() > width) lead = name.size() < width ? width - name.size() : 0;
  std::string text = std::string(lead, ' ') + name;
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}
// "               vec2i   ", "                mat2f  "
std::string ValueText(const std::string& name) { return Padded(name, StartsWith(name, "mat") ? 16 : 15, kNameText); }
// "vector<        vec2i  >", "vector<         mat2f >", "vector<      point2dz >"
std::string ListText(const std::string& name) {
  const std::size_t lead = StartsWith(name, "mat") ? 9 : StartsWith(name, "point") ? 6 : 8;
  return "vector<" + Padded(name, lead, kNameText - 8) + ">";
}

using RegisterFn = void (*)(const std::string& text);
template <typename T>
void RegisterName(const std::string& text) {
  tqcore::CTypes::RegisterTypeOf<T>(text);
}
// One public name of a type and of the standard vector of it.
struct SName {
  std::string name;
  RegisterFn value;
  RegisterFn list;  // nullptr: the name has no list form ("vec2z", "vec3z")
};
template <typename T>
SName NameOf(std::string name, bool hasList = true) {
  return {std::move(name), &RegisterName<T>, hasList ? &RegisterName<std::vector<T>> : nullptr};
}

// The element words of the long names ("vec<float64,2>", "mat<int32,3>").
template <typename E>
constexpr const char* ElementWord() {
  if constexpr (std::is_same_v<E, signed char>) return "int8";
  else if constexpr (std::is_same_v<E, unsigned char>) return "uint8";
  else if constexpr (std::is_same_v<E, short>) return "int16";
  else if constexpr (std::is_same_v<E, unsigned short>) return "uint16";
  else if constexpr (std::is_same_v<E, int>) return "int32";
  else if constexpr (std::is_same_v<E, unsigned int>) return "uint32";
  else if constexpr (std::is_same_v<E, int64_t>) return "int64";
  else if constexpr (std::is_same_v<E, uint64_t>) return "uint64";
  else if constexpr (std::is_same_v<E, float>) return "float32";
  else return "float64";
}
template <typename T>
struct LongName;
template <typename E, std::size_t N>
struct LongName<Vec<E, N>> {
  static std::string get() { return std::string("vec<") + ElementWord<E>() + "," + std::to_string(N) + ">"; }
};
template <typename E, std::size_t N>
struct LongName<Mat<E, N, N>> {
  static std::string get() { return std::string("mat<") + ElementWord<E>() + "," + std::to_string(N) + ">"; }
};
template <typename T>
SName LongNameOf() {
  return NameOf<T>(LongName<T>::get());
}
// The unsigned 64-bit vectors of the main list have no long name there (block order).
template <typename T>
constexpr bool kUnsigned64 = false;
template <std::size_t N>
constexpr bool kUnsigned64<Vec<uint64_t, N>> = true;

// Sizes 2, 3 and 4 of each element type, in the order given.
template <typename... E>
void AppendLongNames(std::vector<SName>& out) {
  ((out.push_back(LongNameOf<Vec<E, 2>>()), out.push_back(LongNameOf<Vec<E, 3>>()),
    out.push_back(LongNameOf<Vec<E, 4>>())),
   ...);
}

void RegisterNames() {
  std::vector<SName> shortVecs, mats, points, extras, longMain, longMats, longByElement;
#define TQMATH_SHORT(list, name, ...) list.push_back(NameOf<__VA_ARGS__>(name, std::string(name) != "vec2z" && std::string(name) != "vec3z"));
#define TQMATH_SHORT_VEC(name, ...) TQMATH_SHORT(shortVecs, name, __VA_ARGS__)
#define TQMATH_SHORT_MAT(name, ...) TQMATH_SHORT(mats, name, __VA_ARGS__)
#define TQMATH_SHORT_EXTRA(name, ...) TQMATH_SHORT(extras, name, __VA_ARGS__)
#define TQMATH_LONG_VEC(name, ...) \
  if (!kUnsigned64<__VA_ARGS__>) longMain.push_back(LongNameOf<__VA_ARGS__>());
#define TQMATH_LONG_MAT(name, ...) longMats.push_back(LongNameOf<__VA_ARGS__>());
  TQMATH_MAIN_VECS(TQMATH_SHORT_VEC)
  TQMATH_MATS(TQMATH_SHORT_MAT)
  TQMATH_EXTRA_VECS(TQMATH_SHORT_EXTRA, TQMATH_SHORT_EXTRA)
  TQMATH_MAIN_VECS(TQMATH_LONG_VEC)
  TQMATH_MATS(TQMATH_LONG_MAT)
#undef TQMATH_SHORT
#undef TQMATH_SHORT_VEC
#undef TQMATH_SHORT_MAT
#undef TQMATH_SHORT_EXTRA
#undef TQMATH_LONG_VEC
#undef TQMATH_LONG_MAT
  points = {NameOf<Vec<int, 2>>("point2di"),      NameOf<Vec<float, 2>>("point2df"),
            NameOf<Vec<double, 2>>("point2dd"),   NameOf<Vec<uint64_t, 2>>("point2dz"),
            NameOf<Vec<int, 3>>("point3di"),      NameOf<Vec<float, 3>>("point3df"),
            NameOf<Vec<double, 3>>("point3dd"),   NameOf<Vec<uint64_t, 3>>("point3dz")};
  AppendLongNames<int, short, unsigned int, unsigned short, int64_t, signed char, uint64_t, unsigned char>(
      longByElement);

  for (const auto* block : {&shortVecs, &mats, &points, &extras, &longMain, &longMats, &longByElement})
    for (const SName& n : *block) n.value(ValueText(n.name));
  for (const auto* block : {&shortVecs, &mats, &points, &extras, &longMain, &longMats, &longByElement})
    for (const SName& n : *block)
      if (n.list != nullptr) n.list(ListText(n.name));
}

void RegisterConverters() {
  using tqcore::CTypes;
  using detail::HandConverter;
#define TQMATH_BG(name, ...) \
  HandConverter<tqcore::CScalarBufferGetter<__VA_ARGS__>, __VA_ARGS__>(&CTypes::RegisterBufferGetter);
#define TQMATH_BS(name, ...) \
  HandConverter<tqcore::CScalarBufferSetter<__VA_ARGS__>, __VA_ARGS__>(&CTypes::RegisterBufferSetter);
#define TQMATH_PMIO(name, ...) \
  HandConverter<tqcore::CPropertyMemoryIO<__VA_ARGS__>, __VA_ARGS__>(&CTypes::RegisterPropertyMemoryIO);
#define TQMATH_LIST_BS(name, ...) \
  HandConverter<tqcore::CVectorBufferSetter<__VA_ARGS__>, std::vector<__VA_ARGS__>>(&CTypes::RegisterBufferSetter);
#define TQMATH_LIST_PMIO(name, ...)                                                  \
  HandConverter<tqcore::CPropertyMemoryIOVector<__VA_ARGS__>, std::vector<__VA_ARGS__>>( \
      &CTypes::RegisterPropertyMemoryIO);
  TQMATH_MAIN_VECS(TQMATH_BG) TQMATH_MATS(TQMATH_BG)
  TQMATH_MAIN_VECS(TQMATH_BS) TQMATH_MATS(TQMATH_BS)
  detail::RegisterBufferTextIO();
  TQMATH_MAIN_VECS(TQMATH_PMIO) TQMATH_MATS(TQMATH_PMIO)
  detail::RegisterValueTextIO();
  TQMATH_MAIN_VECS(TQMATH_LIST_BS) TQMATH_MATS(TQMATH_LIST_BS)
  TQMATH_MAIN_VECS(TQMATH_LIST_PMIO) TQMATH_MATS(TQMATH_LIST_PMIO)
  TQMATH_EXTRA_VECS(TQMATH_LIST_PMIO, TQMATH_NONE)
  detail::RegisterListTextIO();
#undef TQMATH_BG
#undef TQMATH_BS
#undef TQMATH_PMIO
#undef TQMATH_LIST_BS
#undef TQMATH_LIST_PMIO
}

// Made at load, before the sub-framework record below.
struct STypeRegistration {
  STypeRegistration() {
    RegisterNames();
    RegisterConverters();
  }
} gTypeRegistration;

// Made at load, after the trace modules of the first twenty source modules and after the
// type registration; the first calls build both version texts.
struct SSubFrameworkRegistration {
  explicit SSubFrameworkRegistration(const char* name) { tqcore::detail::RegisterVersionRecord<CInfo>(name); }
} gSubFrameworkRegistration("MATH");

}  // namespace

}  // namespace tqmath
