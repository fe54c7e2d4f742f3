#pragma once
// One property of a property collection, seen without the image layout: identity, name,
// public type, sizes, and virtual access to its descriptor and value memory.
#include <cstdint>
#include <string>

#include "core_export.h"
#include "core_property_collection_types.h"

namespace tqcore {

class TQCORE_API CAbstractProperty {
 public:
  static constexpr uint32_t kINVALID_ID = 0;

  CAbstractProperty();
  CAbstractProperty(const std::string& name, const std::string& type);
  CAbstractProperty(const CAbstractProperty& other);
  CAbstractProperty(CAbstractProperty&& other) noexcept;
  CAbstractProperty& operator=(const CAbstractProperty& other);
  CAbstractProperty& operator=(CAbstractProperty&& other) noexcept;
  virtual ~CAbstractProperty();

  // True when the property is bound to value memory of an image.
  virtual bool isBinding() const = 0;
  virtual bool isArray() const = 0;
  virtual void* address() = 0;
  virtual const void* address() const = 0;
  // The property's descriptor inside the image, or null.
  virtual const CPropertyCollectionTypes::CPD* descriptor() const = 0;

  uint32_t id() const;
  std::string name() const;
  std::string type() const;
  uint64_t sizeInBytes() const;
  uint64_t maxSizeInBytes() const;

 protected:
  void setID(uint32_t id);
  void setName(const std::string& name);
  void setType(const std::string& type);
  void setSize(uint64_t size);
  void setMaxSize(uint64_t size);
  friend class CPropertyCollection;

 private:
  struct Impl;
  Impl* m_pImpl;
};

}  // namespace tqcore
