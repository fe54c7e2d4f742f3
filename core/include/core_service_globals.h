#pragma once
// The process-wide global store: normal properties (typed values of a property set, saved to
// and loaded from a binary property file) and active properties (names bound to a getter, a
// setter and a type name, so that a global can expose live state owned elsewhere).
#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>
#include "core_buffer.h"
#include "core_buffer_any.h"
#include "core_buffer_heap.h"
#include "core_expected.h"
#include "core_export.h"
#include "core_properties.h"
#include "core_property_io.h"
#include "core_service.h"
#include "core_trace.h"
#include "core_type_name.h"
#include "core_type_system.h"

namespace tqcore {

namespace detail {
// Appends size bytes to the buffer's content; copies the first size content bytes out.
TQCORE_API CExpected<uint64_t> WriteBytes(CHeapBuffer& buffer, const void* data, uint64_t size);
TQCORE_API CExpected<uint64_t> ReadBytes(const CBuffer& buffer, void* out, uint64_t size);
// The value at pObject in its memory form, as a heap buffer of exactly that form's size.
TQCORE_API CExpected<CHeapBuffer> MemoryFormToBuffer(const CAbstractPropertyMemoryIO& io, const void* pObject);
// Reads the memory form held by the buffer's content into the object at pObject.
TQCORE_API CExpected<uint64_t> MemoryFormFromBuffer(const CAbstractPropertyMemoryIO& io, const CBuffer& buffer,
                                                    void* pObject);

// Types whose memory form reads back as a view into the block: a value made from a buffer
// that the caller releases would point into freed memory.
template <typename T>
inline constexpr bool kMemoryFormIsView = std::is_same_v<T, CBuffer> || std::is_same_v<T, std::vector<CBuffer>>;

// The registered memory form of T, or null.
template <typename T>
CAbstractPropertyMemoryIO* MemoryFormOf() {
  if constexpr (requires { GetTypeIDHelper<T>::GetTypeID(); })
    return CTypes::PropertyMemoryIO(GetTypeIDHelper<T>::GetTypeID());
  else
    return nullptr;
}
}  // namespace detail

// Value to heap buffer (As) and back (To) for active properties. Plain types are copied as
// their bytes (To needs at least sizeof(T) bytes); a text as its characters; a property set as
// its binary form. Any other type goes through the memory form registered for its type id,
// never through a byte copy; a type without one is refused with "Unsupported type".
template <typename T>
struct CActivePropertyHandler {
  static CExpected<CHeapBuffer> As(const T& value) {
    TQ_TRACE_MODULE("core_service_globals");
    TQ_TRACE_SCOPE("tqcore::CActivePropertyHandler::As");
    if constexpr (std::is_trivially_copyable_v<T>) {
      CHeapBuffer buffer = CHeapBuffer::Create(sizeof(T), 0, ___ct, __LINE__);
      if (buffer.isNIL()) return TQ_ERROR("Allocation error");
      auto written = detail::WriteBytes(buffer, &value, sizeof(T));
      if (written.isError()) return written.error();
      return buffer;
    } else {
      const CAbstractPropertyMemoryIO* pIO = detail::MemoryFormOf<T>();
      if (pIO == nullptr) return TQ_ERROR("Unsupported type");
      return detail::MemoryFormToBuffer(*pIO, &value);
    }
  }
  static CExpected<T> To(const CHeapBuffer& buffer) {
    TQ_TRACE_MODULE("core_service_globals");
    TQ_TRACE_SCOPE("tqcore::CActivePropertyHandler::To");
    if (buffer.isNIL() || buffer.countInBytes() == 0) return TQ_ERROR("Pointer to data is NULL");
    if constexpr (std::is_same_v<T, bool>) {
      // One byte; any value but 0 is true (a byte copy could make an invalid bool).
      unsigned char byte = 0;
      auto read = detail::ReadBytes(buffer, &byte, 1);
      if (read.isError()) return read.error();
      return byte != 0;
    } else if constexpr (std::is_trivially_copyable_v<T> && std::is_default_constructible_v<T>) {
      if (buffer.countInBytes() < sizeof(T)) return TQ_ERROR("Wrong object size");
      T value;
      auto read = detail::ReadBytes(buffer, &value, sizeof(T));
      if (read.isError()) return read.error();
      return value;
    } else if constexpr (std::is_default_constructible_v<T> && !detail::kMemoryFormIsView<T>) {
      const CAbstractPropertyMemoryIO* pIO = detail::MemoryFormOf<T>();
      if (pIO == nullptr) return TQ_ERROR("Unsupported type");
      T value{};
      auto read = detail::MemoryFormFromBuffer(*pIO, buffer, &value);
      if (read.isError()) return read.error();
      return value;
    } else {
      return TQ_ERROR("Unsupported type");
    }
  }
};

template <>
struct TQCORE_API CActivePropertyHandler<std::string> {
  static CExpected<CHeapBuffer> As(const std::string& value);
  static CExpected<std::string> To(const CHeapBuffer& buffer);
};

template <>
struct TQCORE_API CActivePropertyHandler<CProperties> {
  static CExpected<CHeapBuffer> As(const CProperties& value);
  static CExpected<CProperties> To(const CHeapBuffer& buffer);
};

class TQCORE_API CCSGlobals : public CCoreService {
 public:
  using Getter = std::function<CExpected<CHeapBuffer>(const std::string& name, const std::string& type)>;
  using Setter =
      std::function<CExpected<uint64_t>(const std::string& name, const std::string& type, const CBuffer& value)>;

  CCSGlobals();
  ~CCSGlobals() override;
  CCSGlobals(const CCSGlobals&) = delete;
  CCSGlobals& operator=(const CCSGlobals&) = delete;

  static const char* Type() { return "tqcore::CCSGlobals"; }
  const char* type() const override { return Type(); }

  // An empty path means the default file: the application name followed by ".globals", in
  // the per-user configuration folder.
  virtual CExpected<bool> load(const std::string& path);
  virtual CExpected<bool> save(const std::string& path);
  virtual bool contains(const std::string& key) const;
  virtual void enumerateKeys(const std::function<void(const std::string&)>& visitor) const;
  virtual void enumerateActiveProperties(const std::function<void(const std::string&)>& visitor) const;
  virtual bool isActiveProperty(const std::string& name) const;
  virtual CExpected<bool> create(const std::string& name, const std::string& type, const Getter& getter,
                                 const Setter& setter);

  // The default file of load and save.
  static std::string DefaultPath();

  template <typename T>
  T get(const std::string& key, const T& defaultValue, const CPropertyErrorHandler& onError = nullptr) {
    TQ_TRACE_MODULE("core_service_globals");
    TQ_TRACE_SCOPE("tqcore::CCSGlobals::get");
    if (!isActiveProperty(key)) return PGet<T>(properties(), key, defaultValue, onError);
    auto got = getActiveProperty(key, GetTypeNameHelper<T>::GetTypeName());
    if (got.isError()) {
      const CError error = got.error();
      if (onError) onError(key, error);
      return defaultValue;
    }
    auto value = CActivePropertyHandler<T>::To(got.get());
    if (value.isError()) {
      const CError error = value.error();
      if (onError) onError(key, error);
      return defaultValue;
    }
    ___ct.logN(nullptr, "[ActiveProperty]: Success in Get(%s).", key.c_str());
    return value.get();
  }

  template <typename T>
  void set(const std::string& key, const T& value, const CPropertyErrorHandler& onError = nullptr) {
    TQ_TRACE_MODULE("core_service_globals");
    TQ_TRACE_SCOPE("tqcore::CCSGlobals::set");
    CError failure;
    if (isActiveProperty(key)) {
      auto buffer = CActivePropertyHandler<T>::As(value);
      if (buffer.isError()) {
        failure = buffer.error();
      } else {
        auto result = setActiveProperty(key, GetTypeNameHelper<T>::GetTypeName(), buffer.get());
        if (result.isError()) failure = result.error();
        else ___ct.logN(nullptr, "[ActiveProperty]: Success in Set(%s).", key.c_str());
      }
    } else {
      auto result = PSet<T>(properties(), key, value);
      if (result.isError()) failure = result.error();
    }
    if (failure.isNIL()) return;
    if (onError) onError(key, failure);
    else ___ct.logE(nullptr, "For %s, E=%s", key.c_str(), failure.message());
  }

 protected:
  CProperties& properties();
  const CProperties& properties() const;
  CExpected<CHeapBuffer> getActiveProperty(const std::string& name, const std::string& type);
  CExpected<uint64_t> setActiveProperty(const std::string& name, const std::string& type, const CBuffer& value);

 private:
  struct Impl;
  Impl* m_pImpl;
};

}  // namespace tqcore
