#pragma once
// The live view of a property-collection image: attaches in place to an image that lies in
// memory owned by someone else (heap, buffer, shared memory), gives every property and nested
// collection a full path, reads and writes values in place, moves them to and from property
// sets and calls change callbacks when a value is set.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core_expected.h"
#include "core_export.h"

namespace tqcore {

class CAbstractProperty;
class CBuffer;
class CProperties;
class CPropertyAccessor;
class CPropertyReader;
class CPropertyWriter;

class TQCORE_API CPropertyCollection {
 public:
  using ChangeCallback = std::function<void(const std::string& path)>;
  using EnumerateCallback = std::function<bool(const std::string& path, const CAbstractProperty& property)>;

  // Attaches to the buffer's whole capacity.
  CPropertyCollection(CBuffer& buffer, CPropertyCollection* pParent);
  // Attaches to size bytes at memory; an image that does not attach is a bug report (check an
  // image of unknown origin first with CPropertyCollectionMaker::Validate or Attach).
  CPropertyCollection(void* pMemory, uint64_t size, CPropertyCollection* pParent);
  ~CPropertyCollection();
  CPropertyCollection(const CPropertyCollection&) = delete;
  CPropertyCollection& operator=(const CPropertyCollection&) = delete;

  bool isNIL() const;
  // True for the full path of a plain property of this collection or any nested one.
  bool contains(const std::string& path) const;
  // Every property in ascending path order; fn's result does not stop the walk.
  void enumerate(const EnumerateCallback& fn) const;
  std::string treePath() const;
  // Registers cb for each pattern (ECMAScript, searched anywhere in the path of a value set
  // through this collection). Patterns are compiled here: an invalid one is an error and
  // nothing is registered.
  CExpected<bool> registerChangeCB(const std::vector<std::string>& patterns, const ChangeCallback& cb);

 protected:
  CExpected<CAbstractProperty*> property(const std::string& path);
  CExpected<const CAbstractProperty*> property(const std::string& path) const;
  // Copies the value under key in props into the property path (empty: key); bytes copied.
  // A failure leaves the image unchanged.
  CExpected<uint64_t> setFromProperties(const CProperties& props, const std::string& key, const std::string& path);
  // Copies the value of the property path into props under key (empty: path); bytes copied.
  CExpected<uint64_t> setToProperties(CProperties& props, const std::string& path, const std::string& key) const;
  // The value as text; count optional arguments: precision (unsigned int), separator (const char*).
  std::string stringOf(const std::string& path, int count, ...) const;
  CExpected<bool> dump(const std::string& prefix, const CProperties& props) const;
  void acquire();
  void release();
  void notifySet(const std::string& path);

  friend class CPropertyAccessor;
  friend class CPropertyReader;
  friend class CPropertyWriter;

 private:
  struct Nested {};
  // A nested collection, attached by its parent so that its errors reach the parent's attach.
  CPropertyCollection(CPropertyCollection* pParent, Nested);
  std::string stringOfArgs(const std::string& path, unsigned int number, const char* separator) const;

  struct Impl;
  Impl* m_pImpl;
};

}  // namespace tqcore
