#pragma once
// Facades over a property collection: the accessor builds property paths key by key (one
// pending path per calling thread), keeps an error handler and forwards the collection-wide
// operations; the reader looks properties up for reading.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core_expected.h"
#include "core_export.h"
#include "core_property_collection.h"

namespace tqcore {

class CAbstractProperty;
class CProperties;

class TQCORE_API CPropertyAccessor {
 public:
  using ErrorHandler = std::function<void(const std::string& path, const CError& error)>;

  CPropertyAccessor();
  explicit CPropertyAccessor(CPropertyCollection& pc);
  explicit CPropertyAccessor(const CPropertyCollection& pc);
  ~CPropertyAccessor();
  CPropertyAccessor(const CPropertyAccessor&) = delete;
  CPropertyAccessor& operator=(const CPropertyAccessor&) = delete;

  void setPropertyCollection(CPropertyCollection& pc);
  void setPropertyCollection(const CPropertyCollection& pc);
  // Set before the accessor is shared between threads.
  void setErrorHandler(const ErrorHandler& handler) const;
  // Appends key to the calling thread's pending path.
  CPropertyAccessor& operator[](const std::string& key);
  const CPropertyAccessor& operator[](const std::string& key) const;
  // Drops the calling thread's pending path.
  void reset() const;

  bool contains(const std::string& name) const;
  CExpected<bool> dump(const std::string& prefix, const CProperties& props) const;
  void enumerate(const CPropertyCollection::EnumerateCallback& fn);
  CExpected<bool> registerChangeCB(const std::vector<std::string>& names, const CPropertyCollection::ChangeCallback& cb);
  CExpected<uint64_t> setFromProperties(const CProperties& props, const std::string& key, const std::string& path);
  CExpected<uint64_t> setToProperties(CProperties& props, const std::string& path, const std::string& key) const;
  // count optional arguments: integer option (unsigned int), separator (const char*).
  std::string stringOf(const std::string& name, int count, ...) const;

 protected:
  // The calling thread's pending keys joined with "/"; the list is emptied.
  std::string askFor() const;
  ErrorHandler eh() const;
  CPropertyCollection* pc();
  const CPropertyCollection* pc() const;

 private:
  struct Impl;
  Impl* m_pImpl;
};

class TQCORE_API CPropertyReader {
 public:
  explicit CPropertyReader(const CPropertyCollection& pc);
  ~CPropertyReader();
  CPropertyReader(const CPropertyReader&) = delete;
  CPropertyReader& operator=(const CPropertyReader&) = delete;

 protected:
  // The property, or null with an error-level log line.
  const CAbstractProperty* property(const std::string& name, const std::string& unused) const;

 private:
  struct Impl;
  Impl* m_pImpl;
};

}  // namespace tqcore
