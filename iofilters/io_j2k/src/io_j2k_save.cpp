// Saver: encoder parameters (library defaults with four overrides), the encoder image built
// from the pixels by a per-type table, and the compression into a file written under a
// temporary name beside the target and renamed over it only when the encoding succeeded.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "acc_image2d_pixel_accessors.h"
#include "acc_image3d.h"
#include "acc_pixel_types.h"
#include "core_abort.h"
#include "core_buffer_heap.h"
#include "core_buffer_writer.h"
#include "core_console.h"
#include "core_property_io.h"
#include "core_strings.h"
#include "core_trace.h"
#include "io_j2k_common.h"

TQ_TRACE_MODULE("io_j2k_save");

namespace tqioj2k {

int32_t FloatSample(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return 2147483647;
  if (value <= -2147483648.0) return -2147483647 - 1;
  return int32_t(value);  // toward zero
}

namespace {

// Component layout of a pixel type: count (0: the layer count), precision, signedness and
// colour space. Complex parts keep the precision and signedness of their type.
struct SEncoding {
  tqacc::PixelType type;
  uint32_t components;
  uint32_t precision;
  uint32_t isSigned;
  OPJ_COLOR_SPACE space;
};

const SEncoding* EncodingOf(tqacc::PixelType type) {
  static const SEncoding rows[] = {
      {tqacc::GRAY8, 1, 8, 0, OPJ_CLRSPC_GRAY},    {tqacc::GRAY16, 1, 16, 0, OPJ_CLRSPC_GRAY},
      {tqacc::REAL32, 1, 32, 0, OPJ_CLRSPC_GRAY},  {tqacc::RGB24, 3, 8, 0, OPJ_CLRSPC_SRGB},
      {tqacc::BGR24, 3, 8, 0, OPJ_CLRSPC_SRGB},    {tqacc::RGBA, 4, 8, 0, OPJ_CLRSPC_SRGB},
      {tqacc::ABGR, 4, 8, 0, OPJ_CLRSPC_SRGB},     {tqacc::CPXF32, 2, 32, 1, OPJ_CLRSPC_GRAY},
      {tqacc::CPXI16, 2, 16, 1, OPJ_CLRSPC_SRGB},  {tqacc::CPXU16, 2, 16, 0, OPJ_CLRSPC_SRGB},
      {tqacc::CPXI32, 2, 32, 1, OPJ_CLRSPC_SRGB},  {tqacc::CPXU32, 2, 32, 0, OPJ_CLRSPC_SRGB},
      {tqacc::LYNU08, 0, 8, 0, OPJ_CLRSPC_GRAY},   {tqacc::LYNU16, 0, 16, 0, OPJ_CLRSPC_GRAY},
      {tqacc::LYNF32, 0, 32, 0, OPJ_CLRSPC_GRAY}};
  for (const SEncoding& row : rows)
    if (row.type == type) return &row;
  return nullptr;
}

// Reads every row through the typed reader of T and hands each pixel with its sample index to
// put(pixel, index).
template <typename T, typename Put>
tqcore::CExpected<bool> ForPixels(const tqacc::CImage2D& image, Put put) {
  tqacc::CImage2DPixelReader<T> reader(image);
  const uint64_t w = image.widthInPixel(), h = image.heightInPixel();
  for (uint64_t r = 0; r < h; ++r) {
    auto row = reader.scanlineAt(0, r);
    if (row.isError()) return row.error();
    const T* pRow = row.get();
    for (uint64_t i = 0; i < w; ++i) put(pRow[i], r * w + i);
  }
  return true;
}

tqcore::CExpected<bool> FillSamples(const tqacc::CImage2D& image, opj_image_t* pOut, const tqcore::CCoreTrace& ___ct) {
  OPJ_INT32* c0 = pOut->comps[0].data;
  OPJ_INT32* c1 = pOut->numcomps > 1 ? pOut->comps[1].data : nullptr;
  OPJ_INT32* c2 = pOut->numcomps > 2 ? pOut->comps[2].data : nullptr;
  OPJ_INT32* c3 = pOut->numcomps > 3 ? pOut->comps[3].data : nullptr;
  auto& console = tqcore::CConsole::GetInstance();
  switch (image.info().type) {
    case tqacc::GRAY8: return ForPixels<tqacc::SPixelGray8>(image, [&](const auto& p, uint64_t k) { c0[k] = p.btPx; });
    case tqacc::GRAY16: return ForPixels<tqacc::SPixelGray16>(image, [&](const auto& p, uint64_t k) { c0[k] = p.u2Px; });
    case tqacc::REAL32:
      return ForPixels<tqacc::SPixelF32>(image, [&](const auto& p, uint64_t k) { c0[k] = FloatSample(p.f4Px); });
    case tqacc::RGB24:
      return ForPixels<tqacc::SPixelRGB24>(image, [&](const auto& p, uint64_t k) {
        c0[k] = p.btR, c1[k] = p.btG, c2[k] = p.btB;
      });
    case tqacc::BGR24:
      console.perr("[J2K]: <WARNING>: BGR24 PIXEL TYPE CONSIDERED AS RGB24!\n");
      return ForPixels<tqacc::SPixelBGR24>(image, [&](const auto& p, uint64_t k) {
        c0[k] = p.btR, c1[k] = p.btG, c2[k] = p.btB;
      });
    case tqacc::RGBA:
      return ForPixels<tqacc::SPixelRGBA>(image, [&](const auto& p, uint64_t k) {
        c0[k] = p.px.com.btR, c1[k] = p.px.com.btG, c2[k] = p.px.com.btB, c3[k] = p.px.com.btA;
      });
    case tqacc::ABGR:
      console.perr("[J2K]: <WARNING>: ABGR PIXEL TYPE CONSIDERED AS RGBA!\n");
      return ForPixels<tqacc::SPixelABGR>(image, [&](const auto& p, uint64_t k) {
        c0[k] = p.px.com.btR, c1[k] = p.px.com.btG, c2[k] = p.px.com.btB, c3[k] = p.px.com.btA;
      });
    case tqacc::CPXF32:
      return ForPixels<tqacc::SPixelComplexF32>(image, [&](const auto& p, uint64_t k) {
        c0[k] = FloatSample(p.vPx.m_v[0]), c1[k] = FloatSample(p.vPx.m_v[1]);
      });
    case tqacc::CPXI16:
      return ForPixels<tqacc::SPixelComplexI16>(image, [&](const auto& p, uint64_t k) { c0[k] = p.vPx.m_v[0], c1[k] = p.vPx.m_v[1]; });
    case tqacc::CPXU16:
      return ForPixels<tqacc::SPixelComplexU16>(image, [&](const auto& p, uint64_t k) { c0[k] = p.vPx.m_v[0], c1[k] = p.vPx.m_v[1]; });
    case tqacc::CPXI32:
      return ForPixels<tqacc::SPixelComplexI32>(image, [&](const auto& p, uint64_t k) { c0[k] = p.vPx.m_v[0], c1[k] = p.vPx.m_v[1]; });
    case tqacc::CPXU32:
      return ForPixels<tqacc::SPixelComplexU32>(image, [&](const auto& p, uint64_t k) {
        c0[k] = OPJ_INT32(p.vPx.m_v[0]), c1[k] = OPJ_INT32(p.vPx.m_v[1]);
      });
    case tqacc::LYNU08:
    case tqacc::LYNU16:
    case tqacc::LYNF32: {
      auto split = tqacc::CImage3D::CreateFromLayeredImage2D(image);
      if (split.isError()) return split.error();
      const tqacc::CImage3D& im3 = split.get();
      const uint64_t szN_Comps = pOut->numcomps;
      if (szN_Comps != im3.count()) {
        TQ_BUG("szN_Comps != im3.count()", "Component size mismatch");
        return TQ_ERROR("Component size mismatch");
      }
      for (uint64_t k = 0; k < szN_Comps; ++k) {
        OPJ_INT32* pDst = pOut->comps[k].data;
        const tqacc::CImage2D& layer = im3.imageAtLayer(k);
        tqcore::CExpected<bool> done = true;
        if (tqacc::LYNU08 == image.info().type)
          done = ForPixels<tqacc::SPixelGray8>(layer, [&](const auto& p, uint64_t i) { pDst[i] = p.btPx; });
        else if (tqacc::LYNU16 == image.info().type)
          done = ForPixels<tqacc::SPixelGray16>(layer, [&](const auto& p, uint64_t i) { pDst[i] = p.u2Px; });
        else
          done = ForPixels<tqacc::SPixelF32>(layer, [&](const auto& p, uint64_t i) { pDst[i] = FloatSample(p.f4Px); });
        if (done.isError()) return done.error();
      }
      return true;
    }
    default: return TQ_ERROR("Unsupported pixel type");
  }
}

// "<target>.XXXXXX" in the target's folder, created 0644 like a file written in place.
std::string TemporaryBeside(const std::string& target) {
  std::string name = target + ".XXXXXX";
  const int fd = mkstemp(name.data());
  if (fd < 0) return std::string();
  (void)fchmod(fd, 0644);
  close(fd);
  return name;
}

}  // namespace

tqcore::CExpected<opj_image_t*> CreateObjImageFromImage(const tqacc::CImage2D& image) {
  TQ_TRACE_SCOPE("CreateObjImageFromImage");
  const tqacc::PixelType type = image.info().type;
  const SEncoding* pRow = EncodingOf(type);
  if (nullptr == pRow)
    return TQ_ERROR(tqcore::CError::ErrorFormat("Unsupported pixel type for jpeg2000: %s", tqacc::PixelTypeToString(type)));
  uint64_t n = pRow->components;
  if (0 == n) {
    tqacc::CImage2D::Info layerInfo{};
    auto examined = tqacc::CImage3D::ExamineLayeredImage2D(image, layerInfo);
    if (examined.isError()) return examined.error();
    n = examined.get();
  }
  const uint32_t w = image.info().szWidthInPixel, h = image.info().szHeightInPixel;
  std::vector<opj_image_cmptparm_t> parts(n);
  for (opj_image_cmptparm_t& p : parts) {
    std::memset(&p, 0, sizeof p);
    p.dx = p.dy = 1;
    p.w = w;
    p.h = h;
    p.prec = pRow->precision;
    p.sgnd = pRow->isSigned;
  }
  opj_image_t* pOut = (0 == n) ? nullptr : opj_image_create(OPJ_UINT32(n), parts.data(), pRow->space);
  if (nullptr == pOut) return TQ_ERROR("Could not create opj image");
  pOut->x0 = pOut->y0 = 0;
  pOut->x1 = w;
  pOut->y1 = h;
  pOut->color_space = pRow->space;
  auto filled = FillSamples(image, pOut, ___ct);
  if (filled.isError()) {
    opj_image_destroy(pOut);
    return filled.error();
  }
  return pOut;
}

tqcore::CExpected<bool> TryWriteMetadata(const tqacc::CImage2D&, opj_stream_t*) {
  TQ_TRACE_SCOPE("TryWriteMetadata");
  return TQ_ERROR("Not implemented yet");
}

tqcore::CExpected<bool> TqJ2K_Save(const char* pStrFN, const tqacc::CImage2D& image, const tqcore::CProperties& properties) {
  TQ_TRACE_SCOPE("tqioj2k::TqJ2K_Save");
  if (nullptr == pStrFN) {
    TQ_BUG("nullptr == pStrFN", "Input filename is NULL");
    return TQ_ERROR("Input filename is NULL");
  }
  tqcore::CHeapBuffer block = tqcore::CHeapBuffer::Create(sizeof(opj_cparameters_t), alignof(opj_cparameters_t), ___ct, __LINE__);
  if (block.isNIL()) return TQ_ERROR("Could not allocate parameters");
  auto* pParameters = reinterpret_cast<opj_cparameters_t*>(tqcore::CUnsafeBufferWriter(block).unsafeBytePtrAt(0));
  if (nullptr == pParameters) return TQ_ERROR("Could not allocate parameters");
  opj_set_default_encoder_parameters(pParameters);
  pParameters->tcp_numlayers = 1;
  pParameters->tcp_rates[0] = 0.0f;
  pParameters->cp_disto_alloc = 1;
  pParameters->irreversible = 0;
  if (properties.contains("tcp_numlayers")) pParameters->tcp_numlayers = tqcore::PGet<int>(properties, "tcp_numlayers", 1);
  if (properties.contains("tcp_rates")) pParameters->tcp_rates[0] = tqcore::PGet<float>(properties, "tcp_rates", 0.0f);
  if (properties.contains("cp_disto_alloc")) pParameters->cp_disto_alloc = tqcore::PGet<int>(properties, "cp_disto_alloc", 1);
  if (properties.contains("irreversible")) pParameters->irreversible = tqcore::PGet<int>(properties, "irreversible", 0);

  const std::string target(pStrFN);
  OPJ_CODEC_FORMAT format = OPJ_CODEC_UNKNOWN;
  bool hasExtension = false;
  const bool known = CodecFormatFor(target, format, &hasExtension);
  if (!hasExtension) return TQ_ERROR(tqcore::CError::ErrorFormat("Invalid input filename format: %s", pStrFN));
  opj_codec_t* pCodec = known ? opj_create_compress(format) : nullptr;
  const bool isJP2 = known && OPJ_CODEC_JP2 == format;
  opj_image_t* pImage = nullptr;
  opj_stream_t* pStream = nullptr;
  std::string temporary;
  // Releases in the order stream, codec, image; a temporary file left by a failure goes too.
  const auto release = [&](bool keep) {
    if (nullptr != pStream) opj_stream_destroy(pStream);
    if (nullptr != pCodec) opj_destroy_codec(pCodec);
    if (nullptr != pImage) opj_image_destroy(pImage);
    if (!keep && !temporary.empty()) unlink(temporary.c_str());
  };

  auto made = CreateObjImageFromImage(image);
  if (made.isError()) {
    release(false);
    return made.error();
  }
  pImage = made.get();
  // OpenJPEG does not check two things the caller's properties can set: it keeps the rates of
  // at most 100 quality layers (a count outside 1 ... 100 reads and writes past its arrays), and
  // without allocation by rate it falls back to a fixed layer allocation whose matrix the saver
  // never gives (a null dereference). Such set-ups are refused here.
  const bool layersValid = pParameters->tcp_numlayers >= 1 && pParameters->tcp_numlayers <= 100;
  const bool allocationValid = 0 != pParameters->cp_disto_alloc;
  if (nullptr == pCodec || !layersValid || !allocationValid || !opj_setup_encoder(pCodec, pParameters, pImage)) {
    release(false);
    return TQ_ERROR("Could not setup encoder");
  }
  // OpenJPEG encodes 32-bit components into codestreams that no decoder of it reads back (it
  // decodes up to 31 bits): such a file would be a save reported as done with its data lost.
  for (OPJ_UINT32 k = 0; k < pImage->numcomps; ++k)
    if (pImage->comps[k].prec > 31) {
      release(false);
      return TQ_ERROR(tqcore::CError::ErrorFormat("Could not compress and encode stream for pixel type %s",
                                                  tqacc::PixelTypeToString(image.info().type)));
    }
  temporary = TemporaryBeside(target);
  if (!temporary.empty()) pStream = opj_stream_create_default_file_stream(temporary.c_str(), OPJ_FALSE);
  if (nullptr == pStream) {
    release(false);
    return TQ_ERROR("Could not open stream");
  }
  if (isJP2) {
    auto meta = TryWriteMetadata(image, pStream);
    if (meta.isError()) tqcore::CConsole::GetInstance().perr("[J2K]: <WRITE-METADATA>: %s\n", meta.error().messageOnly());
  }
  const bool encoded = opj_start_compress(pCodec, pImage, pStream) && opj_encode(pCodec, pStream) &&
                       opj_end_compress(pCodec, pStream);
  if (!encoded) {
    release(false);
    return TQ_ERROR(tqcore::CError::ErrorFormat("Could not compress and encode stream for pixel type %s",
                                                tqacc::PixelTypeToString(image.info().type)));
  }
  // The stream closes its file when it is destroyed; only then is the file complete.
  opj_stream_destroy(pStream);
  pStream = nullptr;
  release(true);
  if (0 != std::rename(temporary.c_str(), target.c_str())) {
    unlink(temporary.c_str());
    return TQ_ERROR("Could not replace file");
  }
  return true;
}

}  // namespace tqioj2k
