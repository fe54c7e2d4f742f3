#include "acc_image3d.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <random>
#include <utility>

#include "acc_hd_loader_ref.h"
#include "acc_image2d_creator.h"
#include "acc_image2d_loader.h"
#include "acc_image2d_reader.h"
#include "acc_image2d_utility.h"
#include "acc_image2d_writer.h"
#include "acc_image3d_impl.h"
#include "acc_pixel_intensity.h"
#include "acc_service_image2d_cache.h"
#include "core_console.h"
#include "core_properties.h"
#include "core_property_io.h"
#include "core_service_configuration.h"
#include "core_service_globals.h"
#include "core_service_manager.h"
#include "core_strings.h"
#include "math_type_system.h"
#include "math_vec_inlines.h"

TQ_TRACE_MODULE("acc_image3d");

namespace tqacc {

namespace {

// What lookups answer when there is nothing to answer; shared by every band stack and never
// written by the band stack.
CImage2D& NilImage() {
  static CImage2D nil;
  return nil;
}
tqcore::CProperties& EmptyProperties() {
  static tqcore::CProperties empty;
  return empty;
}
const CImage2D::Info& ZeroInfo() {
  static const CImage2D::Info zero{};
  return zero;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The object

CImage3D::CImage3D() : m_pImpl(new (std::nothrow) Impl) {
  TQ_TRACE_SCOPE("tqacc::CImage3D::CImage3D");
  if (nullptr == m_pImpl) TQ_BUG("nullptr == m_pImpl", "Could not allocate IMPL");
  m_pLayerList = m_pImpl;
}

CImage3D::CImage3D(const CImage3D& other) : CImage3D() {
  if (nullptr != m_pImpl && nullptr != other.m_pImpl) *m_pImpl = *other.m_pImpl;
}

CImage3D::CImage3D(CImage3D&& other) noexcept : m_pImpl(other.m_pImpl), m_pLayerList(other.m_pLayerList) {
  other.m_pImpl = nullptr;
  other.m_pLayerList = nullptr;
}

CImage3D::~CImage3D() {
  delete m_pImpl;
  m_pImpl = nullptr;
  m_pLayerList = nullptr;
}

CImage3D& CImage3D::operator=(const CImage3D& other) {
  if (nullptr == m_pImpl || nullptr == other.m_pImpl) return *this;
  if (this != &other) {
    m_pImpl->m_Layers = other.m_pImpl->m_Layers;
    m_pImpl->m_ImagesByID = other.m_pImpl->m_ImagesByID;
  }
  m_pImpl->m_ID = other.m_pImpl->m_ID;
  return *this;
}

CImage3D& CImage3D::operator=(CImage3D&& other) noexcept {
  if (this != &other) {
    delete m_pImpl;
    m_pImpl = other.m_pImpl;
    m_pLayerList = other.m_pLayerList;
    other.m_pImpl = nullptr;
    other.m_pLayerList = nullptr;
  }
  return *this;
}

uint64_t CImage3D::count() const {
  TQ_TRACE_SCOPE("tqacc::CImage3D::count");
  TQACC_NEEDS_IMPL(0);
  return m_pImpl->m_Layers.size();
}

bool CImage3D::isNIL() const {
  TQ_TRACE_SCOPE("tqacc::CImage3D::isNIL");
  TQACC_NEEDS_IMPL(true);
  return m_pImpl->m_Layers.empty();
}

void CImage3D::clear() {
  TQ_TRACE_SCOPE("tqacc::CImage3D::clear");
  TQACC_NEEDS_IMPL();
  m_pImpl->m_ImagesByID.clear();
  m_pImpl->m_Layers.clear();
}

void CImage3D::imageAdd(const CImage2D& img) {
  TQ_TRACE_SCOPE("tqacc::CImage3D::imageAdd");
  TQACC_NEEDS_IMPL();
  m_pImpl->m_Layers.push_back(img);
  if (CImage2D::kINVALID_ID != img.id()) m_pImpl->m_ImagesByID.emplace(img.id(), img);
}

CImage2D& CImage3D::imageAtLayer(uint64_t z) {
  TQ_TRACE_SCOPE("tqacc::CImage3D::imageAtLayer");
  TQACC_NEEDS_IMPL(NilImage());
  return z < m_pImpl->m_Layers.size() ? m_pImpl->m_Layers[z] : NilImage();
}

const CImage2D& CImage3D::imageAtLayer(uint64_t z) const {
  TQ_TRACE_SCOPE("tqacc::CImage3D::imageAtLayer");
  TQACC_NEEDS_IMPL(NilImage());
  return z < m_pImpl->m_Layers.size() ? m_pImpl->m_Layers[z] : NilImage();
}

CImage2D& CImage3D::imageByID(const uint32_t& id) {
  TQ_TRACE_SCOPE("tqacc::CImage3D::imageByID");
  TQACC_NEEDS_IMPL(NilImage());
  auto it = m_pImpl->m_ImagesByID.find(id);
  return it == m_pImpl->m_ImagesByID.end() ? NilImage() : it->second;
}

const CImage2D& CImage3D::imageByID(const uint32_t& id) const {
  TQ_TRACE_SCOPE("tqacc::CImage3D::imageByID");
  TQACC_NEEDS_IMPL(NilImage());
  auto it = m_pImpl->m_ImagesByID.find(id);
  return it == m_pImpl->m_ImagesByID.end() ? NilImage() : it->second;
}

void CImage3D::imageRemove(const CImage2D& img) {
  TQ_TRACE_SCOPE("tqacc::CImage3D::imageRemove");
  TQACC_NEEDS_IMPL();
  const uint32_t id = img.id();
  if (CImage2D::kINVALID_ID == id) {
    TQ_BUG("CImage2D::kINVALID_ID == img.id()", "Invalid ID not allowed");
    return;
  }
  m_pImpl->m_ImagesByID.erase(id);
  auto& layers = m_pImpl->m_Layers;
  layers.erase(std::remove_if(layers.begin(), layers.end(), [id](const CImage2D& l) { return l.id() == id; }),
               layers.end());
}

const CImage2D::Info& CImage3D::info() const {
  if (0 == count()) return ZeroInfo();
  return m_pImpl->m_Layers[0].info();
}

tqcore::CProperties& CImage3D::properties() {
  TQ_TRACE_SCOPE("tqacc::CImage3D::properties");
  TQACC_NEEDS_IMPL(EmptyProperties());
  return m_pImpl->m_Layers.empty() ? EmptyProperties() : m_pImpl->m_Layers[0].properties();
}

const tqcore::CProperties& CImage3D::properties() const {
  TQ_TRACE_SCOPE("tqacc::CImage3D::properties");
  TQACC_NEEDS_IMPL(EmptyProperties());
  return m_pImpl->m_Layers.empty() ? EmptyProperties() : std::as_const(m_pImpl->m_Layers[0]).properties();
}

uint32_t CImage3D::id() const {
  TQ_TRACE_SCOPE("tqacc::CImage3D::id");
  TQACC_NEEDS_IMPL(kINVALID_ID);
  return m_pImpl->m_ID;
}

void CImage3D::setID(const uint32_t& id) {
  TQ_TRACE_SCOPE("tqacc::CImage3D::setID");
  TQACC_NEEDS_IMPL();
  m_pImpl->m_ID = id;
}

// ---------------------------------------------------------------------------------------------
// Creation

namespace {

// The last path component of the options' name, else a random hexadecimal number from a
// generator of this call's own, seeded with the time in seconds.
std::string BaseName(const std::string& name) {
  if (!name.empty()) {
    std::string path = name;
    std::replace(path.begin(), path.end(), '\\', '/');
    const std::size_t slash = path.find_last_of('/');
    return std::string::npos == slash ? path : path.substr(slash + 1);
  }
  std::minstd_rand generator(static_cast<std::minstd_rand::result_type>(std::time(nullptr)));
  const unsigned long long hi = generator();
  const unsigned long long lo = generator();
  char text[32];
  return tqcore::TqF(text, sizeof(text), "%llx", (hi << 32) | lo);
}

std::string TemporaryDirectory() {
  auto& manager = tqcore::CCoreServiceManager::GetInstance();
  const std::string fallback = manager.service<tqcore::CCSGlobals>().get<std::string>("system.tmp", ".");
  return manager.service<tqcore::CCSConfiguration>().get<std::string>("system.tmp", fallback);
}

}  // namespace

tqcore::CExpected<CImage3D> CImage3D::Create(const CImage2D::Info& info, uint64_t layers, CreateFlag flag,
                                             const CImage2DOptions& options) {
  TQ_TRACE_SCOPE("tqacc::CImage3D::Create");
  if (0 == layers) return TQ_ERROR("0 layers are not allowed");
  if (UNDEF == info.type) return TQ_ERROR("Undefined pixel-type");
  if (LYNU08 == info.type || LYNU16 == info.type || LYNF32 == info.type)
    return TQ_ERROR("Cannot create with that pixel-type");
  const std::string base = BaseName(options.strBaseName);
  const std::string directory = (kCREATE_TEMP_FILES == flag) ? TemporaryDirectory() : std::string();
  CImage3D stack;
  for (uint64_t z = 0; z < layers; ++z) {
    CImage2D layer;
    bool isNew = true;
    if (kCREATE_IN_RAM == flag) {
      tqcore::CExpected<CImage2D> made = CImage2DCreator::CreateInRAM(info, ___ct, __LINE__);
      if (made.isError()) return made.error();
      layer = std::move(made.get());
    } else if (kCREATE_TEMP_FILES == flag || kCREATE_FILES == flag) {
      tqcore::CExpected<CImage2D> cached = CCSImage2DCache::Get(options.strBaseName, z, "", {});
      if (!cached.isError()) {
        layer = std::move(cached.get());
        isNew = false;
      } else {
        (void)cached.error();
        const std::string layerName = tqcore::join({base, std::to_string(z)}, "-");
        const auto make = [&]() -> tqcore::CExpected<CImage2D> {
          if (kCREATE_FILES == flag) return CImage2DCreator::Create(layerName.c_str(), info, CGenericColor<unsigned char>{});
          tqcore::CArray<uint64_t, 2> size;
          size.at(0) = info.szWidthInPixel;
          size.at(1) = info.szHeightInPixel;
          std::string path;
          return CImage2DUtility::NewTempImage(directory, layerName.c_str(), PixelTypeToString(info.type), size, false,
                                               path);
        };
        tqcore::CExpected<CImage2D> made = make();
        if (made.isError()) return made.error();
        layer = std::move(made.get());
      }
    } else {
      TQ_BUG("true", "Invalid creation flag !");
      return TQ_ERROR("Invalid creation flag !");
    }
    if (isNew) {
      tqcore::CProperties& properties = layer.properties();
      (void)tqcore::PSet<bool>(properties, "is_layer", true);
      (void)tqcore::PSet<uint64_t>(properties, "layer_id", z);
      (void)tqcore::PSet<std::string>(properties, "layer_of", options.strBaseName);
      if (kCREATE_IN_RAM != flag) CCSImage2DCache::Put(layer);
    }
    stack.imageAdd(layer);
  }
  return stack;
}

tqcore::CExpected<CImage3D> CImage3D::CreateFromDataset(const std::string& path, const std::string& dataset) {
  TQ_TRACE_SCOPE("tqacc::CImage3D::CreateFromDataset");
  tqcore::CExpected<CImage2D> image = CHDLoaderRef::Dataset(path, dataset, "");
  if (image.isError()) return image.error();
  return CreateFromLayeredImage2D(image.get());
}

tqcore::CExpected<CImage3D> CImage3D::CreateFromLayeredHD(const CHDLoaderRef& loader) {
  TQ_TRACE_SCOPE("tqacc::CImage3D::CreateFromLayeredHD");
  CImage3D stack;
  std::vector<std::string> keys;
  loader.datasets(keys);
  // std::string compares its characters as unsigned bytes.
  std::sort(keys.begin(), keys.end());
  for (const std::string& key : keys) {
    tqcore::CExpected<CImage2D> image = loader.dataset2D(key, {}, CHDLoader::kAVAILABLE);
    if (image.isError()) return image.error();
    stack.imageAdd(image.get());
  }
  return stack;
}

// ---------------------------------------------------------------------------------------------
// Multi-layer images

namespace {

// A layer's pixel type by its sample size in bytes, UNDEF outside 1, 2, 4, 8.
PixelType LayerTypeForSample(uint64_t bytes) {
  switch (bytes) {
    case 1: return GRAY8;
    case 2: return GRAY16;
    case 4: return REAL32;
    case 8: return REAL64;
    default: return UNDEF;
  }
}

bool IsLayered(PixelType type) { return LYNU08 == type || LYNU16 == type || LYNF32 == type; }

// Sample number n of an interleaving of W x L samples per image row, as a byte address.
struct SRowAddress {
  uint64_t rowSamples;
  uint64_t step;
  template <typename Row>
  auto at(const Row& rowAt, uint64_t n) const {
    return rowAt(n / rowSamples) + (n % rowSamples) * step;
  }
};

uint64_t SampleNumber(MultiLayerLayout layout, uint64_t W, uint64_t H, uint64_t L, uint64_t x, uint64_t y, uint64_t k) {
  switch (layout) {
    case BIL: return (y * L + k) * W + x;
    case BSQ: return (k * H + y) * W + x;
    default: return (y * W + x) * L + k;
  }
}

// Layer k of the image in its own geometry: W samples per layer line, each line of the source
// addressed through the image's own row stride.
template <typename T>
tqcore::CExpected<CImage3D> MultiLayerSplit(const CImage2D& image, MultiLayerLayout layout, PixelType layerType,
                                            uint64_t L, uint64_t sampleStep, uint64_t pixelStep,
                                            const tqcore::CCoreTrace& ___ct) {
  CImage3D stack;
  const CImage2DReader reader(image);
  const uint64_t W = image.info().szWidthInPixel, H = image.info().szHeightInPixel;
  const auto rowAt = [&](uint64_t y) { return reader.unsafeScanlineAt(0, y); };
  for (uint64_t k = 0; k < L; ++k) {
    CImage2D::Info li{};
    li.szWidthInPixel = static_cast<uint32_t>(W);
    li.szHeightInPixel = static_cast<uint32_t>(H);
    li.type = layerType;
    tqcore::CExpected<CImage2D> made = CImage2DCreator::CreateInRAM(li, ___ct, __LINE__);
    if (made.isError()) return made.error();
    CImage2D layer = std::move(made.get());
    if (layer.isNIL()) {
      TQ_BUG("imgOut.isNIL()", "Output image is NIL");
      return TQ_ERROR("Output image is NIL");
    }
    CImage2DPixelWriter<T> writer(layer);
    for (uint64_t y = 0; y < H; ++y) {
      tqcore::CExpected<T*> line = writer.scanlineAt(0, y);
      if (line.isError()) return line.error();
      T* pDst = line.get();
      if (BIP == layout) {
        const unsigned char* pSrc = rowAt(y);
        if (nullptr == pSrc) {
          TQ_BUG("nullptr == pSrc", "Pointer to line is NULL");
          return TQ_ERROR("Pointer to line is NULL");
        }
        for (uint64_t x = 0; x < W; ++x) std::memcpy(&pDst[x], pSrc + x * pixelStep + k * sampleStep, sizeof(T));
        continue;
      }
      // BIL and BSQ: the W samples of a layer line are one run within one image row.
      const uint64_t n = SampleNumber(layout, W, H, L, 0, y, k);
      const unsigned char* pRow = rowAt(n / (W * L));
      if (nullptr == pRow) {
        TQ_BUG("nullptr == pSrc", "Pointer to line is NULL");
        return TQ_ERROR("Pointer to line is NULL");
      }
      const unsigned char* pSrc = pRow + (n % (W * L)) * sampleStep;
      for (uint64_t x = 0; x < W; ++x) std::memcpy(&pDst[x], pSrc + x * sampleStep, sizeof(T));
    }
    stack.imageAdd(layer);
  }
  return stack;
}

}  // namespace

tqcore::CExpected<uint64_t> CImage3D::ExamineLayeredImage2D(const CImage2D& image, CImage2D::Info& layerInfo) {
  TQ_TRACE_SCOPE("tqacc::CImage3D::ExamineLayeredImage2D");
  if (image.isNIL()) return TQ_ERROR("NIL input image");
  const tqcore::CProperties& properties = image.properties();
  const std::string layout = tqcore::PGet<std::string>(properties, "multilayer.layout", "BIP");
  const std::string original = tqcore::PGet<std::string>(properties, "multilayer.original_layout", "");
  const bool originallyBIP = !original.empty() && original == "BIP";
  const CImage2D::Info& ii = image.info();
  const uint64_t W = ii.szWidthInPixel, H = ii.szHeightInPixel;
  if (0 == ii.uSampleSizeInBits) return TQ_ERROR("Sample size is 0");
  const uint64_t L = (uint64_t(ii.uDepthInBytes) * 8) / ii.uSampleSizeInBits;
  uint64_t N = 0, w = 0, h = 0;
  if ("BIL" == layout) {
    N = originallyBIP ? W : L, w = originallyBIP ? L : W, h = H;
  } else if ("BIP" == layout) {
    N = L, w = W, h = H;
  } else if ("BSQ" == layout) {
    N = originallyBIP ? H : L, w = originallyBIP ? L : W, h = originallyBIP ? W : H;
  } else if ("CUS" == layout) {
    (void)tqmath::CInfo::GetInstance();
    bool unread = false;
    const tqmath::Vec<uint64_t, 3> order =
        tqcore::PGet<tqmath::Vec<uint64_t, 3>>(properties, "multilayer.CUS.hwd_order", tqmath::Vec<uint64_t, 3>{0, 1, 2},
                                               [&](const std::string&, const tqcore::CError&) { unread = true; });
    if (unread)
      tqcore::CConsole::GetInstance().perr("%s: %s property missing", ___ct.funName(), "multilayer.CUS.hwd_order");
    const uint64_t o0 = order.m_v[0], o1 = order.m_v[1], o2 = order.m_v[2];
    if (o0 > 2 || o1 > 2 || o2 > 2 || o0 == o1 || o0 == o2 || o1 == o2)
      return TQ_ERROR("multilayer.CUS.hwd_order malformed");
    const uint64_t d[3] = {H, W, L};
    h = d[o0], w = d[o1], N = d[o2];
  } else {
    return TQ_ERROR("Unknown multilayer.layout property value");
  }
  const uint64_t sampleBytes = ii.uSampleSizeInBits / 8;
  PixelType layerType = UNDEF;
  switch (ii.type) {
    case LYNU08:
    case LYNU16:
    case LYNF32:
      layerType = LayerTypeForSample(sampleBytes);
      break;
    case RGB24:
    case BGR24:
    case RGBF32:
      layerType = (3 == sampleBytes) ? GRAY8 : (12 == sampleBytes) ? REAL32 : UNDEF;
      N = 3;
      break;
    case RGBA:
    case ABGR:
    case CH4F32:
      layerType = (4 == sampleBytes) ? GRAY8 : (16 == sampleBytes) ? REAL32 : UNDEF;
      N = 4;
      break;
    default:
      return TQ_ERROR("Unsupported");
  }
  if (UNDEF == layerType) return TQ_ERROR("Unsupported sample size !");
  const uint64_t bytes = PixelSize(layerType, 1);
  CImage2D::Info li{};
  li.szWidthInPixel = static_cast<uint32_t>(w);
  li.szHeightInPixel = static_cast<uint32_t>(h);
  li.type = layerType;
  li.uDepthInBytes = static_cast<uint16_t>(bytes);
  li.uDepthInBits = static_cast<uint16_t>(8 * bytes);
  li.uSampleSizeInBits = static_cast<uint16_t>(8 * bytes);
  layerInfo = li;
  return N;
}

tqcore::CExpected<CImage3D> CImage3D::CreateFromLayeredImage2D(const CImage2D& image) {
  TQ_TRACE_SCOPE("tqacc::CImage3D::CreateFromLayeredImage2D");
  if (image.isNIL()) return TQ_ERROR("NIL input image");
  const CImage2D::Info& ii = image.info();
  PixelType layerType = UNDEF;
  uint64_t L = 0, step = 0;
  switch (ii.type) {
    case UNDEF:
      return TQ_ERROR("Unexpected failure");
    case LYNU08:
    case LYNU16:
    case LYNF32: {
      step = ii.uSampleSizeInBits / 8;
      layerType = LayerTypeForSample(step);
      if (UNDEF == layerType) return TQ_ERROR("Unsupported sample size !");
      L = ii.uDepthInBytes / step;
      break;
    }
    case RGB24:
    case BGR24:
      layerType = GRAY8, L = 3, step = 1;
      break;
    case RGBF32:
      layerType = REAL32, L = 3, step = 4;
      break;
    case RGBA:
    case ABGR:
      layerType = GRAY8, L = 4, step = 1;
      break;
    default: {
      // Not split (HSI included: its three fields are not byte samples): the image itself.
      CImage3D single;
      single.imageAdd(image);
      return single;
    }
  }
  const std::string text = tqcore::PGet<std::string>(image.properties(), "multilayer.layout", "BIP");
  MultiLayerLayout layout;
  if ("BIL" == text) layout = BIL;
  else if ("BIP" == text) layout = BIP;
  else if ("BSQ" == text) layout = BSQ;
  else return TQ_ERROR("Unrecognized multilayer.layout");
  const uint64_t pixelStep = ii.uDepthInBytes;
  switch (layerType) {
    case GRAY8: return MultiLayerSplit<SPixelGray8>(image, layout, layerType, L, step, pixelStep, ___ct);
    case GRAY16: return MultiLayerSplit<SPixelGray16>(image, layout, layerType, L, step, pixelStep, ___ct);
    case REAL32: return MultiLayerSplit<SPixelF32>(image, layout, layerType, L, step, pixelStep, ___ct);
    default: return MultiLayerSplit<SPixelF64>(image, layout, layerType, L, step, pixelStep, ___ct);
  }
}

namespace {

// Packs the stack's layers into the target in the layout; each layer and target line is
// addressed through its own row, so sub-image layers pack right.
template <typename T>
struct FromMultiLayerToLYN {
  tqcore::CExpected<bool> make(const CImage3D& stack, CImage2D& target, MultiLayerLayout layout,
                               const tqcore::CCoreTrace& ___ct) const {
    if (stack.isNIL()) return TQ_ERROR("Input image cannot be NIL");
    if (target.isSubImage()) return TQ_ERROR("Sub-image not allowed");
    if (target.isNIL()) return TQ_ERROR("Output image cannot be NIL");
    const uint64_t W = target.info().szWidthInPixel, H = target.info().szHeightInPixel, L = stack.count();
    // Row addresses of every layer and of the target, gathered once before the line tasks.
    std::vector<const unsigned char*> layerRows(L * H);
    for (uint64_t j = 0; j < L; ++j) {
      const CImage2DReader reader(stack.imageAtLayer(j));
      for (uint64_t y = 0; y < H; ++y) {
        layerRows[j * H + y] = reader.unsafeScanlineAt(0, y);
        if (nullptr == layerRows[j * H + y]) return TQ_ERROR("NULL pointer to input pixels");
      }
    }
    std::vector<unsigned char*> targetRows(H);
    CImage2DWriter writer(target);
    for (uint64_t y = 0; y < H; ++y) {
      targetRows[y] = writer.unsafeScanlineAt(0, y);
      if (nullptr == targetRows[y]) return TQ_ERROR("NULL pointer to output pixels");
    }
    const uint64_t rowSamples = W * L;
    // The W samples of layer line (a, j) lie in one target row: one run in BIL and BSQ, every
    // L-th sample in BIP.
    const uint64_t step = (BIP == layout) ? L : 1;
    const auto line = [&](CImage2D&, uint64_t a) {
      for (uint64_t j = 0; j < L; ++j) {
        const T* pIn = reinterpret_cast<const T*>(layerRows[j * H + a]);
        const uint64_t n = SampleNumber(layout, W, H, L, 0, a, j);
        T* pOut = reinterpret_cast<T*>(targetRows[n / rowSamples]) + n % rowSamples;
        if (1 == step) {
          std::memcpy(pOut, pIn, W * sizeof(T));
          continue;
        }
        for (uint64_t x = 0; x < W; ++x) pOut[x * step] = pIn[x];
      }
      return true;
    };
    tqcore::CExpected<uint64_t> done = target.forEachLine(line, CImage2D::kMULTITHREAD, 0, nullptr);
    if (done.isError()) return done.error();
    const char* name = (BIL == layout) ? "BIL" : (BSQ == layout) ? "BSQ" : "BIP";
    tqcore::CExpected<uint64_t> set = tqcore::PSet<std::string>(target.properties(), "multilayer.layout", name);
    if (set.isError()) return set.error();
    return true;
  }
};

}  // namespace

tqcore::CExpected<CImage2D> CImage3D::ExportToLayeredImage2D(const CImage3D& stack, const std::string& fileName,
                                                             const MultiLayerLayout& layout) {
  TQ_TRACE_SCOPE("tqacc::CImage3D::ExportToLayeredImage2D");
  if (stack.isNIL()) return TQ_ERROR("Empty image");
  const PixelType type = stack.info().type;
  PixelType lyn = UNDEF;
  if (GRAY8 == type) lyn = LYNU08;
  else if (GRAY16 == type) lyn = LYNU16;
  else if (REAL32 == type) lyn = LYNF32;
  char text[256];
  if (UNDEF == lyn) return TQ_ERROR(tqcore::TqF(text, sizeof(text), "Unsupported pixel type %s", PixelTypeToString(type)));
  const uint64_t L = stack.count();
  // The depth of a packed pixel is a 16-bit field.
  const uint64_t depth = L * PixelSize(type, 1);
  if (depth > 65535)
    return TQ_ERROR(tqcore::TqF(text, sizeof(text), "Too many layers: %zu bytes per pixel exceed 65535",
                                static_cast<size_t>(depth)));
  tqcore::CExpected<bool> alike = image3d::LayersAlike(stack, ___ct);
  if (alike.isError()) return alike.error();
  const CImage2D::Info& i0 = stack.info();
  tqcore::CExpected<CImage2D> made =
      CImage2DCreator::CreateInRAM(LYN(i0.szWidthInPixel, i0.szHeightInPixel, L, lyn), ___ct, __LINE__);
  if (made.isError()) return made.error();
  CImage2D target = std::move(made.get());
  if (BIL != layout && BIP != layout && BSQ != layout) return TQ_ERROR("Unsupported multi layer layout !");
  tqcore::CExpected<bool> packed = true;
  if (GRAY8 == type) packed = FromMultiLayerToLYN<SPixelGray8>().make(stack, target, layout, ___ct);
  else if (GRAY16 == type) packed = FromMultiLayerToLYN<SPixelGray16>().make(stack, target, layout, ___ct);
  else packed = FromMultiLayerToLYN<SPixelF32>().make(stack, target, layout, ___ct);
  if (packed.isError()) return packed.error();
  if (fileName.empty()) return target;
  const tqcore::CProperties none;
  tqcore::CExpected<bool> saved = CImage2DSaver::Save(fileName.c_str(), target, none);
  if (saved.isError()) return saved.error();
  return CImage2DLoader::Load(fileName.c_str(), CImage2DOptions());
}

// ---------------------------------------------------------------------------------------------
// The text of one pixel

const char* PixelToString(PixelType type, const void* pixel, uint64_t, char* pBuf, uint64_t szBuf) {
  TQ_TRACE_SCOPE("tqacc::PixelToString");
  if (nullptr == pBuf) {
    TQ_BUG("nullptr == pBuf", "Output pointer is NULL");
    return pBuf;
  }
  if (0 == szBuf) {
    TQ_BUG("0 == szBuf", "Zero sized output buffer");
    return pBuf;
  }
  const PixelType code = static_cast<PixelType>(static_cast<uint32_t>(type) & 0xFF);
  if (IsLayered(code)) return pBuf;
  double x = 0.0;
  const bool plain = image3d::VisitPlainPixel(code, [&](auto tag) {
    using T = typename decltype(tag)::type;
    T p;
    std::memcpy(&p, pixel, sizeof(T));
    if constexpr (std::is_same_v<T, SPixelComplexF64>) {
      const double re = p.vPx.m_v[0], im = p.vPx.m_v[1];
      x = static_cast<float>(std::sqrt(re * re + im * im));
    } else {
      x = PixelIntensity<T>(p);
    }
  });
  if (!plain && CH4F32 != code) {
    TQ_BUG("true", "Unsupported pixel type");
    return pBuf;
  }
  tqcore::TqF(pBuf, szBuf, "%.12f", x);
  return pBuf;
}

}  // namespace tqacc
