#pragma once
// tqacc::CHDLoader: one opened hierarchical file: the nodes a reader plug-in delivered for it
// (keyed by their full node path), a private copy of every attribute value (registered core
// buffers), every attribute again as a typed property, the datasets as registered images
// (prepared while loading or on first access), and the optional key mapper and node
// descriptions. A loader is filled once by CHDLoaderRef::Load, then owned by the HD-loader
// registry; everything else reaches it through CHDLoaderRef.
//
// Full node path: a group's or dataset's own path, an attribute's owner path, "/" and its
// name (its bare name before any owner), the empty text for the root group "."; at most 511
// characters.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "acc_export.h"
#include "acc_hd_node.h"
#include "acc_image2d.h"
#include "acc_image3d.h"
#include "core_buffer.h"
#include "core_expected.h"
#include "core_progress_info.h"

namespace tqcore {
class CProperties;
}

namespace tqacc {

class CHDLoaderRef;
template <typename Traits>
class CCSObjectRegistry;

class TQACC_API CHDLoader {
 public:
  static constexpr uint32_t kINVALID_ID = 0;

  enum Status : uint8_t { UNDEFINED = 0, INITIALIZED = 1, LOADING = 2, DSLOADING = 3, LOADED = 4, ERROR = 5 };
  // What a load does with datasets: export each into a temporary image file (EXPORTED), leave
  // them until first asked (DEFERRED), nothing yet (DIRECT), convert them in memory (MEMORY).
  enum DatasetModeLoad : uint8_t { kEXPORTED = 1, kDEFERRED = 2, kDIRECT = 3, kMEMORY = 4 };
  // kAVAILABLE: only an image already registered; kFORCE_DUMP: export a deferred dataset now.
  enum DatasetAccessMode : uint8_t { kAVAILABLE = 0, kFORCE_DUMP = 1 };

  // Nodes of each kind recorded by the last walk.
  struct Stats {
    uint64_t szGroups = 0;
    uint64_t szAttributes = 0;
    uint64_t szDatasets = 0;
  };

  using ProgressFn = std::function<bool(const tqcore::CProgressInfo&)>;
  using EnumerateFn = std::function<bool(SHierarchyDataNode::Type, const char*)>;

  CHDLoader();
  CHDLoader(CHDLoader&& oth) noexcept;
  CHDLoader& operator=(CHDLoader&& oth) noexcept;
  CHDLoader(const CHDLoader&) = delete;
  CHDLoader& operator=(const CHDLoader&) = delete;
  // Waits for the conversions still running and removes the loader's images and attribute
  // buffers from their registries.
  ~CHDLoader();

  // "EXPORTED", "DEFERRED", "DIRECT", "MEMORY"; another value is the bug "Unexpected status".
  static const char* DatasetModeLoadToString(DatasetModeLoad mode);
  // "UNDEFINED" ... "ERROR"; another value is the bug "Unexpected status".
  static const char* StatusToString(Status status);

  std::string filename() const;
  uint32_t id() const;

 protected:
  friend class CHDLoaderRef;
  template <typename Traits>
  friend class CCSObjectRegistry;

  // Walks the file once through the reader that accepts it (see the file comment).
  tqcore::CExpected<bool> loadFromPath(const char* pStrFSPath, DatasetModeLoad mode, const ProgressFn& progress);
  void setID(const uint32_t& id);

  bool contains(const char* key) const;
  // A copy of the stored node; a default node (UNKNOWN) for an unknown key.
  SHierarchyDataNode nodeFor(const char* key) const;
  // (node path, node name) of a recorded node; two empty texts for an unknown key.
  std::pair<std::string, std::string> nodePathAndNameFor(const char* key) const;
  // Calls callback per recorded node in walk order until it answers false; always false.
  bool enumerate(const EnumerateFn& callback) const;
  void groups(std::vector<std::string>& out) const;
  void datasets(std::vector<std::string>& out) const;
  void attributes(const std::string& path, std::vector<std::string>& out) const;
  // The registered copy of an attribute's value; the NIL buffer for an unknown key.
  const tqcore::CBuffer& bufferFor(const char* key) const;
  const tqcore::CProperties& properties() const;
  Stats stats() const;

  std::string keyMapper() const;
  std::string keyNodeDesc() const;
  tqcore::CExpected<bool> keyMapperInstall(const std::string& file);
  tqcore::CExpected<bool> keyNodeDescInstall(const std::string& file);
  void keyMapperReset();
  void keyNodeDescReset();
  // The node path an alias stands for: the key itself (map) or "" (mapping) when none.
  std::string map(const std::string& key) const;
  std::string mapping(const std::string& key) const;
  std::string description(const std::string& key) const;

  void clear();
  void waitForCompletion();

  // Datasets (any caller's thread): the registered image, exported now for kFORCE_DUMP in
  // mode DEFERRED; NIL when there is none.
  CImage2D datasetAsImage2DFor(const char* key, DatasetAccessMode mode) const;
  CImage3D datasetAsImage3DFor(const char* key, DatasetAccessMode mode) const;
  // A view (not a copy) of a registered dataset image's pixels; empty when none.
  tqcore::CBuffer datasetAsBufferFor(const char* key) const;
  CImage2D datasetAsImageFor(const char* key, bool forceDump) const;

 private:
  struct Impl;
  Impl* m_pImpl;
};

}  // namespace tqacc
