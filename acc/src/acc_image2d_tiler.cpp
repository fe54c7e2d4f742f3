#include "acc_image2d_tiler.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <new>
#include <utility>

#include "acc_image2d_creator.h"
#include "acc_image2d_scaling.h"
#include "acc_image2d_utility.h"
#include "acc_task_pool.h"
#include "core_abort.h"
#include "core_error.h"
#include "core_file_temporary.h"
#include "core_named_thread.h"
#include "core_service_configuration.h"
#include "core_service_globals.h"
#include "core_service_manager.h"
#include "core_service_os.h"
#include "core_strings.h"
#include "core_trace.h"

TQ_TRACE_MODULE("acc_image2d_tiler");

namespace tqacc {

// The tile table lives in a zeroed block from the allocator: only the records that a division
// writes are ever touched, so an idle tiler costs no resident memory for its 20 MiB table.
struct CImage2DTiler::Impl {
  CI2DTile* pTiles = static_cast<CI2DTile*>(std::calloc(kTILE_MAX, sizeof(CI2DTile)));
  std::map<std::pair<uint64_t, uint64_t>, CImage2D> mapPaddedTiles;
  detail::CTaskGroup tasks;

  ~Impl() { std::free(pTiles); }
  bool ready() const { return nullptr != pTiles; }
};

namespace {
// What the record lookups answer on a NIL image: never written.
const CI2DTile kInvalidTile{CI2DTile::kINVID, 0, 0, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0}};

// A future that is ready at once with the NIL image.
std::future<CImage2D> ReadyNIL() {
  std::promise<CImage2D> promise;
  promise.set_value(CImage2D());
  return promise.get_future();
}

CImage2D::Info OutputInfo(const CImage2D& source, uint64_t w, uint64_t h) {
  CImage2D::Info ii;
  ii.szWidthInPixel = static_cast<uint32_t>(w);
  ii.szHeightInPixel = static_cast<uint32_t>(h);
  ii.type = source.info().type;
  ii.uDepthInBytes = source.info().uDepthInBytes;
  return ii;
}

// The reduced image's storage: a new TGX file in the working folder when the disk cache is on
// ("1" or "YES", read anew on every reduction), else RAM.
tqcore::CExpected<CImage2D> CreateOutput(const CImage2D::Info& ii, const tqcore::CCoreTrace& ___ct) {
  auto& manager = tqcore::CCoreServiceManager::GetInstance();
  auto& configuration = manager.service<tqcore::CCSConfiguration>();
  auto& globals = manager.service<tqcore::CCSGlobals>();
  const std::string useDisk = globals.get<std::string>(
      "acc.tiler.use_disk_cache", configuration.get<std::string>("acc.tiler.use_disk_cache", "1"));
  if ("1" != useDisk && "YES" != useDisk) return CImage2DCreator::CreateInRAM(ii, ___ct, __LINE__);
  const std::string folder =
      globals.get<std::string>("working_dir", configuration.get<std::string>("system.tmp", "."));
  const std::string stem = tqcore::join({folder, "tiler-cache"}, "/");
  const std::string name = tqcore::join({tqcore::CCSOperatingSystem::UniqueFileName(stem), "tgx"}, ".");
  // Both files go when the process's temporary files are removed.
  const tqcore::CTemporaryFile raster(name, tqcore::CTemporaryFile::kREMOVE_AT_EXIT);
  const tqcore::CTemporaryFile info(name + ".info", tqcore::CTemporaryFile::kREMOVE_AT_EXIT);
  return CImage2DCreator::Create(name.c_str(), ii, CGenericColor<unsigned char>{0, 0, 0, 0});
}

void Reduce(const CImage2D& source, CImage2D& output, uint64_t factor, ScalingMethod method) {
  switch (method) {
    case kSCALING_FAST:
      Image2DScalingFast(source, output, factor, factor);
      break;
    case kSCALING_LINEAR:
      Image2DScalingLinear(source, output, factor, factor);
      break;
    case kSCALING_GAMMA2:
      Image2DScalingGamma2(source, output, factor, factor);
      break;
    default:
      break;
  }
}

// The reductions fill an output of exactly ceil(W / f) x ceil(H / f) and report any other size
// as a bug. A tile reduced at 0.3 (76 x 76 from 256 x 256 at f = 3) or a bordered tile needs
// another size: such an output gets the top-left part of a reduction of the usual size.
void ReduceInto(const CImage2D& source, CImage2D& output, uint64_t factor, ScalingMethod method,
                const tqcore::CCoreTrace& ___ct) {
  if (kSCALING_FAST != method && kSCALING_LINEAR != method && kSCALING_GAMMA2 != method) return;
  const uint64_t w = (source.widthInPixel() + factor - 1) / factor;
  const uint64_t h = (source.heightInPixel() + factor - 1) / factor;
  if (w == output.widthInPixel() && h == output.heightInPixel()) {
    Reduce(source, output, factor, method);
    return;
  }
  tqcore::CExpected<CImage2D> expStage = CImage2DCreator::CreateInRAM(OutputInfo(source, w, h), ___ct, __LINE__);
  if (expStage.isError()) {
    ___ct.logE(nullptr, "E=%s", expStage.error().message());
    return;
  }
  CImage2D stage = std::move(expStage.get());
  Reduce(source, stage, factor, method);
  tqcore::CExpected<bool> expCopy = CImage2DUtility::PixelCopy(output, stage);
  if (expCopy.isError()) ___ct.logE(nullptr, "E=%s", expCopy.error().message());
}

// m or l of a reduced size: its integer part when within 1e-6 of it.
double SnapToInteger(double v) {
  const double whole = std::trunc(v);
  return (v - whole < 1e-6) ? whole : v;
}
}  // namespace

CImage2DTiler::CImage2DTiler() : m_pImpl(new (std::nothrow) Impl) {
  TQ_TRACE_SCOPE("tqacc::CImage2DTiler::CImage2DTiler");
  if (nullptr != m_pImpl && !m_pImpl->ready()) {
    delete m_pImpl;
    m_pImpl = nullptr;
  }
  TQ_BUG_IF(nullptr == m_pImpl, "Could not create IMPL");
}

CImage2DTiler::CImage2DTiler(const CImage2D& image) : CImage2DTiler() { m_image = image; }

CImage2DTiler::~CImage2DTiler() {
  if (nullptr == m_pImpl) return;
  m_pImpl->tasks.wait();
  m_pImpl->mapPaddedTiles.clear();
  delete m_pImpl;
}

void CImage2DTiler::waitForTasks() {
  if (nullptr != m_pImpl) m_pImpl->tasks.wait();
}

void CImage2DTiler::invalidate() {
  for (uint64_t i = 0; i < m_szNumTiles; ++i) m_pImpl->pTiles[i].szIndex = CI2DTile::kINVID;
}

void CImage2DTiler::setImage(const CImage2D& image) {
  TQ_TRACE_SCOPE("tqacc::CImage2DTiler::setImage");
  if (nullptr == m_pImpl) return;
  // Running reductions read the image being replaced.
  m_pImpl->tasks.wait();
  m_image = image;
  m_pImpl->mapPaddedTiles.clear();
  invalidate();
}

tqcore::CExpected<bool> CImage2DTiler::divideInTiles(uint64_t w, uint64_t h) {
  TQ_TRACE_SCOPE("tqacc::CImage2DTiler::divideInTiles");
  if (m_image.isNIL()) return TQ_ERROR("Cannot operate on NIL image");
  if (w < 2) return TQ_ERROR("Cannot work with <2 tile width");
  if (h < 2) return TQ_ERROR("Cannot work with <2 tile height");
  const uint64_t W = imageWidth();
  const uint64_t H = imageHeight();
  if (0 == W) return TQ_ERROR("0 width image");
  if (0 == H) return TQ_ERROR("0 height image");
  if (nullptr == m_pImpl) return TQ_ERROR("Could not create IMPL");
  const uint64_t columns = W / w + (0 != W % w ? 1 : 0);
  const uint64_t rows = H / h + (0 != H % h ? 1 : 0);
  if (rows * columns >= kTILE_MAX) {
    // The previous grid stays, every record of it invalid.
    invalidate();
    return TQ_ERROR("Too many tiles requested");
  }
  m_szTileWidth = w;
  m_szTileHeight = h;
  m_szColumns = columns;
  m_szRows = rows;
  m_szNumTiles = rows * columns;
  const float hx = -static_cast<float>(columns * w) * 0.5f;
  const float hy = -static_cast<float>(rows * h) * 0.5f;
  for (uint64_t i = 0; i < rows; ++i) {
    for (uint64_t j = 0; j < columns; ++j) {
      CI2DTile& tile = m_pImpl->pTiles[i * columns + j];
      tile.szIndex = i * columns + j;
      tile.szRow = i;
      tile.szColumn = j;
      tile.rWorld = {static_cast<float>(j * w) + hx, static_cast<float>(i * h) + hy, 0.0f,
                     static_cast<float>(w),          static_cast<float>(h),          0.0f};
      tile.rPixels = {j * w, i * h, w, h};
    }
  }
  return true;
}

tqcore::CExpected<CImage2D> CImage2DTiler::tileAt(uint64_t row, uint64_t column) {
  TQ_TRACE_SCOPE("tqacc::CImage2DTiler::tileAt");
  if (row >= m_szRows) return TQ_ERROR("Row outside boundaries");
  if (column >= m_szColumns) return TQ_ERROR("Column outside boundaries");
  const uint64_t index = column + row * m_szColumns;
  if (index >= m_szNumTiles || nullptr == m_pImpl) return TQ_ERROR("Invalid index value");
  const CI2DTile& tile = m_pImpl->pTiles[index];
  if (CI2DTile::kINVID == tile.szIndex) return TQ_ERROR("Tile is invalid");

  const auto key = std::make_pair(row, column);
  const auto cached = m_pImpl->mapPaddedTiles.find(key);
  if (cached != m_pImpl->mapPaddedTiles.end()) return cached->second;

  const uint64_t B = m_szBorderSize;
  const uint64_t px = tile.rPixels.x, py = tile.rPixels.y;
  const uint64_t tw = tile.rPixels.width, th = tile.rPixels.height;
  const uint64_t W = imageWidth(), H = imageHeight();
  uint64_t w = (0 == px || px + tw == W) ? tw + B : tw + 2 * B;
  uint64_t h = (0 == py || py + th == H) ? th + B : th + 2 * B;
  // Ends before clamping, so a tile at the left or top edge ends at its own size.
  int64_t R = int64_t(px) - int64_t(B) + int64_t(w);
  int64_t D = int64_t(py) - int64_t(B) + int64_t(h);
  const uint64_t x0 = px < B ? 0 : px - B;
  const uint64_t y0 = py < B ? 0 : py - B;
  if (x0 + w > W) {
    R = int64_t(W);
    w = W - x0;
  }
  if (y0 + h > H) {
    D = int64_t(H);
    h = H - y0;
  }
  tqcore::CExpected<CImage2D> expSub = m_image.subImage(x0, y0, w, h);
  if (expSub.isError()) return expSub.error();
  CImage2D sub = std::move(expSub.get());
  const uint64_t left = 0 != x0 ? B : 0;
  const uint64_t top = 0 != y0 ? B : 0;
  const uint64_t right = R == int64_t(W) ? 0 : B;
  const uint64_t bottom = D == int64_t(H) ? 0 : B;
  sub.setBorderB(bottom);
  sub.setBorderL(left);
  sub.setBorderR(right);
  sub.setBorderT(top);
  if (sub.widthInPixel() == m_szTileWidth && sub.heightInPixel() == m_szTileHeight) return sub;

  CImage2D::Info ii = OutputInfo(m_image, left + m_szTileWidth + right, m_szTileHeight + top + bottom);
  tqcore::CExpected<CImage2D> expPad = CImage2DCreator::CreateInRAM(ii, ___ct, __LINE__);
  if (expPad.isError()) return expPad.error();
  CImage2D padded = std::move(expPad.get());
  tqcore::CExpected<bool> expClear = CImage2DUtility::Clear(padded, CGenericColor<unsigned char>{0, 0, 0, 255});
  if (expClear.isError()) return expClear.error();
  tqcore::CExpected<bool> expCopy = CImage2DUtility::PixelCopy(padded, sub);
  if (expCopy.isError()) return expCopy.error();
  padded.makeTile(px - left, py - top, CImage2D::kOPTIMIZED, W, H);
  padded.setBorderB(bottom);
  padded.setBorderL(left);
  padded.setBorderR(right);
  padded.setBorderT(top);
  m_pImpl->mapPaddedTiles.emplace(key, padded);
  return padded;
}

tqcore::CExpected<CImage2D> CImage2DTiler::tileAtPoint(const tqmath::Vec<float, 2>& point) {
  TQ_TRACE_SCOPE("tqacc::CImage2DTiler::tileAtPoint");
  const tqmath::Vec<uint64_t, 2> cell = tilePointFromPoint(point);
  return tileAt(cell.y(), cell.x());
}

tqmath::Vec<uint64_t, 2> CImage2DTiler::tilePointFromPoint(const tqmath::Vec<float, 2>& point) const {
  TQ_TRACE_SCOPE("tqacc::CImage2DTiler::tilePointFromPoint");
  if (nullptr == m_pImpl) return {0, 0};
  const float x = point.x(), y = point.y();
  for (uint64_t i = 0; i < m_szNumTiles; ++i) {
    const CI2DTile& tile = m_pImpl->pTiles[i];
    if (CI2DTile::kINVID == tile.szIndex) {
      TQ_BUG("kINVID == tile.szIndex", "Invalid tile");
      return {0, 0};
    }
    const tqmath::Rect3D<float>& r = tile.rWorld;
    if (r.x <= x && x <= r.x + r.width && r.y <= y && y <= r.y + r.height) return {tile.szColumn, tile.szRow};
  }
  return {0, 0};
}

const CI2DTile& CImage2DTiler::tileInfoAt(uint64_t row, uint64_t column) {
  TQ_TRACE_SCOPE("tqacc::CImage2DTiler::tileInfoAt");
  if (m_image.isNIL() || nullptr == m_pImpl) return kInvalidTile;
  const uint64_t szIdx = row * m_szColumns + column;
  if (szIdx >= m_szNumTiles) {
    TQ_BUG("szIdx >= m_szNumTiles", "Invalid index value");
    return kInvalidTile;
  }
  const CI2DTile& tile = m_pImpl->pTiles[szIdx];
  if (tile.szIndex == CI2DTile::kINVID) TQ_BUG("tile.szIndex == kINVID", "Tile is invalid");
  return tile;
}

const CI2DTile& CImage2DTiler::tileInfoAtIndex(uint64_t szIndex) {
  TQ_TRACE_SCOPE("tqacc::CImage2DTiler::tileInfoAtIndex");
  if (m_image.isNIL() || nullptr == m_pImpl) return kInvalidTile;
  if (szIndex >= m_szNumTiles) {
    TQ_BUG("szIndex >= m_szNumTiles", "Invalid index value");
    return kInvalidTile;
  }
  const CI2DTile& tile = m_pImpl->pTiles[szIndex];
  if (tile.szIndex == CI2DTile::kINVID) TQ_BUG("tile.szIndex == kINVID", "Tile is invalid");
  return tile;
}

std::future<CImage2D> CImage2DTiler::asyncScaled(double scale, ScalingMethod method) {
  TQ_TRACE_SCOPE("tqacc::CImage2DTiler::asyncScaled");
  // 1 / scale is meaningless for these: no task, a NIL image.
  if (!(scale > 0.0) || nullptr == m_pImpl) return ReadyNIL();
  return m_pImpl->tasks.submit([this, scale, method]() -> CImage2D {
    TQ_TRACE_SCOPE("tqacc::CImage2DTiler::asyncScaled::AsyncScaler");
    tqcore::CCoreNamedThread named(&___ct, "AsyncScaler", tqcore::CCoreNamedThread::kTYPE_WORKER);
    if (1.0 == scale) return m_image;
    if (m_image.isNIL()) {
      ___ct.logD(nullptr, "Image is NIL.\n");
      return CImage2D();
    }
    const double W = double(imageWidth());
    const double H = double(imageHeight());
    const double N = std::round(1.0 / scale);
    const double ratio = W / H;
    double m = 0, l = 0;
    if (W > H) {
      m = W / N;
      l = m / ratio;
    } else {
      l = H / N;
      m = l * ratio;
    }
    m = SnapToInteger(m);
    l = SnapToInteger(l);
    // A factor beyond the image's side gives the same one-pixel output; bounding it keeps the
    // conversion defined for tiny scales.
    const double rx = std::min(std::round(W / m), W);
    const double ry = std::min(std::round(H / l), H);
    if (!(rx >= 1.0) || !(ry >= 1.0)) {
      ___ct.logE(nullptr, "E=Up-scaling not available");
      return CImage2D();
    }
    const uint64_t factor = std::min(uint64_t(rx), uint64_t(ry));
    tqcore::CExpected<CImage2D> expOut =
        CreateOutput(OutputInfo(m_image, uint64_t(std::ceil(m)), uint64_t(std::ceil(l))), ___ct);
    if (expOut.isError()) {
      ___ct.logE(nullptr, "E=%s", expOut.error().message());
      return CImage2D();
    }
    CImage2D output = std::move(expOut.get());
    const CImage2D source = m_image;
    ReduceInto(source, output, factor, method, ___ct);
    return output;
  });
}

std::future<CImage2D> CImage2DTiler::asyncScaledTileAt(uint64_t row, uint64_t column, double scale,
                                                       ScalingMethod method) {
  TQ_TRACE_SCOPE("tqacc::CImage2DTiler::asyncScaledTileAt");
  // Only reductions: a scale outside (0, 1] would need upscaling, NaN any factor at all.
  if (!(scale > 0.0 && scale <= 1.0) || nullptr == m_pImpl) return std::future<CImage2D>();
  tqcore::CExpected<CImage2D> expTile = tileAt(row, column);
  if (expTile.isError()) {
    ___ct.logE(nullptr, "Could not get tile: %s", expTile.error().message());
    return std::future<CImage2D>();
  }
  return m_pImpl->tasks.submit([this, scale, tile = std::move(expTile.get()), method]() -> CImage2D {
    TQ_TRACE_SCOPE("tqacc::CImage2DTiler::asyncScaledTileAt::AsyncTileScaler");
    tqcore::CCoreNamedThread named(&___ct, "AsyncTileScaler", tqcore::CCoreNamedThread::kTYPE_WORKER);
    const double tw = double(m_szTileWidth);
    const double th = double(m_szTileHeight);
    const uint64_t szRx = uint64_t(tw / (scale * tw));
    const uint64_t szRy = uint64_t(th / (scale * th));
    if (szRx == 0 || szRy == 0) {
      TQ_BUG("szRx == 0 || szRy == 0", "Up-scaling not available");
      return CImage2D();
    }
    tqcore::CExpected<CImage2D> expOut =
        CreateOutput(OutputInfo(m_image, uint64_t(std::floor(scale * tw)), uint64_t(std::floor(scale * th))), ___ct);
    if (expOut.isError()) {
      ___ct.logE(nullptr, "E=%s", expOut.error().message());
      return CImage2D();
    }
    CImage2D output = std::move(expOut.get());
    ReduceInto(tile, output, std::min(szRx, szRy), method, ___ct);
    return output;
  });
}

std::future<CImage2D> CImage2DTiler::asyncScaledTileAt(const tqmath::Vec<float, 2>& point, double scale,
                                                       ScalingMethod method) {
  TQ_TRACE_SCOPE("tqacc::CImage2DTiler::asyncScaledTileAt");
  const tqmath::Vec<uint64_t, 2> cell = tilePointFromPoint(point);
  return asyncScaledTileAt(cell.y(), cell.x(), scale, method);
}

}  // namespace tqacc
