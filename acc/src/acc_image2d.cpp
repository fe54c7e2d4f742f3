#include "acc_image2d.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <future>
#include <thread>
#include <typeinfo>
#include <utility>
#include <vector>

#include "acc_image2d_creator.h"
#include "acc_image2d_handler.h"
#include "acc_image2d_handler_mem.h"
#include "acc_image2d_loader.h"
#include "acc_image2d_pixel_accessors.h"
#include "acc_image2d_reader.h"
#include "acc_image2d_writer.h"
#include "acc_service_registry_image2d.h"
#include "acc_task_pool.h"
#include "core_abort.h"
#include "core_buffer_writer.h"
#include "core_console.h"
#include "core_format.h"
#include "core_named_thread.h"
#include "core_properties.h"
#include "core_property_io.h"
#include "core_service_manager.h"
#include "core_trace.h"
#include "math_type_system.h"
#include "math_vec_inlines.h"

TQ_TRACE_MODULE("acc_image2d");

namespace tqacc {

namespace {
// What a returning abort handler gets from properties() of a NIL image.
tqcore::CProperties& NoProperties() {
  static tqcore::CProperties empty;
  empty.clear();
  return empty;
}

// Bytes per pixel of the types whose depth the type fixes; 0 for the layered types, -1 otherwise.
int FixedDepth(PixelType type) {
  switch (type) {
    case GRAY8:
      return 1;
    case RGB16:
    case GRAY16:
      return 2;
    case RGB24:
    case BGR24:
      return 3;
    case RGBA:
    case ABGR:
    case REAL32:
    case CPXI16:
    case CPXU16:
    case HSI:
      return 4;
    case CPXF32:
    case CPXI32:
    case CPXU32:
    case REAL64:
      return 8;
    case RGBF32:
      return 12;
    case CPXF64:
    case CH4F32:
      return 16;
    case LYNU08:
    case LYNU16:
    case LYNF32:
      return 0;
    default:
      return -1;
  }
}
}  // namespace

CImage2DOptions::CImage2DOptions() {
  TQ_TRACE_SCOPE("tqacc::CImage2DOptions::CImage2DOptions");
  buffer = tqcore::CHeapBuffer::Create(256, 0, ___ct, __LINE__);
}

CImage2DOptions::~CImage2DOptions() = default;

CImage2D::CImage2D() = default;

CImage2D::CImage2D(CImage2DHandler* pHandler) {
  TQ_TRACE_SCOPE("tqacc::CImage2D::CImage2D");
  if (nullptr == pHandler) {
    TQ_BUG("nullptr == pHandler", "Cannot pass a NULL handler");
    return;
  }
  const Info& ii = pHandler->info();
  if (0 == ii.szWidthInPixel || 0 == ii.szHeightInPixel) return;
  m_pImageHandler = pHandler;
  m_pImageHandler->acquire();
  // The inline addresses reproduce the RAM kind's own lookup: a kind derived from it may look
  // pixels up otherwise, so its handlers keep only the checked lookup.
  if (nullptr != pHandler->directAddressOf(0, 0) && typeid(*pHandler) != typeid(CImage2DHandlerMem))
    pHandler->setDirectAddressing(CImage2DHandler::SDirectAddressing());
  m_ii = ii;
  m_idPro = m_pImageHandler->propertiesCreate(this);
  if (tqcore::CProperties::kINVALID_ID == m_idPro) {
    TQ_BUG("tqcore::CProperties::kINVALID_ID == m_idPro", "Could not allocate properties");
    return;
  }
  tqcore::CProperties& pro = properties();
  (void)tqcore::PSet<uint64_t>(pro, "x", 0);
  (void)tqcore::PSet<uint64_t>(pro, "y", 0);
  (void)tqcore::PSet<uint64_t>(pro, "original_w", m_ii.szWidthInPixel);
  (void)tqcore::PSet<uint64_t>(pro, "original_h", m_ii.szHeightInPixel);
  (void)tqcore::PSet<uint64_t>(pro, "gcp_id", 0);
  (void)tqcore::PSet<std::string>(pro, "scale", "LINEAR");
  (void)tqcore::PSet<uint8_t>(pro, "hasNilPixel", 0);
}

CImage2D::CImage2D(const unsigned int& id) {
  TQ_TRACE_SCOPE("tqacc::CImage2D::CImage2D");
  auto& registry = tqcore::CCoreServiceManager::GetInstance().service<CCSImage2DRegistry>();
  if (registry.contains(id)) *this = registry.item(id);
}

CImage2D::CImage2D(const CImage2D& other) : tqcore::CExchangeItem() { *this = other; }

CImage2D::CImage2D(CImage2D&& other) noexcept : tqcore::CExchangeItem() {
  copyValues(other);
  other.clearValues();
}

CImage2D& CImage2D::operator=(const CImage2D& other) {
  TQ_TRACE_SCOPE("tqacc::CImage2D::operator =");
  if (this == &other) return *this;
  dropReferences();
  copyValues(other);
  if (nullptr != m_pImageHandler) {
    m_idPro = m_pImageHandler->propertiesCreate(this);
    m_pImageHandler->acquire();
  }
  return *this;
}

CImage2D& CImage2D::operator=(CImage2D&& other) noexcept {
  if (this == &other) return *this;
  dropReferences();
  copyValues(other);
  other.clearValues();
  return *this;
}

CImage2D::~CImage2D() { dropReferences(); }

void CImage2D::dropReferences() {
  if (nullptr == m_pImageHandler) return;
  CImage2DHandler* pHandler = m_pImageHandler;
  m_pImageHandler = nullptr;
  pHandler->propertiesDestroy(m_idPro);
  m_idPro = 0;
  pHandler->release();
}

void CImage2D::copyValues(const CImage2D& o) {
  m_pImageHandler = o.m_pImageHandler;
  m_szSubImageX = o.m_szSubImageX;
  m_szSubImageY = o.m_szSubImageY;
  m_bSubImage = o.m_bSubImage;
  m_szSubImageW = o.m_szSubImageW;
  m_szSubImageH = o.m_szSubImageH;
  m_szStrideInPixels = o.m_szStrideInPixels;
  m_szStrideInBytes = o.m_szStrideInBytes;
  m_id = o.m_id;
  m_bTile = o.m_bTile;
  m_uTileFlags = o.m_uTileFlags;
  m_szTileX = o.m_szTileX;
  m_szTileY = o.m_szTileY;
  m_szManagedW = o.m_szManagedW;
  m_szManagedH = o.m_szManagedH;
  m_szBorderR = o.m_szBorderR;
  m_szBorderL = o.m_szBorderL;
  m_szBorderT = o.m_szBorderT;
  m_szBorderB = o.m_szBorderB;
  m_idPro = o.m_idPro;
  m_ii = o.m_ii;
}

void CImage2D::clearValues() { copyValues(CImage2D()); }

tqcore::CExpected<CImage2D> CImage2D::Create(const Info& info, const CImage2DOptions& options) {
  TQ_TRACE_SCOPE("tqacc::CImage2D::Create");
  (void)options;
  return CImage2DCreator::CreateInRAM(info, ___ct, __LINE__);
}

tqcore::CExpected<CImage2D> CImage2D::Load(const std::string& fileName, const CImage2DOptions& options) {
  TQ_TRACE_SCOPE("tqacc::CImage2D::Load");
  return CImage2DLoader::Load(fileName.c_str(), options);
}

CImage2D::Info CImage2D::ValidateImageInfo(const Info& info) {
  TQ_TRACE_SCOPE("tqacc::CImage2D::ValidateImageInfo");
  Info iiOut = info;
  TQ_BUG_IF(0 == iiOut.szWidthInPixel, "0 width");
  TQ_BUG_IF(0 == iiOut.szHeightInPixel, "0 height");
  const int depth = FixedDepth(iiOut.type);
  if (depth > 0) {
    iiOut.uDepthInBytes = static_cast<uint16_t>(depth);
    iiOut.uDepthInBits = static_cast<uint16_t>(8 * depth);
    iiOut.uSampleSizeInBits = static_cast<uint16_t>(8 * depth);
  } else if (depth == 0) {
    if (0 == iiOut.uDepthInBytes) {
      char message[128];
      TQ_BUG("0 == iiOut.uDepthInBytes", tqcore::TqF(message, sizeof(message), "Depth is 0 (%s) info@%p",
                                                        PixelTypeToString(iiOut.type), static_cast<const void*>(&info)));
    }
    iiOut.uDepthInBits = static_cast<uint16_t>(8u * iiOut.uDepthInBytes);
  } else {
    TQ_BUG("true", "Unsupported pixel type");
  }
  return iiOut;
}

bool CImage2D::isReadOnly() const { return (nullptr == m_pImageHandler) ? true : m_pImageHandler->isReadOnly(); }

void CImage2D::setReadOnly(bool readOnly) {
  if (nullptr != m_pImageHandler) m_pImageHandler->setReadOnly(readOnly);
}

std::tuple<std::string, std::string, std::string, int> CImage2D::petitioner() const {
  if (nullptr == m_pImageHandler) return std::make_tuple(std::string(), std::string(), std::string(), 0);
  return m_pImageHandler->petitioner();
}

void CImage2D::normalizedSize(float& w, float& h) const {
  const float r = static_cast<float>(widthInPixel()) / static_cast<float>(heightInPixel());
  if (r > 1.0f) {
    w = 1.0f;
    h = 1.0f / r;
  } else {
    h = 1.0f;
    w = r;
  }
}

tqcore::CProperties& CImage2D::properties() {
  TQ_TRACE_SCOPE("tqacc::CImage2D::properties");
  if (isNIL()) {
    TQ_BUG("isNIL()", "Cannot get properties from NIL image");
    return NoProperties();
  }
  return m_pImageHandler->propertiesOf(m_idPro);
}

const tqcore::CProperties& CImage2D::properties() const {
  TQ_TRACE_SCOPE("tqacc::CImage2D::properties");
  if (isNIL()) {
    TQ_BUG("isNIL()", "Cannot get properties from NIL image");
    return NoProperties();
  }
  return static_cast<const CImage2DHandler*>(m_pImageHandler)->propertiesOf(m_idPro);
}

tqcore::CExpected<CImage2D> CImage2D::subImage(uint64_t x, uint64_t y, uint64_t w, uint64_t h) const {
  TQ_TRACE_SCOPE("tqacc::CImage2D::subImage");
  if (isNIL()) return TQ_ERROR("Handler is NULL");
  const uint64_t width = widthInPixel();
  const uint64_t height = heightInPixel();
  if (x >= width) return TQ_ERROR("X coordinate overflow");
  if (y >= height) return TQ_ERROR("Y coordinate overflow");
  CImage2D sub(m_pImageHandler);
  if (sub.isNIL()) return TQ_ERROR("Handler is NULL");
  sub.m_szSubImageX = m_szSubImageX + x;
  sub.m_szSubImageY = m_szSubImageY + y;
  sub.m_bSubImage = true;
  const uint64_t subW = std::min(width - x, w);
  const uint64_t subH = std::min(height - y, h);
  sub.m_szSubImageW = subW;
  sub.m_szSubImageH = subH;
  sub.m_ii.szWidthInPixel = static_cast<uint32_t>(subW);
  sub.m_ii.szHeightInPixel = static_cast<uint32_t>(subH);
  sub.m_szStrideInPixels = (0 != m_szStrideInPixels) ? m_szStrideInPixels : width;
  sub.m_szStrideInBytes = sub.m_szStrideInPixels * uint64_t(m_ii.uDepthInBytes);
  tqcore::CProperties& pro = sub.properties();
  (void)tqcore::PSet<uint32_t>(pro, "image_id_parent", m_id);
  (void)tqcore::PSet<uint64_t>(pro, "x", x);
  (void)tqcore::PSet<uint64_t>(pro, "y", y);
  (void)tqcore::PSet<uint64_t>(pro, "original_w", width);
  (void)tqcore::PSet<uint64_t>(pro, "original_h", height);
  sub.makeTile(x, y, kNONE, 0, 0);
  return sub;
}

void CImage2D::makeTile(uint64_t x, uint64_t y, MakeTileFlags flags, uint64_t managedW, uint64_t managedH) {
  TQ_TRACE_SCOPE("tqacc::CImage2D::makeTile");
  m_bTile = true;
  m_szTileX = x;
  m_szTileY = y;
  m_uTileFlags = flags;
  if (!isNIL()) {
    tqcore::CProperties& pro = properties();
    (void)tqcore::PSet<uint64_t>(pro, "managed_w", managedW);
    (void)tqcore::PSet<uint64_t>(pro, "managed_h", managedH);
    (void)tqcore::PSet<uint8_t>(pro, "is_tile", 1);
    (void)tqcore::PSet<uint8_t>(pro, "is_optimized_tile", (flags & kOPTIMIZED) ? 1 : 0);
  }
  m_szManagedW = 0;
  m_szManagedH = 0;
  if (0 != managedW && 0 != managedH) {
    const uint64_t width = widthInPixel();
    const uint64_t height = heightInPixel();
    m_szManagedW = (managedW < x + width) ? managedW - x : width;
    m_szManagedH = (managedH < y + height) ? managedH - y : height;
  }
  if (0 == m_szManagedW) m_szManagedW = widthInPixel();
  if (0 == m_szManagedH) m_szManagedH = heightInPixel();
}

void CImage2D::forceInfo(const Info& info) {
  TQ_TRACE_SCOPE("tqacc::CImage2D::forceInfo");
  if (nullptr == m_pImageHandler) {
    TQ_BUG("nullptr == m_pImageHandler", "Cannot do this on NIL image");
    return;
  }
  if (0 == info.szWidthInPixel && 0 == info.szHeightInPixel) {
    m_ii = m_pImageHandler->info();
  } else {
    m_ii = info;
  }
}

tqcore::CExpected<const unsigned char*> CImage2D::rpixel(uint64_t x, uint64_t y) const {
  TQ_TRACE_SCOPE("tqacc::CImage2D::rpixel");
  if (isNIL()) return TQ_ERROR("Handler is NULL");
  if (m_bSubImage) {
    x += m_szSubImageX;
    y += m_szSubImageY;
  }
  tqcore::CExpected<unsigned char*> exp = m_pImageHandler->addressOf(x, y);
  if (exp.isError()) return exp.error();
  return static_cast<const unsigned char*>(exp.get());
}

tqcore::CExpected<unsigned char*> CImage2D::wpixel(uint64_t x, uint64_t y) {
  TQ_TRACE_SCOPE("tqacc::CImage2D::wpixel");
  if (isNIL()) return TQ_ERROR("Handler is NULL");
  if (m_bSubImage) {
    x += m_szSubImageX;
    y += m_szSubImageY;
  }
  return m_pImageHandler->addressOf(x, y);
}

namespace {
using LineFuture = std::future<bool>;

// Reads a completed line task. An exception from the line callback is printed and kept for the
// report that forLines makes once no task of the call is running any more.
void CompleteLineTask(LineFuture& future, uint64_t& ok, std::string& failure) {
  try {
    if (future.get()) ++ok;
  } catch (const std::exception& e) {
    tqcore::CConsole::GetInstance().err("!! A FUTURE FROM A LAMBDA SIGNALED AN EXCEPTION:\n");
    if (failure.empty()) failure = e.what();
  } catch (...) {
    tqcore::CConsole::GetInstance().err("!! A FUTURE FROM A LAMBDA SIGNALED AN EXCEPTION:\n");
    if (failure.empty()) failure = "unknown exception";
  }
}

bool IsReady(const LineFuture& future) {
  return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}
}  // namespace

tqcore::CExpected<uint64_t> CImage2D::forLines(const LineSelectFn& fnSelect, const LineFn& fnLine,
                                               LineProcessingMode mode, uint64_t szThreads,
                                               const LineProgressFn& fnProgress) {
  TQ_TRACE_SCOPE("tqacc::CImage2D::forLines");
  std::vector<uint64_t> lines;
  if (!fnSelect(lines)) return TQ_ERROR("Line selection failed");
  if (lines.empty()) return TQ_ERROR("No lines");

  tqcore::CProgressInfo progress;
  progress.uProgressTotal = lines.size();
  uint64_t ok = 0;

  if (kSEQUENTIAL == mode) {
    for (uint64_t k = 0; k < lines.size(); ++k) {
      if (!fnLine(*this, lines[k])) continue;
      ++ok;
      if (fnProgress) {
        progress.uProgressCur = k;
        (void)fnProgress(progress);
      }
    }
    return ok;
  }

  uint64_t threads = szThreads;
  if (0 == threads) threads = std::max(1u, std::thread::hardware_concurrency());
  // Taken from the back: the last selected line starts first.
  std::vector<std::pair<CImage2D*, uint64_t>> queue;
  queue.reserve(lines.size());
  for (uint64_t line : lines) queue.emplace_back(this, line);
  const uint64_t total = lines.size();
  uint64_t remaining = total;
  uint64_t launched = 0;
  uint64_t done = 0;
  std::vector<LineFuture> running;
  std::string failure;

  auto complete = [&](LineFuture& future) {
    ++done;
    --remaining;
    progress.uProgressCur = done;
    if (fnProgress) (void)fnProgress(progress);
    CompleteLineTask(future, ok, failure);
  };

  detail::CTaskPool& pool = detail::CTaskPool::Instance();
  while (done < total) {
    while (launched < std::min(remaining, threads) && !queue.empty()) {
      const std::pair<CImage2D*, uint64_t> item = queue.back();
      queue.pop_back();
      LineFuture future = pool.submit([fnLine, item]() -> bool {
        TQ_TRACE_SCOPE("tqacc::CImage2D::forLines::LineTask");
        tqcore::CCoreNamedThread named(&___ct, "LineProcessor", tqcore::CCoreNamedThread::kTYPE_WORKER);
        return fnLine(*item.first, item.second);
      });
      if (IsReady(future)) {
        complete(future);
      } else {
        running.push_back(std::move(future));
        ++launched;
      }
    }
    for (auto it = running.begin(); it != running.end();) {
      if (!IsReady(*it)) {
        ++it;
        continue;
      }
      --launched;
      complete(*it);
      it = running.erase(it);
    }
    if (done < total) pool.helpOrYield();
  }
  if (!failure.empty()) TQ_BUG("1", failure.c_str());
  return ok;
}

tqcore::CExpected<uint64_t> CImage2D::forEachLine(const LineFn& fnLine, LineProcessingMode mode, uint64_t szThreads,
                                                  const LineProgressFn& fnProgress) {
  TQ_TRACE_SCOPE("tqacc::CImage2D::forEachLine");
  const uint64_t height = heightInPixel();
  return forLines(
      [height](std::vector<uint64_t>& lines) {
        lines.reserve(height);
        for (uint64_t y = 0; y < height; ++y) lines.push_back(y);
        return true;
      },
      fnLine, mode, szThreads, fnProgress);
}

tqcore::CExpected<bool> CImage2D::toBuffer(tqcore::CBuffer& buffer) {
  TQ_TRACE_SCOPE("tqacc::CImage2D::toBuffer");
  if (isNIL()) return TQ_ERROR("NIL image");
  const uint64_t lineSize = widthInPixel() * depthInBytes();
  const uint64_t total = lineSize * heightInPixel();
  if (buffer.capacityInBytes() < total) return TQ_ERROR("Output buffer size too small");
  tqcore::CUnsafeBufferWriter writer(buffer);
  unsigned char* const pOut = writer.unsafeBytePtrAt(0);
  if (nullptr == pOut) return TQ_ERROR("Output buffer size too small");
  const CImage2DReader reader(*this);
  // Every task writes its own line's range only; the byte count is set once, at the end.
  tqcore::CExpected<uint64_t> exp = forEachLine(
      [&reader, pOut, lineSize](CImage2D&, uint64_t y) {
        const unsigned char* pLine = reader.unsafeScanlineAt(0, y);
        if (nullptr == pLine) return false;
        std::memcpy(pOut + y * lineSize, pLine, lineSize);
        return true;
      },
      kMULTITHREAD, 0, LineProgressFn());
  if (exp.isError()) return exp.error();
  if (exp.get() != heightInPixel()) return TQ_ERROR("Incomplete copy");
  tqcore::CBufferWriter(buffer).nopWrite(total);
  return true;
}

std::string CImage2D::exchangeItemType() { return "IMAGE2D"; }

tqcore::CExpected<bool> CImage2D::load() {
  TQ_TRACE_SCOPE("tqacc::CImage2D::load");
  return TQ_ERROR("Not implemented yet");
}

tqcore::CExpected<bool> CImage2D::save() {
  TQ_TRACE_SCOPE("tqacc::CImage2D::save");
  return TQ_ERROR("Not implemented yet");
}

void CImage2D::setDrivingProperties(const tqcore::CProperties& properties) { (void)properties; }

CImage2D::Info LYN(uint64_t width, uint64_t height, uint64_t layers, PixelType type) {
  CImage2D::Info ii;
  ii.szWidthInPixel = static_cast<uint32_t>(width);
  ii.szHeightInPixel = static_cast<uint32_t>(height);
  ii.type = type;
  ii.szDataOffset = 0;
  ii.uDepthInBytes = static_cast<uint16_t>(PixelSize(type, static_cast<uint32_t>(layers)));
  ii.uDepthInBits = 0;
  ii.uReserved = 0;
  ii.uSampleSizeInBits = static_cast<uint16_t>(8 * PixelSize(type, 1));
  return ii;
}

// ---- Multi-layer extraction ----------------------------------------------------------------
//
// A layered image is read as one run of samples from pixel (0, 0): a cube of Hb x Wb x N samples
// in one of three sample orders. The extractors per layout only work out Hb, Wb, N and the order;
// the copy is shared and differs per sample type T only in its width.

namespace {

enum class SampleOrder { kBIL, kBIP, kBSQ };

struct SCube {
  uint64_t hb = 0;
  uint64_t wb = 0;
  uint64_t n = 0;
};

// out(x, y) = sample (x, y) of layer k: BIL (y.N + k).Wb + x, BIP (y.Wb + x).N + k,
// BSQ (k.Hb + y).Wb + x.
template <typename T>
void CopyLayer(SampleOrder order, const SCube& c, uint64_t k, const T* in, T* out) {
  const uint64_t plane = c.hb * c.wb;
  switch (order) {
    case SampleOrder::kBIL:
      for (uint64_t y = 0; y < c.hb; ++y) {
        const T* row = in + (y * c.n + k) * c.wb;
        std::copy(row, row + c.wb, out + y * c.wb);
      }
      break;
    case SampleOrder::kBIP: {
      const T* p = in + k;
      for (uint64_t i = 0; i < plane; ++i, p += c.n) out[i] = *p;
      break;
    }
    case SampleOrder::kBSQ:
      std::copy(in + k * plane, in + (k + 1) * plane, out);
      break;
  }
}

// Steps 3 on of every extractor: range check, the output in RAM, the order (CUS reads it only
// now), the copy.
template <typename T, typename OrderFn>
tqcore::CExpected<CImage2D> ExtractLayer(const CImage2D& image, uint64_t layer, const SCube& cube,
                                         OrderFn orderOf, const tqcore::CCoreTrace& ___ct) {
  if (layer >= cube.n) return TQ_ERROR("Layer index out of range");
  CImage2D::Info ii;
  ii.szWidthInPixel = static_cast<uint32_t>(cube.wb);
  ii.szHeightInPixel = static_cast<uint32_t>(cube.hb);
  ii.type = PixelTypeFor<T>();
  tqcore::CExpected<CImage2D> created = CImage2DCreator::CreateInRAM(ii, ___ct, __LINE__);
  if (created.isError()) return created.error();
  CImage2D output = std::move(created.get());
  tqcore::CExpected<SampleOrder> order = orderOf();
  if (order.isError()) return order.error();
  CImage2DPixelWriter<T> writer(output);
  CImage2DPixelReader<T> reader(image);
  tqcore::CExpected<T*> out = writer.scanlineAt(0, 0);
  if (out.isError()) return out.error();
  tqcore::CExpected<const T*> in = reader.scanlineAt(0, 0);
  if (in.isError()) return in.error();
  CopyLayer(order.get(), cube, layer, in.get(), out.get());
  return output;
}

bool OriginallyBIP(const CImage2D& image) {
  return tqcore::PGet<std::string>(image.properties(), "multilayer.original_layout", "") == "BIP";
}

// Samples per pixel.
uint64_t LayersOf(const CImage2D::Info& ii) { return 8u * uint64_t(ii.uDepthInBytes) / ii.uSampleSizeInBits; }

}  // namespace

// The extractors of the three fixed orders. With "multilayer.original_layout" = "BIP" the three
// dimensions are those of the stored array (height, width, samples) as a BIP reading named them:
// BIL then finds the bands on the second dimension, BSQ on the first. BIP reads no property.
template <typename T, SampleOrder kOrder>
struct CImage2DLynFixedExtract {
  tqcore::CExpected<CImage2D> operator()(const CImage2D& image, uint64_t layer) const {
    TQ_TRACE_SCOPE_TEMPLATE("tqacc::CImage2DLynFixedExtract", "operator()");
    if (image.isSubImage()) return TQ_ERROR("Subimage not supported");
    const CImage2D::Info& ii = image.info();
    const uint64_t h = ii.szHeightInPixel, w = ii.szWidthInPixel, l = LayersOf(ii);
    SCube cube{h, w, l};
    if (kOrder != SampleOrder::kBIP && OriginallyBIP(image))
      cube = (kOrder == SampleOrder::kBIL) ? SCube{h, l, w} : SCube{w, l, h};
    return ExtractLayer<T>(image, layer, cube, [] { return tqcore::CExpected<SampleOrder>(kOrder); }, ___ct);
  }
};
template <typename T>
using CImage2DLynBILExtract = CImage2DLynFixedExtract<T, SampleOrder::kBIL>;
template <typename T>
using CImage2DLynBIPExtract = CImage2DLynFixedExtract<T, SampleOrder::kBIP>;
template <typename T>
using CImage2DLynBSQExtract = CImage2DLynFixedExtract<T, SampleOrder::kBSQ>;

template <typename T>
struct CImage2DLynCUSExtract {
  tqcore::CExpected<CImage2D> operator()(const CImage2D& image, uint64_t layer) const {
    TQ_TRACE_SCOPE_TEMPLATE("tqacc::CImage2DLynCUSExtract", "operator()");
    if (image.isSubImage()) return TQ_ERROR("Subimage not supported");
    const tqcore::CProperties& properties = image.properties();
    // A property that cannot be read is told and replaced by its default.
    const auto missing = [&](const char* key) {
      tqcore::CConsole::GetInstance().perr("%s: %s property missing", ___ct.funName(), key);
    };
    // The order is a vec3z property, which only the math library's type registration decodes:
    // naming it keeps that library loaded beside this one.
    (void)tqmath::CInfo::GetInstance();
    bool unread = false;
    const tqmath::Vec<uint64_t, 3> order = tqcore::PGet<tqmath::Vec<uint64_t, 3>>(
        properties, "multilayer.CUS.hwd_order", tqmath::Vec<uint64_t, 3>{0, 1, 2},
        [&](const std::string&, const tqcore::CError&) { unread = true; });
    if (unread) missing("multilayer.CUS.hwd_order");
    const uint64_t o0 = order.m_v[0], o1 = order.m_v[1], o2 = order.m_v[2];
    if (o0 > 2 || o1 > 2 || o2 > 2 || o0 == o1 || o0 == o2 || o1 == o2)
      return TQ_ERROR("multilayer.CUS.hwd_order malformed");
    const CImage2D::Info& ii = image.info();
    const uint64_t d[3] = {ii.szHeightInPixel, ii.szWidthInPixel, LayersOf(ii)};
    const auto layoutOf = [&]() -> tqcore::CExpected<SampleOrder> {
      bool layoutUnread = false;
      const std::string layout = tqcore::PGet<std::string>(
          properties, "multilayer.CUS.layout", "BIP", [&](const std::string&, const tqcore::CError&) { layoutUnread = true; });
      if (layoutUnread) missing("multilayer.CUS.layout");
      if (layout == "BIL") return SampleOrder::kBIL;
      if (layout == "BIP") return SampleOrder::kBIP;
      if (layout == "BSQ") return SampleOrder::kBSQ;
      return TQ_ERROR("Unknown multilayer.CUS.layout property value");
    };
    return ExtractLayer<T>(image, layer, SCube{d[o0], d[o1], d[o2]}, layoutOf, ___ct);
  }
};

namespace {

// Where each channel (R, G, B, alpha; -1 none) sits in a pixel of a colour type, in samples of
// one byte (8-bit types) or one float.
struct SChannelLayout {
  PixelType type;
  int8_t at[4];
  uint32_t step;
  bool isFloat;
};
constexpr SChannelLayout kCHANNEL_LAYOUTS[] = {
    {RGB24, {0, 1, 2, -1}, 3, false},  {BGR24, {2, 1, 0, -1}, 3, false}, {RGBA, {0, 1, 2, 3}, 4, false},
    {ABGR, {3, 2, 1, 0}, 4, false},    {RGBF32, {0, 1, 2, -1}, 3, true}, {CH4F32, {0, 1, 2, 3}, 4, true},
};

template <typename U>
void CopyChannel(const U* in, U* out, uint64_t width, const SChannelLayout& layout, uint8_t channel) {
  const int8_t at = layout.at[channel];
  if (at < 0) {
    std::fill(out, out + width, U(0));
    return;
  }
  for (uint64_t x = 0; x < width; ++x) out[x] = in[x * layout.step + uint64_t(at)];
}

}  // namespace

tqcore::CExpected<CImage2D> CImage2DExtractRGBA(const CImage2D& image, uint8_t channel) {
  TQ_TRACE_SCOPE("tqacc::CImage2DExtractRGBA");
  const PixelType type = image.info().type;
  if (!IsImageRGB(type, nullptr, nullptr)) return TQ_ERROR("Not RGB/RGBA");
  CImage2D::Info ii;
  ii.szWidthInPixel = image.info().szWidthInPixel;
  ii.szHeightInPixel = image.info().szHeightInPixel;
  ii.type = (type == RGBF32 || type == CH4F32) ? REAL32 : GRAY8;
  tqcore::CExpected<CImage2D> created = CImage2DCreator::CreateInRAM(ii, ___ct, __LINE__);
  if (created.isError()) return created.error();
  CImage2D output = std::move(created.get());
  const SChannelLayout* layout = nullptr;
  for (const SChannelLayout& candidate : kCHANNEL_LAYOUTS)
    if (candidate.type == type) layout = &candidate;
  if (nullptr == layout) return TQ_ERROR("Unsupported pixel type");  // RGB16
  if (channel > 3) return TQ_ERROR("Invalid channel");
  CImage2DReader reader(image);
  CImage2DWriter writer(output);
  for (uint64_t y = 0; y < ii.szHeightInPixel; ++y) {
    const unsigned char* p_i = reader.unsafeScanlineAt(0, y);
    if (nullptr == p_i) {
      TQ_BUG("nullptr == p_i", "Pointer to input scanline is NULL");
      return TQ_ERROR("Pointer to input scanline is NULL");
    }
    unsigned char* p_o = writer.unsafeScanlineAt(0, y);
    if (nullptr == p_o) {
      TQ_BUG("nullptr == p_o", "Pointer to output scanline is NULL");
      return TQ_ERROR("Pointer to output scanline is NULL");
    }
    if (layout->isFloat)
      CopyChannel(reinterpret_cast<const float*>(p_i), reinterpret_cast<float*>(p_o), ii.szWidthInPixel, *layout, channel);
    else
      CopyChannel(p_i, p_o, ii.szWidthInPixel, *layout, channel);
  }
  return output;
}

namespace {

// The extractor of a layout for the sample type of S bytes.
template <template <typename> class Extractor>
tqcore::CExpected<CImage2D> ExtractBySampleSize(uint64_t sampleBytes, const CImage2D& image, uint64_t layer) {
  switch (sampleBytes) {
    case 1:
      return Extractor<SPixelGray8>()(image, layer);
    case 2:
      return Extractor<SPixelGray16>()(image, layer);
    case 4:
      return Extractor<SPixelF32>()(image, layer);
    default:
      return Extractor<SPixelF64>()(image, layer);
  }
}

}  // namespace

tqcore::CExpected<CImage2D> CImage2D::multilayerExtract(MultiLayerLayout layout, uint64_t layer) const {
  TQ_TRACE_SCOPE("tqacc::CImage2D::multilayerExtract");
  if (0 == m_ii.uSampleSizeInBits) return TQ_ERROR("Sample size is 0");
  const PixelType type = m_ii.type;
  if (IsLayeredType(type)) {
    const uint64_t sampleBytes = m_ii.uSampleSizeInBits / 8u;
    ___ct.logN(nullptr, "szSampB=%zu szNLayr=%zu", static_cast<size_t>(sampleBytes),
               static_cast<size_t>(sampleBytes == 0 ? 0 : m_ii.uDepthInBytes / sampleBytes));
    // Whole samples only, and a whole number of them per pixel: anything else would read the
    // raster at the wrong places.
    const bool wholeSamples = 8u * sampleBytes == m_ii.uSampleSizeInBits && m_ii.uDepthInBytes % sampleBytes == 0;
    if (!(sampleBytes == 1 || sampleBytes == 2 || sampleBytes == 4 || sampleBytes == 8) || !wholeSamples)
      return TQ_ERROR("Unsupported sample size !");
    switch (layout) {
      case BIL:
        return ExtractBySampleSize<CImage2DLynBILExtract>(sampleBytes, *this, layer);
      case BIP:
        return ExtractBySampleSize<CImage2DLynBIPExtract>(sampleBytes, *this, layer);
      case BSQ:
        return ExtractBySampleSize<CImage2DLynBSQExtract>(sampleBytes, *this, layer);
      case CUS:
        return ExtractBySampleSize<CImage2DLynCUSExtract>(sampleBytes, *this, layer);
      default:
        return TQ_ERROR("Undefined layout");
    }
  }
  if (IsImageRGB(type, nullptr, nullptr)) return CImage2DExtractRGBA(*this, static_cast<uint8_t>(layer & 0xFFu));
  return TQ_ERROR("Unsupported pixel type");
}

}  // namespace tqacc
