#pragma once
// tqacc::CHDInspectorRef: the move-only handle that owns one inspector, made by the first
// registered factory that accepts a path and given back to that factory when released.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "acc_export.h"
#include "acc_hd_inspector.h"
#include "acc_hd_object_ref.h"
#include "core_expected.h"

namespace tqcore {
class CProperties;
}

namespace tqacc {

class CCSHDInspectorFactoryRegistry;
extern template class TQACC_API CHDObjectRef<CHDInspector, CCSHDInspectorFactoryRegistry>;

class TQACC_API CHDInspectorRef : public CHDObjectRef<CHDInspector, CCSHDInspectorFactoryRegistry> {
 public:
  CHDInspectorRef() = default;
  CHDInspectorRef(CHDInspectorRef&&) noexcept = default;
  CHDInspectorRef& operator=(CHDInspectorRef&&) noexcept = default;

  // A handle on a new inspector for the path; NIL (with a logged error) when no factory takes
  // the path or the factory fails. pStrDataType may be null.
  static CHDInspectorRef Create(const char* pStrFSPath, const char* pStrDataType, const tqcore::CProperties& pro);
  // Always the error "Not implemented yet"; paths is left untouched.
  static tqcore::CExpected<uint64_t> GetDatasetPaths(const char* path, std::vector<std::string>& paths);

  // What the inspector's inspect returns; a NIL handle is the bug "Object is NIL".
  tqcore::CExpected<bool> inspect(const char* path, const std::function<bool(const SHierarchyDataNode&)>& callback);

  uint32_t id() const;
  std::string type();
  std::vector<std::string> supportedFileTypes() const;
  std::vector<std::string> supportedDirTypes() const;

 protected:
  explicit CHDInspectorRef(CHDInspector* pI);
  // Gives the inspector back to its factory; the handle is NIL afterwards.
};

}  // namespace tqacc
