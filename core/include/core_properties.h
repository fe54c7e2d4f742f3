#pragma once
// The property set: named values, each an opaque position-independent byte block tagged with
// a type id of the type registry. Typed reading and writing go through PGet/PSet
// (core_property_io.h); the set itself only stores blocks, sizes and type ids.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core_expected.h"
#include "core_export.h"

namespace tqcore {

template <typename T>
class CPropertyGetter;
template <typename T>
class CPropertySetter;
template <typename T>
class CPropertyMemoryIO;
template <typename T>
class CPropertyMemoryIOVector;
class CCSSerDesProperties;
struct CPropertyAccessHelper;
class CPropertyCollection;

using CPropertyErrorHandler = std::function<void(const std::string& key, const CError& error)>;

class TQCORE_API CProperties {
 public:
  enum OpaqueMode : uint32_t { kOWNERSHIP_GIVEN = 0, kOWNERSHIP_KEPT = 1 };
  static constexpr uint32_t kINVALID_ID = 0;

  CProperties();
  explicit CProperties(uint64_t szExpectedCount);
  explicit CProperties(const std::map<std::string, std::string>& values);
  explicit CProperties(const std::unordered_map<std::string, std::string>& values);
  CProperties(const CProperties& other);
  CProperties(CProperties&& other) noexcept;
  ~CProperties();
  CProperties& operator=(const CProperties& other);
  CProperties& operator=(CProperties&& other) noexcept;

  // Copies every entry of source into destination (second's value wins on equal keys).
  static CExpected<bool> Copy(const CProperties& source, CProperties& destination);
  static CExpected<CProperties> Merge(const CProperties& first, const CProperties& second);
  // Copy from other; the number of entries afterwards.
  CExpected<uint64_t> update(const CProperties& other);
  void clear();
  CExpected<bool> erase(const std::string& key);

  bool contains(const std::string& key) const;
  CExpected<uint32_t> typeFor(const std::string& key) const;
  uint64_t keyCount() const;
  bool isEmpty() const;
  uint64_t totalSizeInBytes() const;
  uint32_t id() const;
  void setID(const uint32_t& id);
  // (key, type id) sorted by key bytes; empty keys skipped with a console note.
  uint64_t keys(std::vector<std::pair<std::string, uint32_t>>& out) const;
  // Same order, with the internal type name of each type id.
  uint64_t keys(std::vector<std::pair<std::string, std::string>>& out) const;
  uint64_t unorderedKeys(std::vector<std::pair<std::string, uint32_t>>& out) const;
  // The value as text; count optional arguments: precision (unsigned), separator (const char*).
  std::string stringOf(const std::string& key, int count, ...) const;

  // Text form (defined with the text converters).
  static CExpected<CProperties> Load(const std::string& path);
  static CExpected<bool> Save(const CProperties& properties, const std::string& path, bool withTypes);
  static CExpected<CProperties> LoadEx(const std::string& path, const std::string& format);
  static CExpected<bool> SaveEx(const CProperties& properties, const std::string& path, const std::string& format);
  CExpected<bool> setPropertyFromDescriptor(const std::string& descriptor, const std::string& separator);
  CExpected<bool> setPropertyFromDescriptor(const std::string& key, const std::string& publicType,
                                            const std::string& value, const std::string& separator);
  std::string descriptorForProperty(const std::string& key, uint32_t precision, const std::string& separator) const;
  void dump(uint32_t precision) const;

 protected:
  // Block protocol of the typed writers, the binary loader and the collections.
  void* allocate(const std::string& key, uint64_t size);
  void free(const std::string& key, uint64_t size);
  void setProperty(const char* key, uint64_t keyLength, uint32_t typeID, const void* pBlock, uint64_t size,
                   OpaqueMode mode);
  void setProperty(const char* key, uint64_t keyLength, uint32_t typeID, void* pBlock, uint64_t size,
                   OpaqueMode mode);
  std::tuple<uint32_t, const void*, uint64_t> opaqueConstTupleFor(const char* pStrPN, uint64_t szKeySz) const;
  std::tuple<uint32_t, void*, uint64_t> opaqueTupleFor(const char* pStrPN, uint64_t szKeySz);
  std::pair<uint32_t, const void*> opaquePointerFor(const char* pStrPN, uint64_t szKeySz) const;
  std::pair<uint32_t, void*> opaquePointerFor(const char* pStrPN, uint64_t szKeySz);
  uint64_t opaquePointerSizeFor(const char* pStrPN, uint64_t szKeySz) const;
  // A writer that obtained pBlock with allocate but cannot complete the value gives it back:
  // a fresh block is returned to the memory service, a reused block stays the entry's, and an
  // entry whose old block was already given back is removed, so no entry points to freed
  // memory and no block is left without an owner.
  void abandon(const std::string& key, void* pBlock, uint64_t size);

  template <typename T>
  friend class CPropertyGetter;
  template <typename T>
  friend class CPropertySetter;
  friend class CCSSerDesProperties;
  friend struct CPropertyAccessHelper;
  friend class CPropertyCollection;

 public:
  struct Impl;

 private:
  Impl* m_pImpl;
};

// Mix-in giving an object a (non-owned) property set.
class TQCORE_API IHasProperties {
 public:
  IHasProperties() = default;
  explicit IHasProperties(CProperties* pProperties) : m_pProperties(pProperties) {}
  IHasProperties(const IHasProperties&) = default;
  IHasProperties& operator=(const IHasProperties&) = default;
  ~IHasProperties() { m_pProperties = nullptr; }

  CProperties properties() const;
  std::string property(const std::string& key) const;
  void set(const std::string& key, const std::string& text,
           const std::unordered_map<std::string, const char*>& companions);

 protected:
  void setProperties(CProperties* pProperties) { m_pProperties = pProperties; }

 private:
  CProperties* m_pProperties = nullptr;
};

}  // namespace tqcore
