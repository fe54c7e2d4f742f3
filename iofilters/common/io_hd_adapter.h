#pragma once
// Single-image hierarchical-data adapter: lets a raster reader plug-in present its files to the
// hierarchical-data framework as one root group (the image's properties as attributes, nested
// property sets as groups) and one dataset per image or layer ("IMG", "IMG-000" ...), and turn
// those datasets back into images, all converters of one file sharing one load of it.
//
// The adapter's sources are compiled into every reader plug-in; each plug-in defines its
// member once (AdapterMember below) and names the four classes in its own namespace, e.g.
//   namespace tqiopnghd { using CHDInspectorFactoryPNG = tqiohd::CInspectorFactory; ... }
// Everything the members differ in is a value of SAdapterMember.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "acc_hd_inspector.h"
#include "acc_hd_node_converter.h"
#include "acc_image2d.h"
#include "core_expected.h"

namespace tqiohd {

struct SAdapterMember {
  const char* format;                   // type() of all four classes: "TIFF", "J2K", ...
  std::vector<std::string> extensions;  // accepted extensions, exact and in order: "tif", ...
  const char* consoleWords;             // first words of the console lines: "IO TIFF"
  const char* tagPrefix;                // tag form: only keys with this prefix, reported without it;
                                        // nullptr: plain form, every property
  bool filenameRequired;                // node-converter factory: "filename" must be given
  // Attributes the inspector adds to (or overwrites in) the reported property set.
  std::vector<std::pair<std::string, std::string>> fixedAttributes;
  // Layout the inspector sets on a loaded multi-layer image before examining it (nullptr:
  // none, the image's own).
  const char* layeredLayout;
  // Trace module prefix ("io_tiff") and the qualified class names used in trace scopes.
  const char* modulePrefix;
  const char* inspectorClass;          // "tqiotiffhd::CTiffHDInspectorSO"
  const char* converterFactoryClass;   // "tqiotiffhd::CHDNCFactoryTIFF"
  const char* converterClass;          // "tqiotiffhd::CTiffHDNodeConverterSO"
};

// The member of the plug-in this adapter is compiled into (defined by the plug-in).
const SAdapterMember& AdapterMember();

// The extension rule of both factories: the text after the last "." (the whole path without
// one) equals one of the member's extensions.
bool IsSupportedPath(const std::string& path);

class CInspectorFactory : public tqacc::CHDInspectorFactory {
 public:
  std::string name() override;
  bool accepts(const std::string& path) override;
  tqacc::CHDInspector* create(const tqcore::CProperties& properties) override;
  void destroy(tqacc::CHDInspector* pObject) override;
};

class CInspector : public tqacc::CHDInspector {
 public:
  explicit CInspector(tqacc::CHDInspectorFactory* pFactory) : tqacc::CHDInspector(pFactory) {}
  std::string type() override;
  std::vector<std::string> supportedFileTypes() override;
  tqcore::CExpected<bool> inspect(const char* path,
                                  const std::function<bool(const tqacc::SHierarchyDataNode&)>& callback) override;
  // The walks of one loaded image, open to the tests: group (with attributes and nested
  // groups) and dataset steps.
  static tqcore::CExpected<bool> InspectGroup(const tqcore::CProperties& properties,
                                              const std::function<bool(const tqacc::SHierarchyDataNode&)>& callback,
                                              const std::string& path);
  static tqcore::CExpected<bool> InspectDataset(const tqacc::CImage2D::Info& info,
                                                const std::function<bool(const tqacc::SHierarchyDataNode&)>& callback,
                                                const std::string& name);
};

class CNodeConverterFactory : public tqacc::CHDNodeConverterFactory {
 public:
  std::string name() override;
  bool accepts(const std::string& path) override;
  tqacc::CHDNodeConverter* create(const tqcore::CProperties& properties) override;
  void destroy(tqacc::CHDNodeConverter* pObject) override;
};

class CNodeConverter : public tqacc::CHDNodeConverter {
 public:
  CNodeConverter(tqacc::CHDNodeConverterFactory* pFactory, const char* pStrFN);
  ~CNodeConverter() override;
  CNodeConverter(const CNodeConverter&) = delete;
  CNodeConverter& operator=(const CNodeConverter&) = delete;
  std::string type() override;
  std::vector<std::string> supportedFileTypes() override;
  std::string filename() override;
  std::string resourceName() override;
  tqcore::CExpected<bool> convert(const char* pStrDS, const char* output, const char* mode) override;
  tqcore::CExpected<tqacc::CImage2D> imageOf(const char* pStrDS, const char* second) override;

 private:
  struct Impl;
  Impl* m_pImpl = nullptr;
};

// What the shared loads did in this plug-in (for tests): files loaded by converters, and
// whether a file's control block is registered.
uint64_t ConverterLoadCount();
bool HasControlBlock(const std::string& fileName);

}  // namespace tqiohd
