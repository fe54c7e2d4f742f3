#include "acc_image2d_model.h"

#include <chrono>
#include <cmath>
#include <new>
#include <thread>

#include "acc_corelink_hwnotify.h"
#include "acc_image2d_loader.h"
#include "acc_image2d_model_impl.h"
#include "core_abort.h"
#include "core_console.h"
#include "core_error.h"
#include "core_format.h"
#include "core_service_configuration.h"
#include "core_service_manager.h"
#include "core_strings_from.h"
#include "core_trace.h"

TQ_TRACE_MODULE("acc_image2d_model");

namespace tqacc {

namespace detail {
tqcore::CCoreTraceModule& Image2DModelTraceModule() { return ___cm; }
}  // namespace detail

namespace {
const CImage2D& NilImage() {
  static const CImage2D nil;
  return nil;
}

bool IsReady(const std::future<CImage2D>& future) {
  return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

// The job limit: at least 1, else "image_model.hardware_concurrency" (default: the machine's
// hardware threads).
uint64_t ConfiguredMaxThreads() {
  char hw[16];
  std::snprintf(hw, sizeof(hw), "%u", std::thread::hardware_concurrency());
  auto& configuration = tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSConfiguration>();
  const std::string text = configuration.get<std::string>("image_model.hardware_concurrency", hw);
  tqcore::CExpected<unsigned int> exp = tqcore::FromString<unsigned int>(text);
  uint64_t value = 0;
  if (exp.isError()) {
    (void)exp.error();
  } else {
    value = exp.get();
  }
  return value > 1 ? value : 1;
}

// Side of a tile for an image side.
uint64_t TileSide(uint64_t size) {
  if (size <= 128) return 64;
  if (size <= 256) return 128;
  if (size <= 1024) return 256;
  if (size <= 8192) return 512;
  if (size <= 16384) return 1024;
  if (size <= 32768) return 2048;
  return 4096;
}

// Scales the model reduces by: (0, 1], so never NaN.
bool IsReduction(double scale) { return scale > 0.0 && scale <= 1.0; }
}  // namespace

CImage2DModel::CImage2DModel() : m_pImpl(new (std::nothrow) Impl) {
  TQ_TRACE_SCOPE("tqacc::CImage2DModel::CImage2DModel");
  TQ_BUG_IF(nullptr == m_pImpl, "Could not allocate IMPL");
  if (nullptr != m_pImpl) m_pImpl->szMaxThreads = ConfiguredMaxThreads();
}

CImage2DModel::CImage2DModel(const CImage2D& image) : CImage2DModel() {
  TQ_TRACE_SCOPE("tqacc::CImage2DModel::CImage2DModel");
  tqcore::CExpected<bool> exp = setImage(image, 1024, 1024);
  if (exp.isError()) TQ_BUG("exp.isError()", exp.error().message());
}

CImage2DModel::~CImage2DModel() {
  delete m_pImpl;
  m_pImpl = nullptr;
  // The tiler waits for its reductions when it goes.
}

tqmath::Vec<uint64_t, 2> CImage2DModel::TileSizeForImageSize(uint64_t width, uint64_t height) {
  return {TileSide(width), TileSide(height)};
}

tqcore::CExpected<bool> CImage2DModel::setImage(const CImage2D& image, uint64_t tileWidth, uint64_t tileHeight) {
  TQ_TRACE_SCOPE("tqacc::CImage2DModel::setImage");
  clear();
  m_tiler.setImage(image);
  if (!image.isNIL()) {
    if (kTILE_SIZE_AUTO == tileWidth) tileWidth = TileSizeForImageSize(image.widthInPixel(), 0).x();
    if (kTILE_SIZE_AUTO == tileHeight) tileHeight = TileSizeForImageSize(0, image.heightInPixel()).y();
    tqcore::CExpected<bool> exp = m_tiler.divideInTiles(tileWidth, tileHeight);
    if (exp.isError()) return exp.error();
  }
  notify();
  return true;
}

tqcore::CExpected<bool> CImage2DModel::setImage(const char* fileName, uint64_t tileWidth, uint64_t tileHeight) {
  TQ_TRACE_SCOPE("tqacc::CImage2DModel::setImage");
  if (nullptr == fileName) return TQ_ERROR("Pointer to filename string is NULL");
  tqcore::CExpected<CImage2D> exp = CImage2DLoader::Load(fileName, CImage2DOptions());
  if (exp.isError()) return exp.error();
  return setImage(exp.get(), tileWidth, tileHeight);
}

void CImage2DModel::clear() {
  TQ_TRACE_SCOPE("tqacc::CImage2DModel::clear");
  if (nullptr == m_pImpl) return;
  Impl& d = *m_pImpl;
  d.vTileReqs.clear();
  d.rbReq.clear();
  d.mapPendingTiles.clear();
  d.futQuickLook = std::future<CImage2D>();
  d.bQuickLookPending = false;
  m_imgQuickLook = CImage2D();
  d.szQuickLookReq = 0;
  d.szActiveJobs = 0;
  for (uint64_t id = 1; id < kRES_MAX; ++id) {
    if (d.rbReq.isFull()) {
      TQ_BUG("m_pImpl->m_rbReq.isFull()", "FULL request ring buffer");
      break;
    }
    d.rbReq.push(id);
  }
  for (uint64_t i = 0; i < kRES_MAX; ++i) d.aImagesOut[i] = nullptr;
  for (auto& level : d.mapTileCache) level.second.clear();
  d.mapTileCache.clear();
}

void CImage2DModel::jobStart() {
  Impl& d = *m_pImpl;
  ++d.szActiveJobs;
  CoreLinkWordHWClear(9);
  for (uint64_t i = 1; i < d.szActiveJobs && i < 9; ++i) CoreLinkWordHWSet(i, 1);
  CoreLinkNotifyHW();
}

void CImage2DModel::jobEnd() {
  Impl& d = *m_pImpl;
  if (0 == d.szActiveJobs) return;
  if (0 != --d.szActiveJobs) return;
  CoreLinkWordHWClear(9);
  CoreLinkNotifyHW();
}

uint64_t CImage2DModel::requestQuickLook(double fS, ScalingMethod method) {
  TQ_TRACE_SCOPE("tqacc::CImage2DModel::requestQuickLook");
  if (nullptr == m_pImpl || managedImage().isNIL() || !IsReduction(fS)) return kINVALID_REQUEST;
  Impl& d = *m_pImpl;
  if (d.bQuickLookPending && 0 != d.szQuickLookReq) return d.szQuickLookReq;
  if (d.rbReq.isEmpty()) return kINVALID_REQUEST;
  const uint64_t id = d.rbReq.pop();
  if (!m_imgQuickLook.isNIL()) {
    d.aImagesOut[id] = &m_imgQuickLook;
    d.szQuickLookReq = 0;
    d.bQuickLookPending = false;
    return id;
  }
  d.futQuickLook = m_tiler.asyncScaled(fS, method);
  d.szQuickLookReq = id;
  d.bQuickLookPending = true;
  return id;
}

uint64_t CImage2DModel::requestTileAt(double fScale, uint64_t row, uint64_t column, ScalingMethod method) {
  TQ_TRACE_SCOPE("tqacc::CImage2DModel::requestTileAt");
  // Refused without a trace: scales that are no reduction and tiles outside the grid, which
  // would otherwise leave a request without a task.
  if (nullptr == m_pImpl || !IsReduction(fScale)) return kINVALID_REQUEST;
  if (row >= rowCount() || column >= columnCount()) return kINVALID_REQUEST;
  Impl& d = *m_pImpl;

  if (1.0 == fScale) {
    tqcore::CExpected<CImage2D> exp = m_tiler.tileAt(row, column);
    if (exp.isError()) {
      tqcore::CConsole::GetInstance().perr("[%s]: %s\n", "tqacc::CImage2DModel::requestTileAt",
                                           exp.error().message());
      return kINVALID_REQUEST;
    }
    if (d.rbReq.isEmpty()) return kINVALID_REQUEST;
    const uint64_t id = d.rbReq.pop();
    cachePutImage(1, row, column, exp.get());
    d.aImagesOut[id] = &cacheGetImage(1, row, column);
    return id;
  }

  const uint64_t level = uint64_t(1.0 / fScale);
  const CImage2D& cached = cacheGetImage(level, row, column);
  if (!cached.isNIL()) {
    if (d.rbReq.isEmpty()) return kINVALID_REQUEST;
    const uint64_t id = d.rbReq.pop();
    d.aImagesOut[id] = &cached;
    return id;
  }
  const auto pending = d.mapPendingTiles.find(std::make_tuple(level, row, column));
  if (pending != d.mapPendingTiles.end()) return pending->second;

  const CI2DTile tile = m_tiler.tileInfoAt(row, column);
  if (tile.szIndex >= tileCount()) {
    ___ct.logD(nullptr, "INVALID TILE REQUESTED: %zu", size_t(tile.szIndex));
    return kINVALID_REQUEST;
  }
  if (d.szActiveJobs > d.szMaxThreads) return kINVALID_REQUEST;
  if (d.rbReq.isEmpty()) return kINVALID_REQUEST;
  std::future<CImage2D> future = m_tiler.asyncScaledTileAt(row, column, fScale, method);
  if (!future.valid()) return kINVALID_REQUEST;
  const uint64_t id = d.rbReq.pop();
  jobStart();
  d.mapPendingTiles[std::make_tuple(level, row, column)] = id;
  d.vTileReqs.push_back(Impl::STileRequest{tile, std::move(future), id, level, fScale});
  return id;
}

uint64_t CImage2DModel::requestTileAt(uint64_t szScale, uint64_t row, uint64_t column, ScalingMethod method) {
  TQ_TRACE_SCOPE("tqacc::CImage2DModel::requestTileAt");
  if (0 == szScale) return kINVALID_REQUEST;
  return requestTileAt(1.0 / double(szScale), row, column, method);
}

uint64_t CImage2DModel::requestTileAt(uint64_t szScale, float x, float y, ScalingMethod method) {
  TQ_TRACE_SCOPE("tqacc::CImage2DModel::requestTileAt");
  const tqmath::Vec<uint64_t, 2> cell = m_tiler.tilePointFromPoint(tqmath::Vec<float, 2>{x, y});
  return requestTileAt(szScale, cell.y(), cell.x(), method);
}

const CImage2D& CImage2DModel::imageForRequest(uint64_t reqID) {
  TQ_TRACE_SCOPE("tqacc::CImage2DModel::imageForRequest");
  if (kINVALID_REQUEST == reqID || nullptr == m_pImpl || managedImage().isNIL()) return NilImage();
  Impl& d = *m_pImpl;
  if (reqID >= kRES_MAX) {
    TQ_BUG("reqID >= m_pImpl->m_aImagesOut.size()", "RID overflow");
    return NilImage();
  }
  const CImage2D* pImage = d.aImagesOut[reqID];
  if (nullptr == pImage) return NilImage();
  if (d.rbReq.isFull()) {
    TQ_BUG("m_pImpl->m_rbReq.isFull()", "Request ring buffer is full");
    return NilImage();
  }
  d.aImagesOut[reqID] = nullptr;
  d.rbReq.push(reqID);
  return *pImage;
}

const CImage2D& CImage2DModel::cacheGetImage(uint64_t level, uint64_t row, uint64_t column) const {
  if (nullptr == m_pImpl) return NilImage();
  const auto group = m_pImpl->mapTileCache.find(level);
  if (group == m_pImpl->mapTileCache.end()) return NilImage();
  const auto entry = group->second.find(std::make_pair(row, column));
  return entry == group->second.end() ? NilImage() : entry->second.image;
}

void CImage2DModel::cachePutImage(uint64_t level, uint64_t row, uint64_t column, const CImage2D& image) {
  TQ_TRACE_SCOPE("tqacc::CImage2DModel::cachePutImage");
  if (nullptr == m_pImpl) return;
  // An entry keeps its address: the output slots point at it.
  Impl::STileEntry& entry = m_pImpl->mapTileCache[level][std::make_pair(row, column)];
  entry.tile = m_tiler.tileInfoAt(row, column);
  entry.image = image;
}

void CImage2DModel::notify() {
  TQ_TRACE_SCOPE("tqacc::CImage2DModel::notify");
  if (nullptr == m_pImpl) return;
  for (const auto& observer : m_pImpl->vObservers) {
    const std::function<void(CImage2DModel&)> call = observer;
    call(*this);
  }
}

void CImage2DModel::monitor(uint64_t microseconds) {
  TQ_TRACE_SCOPE("tqacc::CImage2DModel::monitor");
  if (nullptr == m_pImpl) return;
  Impl& d = *m_pImpl;
  if (d.bQuickLookPending && IsReady(d.futQuickLook)) {
    m_imgQuickLook = d.futQuickLook.get();
    d.aImagesOut[d.szQuickLookReq] = &m_imgQuickLook;
    d.futQuickLook = std::future<CImage2D>();
    d.bQuickLookPending = false;
    d.szQuickLookReq = 0;
  }
  for (auto it = d.vTileReqs.begin(); it != d.vTileReqs.end();) {
    if (!IsReady(it->future)) {
      ++it;
      continue;
    }
    CImage2D image;
    try {
      image = it->future.get();
    } catch (const std::exception& e) {
      tqcore::CConsole::GetInstance().err("!! A FUTURE FROM SCALER SIGNALED AN EXCEPTION:\n");
      TQ_BUG("1", e.what());
    }
    const uint64_t row = it->tile.szRow, column = it->tile.szColumn, level = it->level, id = it->id;
    cachePutImage(level, row, column, image);
    d.aImagesOut[id] = &cacheGetImage(level, row, column);
    it = d.vTileReqs.erase(it);
    d.mapPendingTiles.erase(std::make_tuple(level, row, column));
    jobEnd();
  }
  d.uStepPause = microseconds;
  if (!analysisStep()) return;
  if (0 != microseconds) std::this_thread::sleep_for(std::chrono::microseconds(microseconds));
}

tqcore::CExpected<CImage2D> CImage2DModel::subimage(uint64_t x, uint64_t y, uint64_t w, uint64_t h) {
  TQ_TRACE_SCOPE("tqacc::CImage2DModel::subimage");
  return managedImage().subImage(x, y, w, h);
}

CI2DTile CImage2DModel::tileInfoAt(uint64_t row, uint64_t column) { return m_tiler.tileInfoAt(row, column); }
CI2DTile CImage2DModel::tileInfoAtIndex(uint64_t index) { return m_tiler.tileInfoAtIndex(index); }

void CImage2DModel::setBorderSize(uint64_t border) {
  m_szBorder = border;
  m_tiler.setBorderSize(border);
}

uint64_t CImage2DModel::maxThreads() const { return nullptr == m_pImpl ? 0 : m_pImpl->szMaxThreads; }

void CImage2DModel::setMaxThreads(uint64_t n) {
  if (nullptr != m_pImpl) m_pImpl->szMaxThreads = n;
}

}  // namespace tqacc
