#pragma once
// Typed attribute values of a loaded hierarchical file: CHDAttributeGetterHelper<T>::get for
// plain values, std::vector<T> and std::string, and CHDLoaderRef::valueOf / attribute on top.
// No read goes past the attribute's bytes, and a plain value is read only as the attribute's
// own type.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "acc_export.h"
#include "core_buffer.h"
#include "core_error.h"
#include "core_trace.h"
#include "core_type_name.h"
#include "core_type_system.h"

namespace tqacc {

class CHDLoaderRef;

namespace detail {
// The trace module "acc_hd_loader_ref_inlines", shared by every instance of the templates.
TQACC_API tqcore::CCoreTraceModule& HDLoaderRefInlinesModule();
// "<format with the key>" in a 512-byte area, as an error of the caller's scope.
TQACC_API tqcore::CError HDGetterError(const tqcore::CCoreTrace& ___ct, int line, const char* format,
                                       const char* a, const char* b = "");
// The first byte of a buffer's content.
TQACC_API const void* HDBufferBytes(const tqcore::CBuffer& buffer);
}  // namespace detail

#define TQACC_HD_GETTER_SCOPE                                                   \
  ::tqcore::CCoreTraceModule& ___cm = ::tqacc::detail::HDLoaderRefInlinesModule(); \
  TQ_TRACE_SCOPE_TEMPLATE("tqacc::CHDAttributeGetterHelper", "get")

// Checks shared by every form: a live handle, a key the loader holds, a value buffer.
#define TQACC_HD_GETTER_BUFFER(buffer)                                                              \
  if (loader.isNIL()) return TQ_ERROR("NIL loader");                                                \
  if (key.empty()) return TQ_ERROR("Empty path");                                                   \
  if (!loader.contains(key)) return detail::HDGetterError(___ct, __LINE__, "No attribute [%s]", key.c_str()); \
  const tqcore::CBuffer& buffer = loader.bufferFor(key);                                            \
  if (buffer.isNIL()) return detail::HDGetterError(___ct, __LINE__, "Returned buffer is NIL [%s]", key.c_str())

template <typename T>
struct CHDAttributeGetterHelper {
  static tqcore::CExpected<T> get(const std::string& key, const CHDLoaderRef& loader) {
    TQACC_HD_GETTER_SCOPE;
    TQACC_HD_GETTER_BUFFER(buffer);
    const char* pName = tqcore::GetTypeNameHelper<T>::GetTypeName();
    const bool single = loader.isVectorWithOneElement(key);
    const std::string native = single ? loader.attributeNativeType(key) : loader.dataTypeOf(key);
    if (native != pName)
      return detail::HDGetterError(___ct, __LINE__, "Mismatch type [%s] with attribute native type [%s]", pName,
                                   native.c_str());
    if (!single) {
      tqcore::CAbstractBufferGetter* pGetter =
          tqcore::CTypes::BufferGetter(tqcore::CTypes::TypeIDForInternalType(native));
      if (nullptr == pGetter) return TQ_ERROR("Unsupported getter type");
      if (nullptr == pGetter->get(buffer)) return TQ_ERROR("Returned value pointer is NULL");
    }
    if (buffer.countInBytes() < sizeof(T))
      return detail::HDGetterError(___ct, __LINE__, "Empty buffer [%s]", key.c_str());
    T value;
    std::memcpy(static_cast<void*>(&value), detail::HDBufferBytes(buffer), sizeof(T));
    return value;
  }
};

template <typename T>
struct CHDAttributeGetterHelper<std::vector<T>> {
  static tqcore::CExpected<std::vector<T>> get(const std::string& key, const CHDLoaderRef& loader) {
    TQACC_HD_GETTER_SCOPE;
    TQACC_HD_GETTER_BUFFER(buffer);
    const std::string type = loader.dataTypeOf(key);
    if (type != tqcore::GetTypeNameHelper<std::vector<T>>::GetTypeName())
      return detail::HDGetterError(___ct, __LINE__, "Not a vector [%s] (type=%s)", key.c_str(), type.c_str());
    if (buffer.countInBytes() < sizeof(T))
      return detail::HDGetterError(___ct, __LINE__, "Empty buffer [%s]", key.c_str());
    const uint64_t n = buffer.countInBytes() / sizeof(T);
    std::vector<T> values(n);
    std::memcpy(static_cast<void*>(values.data()), detail::HDBufferBytes(buffer), n * sizeof(T));
    return values;
  }
};

template <>
struct TQACC_API CHDAttributeGetterHelper<std::string> {
  static tqcore::CExpected<std::string> get(const std::string& key, const CHDLoaderRef& loader);
};

// The attribute's value buffer itself: a view on the loader's bytes (no copy) carrying the
// loader buffer's id, valid while the loader is loaded.
template <>
struct TQACC_API CHDAttributeGetterHelper<tqcore::CBuffer> {
  static tqcore::CExpected<tqcore::CBuffer> get(const std::string& key, const CHDLoaderRef& loader);
};

template <typename T>
tqcore::CExpected<T> CHDLoaderRef::valueOf(const std::string& key) const {
  return CHDAttributeGetterHelper<T>::get(isNIL() ? key : map(key), *this);
}

template <typename T>
tqcore::CExpected<T> CHDLoaderRef::attribute(const std::string& key) const {
  return CHDAttributeGetterHelper<T>::get(key, *this);
}


}  // namespace tqacc
