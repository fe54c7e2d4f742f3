// Image loader: walks the directories of a TIFF file, reads each one's raster and attributes,
// keeps directories of the first one's size and type as layers and skips pyramid levels.
#include <string>

#include "acc_image2d_creator.h"
#include "acc_image3d.h"
#include "acc_pixel_types.h"
#include "acc_service_image2d_cache.h"
#include "core_abort.h"
#include "core_console.h"
#include "core_property_io.h"
#include "core_service_manager.h"
#include "core_trace.h"
#include "io_tiff_common.h"

TQ_TRACE_MODULE("io_tiff_load");

namespace tqiotiffex {
namespace {

tqacc::CImage2D ReadDirectory(TIFF* tif, const STiffInfo& si, int mode) {
  switch (mode) {
    case kREAD_SCANLINES: return TqTIFF_ReadScanlines(tif, si);
    case kREAD_STRIPS: return TqTIFF_ReadStrips(tif, si);
    case kREAD_TILES: return TqTIFF_ReadTiles(tif, si);
    case kREAD_RGBA: return TqTIFF_ReadRGBA(tif, si);
    default: return tqacc::CImage2D();
  }
}

void SetLayerProperties(tqacc::CImage2D& image, const char* pStrFN, uint64_t layerId, const tqcore::CCoreTrace& ___ct) {
  tqcore::CProperties& pro = image.properties();
  auto e1 = tqcore::PSet<std::string>(pro, "layer_of", pStrFN);
  auto e2 = tqcore::PSet<bool>(pro, "is_layer", true);
  auto e3 = tqcore::PSet<uint64_t>(pro, "layer_id", layerId);
  for (auto* pExp : {&e1, &e2, &e3})
    if (pExp->isError()) ___ct.logE(nullptr, "%s E=%s", "layer properties", pExp->error().message());
}

}  // namespace

tqacc::CImage2D TqTIFF_CreateDirectoryImage(TIFF* tif, const STiffInfo& si, const char* activity,
                                            const tqcore::CCoreTrace& trace) {
  const tqacc::PixelType type = TqTIFF_DetectPixelType(tif, si);
  if (tqacc::UNDEF == type || 0 == si.uWidth || 0 == si.uHeight) return tqacc::CImage2D();
  tqacc::CImage2D::Info info{};
  info.szWidthInPixel = si.uWidth;
  info.szHeightInPixel = si.uHeight;
  info.type = type;
  info.uDepthInBytes = uint16_t((si.uSamplesPerPixel * si.uBitsPerSample) >> 3);
  info.uDepthInBits = uint16_t(8 * info.uDepthInBytes);
  info.uSampleSizeInBits = uint16_t(si.uBitsPerSample);
  auto exp = tqacc::CImage2DCreator::CreateInRAM(info, trace, 0);
  if (exp.isError()) {
    tqcore::CConsole::GetInstance().pout("[%s %s] E=%s\n", "IO TIFF", activity, exp.error().message());
    return tqacc::CImage2D();
  }
  return exp.get();
}

tqacc::CImage2D TqTIFF_Load(const char* pStrFN) {
  TQ_TRACE_SCOPE("tqiotiffex::TqTIFF_Load");
  if (nullptr == pStrFN) {
    TQ_BUG("nullptr == pStrFN", "Input filename is NULL");
    return tqacc::CImage2D();
  }
  auto& console = tqcore::CConsole::GetInstance();
  {
    auto exp = COG_RawFileChecks(pStrFN);
    if (exp.isError()) console.pout("[COG]: E=%s\n", exp.error().messageOnly());
  }
  TIFF* tif = XTIFFOpen(pStrFN, "r");
  if (nullptr == tif) return tqacc::CImage2D();
  // Every directory is read once and the first one read again; a first directory that is the
  // last one is the directory libtiff holds already, so a one-directory file is read once.
  if (!TIFFLastDirectory(tif)) {
    while (TIFFReadDirectory(tif)) {
    }
    TIFFSetDirectory(tif, 0);
  }
  GTIF* gtif = GTIFNew(tif);
  tqacc::CImage3D stack;
  uint64_t prevW = 0, prevH = 0;
  bool failed = false;
  const bool haveCache = tqcore::CCoreServiceManager::GetInstance().exists(tqacc::CCSImage2DCache::Type());
  do {
    STiffInfo si{};
    const int mode = TqTIFF_DetectInfo(tif, si);
    {
      auto exp = COG_TiffBasedChecks(tif, si);
      if (exp.isError()) console.pout("[COG]: E=%s\n", exp.error().messageOnly());
    }
    tqacc::CImage2D image = ReadDirectory(tif, si, mode);
    if (si.bReadFailed) {
      failed = true;
      break;
    }
    if (image.isNIL()) {
      prevW = prevH = 0;
      continue;
    }
    TqTIFF_ReadAttributes(tif, gtif, si, image);
    const uint64_t w = image.widthInPixel(), h = image.heightInPixel();
    bool skip = false;
    if (0 != prevW && 0 != prevH) {
      bool differs = w != prevW || h != prevH;
      // Every layer must have the first layer's geometry and type (the packing reads them so).
      if (!differs && stack.count() > 0) {
        const tqacc::CImage2D& first = stack.imageAtLayer(0);
        differs = first.widthInPixel() != w || first.heightInPixel() != h || first.info().type != image.info().type;
      }
      if (differs) {
        console.pout("[TIFFEX]: PYRAMID DETECTED (%zux%zu), skipping...\n", size_t(w), size_t(h));
        skip = true;
      } else {
        console.pout("[TIFFEX]: LAYER DETECTED (%zux%zu), adding (pixeltype=%s)\n", size_t(w), size_t(h),
                     tqacc::PixelTypeToString(image.info().type));
      }
    }
    if (!skip) {
      SetLayerProperties(image, pStrFN, stack.count(), ___ct);
      if (haveCache) tqacc::CCSImage2DCache::Put(image);
      stack.imageAdd(image);
    }
    prevW = w;
    prevH = h;
  } while (TIFFReadDirectory(tif));

  tqacc::CImage2D result;
  if (failed) {
    // Pixels libtiff could not deliver: no image of this file is reported as loaded.
  } else if (stack.count() < 2) {
    result = stack.imageAtLayer(0);
  } else {
    auto exp = tqacc::CImage3D::ExportToLayeredImage2D(stack, std::string(), tqacc::BIP);
    if (exp.isError()) {
      console.pout("[TIFFEX]: E=%s\n", exp.error().messageOnly());
      result = stack.imageAtLayer(0);
    } else {
      result = exp.get();
    }
  }
  if (nullptr != gtif) GTIFFree(gtif);
  XTIFFClose(tif);
  return result;
}

}  // namespace tqiotiffex
