#pragma once
// tqacc::CHDLoaderRef: the handle (a 32-bit id in the HD-loader registry, 0 for NIL) through
// which the system opens, finds, queries and closes hierarchical files. Copies reach the same
// loader; nothing tells them when it is unloaded (a stale handle's queries are the bug
// "Loader does not exist"). Besides the handle, the static loading API and the process-wide
// lists of the file and directory types that reader plug-ins declare.
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "acc_export.h"
#include "acc_hd_loader.h"
#include "core_array.h"
#include "core_const_text.h"
#include "core_expected.h"

namespace tqcore {
class CProperties;
}

namespace tqacc {

template <typename T>
struct CHDAttributeGetterHelper;

class TQACC_API CHDLoaderRef {
 public:
  // How a node's value is stored.
  struct AttributeInfo {
    uint64_t szSizeInBytes = 0;
    uint64_t szRank = 0;
    uint64_t szCount = 0;
    uint64_t szItemSize = 0;  // szSizeInBytes / szCount (/ 1 when szCount is 0)
    uint64_t szDims[64] = {};
  };
  using Tuple = std::tuple<std::string, std::string, std::string>;
  using FormatArray = tqcore::CArray<tqcore::CConstText, 256>;

  CHDLoaderRef() = default;
  explicit CHDLoaderRef(uint32_t id) : m_uiID(id) {}
  CHDLoaderRef(const CHDLoaderRef&) = default;
  CHDLoaderRef(CHDLoaderRef&& oth) noexcept : m_uiID(oth.m_uiID) {}
  CHDLoaderRef& operator=(const CHDLoaderRef&) = default;
  CHDLoaderRef& operator=(CHDLoaderRef&& oth) noexcept {
    m_uiID = oth.m_uiID;
    return *this;
  }
  ~CHDLoaderRef() = default;

  uint32_t id() const { return m_uiID; }
  bool isNIL() const { return CHDLoader::kINVALID_ID == m_uiID; }

  // Opens the file into a new loader, registered under a new id and under path as its name.
  static tqcore::CExpected<CHDLoaderRef> Load(const std::string& path, CHDLoader::DatasetModeLoad mode,
                                              const CHDLoader::ProgressFn& progress);
  // Loads the file DEFERRED, then every dataset as an image into mapOut (EXPORTED or MEMORY).
  static tqcore::CExpected<CHDLoaderRef> SequentialLoad(const std::string& path, std::map<std::string, CImage2D>& mapOut,
                                                        CHDLoader::DatasetModeLoad mode,
                                                        const CHDLoader::ProgressFn& progress);
  // One dataset of a file as an image, written to outputPath (in memory when it is empty).
  static tqcore::CExpected<CImage2D> Dataset(const std::string& path, const std::string& dataset,
                                             const std::string& outputPath);

  static void RegisterFileTypes(const std::vector<std::string>& types);
  static void RegisterDirTypes(const std::vector<std::string>& types);
  static void UnregisterFileTypes(const std::vector<std::string>& types);
  static void UnregisterDirTypes(const std::vector<std::string>& types);
  static bool IsFormatFileSupported(const std::string& type);
  static bool IsFormatDirSupported(const std::string& type);
  // Views of the registered types (valid while the list is unchanged); at most 256.
  static uint64_t SupportedFileFormats(FormatArray& out);
  static uint64_t SupportedDirFormats(FormatArray& out);

  // Unregisters the loader (and its name) and makes this handle NIL; other copies go stale.
  void unload();

  std::string filename() const;
  const tqcore::CProperties& properties() const;
  CHDLoader::Stats stats() const;
  bool contains(const std::string& key) const;
  void groups(std::vector<std::string>& out) const;
  void datasets(std::vector<std::string>& out) const;
  void attributes(const std::string& path, std::vector<std::string>& out) const;
  std::string description(const std::string& key) const;
  std::pair<std::string, std::string> nodePathAndNameFor(const std::string& key) const;
  std::string keyMapper() const;
  std::string keyNodeDesc() const;
  tqcore::CExpected<bool> keyMapperInstall(const std::string& file);
  tqcore::CExpected<bool> keyNodeDescInstall(const std::string& file);
  void keyMapperReset();
  void keyNodeDescReset();
  std::string mapping(const std::string& key) const;
  // The node path an alias stands for (the key itself when none is installed).
  std::string map(const std::string& key) const;

  // Node queries (the key is a full node path as the loader records it).
  std::string typeOf(const std::string& key) const;
  std::string dataTypeOf(const std::string& key) const;
  static std::string DataTypeToUserType(const std::string& type);
  std::string attributeNativeType(const std::string& key) const;
  bool isVector(const std::string& key) const;
  bool isVectorWithOneElement(const std::string& key) const;
  tqcore::CExpected<AttributeInfo> attributeInfoAbout(const std::string& key) const;
  static std::string AttributeInfoToString(const AttributeInfo& info);
  // The attribute's value as text; optional precision (int) and separator (const char*).
  tqcore::CExpected<std::string> stringOf(const std::string& key, int nArgs, ...) const;
  tqcore::CExpected<CImage2D> dataset2D(const std::string& key, const std::vector<std::string>& attributeKeys,
                                        CHDLoader::DatasetAccessMode mode) const;
  tqcore::CExpected<CImage3D> dataset3D(const std::string& key, const std::vector<std::string>& attributeKeys,
                                        CHDLoader::DatasetAccessMode mode) const;
  // (full node path, kind name, framework type name) per node in load order, until false.
  void enumerate(const std::function<bool(const Tuple&)>& callback);
  // Writes a key-mapper template: every node as a commented "property-N = <path>" entry.
  tqcore::CExpected<bool> keyMapGenerate(const std::string& file);

  // A typed attribute value; the key goes through the key mapper first.
  template <typename T>
  tqcore::CExpected<T> valueOf(const std::string& key) const;
  template <typename T>
  tqcore::CExpected<T> mapped(const std::string& key) const {
    return valueOf<T>(key);
  }
  // A typed attribute value under the key as given.
  template <typename T>
  tqcore::CExpected<T> attribute(const std::string& key) const;

 protected:
  template <typename T>
  friend struct CHDAttributeGetterHelper;

  CHDLoader& resolve();
  const CHDLoader& resolve() const;
  // The registered copy of an attribute's value (NIL when there is none).
  const tqcore::CBuffer& bufferFor(const std::string& key) const;

 private:
  uint32_t m_uiID = CHDLoader::kINVALID_ID;
};

}  // namespace tqacc

#include "acc_hd_loader_ref_inlines.h"
