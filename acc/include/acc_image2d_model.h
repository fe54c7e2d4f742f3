#pragma once
// tqacc::CImage2DModel: what a viewer or an operation holds while it works on one large image.
// It owns the image through an embedded tiler, divides it into tiles and answers quick-look,
// tile and analysis requests with request ids at once; the work runs on tasks, and monitor(),
// called repeatedly by the owner, collects it. Results are fetched by id with
// imageForRequest(). Reduced tiles are cached per reduction level until the next setImage.
//
// Used from one thread, the owner's; no lock.
#include <cstdint>
#include <functional>
#include <vector>

#include "acc_export.h"
#include "acc_image2d.h"
#include "acc_image2d_analyzer.h"
#include "acc_image2d_tiler.h"
#include "core_expected.h"
#include "math_vec_inlines.h"

namespace tqcore {
class CProperties;
}

namespace tqacc {

class CShape;

class TQACC_API CImage2DModel {
 public:
  static constexpr uint64_t kRES_MAX = 16384;        // output slots; ids run 1 .. 16383
  static constexpr uint64_t kINVALID_REQUEST = 0;    // a refused request
  static constexpr uint64_t kTILE_SIZE_AUTO = 0;     // tile side chosen by TileSizeForImageSize

  // What an attached receptor (an operation manager, a view) covers of the model; receptors
  // start with kSCOPE_DEFAULT.
  enum Scope : uint32_t { kSCOPE_NONE = 0, kSCOPE_IMAGE = 1, kSCOPE_DEFAULT = 2 };
  using AnalysisDoneFn = CImage2DAnalyzer::ResultEmitter;
  using ThreadHookFn = CImage2DAnalyzer::ThreadHook;
  // Fill the list with (x = column, y = row) tiles, or with shapes, to analyze.
  using TileSelectorFn = CImage2DAnalyzer::TileSelector;
  using ShapeSelectorFn = CImage2DAnalyzer::SubImageSelector;

  // No image and no free request id: every request is refused.
  CImage2DModel();
  // setImage(image, 1024, 1024); its error is a bug report.
  explicit CImage2DModel(const CImage2D& image);
  CImage2DModel(const CImage2DModel&) = delete;
  CImage2DModel& operator=(const CImage2DModel&) = delete;
  virtual ~CImage2DModel();

  // The answer to a request, delivered once; the NIL image while it is not ready.
  virtual const CImage2D& imageForRequest(uint64_t reqID);
  // The whole image reduced by fS in (0, 1]; computed once per image.
  virtual uint64_t requestQuickLook(double fS, ScalingMethod method);
  // Runs analyzer over the tiles (all, or those tsh lists) or over the regions ssh lists, in at
  // most as many job slots as there are free jobs; onDone gets the slots' final results.
  virtual tqcore::CExpected<uint64_t> requestAnalysis(CImage2DAnalyzer* analyzer, const AnalysisDoneFn& onDone,
                                                      const tqcore::CProperties& parameters, uint64_t bufferSize,
                                                      const TileSelectorFn& tsh, const ShapeSelectorFn& ssh);
  // One tile reduced by fScale in (0, 1]; 1.0 answers at once from the caller's thread.
  virtual uint64_t requestTileAt(double fScale, uint64_t row, uint64_t column, ScalingMethod method);
  // The tile under the scene point (x, y), reduced by 1 / szScale.
  virtual uint64_t requestTileAt(uint64_t szScale, float x, float y, ScalingMethod method);
  virtual uint64_t requestTileAt(uint64_t szScale, uint64_t row, uint64_t column, ScalingMethod method);
  // Collects finished work, advances the analysis, then sleeps for the given time.
  virtual void monitor(uint64_t microseconds);

  tqcore::CExpected<bool> setImage(const CImage2D& image, uint64_t tileWidth, uint64_t tileHeight);
  tqcore::CExpected<bool> setImage(const char* fileName, uint64_t tileWidth, uint64_t tileHeight);
  // Forgets every request, output and cached tile (the analysis is left alone).
  void clear();

  const CImage2D& cacheGetImage(uint64_t level, uint64_t row, uint64_t column) const;
  void cachePutImage(uint64_t level, uint64_t row, uint64_t column, const CImage2D& image);
  void notify();

  const CImage2D& managedImage() const { return m_tiler.image(); }
  tqcore::CExpected<CImage2D> subimage(uint64_t x, uint64_t y, uint64_t w, uint64_t h);
  CI2DTile tileInfoAt(uint64_t row, uint64_t column);
  CI2DTile tileInfoAtIndex(uint64_t index);
  uint64_t tileCount() const { return m_tiler.tileCount(); }
  uint64_t rowCount() const { return m_tiler.rowCount(); }
  uint64_t columnCount() const { return m_tiler.columnCount(); }
  uint64_t tileWidth() const { return m_tiler.tileWidth(); }
  uint64_t tileHeight() const { return m_tiler.tileHeight(); }
  // The tile grid's size: the image rounded up to whole tiles.
  uint64_t imageWidth() const { return tileWidth() * columnCount(); }
  uint64_t imageHeight() const { return tileHeight() * rowCount(); }
  uint64_t borderSize() const { return m_szBorder; }
  void setBorderSize(uint64_t border);
  uint64_t maxThreads() const;
  void setMaxThreads(uint64_t n);
  static tqmath::Vec<uint64_t, 2> TileSizeForImageSize(uint64_t width, uint64_t height);

  void analysisExecutorSetThreadHook(const ThreadHookFn& hook);
  // Gives the slot buffers back to the pool (zero-filled) and empties the slots.
  void analysisExecutorStatusClear();
  // Drops the completion callback.
  void analysisExecutorStopChain();
  // True while an analysis request or package is outstanding or a completion callback is set
  // (monitor() will call it): a caller waiting for an analysis can tell that none will come.
  bool analysisExecutorPending() const;

 private:
  struct Impl;
  void jobStart();
  void jobEnd();
  // One step of the analysis; false when it ended the monitor call.
  bool analysisStep();

  Impl* m_pImpl = nullptr;
  CImage2DTiler m_tiler;
  CImage2D m_imgQuickLook;
  uint64_t m_szBorder = 0;
};

}  // namespace tqacc
