#pragma once
// Exchange store: property sets passed between processes (or parts of one process) through a
// shared folder, referred to by a 64-bit key.
//
// Layout on disk: <working_dir>/_EXST_/<region>/<data item>, each item a binary property file.
// Regions and items are named by 32-bit handles, the CRC (seed 0x88899091) of their folder or
// file path text, so every process that uses the same root text computes the same handles and
// learns about the other's items by scanning the folder (detect). A key is
// region handle * 2^32 + data handle. The store never deletes anything on disk.
//
// Names are one path component: an empty name, "." and "..", and names holding "/", "\" or
// a NUL are refused, so nothing is ever written outside the store's folder. Folders the store
// creates are private to the user (0700). A new path whose handle is taken by another path of
// the same kind is refused rather than made an alias of the other.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>
#include "core_expected.h"
#include "core_export.h"
#include "core_service.h"

namespace tqcore {

class CExchangeItem;
class CProperties;

class TQCORE_API CCSExchangeStore : public CCoreService {
 public:
  using RegionCallback = std::function<void(const uint32_t&)>;
  using DataCallback = std::function<void(const uint32_t&)>;
  // Creator of an exchange item: region handle, name, a word of the caller's and the set that
  // drives the item.
  using Creator =
      std::function<CExpected<bool>(const uint32_t&, const std::string&, const uint32_t&, const CProperties&)>;

  static constexpr uint32_t kINVALID_REGION_HANDLE = 0;
  static constexpr uint32_t kINVALID_DATA_HANDLE = 0;
  // Seed of the handle CRC over a path text.
  static constexpr uint32_t kHANDLE_SEED = 0x88899091u;

  // Reads system.tmp (default ".") and the global working_dir (default: that text) once;
  // creates the root folder when it is missing.
  CCSExchangeStore();
  ~CCSExchangeStore() override;
  CCSExchangeStore(const CCSExchangeStore&) = delete;
  CCSExchangeStore& operator=(const CCSExchangeStore&) = delete;

  static const char* Type() { return "tqcore::CCSExchangeStore"; }
  const char* type() const override { return Type(); }

  // Forgets every region and item (the creator table and the disk stay).
  virtual void reset();
  // Registers every region folder and item file found under the root folder.
  virtual CExpected<bool> detect();
  virtual CExpected<uint32_t> regionCreate(const std::string& name);
  virtual CExpected<bool> regionDestroy(const uint32_t& region);
  virtual void regionEnumerate(const RegionCallback& callback);
  // The region is registered and its folder exists; a registered region whose folder is gone
  // is dropped.
  virtual bool containsRegion(const std::string& name) const;
  // The region's name (valid until the region is dropped), or null.
  virtual const char* regionName(const uint32_t& region) const;
  virtual CExpected<uint32_t> regionHandle(const std::string& name) const;
  virtual CExpected<CExchangeItem*> dataCreate(const uint32_t& region, const std::string& name,
                                               const std::string& type, const CProperties& properties);
  // Registers an item of a region (no file is made until the first propertiesWrite).
  virtual CExpected<uint32_t> dataCreate(const uint32_t& region, const std::string& name);
  virtual bool containsData(const std::string& name) const;
  virtual const char* dataName(const uint32_t& data) const;
  virtual uint64_t uniqueKeyForData(const uint32_t& data);
  virtual CExpected<bool> dataDestroy(const uint32_t& region, const uint32_t& data);
  virtual void dataEnumerate(const DataCallback& callback);
  virtual CExpected<uint64_t> dataWrite(const uint32_t& data, CExchangeItem& item);
  // Writes the set as the item's file (replacing an earlier one); 0 on success.
  virtual CExpected<uint64_t> propertiesWrite(const uint32_t& data, const CProperties& set);
  virtual CExpected<uint64_t> dataRead(const uint32_t& data, CExchangeItem& item);
  virtual CExpected<uint64_t> propertiesRead(const uint32_t& data, CProperties& set);
  virtual CExpected<uint64_t> dataFlush(const uint32_t& data);

  // Rescans the folder and splits a key into (region handle, data handle), unchecked.
  std::pair<uint32_t, uint32_t> resolveUniqueKey(uint64_t key);
  CExpected<bool> exchangeItemCreatorRegister(const std::string& type, const Creator& creator);
  // Appends the registered exchange-item types in ascending order.
  void enumerateExchangeItemTypes(std::vector<std::string>& types) const;

  // The root folder path fixed at construction.
  const std::string& rootFolder() const;
  // The region a registered item belongs to, kINVALID_REGION_HANDLE when unknown.
  uint32_t regionOfData(const uint32_t& data) const;
  // A name the store accepts for a region or an item: one non-empty path component.
  static bool IsValidName(const std::string& name);

  struct Impl;

 private:
  Impl* m_pImpl;
};

}  // namespace tqcore
