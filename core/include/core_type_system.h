#pragma once
// Run-time type registry: every value type that a property set, a buffer or a stored file can
// carry is known by id, public name, internal name and type CRC, with five converter slots
// through which the rest of the core handles values whose type is known only at run time.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core_expected.h"
#include "core_export.h"
#include "core_type_name.h"

namespace tqcore {

class CBuffer;
class CProperties;
class CPropertyCollection;

// The empty marker type (id 0).
struct TQCORE_API NIL {};

// Address of the value held at the start of a buffer's content.
struct TQCORE_API CAbstractBufferGetter {
  CAbstractBufferGetter() = default;
  CAbstractBufferGetter(const CAbstractBufferGetter&) = default;
  CAbstractBufferGetter& operator=(const CAbstractBufferGetter&) = default;
  virtual ~CAbstractBufferGetter();
  virtual const void* get(const CBuffer& buffer) const = 0;
};

// Writes a value (given by address) of size bytes into a buffer.
struct TQCORE_API CAbstractBufferSetter {
  CAbstractBufferSetter() = default;
  CAbstractBufferSetter(const CAbstractBufferSetter&) = default;
  CAbstractBufferSetter& operator=(const CAbstractBufferSetter&) = default;
  virtual ~CAbstractBufferSetter();
  virtual CExpected<bool> set(CBuffer& buffer, const void* pInput, uint64_t size) const = 0;
};

// A buffer's value as text; options: count, then precision (int) and separator (const char*).
struct TQCORE_API CAbstractBufferStringIO {
  CAbstractBufferStringIO() = default;
  CAbstractBufferStringIO(const CAbstractBufferStringIO&) = default;
  CAbstractBufferStringIO& operator=(const CAbstractBufferStringIO&) = default;
  virtual ~CAbstractBufferStringIO();
  virtual std::string tostring(const CBuffer& buffer, int count, ...) const = 0;
  // Bytes a buffer needs to receive the value of a text (0: not written from text).
  virtual uint64_t buffersize(const std::string& text) const = 0;
  // Writes the value of a text into a buffer; false when the type is not written from text.
  virtual bool fillbuffer(const std::string& text, CBuffer& buffer) const = 0;
};

// Memory form of one type inside a property set's value block.
struct TQCORE_API CAbstractPropertyMemoryIO {
  CAbstractPropertyMemoryIO() = default;
  CAbstractPropertyMemoryIO(const CAbstractPropertyMemoryIO&) = default;
  CAbstractPropertyMemoryIO& operator=(const CAbstractPropertyMemoryIO&) = default;
  virtual ~CAbstractPropertyMemoryIO();
  // Block size of the value at pObject (0 when it cannot be encoded).
  virtual uint64_t size(const std::string& key, const void* pObject) const = 0;
  // Block size of a slot described by parameters only.
  virtual CExpected<uint64_t> memorysize(const std::string& key, const CProperties& params) const = 0;
  // Zero-fills a slot of exactly memorysize bytes and writes the type's header.
  virtual CExpected<uint64_t> initmemory(const std::string& key, const CProperties& params, void* pObject,
                                         uint64_t sz) const = 0;
  // Reads a value from a block into the native object at pObject.
  virtual CExpected<uint64_t> frommemory(void* pObject, const std::string& key, const void* pSource,
                                         uint64_t sz) const = 0;
  // Writes the native object at pObject into a block.
  virtual CExpected<uint64_t> tomemory(const void* pObject, const std::string& key, void* pDestination,
                                       uint64_t sz) const = 0;
};

// Text form of one type's property values.
struct TQCORE_API CAbstractPropertyStringIO {
  CAbstractPropertyStringIO() = default;
  CAbstractPropertyStringIO(const CAbstractPropertyStringIO&) = default;
  CAbstractPropertyStringIO& operator=(const CAbstractPropertyStringIO&) = default;
  virtual ~CAbstractPropertyStringIO();
  virtual CExpected<uint64_t> fromstring(CProperties& properties, const std::string& key, const std::string& text,
                                         const std::string& separator) const = 0;
  virtual CExpected<uint64_t> tostring(const CProperties& properties, const std::string& key,
                                       const std::string& options, std::string& out) const = 0;
};

class TQCORE_API CTypes {
 public:
  static const char* const kUNDEFINED;  // "undefined"
  static constexpr uint32_t kMAXTYPES = 16384;
  static constexpr uint32_t kNOT_FOUND = 0xFFFFFFFFu;

  template <typename T>
  static void RegisterTypeOf(const std::string& publicName) {
    RegisterType(publicName.c_str(), GetTypeNameHelper<T>::GetTypeName(), GetTypeIDHelper<T>::GetTypeID());
  }

  static void RegisterBufferGetter(const std::string& internalName, CAbstractBufferGetter* p);
  static void RegisterBufferSetter(const std::string& internalName, CAbstractBufferSetter* p);
  static void RegisterBufferStringIO(const std::string& internalName, CAbstractBufferStringIO* p);
  static void RegisterPropertyMemoryIO(const std::string& internalName, CAbstractPropertyMemoryIO* p);
  static void RegisterPropertyStringIO(const std::string& internalName, CAbstractPropertyStringIO* p);

  static uint32_t TypeIDForPublicType(const std::string& publicName);
  static uint32_t TypeIDForInternalType(const std::string& internalName);
  static const char* PublicTypeForTypeID(uint32_t id);
  static const char* InternalTypeForTypeID(uint32_t id);
  static const char* TypePublic(const char* internalName);
  static const char* TypeInternal(const char* publicName);
  static uint32_t TypeCRCForTypeID(uint32_t id);
  static bool Exists(const std::string& publicName);
  static uint64_t CountPublic();
  static uint64_t CountInternal();
  static void Enumerate(std::vector<std::string>& names);
  static void EnumerateInternal(std::vector<std::string>& names);

  static CAbstractBufferGetter* BufferGetter(uint32_t id);
  static CAbstractBufferSetter* BufferSetter(uint32_t id);
  static CAbstractBufferStringIO* BufferStringIO(uint32_t id);
  static CAbstractPropertyMemoryIO* PropertyMemoryIO(uint32_t id);
  static CAbstractPropertyStringIO* PropertyStringIO(uint32_t id);

  static void Print(FILE* stream);

 protected:
  static void RegisterType(const char* publicName, const char* internalName, unsigned int id);
  static bool ExistsInternal(const char* internalName);
  friend TQCORE_API void RegisterCoreTypes();
};

// The first public name registered for T, or "undefined".
template <typename T>
inline const char* GetPublicTypeName() {
  return CTypes::TypePublic(GetTypeNameHelper<T>::GetTypeName());
}

// Registers the core's built-in types 0 to 28, aliases and converters (runs once at load).
TQCORE_API void RegisterCoreTypes();

#define TQ_CORE_TYPE_ID(T, ID)                                          \
  template <>                                                           \
  struct GetTypeIDHelper<T> {                                           \
    static constexpr uint32_t kID = ID;                                 \
    static constexpr uint32_t GetTypeID() { return ID; }                \
  }

TQ_CORE_TYPE_ID(NIL, 0);
TQ_CORE_TYPE_ID(bool, 1);
TQ_CORE_TYPE_ID(uint64_t, 2);
TQ_CORE_TYPE_ID(int64_t, 3);
TQ_CORE_TYPE_ID(uint32_t, 4);
TQ_CORE_TYPE_ID(int32_t, 5);
TQ_CORE_TYPE_ID(uint16_t, 6);
TQ_CORE_TYPE_ID(int16_t, 7);
TQ_CORE_TYPE_ID(uint8_t, 8);
TQ_CORE_TYPE_ID(int8_t, 9);
TQ_CORE_TYPE_ID(float, 10);
TQ_CORE_TYPE_ID(double, 11);
TQ_CORE_TYPE_ID(std::string, 12);
TQ_CORE_TYPE_ID(CProperties, 13);
TQ_CORE_TYPE_ID(CPropertyCollection, 14);
TQ_CORE_TYPE_ID(CBuffer, 15);
TQ_CORE_TYPE_ID(std::vector<bool>, 16);
TQ_CORE_TYPE_ID(std::vector<uint64_t>, 17);
TQ_CORE_TYPE_ID(std::vector<int64_t>, 18);
TQ_CORE_TYPE_ID(std::vector<uint32_t>, 19);
TQ_CORE_TYPE_ID(std::vector<int32_t>, 20);
TQ_CORE_TYPE_ID(std::vector<uint16_t>, 21);
TQ_CORE_TYPE_ID(std::vector<int16_t>, 22);
TQ_CORE_TYPE_ID(std::vector<uint8_t>, 23);
TQ_CORE_TYPE_ID(std::vector<int8_t>, 24);
TQ_CORE_TYPE_ID(std::vector<float>, 25);
TQ_CORE_TYPE_ID(std::vector<double>, 26);
TQ_CORE_TYPE_ID(std::vector<std::string>, 27);
TQ_CORE_TYPE_ID(std::vector<CProperties>, 28);
TQ_CORE_TYPE_ID(std::vector<CBuffer>, 29);

}  // namespace tqcore
