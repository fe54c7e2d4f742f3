#pragma once
// The process-wide configuration: the installation's folders (system.root ... system.common,
// user.path) computed from TQ_ORVANTIS_ROOT, the executable's place and the home folder, with
// configuration files in the property text form merged over them and %NAME% / ${NAME}
// references to environment variables expanded in every string value.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>
#include "core_export.h"
#include "core_properties.h"
#include "core_property_io.h"
#include "core_service.h"

namespace tqcore {

class TQCORE_API CCSConfiguration : public CCoreService {
 public:
  CCSConfiguration();
  ~CCSConfiguration() override;
  CCSConfiguration(const CCSConfiguration&) = delete;
  CCSConfiguration& operator=(const CCSConfiguration&) = delete;

  static const char* Type() { return "tqcore::CCSConfiguration"; }
  const char* type() const override { return Type(); }

  virtual bool isStandardFilesystemLayout() const;
  // Applies the system defaults, then merges the file over them. False (defaults in place,
  // the earlier set kept otherwise) for an empty path or a file that cannot be read or that
  // gives a system key another type than text.
  virtual bool load(const std::string& path);
  // Loads fileName from the folder named by each key in turn; true when one loaded.
  virtual bool searchAndLoad(const std::string& fileName, const std::vector<std::string>& folderKeys);
  virtual bool contains(const std::string& key) const;
  virtual void enumerateKeys(const std::function<void(const std::string& key)>& visitor);

  template <typename T>
  T get(const std::string& key, const T& fallback, const CPropertyErrorHandler& onError = nullptr) {
    trackRequestForKey(key, 'R');
    return PGet<T>(properties(), key, fallback, onError);
  }
  template <typename T>
  void set(const std::string& key, const T& value, const CPropertyErrorHandler& onError = nullptr) {
    trackRequestForKey(key, 'W');
    CExpected<uint64_t> result = PSet<T>(properties(), key, value);
    if (!result.isError()) return;
    const CError error = result.error();
    if (onError) onError(key, error);
  }

 protected:
  // Expansion of one value: each %NAME% or ${NAME} whose NAME is a variable name becomes
  // the variable's value, or root when it is unset or empty. Replacement text is searched
  // again, with a bounded number of replacements, so a self-referencing variable ends.
  static std::string ExpandEnvironmentReferences(const std::string& value, const std::string& root);
  virtual void trackRequestForKey(const std::string& key, unsigned char mode);
  CProperties& properties();
  const CProperties& properties() const;

 private:
  struct Impl;
  Impl* m_pImpl;
};

}  // namespace tqcore
