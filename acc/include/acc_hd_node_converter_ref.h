#pragma once
// tqacc::CHDNodeConverterRef: the move-only handle that owns one node converter, made by the
// first registered factory that accepts a path. Every conversion made through a handle is
// counted in one process-wide account, printed to standard error when the core notifier
// delivers "NODE-CONVERTER-DUMP".
#include <cstdint>
#include <future>
#include <string>
#include <vector>

#include "acc_export.h"
#include "acc_hd_node_converter.h"
#include "acc_hd_object_ref.h"
#include "core_expected.h"

namespace tqcore {
class CProperties;
}

namespace tqacc {

class CCSHDNodeConverterFactoryRegistry;
extern template class TQACC_API CHDObjectRef<CHDNodeConverter, CCSHDNodeConverterFactoryRegistry>;

class TQACC_API CHDNodeConverterRef : public CHDObjectRef<CHDNodeConverter, CCSHDNodeConverterFactoryRegistry> {
 public:
  // A NIL handle; the first one made in the process subscribes the account's dump (when a
  // notifier service exists).
  CHDNodeConverterRef();
  CHDNodeConverterRef(CHDNodeConverterRef&&) noexcept = default;
  CHDNodeConverterRef& operator=(CHDNodeConverterRef&&) noexcept = default;

  // A handle on a new converter for the file; NIL (with a logged error) when no factory takes it.
  static CHDNodeConverterRef Create(const char* pStrFSPath, const char* pStrDataType, const tqcore::CProperties& pro);

  // Converts one node and counts it; the converter's error unchanged.
  tqcore::CExpected<bool> convert(const char* pStrHDNodePath, const char* output, const char* options);
  // The same on a worker thread ("AsyncConverter"); false when the conversion failed (logged).
  // The handle must stay alive and in place until the future is ready.
  std::future<bool> asyncConvert(const char* pStrHDNodePath, const char* output, const char* options);
  // The image of a converted node.
  tqcore::CExpected<CImage2D> imageOf(const char* pStrHDNodePath, const char* output);

  std::string filename() const;
  std::string resourceName() const;
  std::string type() const;
  std::vector<std::string> supportedFileTypes() const;
  uint32_t id() const;

 protected:
  explicit CHDNodeConverterRef(CHDNodeConverter* pO);
};

}  // namespace tqacc
