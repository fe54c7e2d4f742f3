// The operation STATISTICS::IMG2DCOMPARE: its registrar and remover, its body (checks of the
// two images and the dispatch on their pixel type) and the maker of the temporary border-free
// images of a comparison.
#include <functional>
#include <string>

#include "acc_image2d_utility.h"
#include "acc_pixel_types.h"
#include "acc_service_registry_fastlet.h"
#include "core_abort.h"
#include "core_array.h"
#include "core_service_configuration.h"
#include "core_service_globals.h"
#include "core_service_manager.h"
#include "core_trace.h"
#include "en_statistics.h"
#include "en_statistics_compare.h"

#define TQ_FASTLET_STATISTICS_IMG2DCOMPARE "STATISTICS::IMG2DCOMPARE"

namespace tq_en_statistics {

namespace {

TQ_TRACE_MODULE("en_statistic_image2d_compare");

using CompareFn = tqcore::CExpected<bool>(const tqacc::CImage2D&, const tqacc::CImage2D&, const tqcore::CProperties&);

// The comparison of each pixel type by its code; null where the type is not comparable.
constexpr CompareFn* kCompareByType[16] = {nullptr,
                                           &compareImgAnal<tqacc::SPixelRGB16>,
                                           &compareImgAnal<tqacc::SPixelGray8>,
                                           &compareImgAnal<tqacc::SPixelGray16>,
                                           &compareImgAnal<tqacc::SPixelRGB24>,
                                           &compareImgAnal<tqacc::SPixelBGR24>,
                                           &compareImgAnal<tqacc::SPixelRGBA>,
                                           &compareImgAnal<tqacc::SPixelABGR>,
                                           &compareImgAnal<tqacc::SPixelF32>,
                                           &compareImgAnal<tqacc::SPixelComplexF32>,
                                           &compareImgAnal<tqacc::SPixelComplexI16>,
                                           &compareImgAnal<tqacc::SPixelComplexU16>,
                                           &compareImgAnal<tqacc::SPixelComplexI32>,
                                           &compareImgAnal<tqacc::SPixelComplexU32>,
                                           &compareImgAnal<tqacc::SPixelComplexF64>,
                                           &compareImgAnal<tqacc::SPixelF64>};

tqacc::CCSFastletRegistry& Fastlets() {
  return tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSFastletRegistry>();
}

}  // namespace

void fastlet_image2d_compare() {
  TQ_TRACE_SCOPE("tq_en_statistics::fastlet_image2d_compare");
  tqacc::CCSFastletRegistry& registry = Fastlets();
  if (registry.contains(TQ_FASTLET_STATISTICS_IMG2DCOMPARE)) return;
  const std::function<CompareFn> operation = [](const tqacc::CImage2D& a, const tqacc::CImage2D& b,
                                                const tqcore::CProperties& parameters) -> tqcore::CExpected<bool> {
    TQ_TRACE_SCOPE("tq_en_statistics::fastlet_image2d_compare::<lambda>");
    if (a.isNIL()) return TQ_ERROR_AT(___ct, 92, "Error, input image A is NIL.");
    if (b.isNIL()) return TQ_ERROR_AT(___ct, 93, "Error, input image B is NIL.");
    if (a.info().type != b.info().type) return TQ_ERROR_AT(___ct, 95, "Error, different pixel type.");
    if (a.widthInPixel() != b.widthInPixel()) return TQ_ERROR_AT(___ct, 97, "Error, different widthInPixel.");
    if (a.heightInPixel() != b.heightInPixel()) return TQ_ERROR_AT(___ct, 99, "Error, different heightInPixel.");
    const unsigned type = a.info().type;
    if (type < 16 && nullptr != kCompareByType[type]) return kCompareByType[type](a, b, parameters);
    return TQ_ERROR_AT(___ct, 134, "Unsupported pixel type");
  };
  tqcore::CExpected<bool> expFAdd = registry.fastletAdd(TQ_FASTLET_STATISTICS_IMG2DCOMPARE, operation, "en_statistics");
  if (expFAdd.isError()) TQ_BUG("expFAdd.isError()", expFAdd.error().message());
}

void remove_fastlet_image2d_compare() {
  TQ_TRACE_SCOPE("tq_en_statistics::remove_fastlet_image2d_compare");
  tqacc::CCSFastletRegistry& registry = Fastlets();
  if (!registry.contains(TQ_FASTLET_STATISTICS_IMG2DCOMPARE)) return;
  tqcore::CExpected<bool> removed = registry.fastletRemove(TQ_FASTLET_STATISTICS_IMG2DCOMPARE);
  if (removed.isError()) {
    ___ct.logE(nullptr, "%s E=%s", "fsr.fastletRemove(TQ_FASTLET_STATISTICS_IMG2DCOMPARE)", removed.error().message());
  }
}

tqcore::CExpected<bool> createImg(const tqacc::CImage2D& input, tqacc::CImage2D& output) {
  TQ_TRACE_SCOPE("tq_en_statistics::createImg");
  auto& manager = tqcore::CCoreServiceManager::GetInstance();
  auto& configuration = manager.service<tqcore::CCSConfiguration>();
  auto& globals = manager.service<tqcore::CCSGlobals>();
  const std::string tmp = configuration.get<std::string>("system.tmp", ".");
  const std::string folder = globals.get<std::string>("working_dir", tmp);
  if (output.isNIL()) {
    tqcore::CArray<uint64_t, 2> size;
    size.at(0) = input.widthInPixel();
    size.at(1) = input.heightInPixel();
    std::string path;
    tqcore::CExpected<tqacc::CImage2D> made = tqacc::CImage2DUtility::NewTempImage(
        folder, "tmpImgWithoutBorder", tqacc::PixelTypeToString(input.info().type), size, false, path);
    if (made.isError()) return made.error();
    output = made.get();
    return true;
  }
  if (output.info().type != input.info().type)
    return TQ_ERROR_AT(___ct, 220, "[IMG2DCOMPARE] The output img must have the same pixel type of input img.");
  if (output.widthInPixel() != input.widthInPixel())
    return TQ_ERROR_AT(___ct, 224, "[IMG2DCOMPARE] The output img must have the same width of input img.");
  if (output.heightInPixel() != input.heightInPixel())
    return TQ_ERROR_AT(___ct, 228, "[IMG2DCOMPARE] The output img must have the same height of input img.");
  return true;
}

}  // namespace tq_en_statistics
