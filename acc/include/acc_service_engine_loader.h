#pragma once
// tqacc::CCSEngineLoader: the root service of the acceleration library. Constructing one
// builds every acceleration service and registers it with the core service manager under its
// type name; the loader then finds the acceleration plug-ins under the configured plug-in root
// ("system.plugins", folders "engines", "iofilters" and "services") and loads them. A plug-in
// is a shared library whose name starts with "tq_orvantis_cs", "tq_orvantis_en" or
// "tq_orvantis_io", ends in ".so" and exports the C entries tq_acc_plugin_init and
// tq_acc_plugin_teardown (no arguments, no result). Plug-ins stay loaded until an explicit
// unload or the end of the process. No lock: callers use a loader from one thread at a time.
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "acc_export.h"
#include "core_expected.h"
#include "core_service.h"
#include "core_service_generic_loader.h"

namespace tqacc {

class TQACC_API CCSEngineLoader : public tqcore::CCoreService {
 public:
  using ModuleList = std::vector<std::pair<std::string, tqcore::CCSGenericLoader::DSO>>;

  CCSEngineLoader();
  ~CCSEngineLoader() override;
  CCSEngineLoader(const CCSEngineLoader&) = delete;
  CCSEngineLoader& operator=(const CCSEngineLoader&) = delete;

  static const char* Type() { return "tqacc::CCSEngineLoader"; }
  const char* type() const override { return Type(); }

  // Stores a copy of the callback under "tq_orvantis_" + name unless that key holds one; the
  // table is one per process, shared by every loader. A plug-in calls it from its init entry.
  static void RegisterUnloadCallback(const std::string& name, const std::function<void()>& callback);

  // Appends one (path, description) pair per loaded module in ascending path order.
  void enumerate(ModuleList& modules) const;
  tqcore::CExpected<bool> isValidEngine(const std::string& path);
  tqcore::CExpected<bool> loadEngine(const std::string& path);
  tqcore::CExpected<bool> scanPath(const std::string& folder, const std::set<std::string>& include,
                                   const std::set<std::string>& exclude);
  // Scans "engines", "iofilters" and "services" under "system.plugins" (default "."); a folder
  // that cannot be read does not stop the next one.
  void scanSystemDefaultPaths(const std::set<std::string>& include, const std::set<std::string>& exclude);
  // Runs the module's unload callback (found by the file name's stem), then its teardown entry,
  // and closes the library. The callback runs, and is dropped, even when the module is not loaded.
  tqcore::CExpected<bool> unloadEngine(const std::string& path);
  // Resets the scripting engine, then unloads every module; one error lists every failure.
  tqcore::CExpected<bool> unloadAllEngines();

 private:
  struct Impl;
  Impl* m_pImpl;
};

}  // namespace tqacc
