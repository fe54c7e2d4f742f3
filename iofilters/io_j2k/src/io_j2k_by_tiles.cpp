// Conversion of a decoded image (one plane of 32-bit samples per component) into pixels: one
// pass over the samples, row by row, with the clamp of the target type. Components that do not
// all share component 0's size are refused, since every plane is read as W x H samples.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "acc_image2d_creator.h"
#include "acc_image2d_pixel_accessors.h"
#include "acc_image2d_writer.h"
#include "acc_image3d.h"
#include "core_console.h"
#include "core_trace.h"
#include "io_j2k_common.h"

TQ_TRACE_MODULE("io_j2k_by_tiles");

namespace tqioj2k {
namespace {

template <int64_t kMax>
inline int64_t Clamp(int32_t v) {
  return v < 0 ? 0 : (int64_t(v) > kMax ? kMax : int64_t(v));
}

// Fills a grey or layer image from one plane through the typed writer of its pixel record.
template <typename TPixel, int64_t kMax>
tqcore::CExpected<bool> FillPlane(tqacc::CImage2D& image, const OPJ_INT32* pData, uint64_t w, uint64_t h) {
  tqacc::CImage2DPixelWriter<TPixel> writer(image);
  for (uint64_t r = 0; r < h; ++r) {
    auto row = writer.scanlineAt(0, r);
    if (row.isError()) return row.error();
    TPixel* pRow = row.get();
    const OPJ_INT32* pSrc = pData + r * w;
    for (uint64_t i = 0; i < w; ++i) {
      if constexpr (std::is_same_v<TPixel, tqacc::SPixelGray8>) {
        pRow[i].btPx = uint8_t(Clamp<kMax>(pSrc[i]));
      } else if constexpr (std::is_same_v<TPixel, tqacc::SPixelGray16>) {
        pRow[i].u2Px = uint16_t(Clamp<kMax>(pSrc[i]));
      } else {
        pRow[i].f4Px = float(Clamp<kMax>(pSrc[i]));
      }
    }
  }
  return true;
}

tqcore::CExpected<bool> FillLayer(tqacc::PixelType layerType, tqacc::CImage2D& layer, const OPJ_INT32* pData,
                                  uint64_t w, uint64_t h) {
  switch (layerType) {
    case tqacc::GRAY8: return FillPlane<tqacc::SPixelGray8, 255>(layer, pData, w, h);
    case tqacc::GRAY16: return FillPlane<tqacc::SPixelGray16, 65535>(layer, pData, w, h);
    default: return FillPlane<tqacc::SPixelF32, 2147483647>(layer, pData, w, h);
  }
}

// RGB24 or RGBA: sample r x W + i of component c is byte c of pixel i of row r.
tqcore::CExpected<bool> FillColour(tqacc::CImage2D& image, const opj_image_t& decoded, uint32_t channels, uint64_t w,
                                   uint64_t h) {
  tqacc::CImage2DWriter writer(image);
  for (uint64_t r = 0; r < h; ++r) {
    unsigned char* pRow = writer.unsafeScanlineAt(0, r);
    for (uint32_t c = 0; c < channels; ++c) {
      const OPJ_INT32* pSrc = decoded.comps[c].data + r * w;
      for (uint64_t i = 0; i < w; ++i) pRow[i * channels + c] = uint8_t(Clamp<255>(pSrc[i]));
    }
  }
  return true;
}

struct SOwned {
  opj_image_t* pImage;
  opj_stream_t* pStream;
  opj_codec_t* pCodec;
  ~SOwned() {
    if (nullptr != pStream) opj_stream_destroy(pStream);
    if (nullptr != pCodec) opj_destroy_codec(pCodec);
    if (nullptr != pImage) opj_image_destroy(pImage);
  }
};

tqacc::CImage2D Failed(const char* text) {
  tqcore::CConsole::GetInstance().perr("[J2K]: ERROR=%s\n", text);
  return tqacc::CImage2D();
}

}  // namespace

tqacc::CImage2D TqJ2K_ReadTiles(opj_image_t* pImage, opj_stream_t* pStream, opj_codec_t* pCodec,
                                const std::string& path) {
  TQ_TRACE_SCOPE("tqioj2k::TqJ2K_ReadTiles");
  SOwned owned{pImage, pStream, pCodec};
  if (nullptr == pImage || 0 == pImage->numcomps || nullptr == pImage->comps) return tqacc::CImage2D();
  const uint32_t n = pImage->numcomps;
  const uint64_t w = pImage->comps[0].w, h = pImage->comps[0].h;
  if (0 == w || 0 == h) return tqacc::CImage2D();
  uint32_t bytes = 0;
  for (uint32_t k = 0; k < n; ++k) {
    const opj_image_comp_t& comp = pImage->comps[k];
    if (comp.w != w || comp.h != h) return Failed("Subsampled components are not supported");
    if (nullptr == comp.data) return Failed("Decoding process failed somewhere in the pipeline");
    // Sample width rounded up: 9 to 16 bits are 16-bit samples, never squeezed into a byte.
    const uint32_t b = (comp.prec + 7) / 8;
    if (k > 0 && b != bytes) return Failed("Layers have different size !");
    bytes = b;
  }

  tqacc::PixelType type = tqacc::UNDEF;
  tqacc::PixelType layerType = tqacc::UNDEF;
  if (1 == n) {
    type = (1 == bytes) ? tqacc::GRAY8 : tqacc::GRAY16;
  } else if (3 == n && 1 == bytes) {
    type = tqacc::RGB24;
  } else if (4 == n && 1 == bytes) {
    type = tqacc::RGBA;
  } else {
    // Two components, five or more, or three and four of more than 8 bits: a band stack.
    switch (bytes) {
      case 0: return tqacc::CImage2D();
      case 1: type = tqacc::LYNU08, layerType = tqacc::GRAY8; break;
      case 2: type = tqacc::LYNU16, layerType = tqacc::GRAY16; break;
      case 4: type = tqacc::LYNF32, layerType = tqacc::REAL32; break;
      default: return Failed("Unsupported pixel type for multi-layer.");
    }
  }

  tqacc::CImage2DOptions options;
  options.strBaseName = path;
  if (tqacc::UNDEF == layerType) {
    tqacc::CImage2D::Info info{};
    info.szWidthInPixel = uint32_t(w);
    info.szHeightInPixel = uint32_t(h);
    info.type = type;
    auto made = tqacc::CImage2DCreator::CreateInRAM(info, ___ct, __LINE__);
    if (made.isError()) return Failed(made.error().messageOnly());
    tqacc::CImage2D image = made.get();
    tqcore::CExpected<bool> filled = true;
    switch (type) {
      case tqacc::GRAY8: filled = FillPlane<tqacc::SPixelGray8, 255>(image, pImage->comps[0].data, w, h); break;
      case tqacc::GRAY16: filled = FillPlane<tqacc::SPixelGray16, 65535>(image, pImage->comps[0].data, w, h); break;
      default: filled = FillColour(image, *pImage, n, w, h); break;
    }
    if (filled.isError()) return Failed(filled.error().messageOnly());
    return image;
  }

  tqacc::CImage2D::Info layerInfo{};
  layerInfo.szWidthInPixel = uint32_t(w);
  layerInfo.szHeightInPixel = uint32_t(h);
  layerInfo.type = layerType;
  auto stack = tqacc::CImage3D::Create(layerInfo, n, tqacc::CImage3D::kCREATE_TEMP_FILES, options);
  if (stack.isError()) return Failed(stack.error().messageOnly());
  // Layers come from the image cache under the path when it has them; an entry left by another
  // file of that name (other size or type) or one that cannot be written is not written into:
  // the layers are then made in memory.
  for (uint32_t k = 0; k < n; ++k) {
    const tqacc::CImage2D& layer = stack.get().imageAtLayer(k);
    if (layer.isNIL() || layer.isReadOnly() || layer.widthInPixel() != w || layer.heightInPixel() != h ||
        layer.info().type != layerType) {
      stack = tqacc::CImage3D::Create(layerInfo, n, tqacc::CImage3D::kCREATE_IN_RAM, options);
      if (stack.isError()) return Failed(stack.error().messageOnly());
      break;
    }
  }
  for (uint32_t k = 0; k < n; ++k) {
    auto filled = FillLayer(layerType, stack.get().imageAtLayer(k), pImage->comps[k].data, w, h);
    if (filled.isError()) return Failed(filled.error().messageOnly());
  }
  auto packed = tqacc::CImage3D::ExportToLayeredImage2D(stack.get(), std::string(), tqacc::BIP);
  if (packed.isError()) return Failed(packed.error().messageOnly());
  return packed.get();
}

}  // namespace tqioj2k
