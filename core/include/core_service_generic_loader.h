#pragma once
// Finds, validates, loads and unloads plug-in libraries. A plug-in exports two C entry points
// without arguments and result, an init entry called once when it is loaded and a teardown
// entry called when it is unloaded; their names come with every call (DSO), so one loader
// class serves every kind of plug-in. Owners keep their instance as a member and call it
// from one thread; the loader takes no lock.
#include <set>
#include <string>
#include <utility>
#include <vector>
#include "core_expected.h"
#include "core_export.h"
#include "core_service.h"

namespace tqcore {

class TQCORE_API CCSGenericLoader : public CCoreService {
 public:
  struct DSO {
    std::string strInitSymbol;
    std::string strTeardownSymbol;
  };

  CCSGenericLoader();
  // Drops the tables only: no teardown entry runs and no library is closed, so every
  // plug-in and what it registered stays in place until the process ends.
  ~CCSGenericLoader() override;
  CCSGenericLoader(const CCSGenericLoader&) = delete;
  CCSGenericLoader& operator=(const CCSGenericLoader&) = delete;

  static const char* Type() { return "tqcore::CCSGenericLoader"; }
  const char* type() const override { return Type(); }

  // Loads every plug-in of the folder whose file name starts with one of the prefixes and
  // ends in ".so", in ascending byte order of the names. Only regular files are taken (no
  // links, no folders). exclude wins over include; an empty include set takes every name.
  // A module that fails is logged and skipped; only a folder that cannot be opened fails.
  CExpected<bool> scanPath(const std::string& strFolder, const std::vector<std::string>& prefixes, const DSO& dso,
                           const std::set<std::string>& include, const std::set<std::string>& exclude);
  // Opens the library and resolves both entries; the library stays open and validated.
  CExpected<bool> isValidModule(const std::string& strPath, const DSO& dso);
  // Turns a validated module into a loaded one and calls its init entry.
  CExpected<bool> loadModule(const std::string& strPath, const DSO& dso);
  // Calls the teardown entry and closes the library.
  CExpected<bool> unloadModule(const std::string& strPath);
  bool isLoaded(const std::string& strPath) const;
  // Appends (path, DSO) per loaded module in ascending path order; out is not cleared.
  void enumerate(std::vector<std::pair<std::string, DSO>>& out) const;

 private:
  struct Impl;
  Impl* m_pImpl;
};

}  // namespace tqcore
