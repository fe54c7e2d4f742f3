// The per-pixel-type work of the band stack on each layer: clearing to a value and the zero
// test, each dispatched to the kernel instance of the layer's pixel type.
#include <array>
#include <atomic>
#include <cstdint>

#include "acc_image2d_check_zero.h"
#include "acc_image2d_cleaner.h"
#include "acc_image3d.h"
#include "acc_image3d_impl.h"
#include "core_console.h"

namespace tqacc {

namespace {

using DataPackage = CImage2DAnalyzer::DataPackage;

// The scalar from which the cleaner builds a pixel of each record.
template <typename T> struct CleanerScalar { using type = double; };
template <> struct CleanerScalar<SPixelRGB16> { using type = uint16_t; };
template <> struct CleanerScalar<SPixelGray8> { using type = uint8_t; };
template <> struct CleanerScalar<SPixelGray16> { using type = uint16_t; };
template <> struct CleanerScalar<SPixelRGB24> { using type = uint32_t; };
template <> struct CleanerScalar<SPixelBGR24> { using type = uint32_t; };
template <> struct CleanerScalar<SPixelRGBA> { using type = uint32_t; };
template <> struct CleanerScalar<SPixelABGR> { using type = uint32_t; };
template <> struct CleanerScalar<SPixelF32> { using type = float; };
template <> struct CleanerScalar<SPixelComplexI16> { using type = int32_t; };
template <> struct CleanerScalar<SPixelComplexU16> { using type = uint32_t; };
template <> struct CleanerScalar<SPixelComplexI32> { using type = int64_t; };
template <> struct CleanerScalar<SPixelComplexU32> { using type = uint64_t; };

void PrintLine(const char* format, uint64_t index, const char* message) {
  auto [pBuf, szBuf] = tqcore::CConsole::GetThreadLocalBuffer();
  tqcore::CConsole::GetInstance().err(tqcore::TqF(pBuf, szBuf, format, static_cast<size_t>(index), message));
}

}  // namespace

tqcore::CExpected<bool> CImage3D::PixelClear(CImage3D& img, unsigned char value) {
  TQACC_IMAGE3D_SCOPE("tqacc::CImage3D::PixelClear");
  const CImage2D::Info& ii = img.info();
  const PixelType type = ii.type;
  const LayerProcessingMode mode =
      uint64_t(ii.szWidthInPixel) * uint64_t(ii.szHeightInPixel) >= 262144 ? kPARALLEL : kSEQUENTIAL;
  const auto step = [type, value](DataPackage& package, uint64_t z) {
    TQACC_IMAGE3D_SCOPE("tqacc::CImage3D::PixelClear");
    if (LYNU08 == type || LYNU16 == type || LYNF32 == type) return true;
    tqcore::CExpected<bool> cleared = true;
    const bool plain = image3d::VisitPlainPixel(type, [&](auto tag) {
      using T = typename decltype(tag)::type;
      using W = typename CleanerScalar<T>::type;
      cleared = CImage2DCleaner<T, W>()(package.imgInput, static_cast<W>(value));
    });
    if (!plain) {
      TQ_BUG("true", "Unsupported pixel type");
      return false;
    }
    // A layer the cleaner refuses (another pixel type, an unreachable row) is told and skipped.
    if (cleared.isError()) {
      const tqcore::CError error = cleared.error();
      PrintLine("CImage3D::PixelClear: layer %zu: ERROR %s\n", z, error.messageOnly());
      return false;
    }
    return true;
  };
  tqcore::CExpected<uint64_t> done = img.forEachLayer(step, mode, 0, nullptr);
  if (done.isError()) return done.error();
  return true;
}

tqcore::CExpected<bool> CImage3D::isZero() const {
  TQACC_IMAGE3D_SCOPE("tqacc::CImage3D::isZero");
  if (isNIL()) return TQ_ERROR("Image is NIL");
  using ZeroTest = tqcore::CExpected<bool> (*)(const CImage2D&);
  // Indexed by pixel-type code; UNDEF and HSI have no test.
  static const std::array<ZeroTest, 22> table = [] {
    std::array<ZeroTest, 22> t{};
#define TQACC_ZERO_ENTRY(T, code) \
  t[code] = [](const CImage2D& image) { return CImage2DIsZero<T, float>()(image, 0); };
    TQACC_PLAIN_PIXELS(TQACC_ZERO_ENTRY)
#undef TQACC_ZERO_ENTRY
    for (PixelType never : {CH4F32, LYNU08, LYNU16, LYNF32})
      t[never] = [](const CImage2D&) { return tqcore::CExpected<bool>(false); };
    return t;
  }();
  std::atomic<uint64_t> zeroLayers{0};
  const auto step = [&](DataPackage& package, uint64_t k) {
    TQACC_IMAGE3D_SCOPE("tqacc::CImage3D::isZero");
    const uint32_t code = package.imgInput.info().type;
    if (code >= table.size() || nullptr == table[code]) return false;
    tqcore::CExpected<bool> zero = table[code](package.imgInput);
    if (zero.isError()) {
      const tqcore::CError error = zero.error();
      PrintLine("FOR-EACH-LAYER: E@%zu = %s\n", k, error.messageOnly());
    } else if (zero.get()) {
      zeroLayers.fetch_add(1);
    }
    return false;
  };
  tqcore::CExpected<uint64_t> done = forEachLayer(step, kPARALLEL, 0, nullptr);
  if (done.isError()) return done.error();
  return zeroLayers.load() == count();
}

}  // namespace tqacc
