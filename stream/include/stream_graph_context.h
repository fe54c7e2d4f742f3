#pragma once
// The run state of one graph: current graph and node, the bytes each output pin produced, the
// routing from input pins to the output pins that feed them, consumer counts of retained data
// (image identifiers) and the run's progress callable.
#include <cstdint>
#include <functional>
#include <string>

#include "core_expected.h"
#include "core_progress_info.h"
#include "stream_export.h"
#include "stream_gn_abstract.h"

namespace tqstream {

class CGraph;

template <typename T>
struct GetDataToNodeHelper;
template <typename T>
struct SetDataFromNodeHelper;
template <typename T>
struct GetDataToNodeHelperV;
template <typename T>
struct SetDataFromNodeHelperV;

class TQSTREAM_API CGraphContext {
 public:
  using ProgressFn = std::function<bool(const tqcore::CProgressInfo&)>;

  CGraphContext(CGraphContext&& other) noexcept;
  CGraphContext& operator=(CGraphContext&& other);
  CGraphContext(const CGraphContext&) = delete;
  CGraphContext& operator=(const CGraphContext&) = delete;
  ~CGraphContext();

  static CGraphContext GetNIL();

  CGraph& graph();
  const CGraph& graph() const;
  CGraphNodeAbstract& currentNode();
  const CGraphNodeAbstract& currentNode() const;
  bool isCurrentNodeSet() const;
  bool isNIL() const;
  void dump() const;
  ProgressFn progressCallBack() const;

  tqcore::CExpected<uint64_t> forward(const std::string& inputPin, const std::string& outputPin);
  tqcore::CExpected<uint64_t> transfer(const CGraphNodeAbstract& srcNode, const CGraphNodeAbstract::Pin& srcPin,
                                       CGraphContext& tgtContext, CGraphNodeAbstract& tgtNode,
                                       CGraphNodeAbstract::Pin& tgtPin);
  tqcore::CExpected<bool> merge(CGraphContext& gc);

 protected:
  CGraphContext();
  void reset();
  void setCurrentGraph(CGraph* pGraph);
  void setCurrentNode(CGraphNodeAbstract& node);
  void setNIL(bool nil);
  void setProgressCallBack(const ProgressFn& fn);
  tqcore::CExpected<const void*> getData(const std::string& type, const CGraphNodeAbstract& node,
                                         const CGraphNodeAbstract::Pin& pin, uint64_t* pSzDataSizeOut);
  tqcore::CExpected<uint64_t> setData(const std::string& type, const CGraphNodeAbstract& node,
                                      const CGraphNodeAbstract::Pin& pin, const void* data, uint64_t size);
  void setRefCountFor(const CGraph& graph, const CGraphNodeAbstract& node, const CGraphNodeAbstract::Pin& pin);
  int32_t decRefCountFor(const CGraph& graph, const CGraphNodeAbstract& node, const CGraphNodeAbstract::Pin& pin);

 private:
  friend class CGraph;
  friend struct CGraphContextAccess;
  template <typename T>
  friend struct GetDataToNodeHelper;
  template <typename T>
  friend struct SetDataFromNodeHelper;
  template <typename T>
  friend struct GetDataToNodeHelperV;
  template <typename T>
  friend struct SetDataFromNodeHelperV;
  struct Impl;
  Impl* m_pImpl;
};

// Value types whose pin data a context keeps across resets (by public type name). The release,
// when set, frees an identifier held in the first four bytes of such data once the context that
// recorded it is destroyed; it answers an error when the owner refuses. The image registries
// enter their types here.
using RetainedRelease = std::function<tqcore::CExpected<bool>(uint32_t id)>;
TQSTREAM_API void RegisterRetainedType(const std::string& publicTypeName, const RetainedRelease& release);
TQSTREAM_API void UnregisterRetainedType(const std::string& publicTypeName);
// The releases of images ("image") and band stacks ("image3d"): remove the identifier from the
// 2-D or 3-D image registry when that registry still exists and holds it. Both types are entered
// as retained types from the start, as are "hdloader", property sets and buffers (kept, nothing
// to release).
TQSTREAM_API tqcore::CExpected<bool> ReleaseImage2DIdentifier(uint32_t id);
TQSTREAM_API tqcore::CExpected<bool> ReleaseImage3DIdentifier(uint32_t id);

}  // namespace tqstream
