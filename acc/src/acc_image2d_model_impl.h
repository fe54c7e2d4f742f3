#pragma once
// The image model's private state, shared by its request side (acc_image2d_model.cpp) and its
// analysis executor (acc_image2d_model_analysis.cpp).
#include <future>
#include <map>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

#include "acc_image2d.h"
#include "acc_image2d_model.h"
#include "acc_image2d_tiler.h"
#include "core_buffer_heap.h"
#include "core_properties.h"
#include "core_trace.h"
#include "core_typed_pool.h"
#include "core_typed_ring_buffer.h"

namespace tqacc {

namespace detail {
// The model's trace module record, for the module's second source file.
tqcore::CCoreTraceModule& Image2DModelTraceModule();
}  // namespace detail

struct CImage2DModel::Impl {
  using TileKey = std::pair<uint64_t, uint64_t>;  // (row, column)
  struct STileEntry {
    CI2DTile tile;
    CImage2D image;
  };
  using STileGroup = std::map<TileKey, STileEntry>;
  struct STileRequest {
    CI2DTile tile;
    std::future<CImage2D> future;
    uint64_t id;
    uint64_t level;
    double scale;
  };
  struct SAnalysisRequest {
    CImage2DAnalyzer* pAnalyzer;
    std::vector<CImage2D> inputs;
  };
  struct SAnalysisJob {
    uint64_t job;
    CImage2D input;
    std::future<tqcore::CProperties> future;
    tqcore::CBuffer buffer;
    tqcore::CProperties properties;
    CImage2D output;
  };
  static constexpr uint64_t kNO_ANALYSIS = ~uint64_t(0);
  static constexpr uint64_t kPOOL_BUFFER_SIZE = 16384;

  Impl() : aImagesOut(new const CImage2D*[kRES_MAX]()) {}
  // A job still running works in a pool buffer and the slot's images: the model goes only after
  // its jobs (their futures do not wait when they are dropped).
  ~Impl() {
    for (SAnalysisJob& job : vAnFuts)
      if (job.future.valid()) job.future.wait();
  }
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  std::map<uint64_t, STileGroup> mapTileCache;
  std::unique_ptr<const CImage2D*[]> aImagesOut;
  tqcore::CTypedRingBuffer<uint64_t, kRES_MAX + 1> rbReq;
  std::vector<STileRequest> vTileReqs;
  std::map<std::tuple<uint64_t, uint64_t, uint64_t>, uint64_t> mapPendingTiles;
  std::vector<std::function<void(CImage2DModel&)>> vObservers;
  std::future<CImage2D> futQuickLook;
  bool bQuickLookPending = false;
  uint64_t szQuickLookReq = 0;
  uint64_t szActiveJobs = 0;
  uint64_t szMaxThreads = 1;

  std::vector<SAnalysisRequest> vAnReqs;
  uint64_t szAnCurrent = kNO_ANALYSIS;
  uint64_t szAnJobCounter = 0;
  std::vector<SAnalysisJob> vAnFuts;
  std::vector<tqcore::CBuffer> vAnBufs;
  std::vector<tqcore::CProperties> vAnProp;
  std::vector<CImage2D> vAnImag;
  AnalysisDoneFn fnAnDone;
  ThreadHookFn fnThreadHook;
  uint64_t uStepPause = 0;  // the pause of the monitor() call that runs the analysis step
  // The work buffers come zeroed from the allocator, untouched until an analysis uses them.
  tqcore::CTypedPool<tqcore::CHeapBuffer, 256> poolBuf{kPOOL_BUFFER_SIZE};
};

}  // namespace tqacc
