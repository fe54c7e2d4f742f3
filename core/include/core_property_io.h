#pragma once
// Typed values in property sets: the memory form of every value type (the block a set keeps),
// the typed getter and setter, and PGet/PSet.
//
// Memory forms hold no addresses and are little-endian. Plain values are their raw bytes; a
// text is its characters and one zero byte; buffers, property sets and vectors begin with the
// 24-byte pack header below.
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "core_abort.h"
#include "core_console_sink.h"
#include "core_expected.h"
#include "core_export.h"
#include "core_format.h"
#include "core_properties.h"
#include "core_trace.h"
#include "core_type_system.h"

namespace tqcore {

constexpr uint32_t MakeU32LE(char a, char b, char c, char d) {
  return uint32_t(uint8_t(a)) | (uint32_t(uint8_t(b)) << 8) | (uint32_t(uint8_t(c)) << 16) |
         (uint32_t(uint8_t(d)) << 24);
}

// Pack header: marker, four zero bytes, count, item size.
struct Pack {
  uint32_t uM;
  uint32_t uZero;
  uint64_t szN;
  uint64_t szI;
};
static_assert(sizeof(Pack) == 24);

constexpr uint32_t kPACK_BUFFER = MakeU32LE('P', 'B', 'U', 'F');
constexpr uint32_t kPACK_VECTOR = MakeU32LE('V', 'E', 'C', 'T');
constexpr uint32_t kPACK_PROPERTIES_VECTOR = MakeU32LE('V', 'P', 'R', 'O');
constexpr uint32_t kPACK_PROPERTIES_ITEM = MakeU32LE('V', 'P', 'I', 'T');

namespace detail {

// The trace modules of the typed value layer, shared by every instance of the header templates.
TQCORE_API CCoreTraceModule& PropertyIOModule();
// The type as the trace names of the typed value layer spell it ("signed char", "unsigned __int64").
template <typename T>
const char* TypeSpelling() {
  if constexpr (std::is_same_v<T, bool>) return "bool";
  else if constexpr (std::is_same_v<T, int8_t>) return "signed char";
  else if constexpr (std::is_same_v<T, uint8_t>) return "unsigned char";
  else if constexpr (std::is_same_v<T, int16_t>) return "short";
  else if constexpr (std::is_same_v<T, uint16_t>) return "unsigned short";
  else if constexpr (std::is_same_v<T, int32_t>) return "int";
  else if constexpr (std::is_same_v<T, uint32_t>) return "unsigned int";
  else if constexpr (std::is_same_v<T, int64_t>) return "__int64";
  else if constexpr (std::is_same_v<T, uint64_t>) return "unsigned __int64";
  else if constexpr (std::is_same_v<T, float>) return "float";
  else if constexpr (std::is_same_v<T, double>) return "double";
  else return GetTypeNameHelper<T>::GetTypeName();
}
// "<prefix><T><suffix>", made once per instance and kept for the process.
template <typename T, typename Tag, typename Owner>
const char* ScopeName(const char* prefix, const char* suffix) {
  static const std::string name = std::string(prefix) + TypeSpelling<T>() + suffix;
  return name.c_str();
}
struct TagSize {};
struct TagMemorySize {};
struct TagInitMemory {};
struct TagFromMemory {};
struct TagToMemory {};
struct TagGet {};
struct TagSet {};

// Steps shared by every initmemory: checks, memorysize through the object's own slot, size
// comparison and zero fill. Returns the error, or the value sz when the block is ready.
TQCORE_API CExpected<uint64_t> InitMemoryCommon(const CCoreTrace& scope, const CAbstractPropertyMemoryIO& io,
                                                const std::string& key, const CProperties& params, void* pObject,
                                                uint64_t sz);
// Reads an unsigned 64-bit parameter (default 0).
TQCORE_API uint64_t ParameterU64(const CProperties& params, const char* key);
// Size of a value area, count x itemSize + extra; tooLarge (an error in the caller's scope) when
// it does not fit 64 bits, so a huge parameter never wraps to a small area.
TQCORE_API CExpected<uint64_t> AreaSize(const CCoreTrace& scope, uint64_t count, uint64_t itemSize, uint64_t extra,
                                        const char* tooLarge);
TQCORE_API void EmptyKeyNote(const char* tag, const char* typeName);

// The pack header at the start of a block that may come from a file: size, marker and count
// checks (emptyMessage when the count is 0). Errors are made in the caller's scope.
TQCORE_API CExpected<Pack> ReadPackHeader(const CCoreTrace& scope, const void* pSrc, uint64_t sz, uint32_t marker,
                                          const char* emptyMessage);
// The same for a pack of fixed-size items, whose data must lie inside the block: the item count.
TQCORE_API CExpected<uint64_t> FixedItemPackCount(const CCoreTrace& scope, const void* pSrc, uint64_t sz,
                                                  uint32_t marker, uint64_t itemSize, const char* emptyMessage,
                                                  const char* exceedsMessage);

}  // namespace detail

// The argument checks that open every frommemory and tomemory: one bug report per missing
// argument, then an error, all in the caller's scope and naming the caller's parameters.
#define TQ_FROMMEMORY_ARGS(pObject, pSource, sz)                                                           \
  do {                                                                                                     \
    TQ_BUG_IF(nullptr == pObject, "Output pointer is NULL");                                               \
    TQ_BUG_IF(nullptr == pSource, "Input pointer is NULL");                                                \
    TQ_BUG_IF(0 == sz, "Input size is 0");                                                                 \
    if (pObject == nullptr || pSource == nullptr || sz == 0) return TQ_ERROR("Invalid arguments");         \
  } while (0)
#define TQ_TOMEMORY_ARGS(pObject, pDestination, sz)                                                        \
  do {                                                                                                     \
    TQ_BUG_IF(nullptr == pObject, "Input pointer is NULL");                                                \
    TQ_BUG_IF(nullptr == pDestination, "Output pointer is NULL");                                          \
    TQ_BUG_IF(0 == sz, "Output size is 0");                                                                \
    if (pObject == nullptr || pDestination == nullptr || sz == 0) return TQ_ERROR("Invalid arguments");    \
  } while (0)

// Memory form of a plain value: its bytes as they lie in memory, no header.
template <typename T>
class CPropertyMemoryIO : public CAbstractPropertyMemoryIO {
  static_assert(std::is_trivially_copyable_v<T>, "plain memory form needs a trivially copyable type");

 public:
  uint64_t size(const std::string&, const void*) const override { return sizeof(T); }
  CExpected<uint64_t> memorysize(const std::string&, const CProperties&) const override {
    return uint64_t(sizeof(T));
  }
  CExpected<uint64_t> initmemory(const std::string& key, const CProperties& params, void* pObject,
                                 uint64_t sz) const override {
    CCoreTraceModule& ___cm = detail::PropertyIOModule();
    TQ_TRACE_SCOPE((detail::ScopeName<T, detail::TagInitMemory, CPropertyMemoryIO<T>>("tqcore::CPropertyMemoryIO<", ">::initmemory")));
    return detail::InitMemoryCommon(___ct, *this, key, params, pObject, sz);
  }
  CExpected<uint64_t> frommemory(void* pObject, const std::string&, const void* pSource,
                                 uint64_t sz) const override {
    CCoreTraceModule& ___cm = detail::PropertyIOModule();
    TQ_TRACE_SCOPE((detail::ScopeName<T, detail::TagFromMemory, CPropertyMemoryIO<T>>("tqcore::CPropertyMemoryIO<", ">::frommemory")));
    TQ_FROMMEMORY_ARGS(pObject, pSource, sz);
    // A block shorter than the value is never read past its end.
    if (sz < sizeof(T)) return TQ_ERROR("Size mismatch");
    std::memcpy(pObject, pSource, sizeof(T));
    return sz;
  }
  CExpected<uint64_t> tomemory(const void* pObject, const std::string&, void* pDestination,
                               uint64_t sz) const override {
    CCoreTraceModule& ___cm = detail::PropertyIOModule();
    TQ_TRACE_SCOPE((detail::ScopeName<T, detail::TagToMemory, CPropertyMemoryIO<T>>("tqcore::CPropertyMemoryIO<", ">::tomemory")));
    TQ_TOMEMORY_ARGS(pObject, pDestination, sz);
    if (sz < sizeof(T)) return TQ_ERROR("Size mismatch");
    std::memcpy(pDestination, pObject, sizeof(T));
    return sz;
  }
};

// bool is one byte, 0 or 1.
template <>
class TQCORE_API CPropertyMemoryIO<bool> : public CAbstractPropertyMemoryIO {
 public:
  uint64_t size(const std::string& key, const void* pObject) const override;
  CExpected<uint64_t> memorysize(const std::string& key, const CProperties& params) const override;
  CExpected<uint64_t> initmemory(const std::string& key, const CProperties& params, void* pObject,
                                 uint64_t sz) const override;
  CExpected<uint64_t> frommemory(void* pObject, const std::string& key, const void* pSource,
                                 uint64_t sz) const override;
  CExpected<uint64_t> tomemory(const void* pObject, const std::string& key, void* pDestination,
                               uint64_t sz) const override;
};

#define TQ_DECLARE_MEMORY_FORM(CLASS, T)                                                                 \
  template <>                                                                                           \
  class TQCORE_API CLASS<T> : public CAbstractPropertyMemoryIO {                                        \
   public:                                                                                              \
    uint64_t size(const std::string& key, const void* pObject) const override;                          \
    CExpected<uint64_t> memorysize(const std::string& key, const CProperties& params) const override;   \
    CExpected<uint64_t> initmemory(const std::string& key, const CProperties& params, void* pObject,    \
                                   uint64_t sz) const override;                                         \
    CExpected<uint64_t> frommemory(void* pObject, const std::string& key, const void* pSource,          \
                                   uint64_t sz) const override;                                         \
    CExpected<uint64_t> tomemory(const void* pObject, const std::string& key, void* pDestination,       \
                                 uint64_t sz) const override;                                           \
  }

TQ_DECLARE_MEMORY_FORM(CPropertyMemoryIO, std::string);
TQ_DECLARE_MEMORY_FORM(CPropertyMemoryIO, CBuffer);
TQ_DECLARE_MEMORY_FORM(CPropertyMemoryIO, CProperties);

// Memory form of a vector of plain elements: "VECT" pack, count, element width, elements.
template <typename T>
class CPropertyMemoryIOVector : public CAbstractPropertyMemoryIO {
  static_assert(std::is_trivially_copyable_v<T>, "plain vector memory form needs trivially copyable elements");

 public:
  uint64_t size(const std::string&, const void* p) const override {
    CCoreTraceModule& ___cm = detail::PropertyIOModule();
    TQ_TRACE_SCOPE((detail::ScopeName<T, detail::TagSize, CPropertyMemoryIOVector<T>>("tqcore::CPropertyMemoryIOVector<", ">::size")));
    TQ_BUG_IF(nullptr == p, "Input pointer is NULL");
    if (p == nullptr) return 0;
    return sizeof(Pack) + static_cast<const std::vector<T>*>(p)->size() * sizeof(T);
  }
  CExpected<uint64_t> memorysize(const std::string&, const CProperties& params) const override {
    CCoreTraceModule& ___cm = detail::PropertyIOModule();
    TQ_TRACE_SCOPE((detail::ScopeName<T, detail::TagMemorySize, CPropertyMemoryIOVector<T>>("tqcore::CPropertyMemoryIOVector<", ">::memorysize")));
    const uint64_t n = detail::ParameterU64(params, "maxvecsize");
    if (n == 0) return TQ_ERROR("Parameter maxvecsize is ZERO");
    return detail::AreaSize(___ct, n, sizeof(T), sizeof(Pack), "Parameter maxvecsize is too large");
  }
  CExpected<uint64_t> initmemory(const std::string& key, const CProperties& params, void* pObject,
                                 uint64_t sz) const override {
    CCoreTraceModule& ___cm = detail::PropertyIOModule();
    TQ_TRACE_SCOPE((detail::ScopeName<T, detail::TagInitMemory, CPropertyMemoryIOVector<T>>("tqcore::CPropertyMemoryIOVector<", ">::initmemory")));
    auto exp = detail::InitMemoryCommon(___ct, *this, key, params, pObject, sz);
    if (exp.isError()) return exp.error();
    const uint64_t n = detail::ParameterU64(params, "maxvecsize");
    if (n == 0) return TQ_ERROR("Parameter maxvecsize is ZERO");
    const Pack pack{kPACK_VECTOR, 0, n, sizeof(T)};
    std::memcpy(pObject, &pack, sizeof(pack));
    return sz;
  }
  CExpected<uint64_t> frommemory(void* pObject, const std::string&, const void* pSrc, uint64_t sz) const override {
    CCoreTraceModule& ___cm = detail::PropertyIOModule();
    TQ_TRACE_SCOPE((detail::ScopeName<T, detail::TagFromMemory, CPropertyMemoryIOVector<T>>("tqcore::CPropertyMemoryIOVector<", ">::frommemory")));
    TQ_FROMMEMORY_ARGS(pObject, pSrc, sz);
    // Blocks may come from files: a malformed block is an error, never a read past its end.
    auto data = detail::FixedItemPackCount(___ct, pSrc, sz, kPACK_VECTOR, sizeof(T), "Empty vector",
                                           "Vector data exceeds the block");
    if (data.isError()) return data.error();
    const uint64_t count = data.get();
    auto& out = *static_cast<std::vector<T>*>(pObject);
    const size_t first = out.size();
    out.resize(first + count);
    std::memcpy(out.data() + first, static_cast<const unsigned char*>(pSrc) + sizeof(Pack), count * sizeof(T));
    return sz;
  }
  CExpected<uint64_t> tomemory(const void* pObject, const std::string&, void* pDst, uint64_t sz) const override {
    CCoreTraceModule& ___cm = detail::PropertyIOModule();
    TQ_TRACE_SCOPE((detail::ScopeName<T, detail::TagToMemory, CPropertyMemoryIOVector<T>>("tqcore::CPropertyMemoryIOVector<", ">::tomemory")));
    TQ_TOMEMORY_ARGS(pObject, pDst, sz);
    const auto* pIn = static_cast<const std::vector<T>*>(pObject);
    const uint64_t szMin = sizeof(Pack);
    TQ_BUG_IF(sz < szMin + (pIn->size() * sizeof(T)), "Buffer is too small for content");
    if (sz < szMin + pIn->size() * sizeof(T)) return TQ_ERROR("Buffer is too small for content");
    const Pack pack{kPACK_VECTOR, 0, pIn->size(), sizeof(T)};
    std::memcpy(pDst, &pack, sizeof(pack));
    if (pIn->empty()) return uint64_t(0);
    std::memcpy(static_cast<unsigned char*>(pDst) + sizeof(Pack), pIn->data(), pIn->size() * sizeof(T));
    return sz;
  }
};

TQ_DECLARE_MEMORY_FORM(CPropertyMemoryIOVector, std::string);
TQ_DECLARE_MEMORY_FORM(CPropertyMemoryIOVector, CProperties);
#undef TQ_DECLARE_MEMORY_FORM

namespace detail {

template <typename T>
struct PartnerOf {
  using type = std::vector<T>;
  static constexpr bool kIsVector = false;
};
template <typename E>
struct PartnerOf<std::vector<E>> {
  using type = E;
  static constexpr bool kIsVector = true;
};
template <typename U>
concept HasTypeID = requires { GetTypeIDHelper<U>::GetTypeID(); };

// Builds the error (per-thread message area of 1024 bytes) and hands it to the handler.
TQCORE_API void ReportToHandler(const CPropertyErrorHandler& handler, const std::string& key, unsigned int line,
                                const char* function, const char* message);

}  // namespace detail

// Typed read: the stored value, or the fallback with the reason told only to the handler.
template <typename T>
class CPropertyGetter {
 public:
  T get(const CProperties& properties, const std::string& key, const T& fallback,
        const CPropertyErrorHandler& onError) const;
};

// Defined outside the class, so that the instances declared extern at the end of this header
// are not compiled again in every file that reads a property.
template <typename T>
T CPropertyGetter<T>::get(const CProperties& properties, const std::string& key, const T& fallback,
                          const CPropertyErrorHandler& onError) const {
  CCoreTraceModule& ___cm = detail::PropertyIOModule();
  TQ_TRACE_SCOPE((detail::ScopeName<T, detail::TagGet, CPropertyGetter<T>>("tqcore::CPropertyGetter<", ">::get")));
  using Partner = typename detail::PartnerOf<T>::type;
  const CPropertyErrorHandler handler = onError;
  const std::string k = key;
  thread_local char message[1024];
  auto report = [&](unsigned int line, const char* text) -> T {
    detail::ReportToHandler(handler, k, line, ___ct.funName(), text);
    return fallback;
  };
  const uint32_t tid = GetTypeIDHelper<T>::GetTypeID();
  CAbstractPropertyMemoryIO* pIO = CTypes::PropertyMemoryIO(tid);
  if (pIO == nullptr) return report(__LINE__, TqF(message, sizeof(message), "Unsupported type for property [%s]", k.c_str()));
  if (!properties.contains(k)) return report(__LINE__, TqF(message, sizeof(message), "No property [%s]", k.c_str()));
  auto [stid, pSource, size] = properties.opaqueConstTupleFor(k.c_str(), k.size() + 1);
  T work{};
  if constexpr (detail::PartnerOf<T>::kIsVector) work.reserve(128);
  if constexpr (detail::HasTypeID<Partner>) {
    if (stid == GetTypeIDHelper<Partner>::GetTypeID()) {
      if constexpr (!detail::PartnerOf<T>::kIsVector) {
        std::vector<T> list = CPropertyGetter<Partner>().get(properties, k, Partner(), nullptr);
        if (list.size() == 1) return list.front();
        return report(__LINE__,
                      TqF(message, sizeof(message), "Vector attribute doesn't have a single element [%s]", k.c_str()));
      } else {
        bool failed = false;
        CPropertyErrorHandler inner = [&](const std::string& ik, const CError& e) {
          if (handler) handler(ik, e);
          failed = true;
        };
        Partner one = CPropertyGetter<Partner>().get(properties, k, Partner{}, inner);
        if (!failed) {
          work.push_back(std::move(one));
          return work;
        }
        return report(__LINE__, TqF(message, sizeof(message), "Cannot retrieve scalar value [%s]", k.c_str()));
      }
    }
  }
  if (stid != tid)
    return report(__LINE__, TqF(message, sizeof(message), "Type mismatch %u != %u for property [%s]", stid, tid, k.c_str()));
  if (size == 0) return report(__LINE__, TqF(message, sizeof(message), "Size of value is 0 for property [%s]", k.c_str()));
  auto exp = pIO->frommemory(&work, k, pSource, size);
  if (exp.isError()) {
    const std::string inner = exp.error().message();
    return report(__LINE__, TqF(message, sizeof(message), "E=%s for property [%s]", inner.c_str(), k.c_str()));
  }
  return work;
}

// Typed write: replaces whatever the key held.
template <typename T>
class CPropertySetter {
 public:
  CExpected<uint64_t> set(CProperties& properties, const std::string& key, const T& value) const;
};

template <typename T>
CExpected<uint64_t> CPropertySetter<T>::set(CProperties& properties, const std::string& key, const T& value) const {
  CCoreTraceModule& ___cm = detail::PropertyIOModule();
  TQ_TRACE_SCOPE((detail::ScopeName<T, detail::TagSet, CPropertySetter<T>>("tqcore::CPropertySetter<", ">::set")));
  const uint32_t tid = GetTypeIDHelper<T>::GetTypeID();
  CAbstractPropertyMemoryIO* pIO = CTypes::PropertyMemoryIO(tid);
  if (pIO == nullptr) return TQ_ERROR("Unsupported type");
  const uint64_t n = pIO->size(key, &value);
  if (n == 0) return TQ_ERROR("MemoryIO returned 0 size");
  if (properties.contains(key)) properties.free(key, n);
  void* pBlock = properties.allocate(key, n);
  if (pBlock == nullptr) return TQ_ERROR("Could not allocate memory");
  auto exp = pIO->tomemory(&value, key, pBlock, n);
  if (exp.isError()) {
    properties.abandon(key, pBlock, n);
    return exp.error();
  }
  properties.setProperty(key.c_str(), key.size(), tid, static_cast<const void*>(pBlock), n,
                         CProperties::kOWNERSHIP_GIVEN);
  return n;
}

template <typename T>
inline T PGet(const CProperties& properties, const std::string& key, const T& fallback,
              const CPropertyErrorHandler& onError = nullptr) {
  if (key.empty()) detail::EmptyKeyNote("[PGET]", GetPublicTypeName<T>());
  return CPropertyGetter<T>().get(properties, key, fallback, onError);
}

template <typename T>
inline CExpected<uint64_t> PSet(CProperties& properties, const std::string& key, const T& value) {
  if (key.empty()) detail::EmptyKeyNote("[PSET]", GetPublicTypeName<T>());
  return CPropertySetter<T>().set(properties, key, value);
}

// The typed access of the core's own types is compiled once, in the core library
// (core_property_io_typed_scalars.cpp, core_property_io_typed_vectors.cpp,
// core_property_io_typed_integer_vectors.cpp), instead of in every file that reads or writes a
// property (a large share of those files' build time).
#define TQ_CORE_TYPED_ACCESS_SCALARS(X)                                                            \
  X(bool) X(int8_t) X(uint8_t) X(int16_t) X(uint16_t) X(int32_t) X(uint32_t) X(int64_t) X(uint64_t) \
  X(float) X(double) X(std::string) X(CBuffer) X(CProperties)
#define TQ_CORE_TYPED_ACCESS_INTEGER_VECTORS(X)                                                      \
  X(std::vector<int8_t>) X(std::vector<uint8_t>) X(std::vector<int16_t>) X(std::vector<uint16_t>)   \
  X(std::vector<int32_t>) X(std::vector<uint32_t>) X(std::vector<int64_t>) X(std::vector<uint64_t>)
#define TQ_CORE_TYPED_ACCESS_OTHER_VECTORS(X) \
  X(std::vector<float>) X(std::vector<double>) X(std::vector<std::string>) X(std::vector<CProperties>)
#define TQ_CORE_TYPED_ACCESS_VECTORS(X) TQ_CORE_TYPED_ACCESS_INTEGER_VECTORS(X) TQ_CORE_TYPED_ACCESS_OTHER_VECTORS(X)
#define TQ_CORE_EXTERN_TYPED_ACCESS(T)                  \
  extern template class TQCORE_API CPropertyGetter<T>; \
  extern template class TQCORE_API CPropertySetter<T>;
TQ_CORE_TYPED_ACCESS_SCALARS(TQ_CORE_EXTERN_TYPED_ACCESS)
TQ_CORE_TYPED_ACCESS_VECTORS(TQ_CORE_EXTERN_TYPED_ACCESS)
#undef TQ_CORE_EXTERN_TYPED_ACCESS

}  // namespace tqcore
