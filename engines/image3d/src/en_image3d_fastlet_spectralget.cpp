// IMAGE3D::SPECTRALGET: the spectral profile of one pixel of a layered image, and its script
// keyword. The cube's geometry (width W, height H, band count B, band type) is the examine
// operation's; the samples are one contiguous block of W x H x B samples in the order of the
// "multilayer.layout" property, so sub-image views are refused.
#include <string>

#include "acc_image2d_creator.h"
#include "acc_image2d_pixel_accessors.h"
#include "acc_image3d.h"
#include "acc_service_registry_fastlet.h"
#include "acc_service_registry_image2d.h"
#include "acc_service_scripting_engine.h"
#include "acc_statement_arguments_builder.h"
#include "core_abort.h"
#include "core_console.h"
#include "core_format.h"
#include "core_keyword_descriptor.h"
#include "core_property_io.h"
#include "core_service_manager.h"
#include "core_trace.h"
#include "en_image3d_ops.h"

TQ_TRACE_MODULE("en_image3d_fastlet_spectralget");

namespace tq_en_image3d {

namespace {

// Sample offsets of band i at (x, y), one rule per layout.
struct SOffsetBIL {
  static uint64_t At(uint64_t H, uint64_t W, uint64_t B, uint64_t x, uint64_t y, uint64_t i) {
    (void)H;
    return (y * B + i) * W + x;
  }
};
struct SOffsetBIP {
  static uint64_t At(uint64_t H, uint64_t W, uint64_t B, uint64_t x, uint64_t y, uint64_t i) {
    (void)H;
    return (y * W + x) * B + i;
  }
};
struct SOffsetBSQ {
  static uint64_t At(uint64_t H, uint64_t W, uint64_t B, uint64_t x, uint64_t y, uint64_t i) {
    (void)B;
    return (i * H + y) * W + x;
  }
};

// The copy shared by the three copiers: checks, the two sample addresses, then B samples.
template <typename P, typename Offset>
Result CopyProfile(const tqacc::CImage2D& input, tqacc::CImage2D& output, uint64_t H, uint64_t W, uint64_t B,
                   uint64_t x, uint64_t y, const tqcore::CCoreTrace& ___ct) {
  if (input.isNIL()) return TQ_ERROR("NIL input image");
  if (input.isSubImage()) return TQ_ERROR("Subimage not supported");
  tqacc::CImage2DPixelReader<P> reader(input);
  tqcore::CExpected<const P*> source = reader.scanlineAt(0, 0);
  if (source.isError()) return source.error();
  tqacc::CImage2DPixelWriter<P> writer(output);
  tqcore::CExpected<P*> target = writer.scanlineAt(0, 0);
  if (target.isError()) return target.error();
  const P* src = source.get();
  P* dst = target.get();
  // The range checks before the call and the examine operation's geometry keep every offset
  // inside the W x H x B samples.
  for (uint64_t i = 0; i < B; ++i) dst[i] = src[Offset::At(H, W, B, x, y, i)];
  return true;
}

void NotFound(const std::string& key, const tqcore::CError&) {
  auto [pBuffer, size] = tqcore::CConsole::GetThreadLocalBuffer();
  tqcore::CConsole::GetInstance().err(tqcore::TqF(pBuffer, size, "NOT FOUND: %s\n", key.c_str()));
}

template <template <typename> class Helper>
Result CopyByType(tqacc::PixelType type, const tqacc::CImage2D& input, tqacc::CImage2D& output, uint64_t H,
                  uint64_t W, uint64_t B, uint64_t x, uint64_t y, const tqcore::CCoreTrace& ___ct) {
  switch (type) {
    case tqacc::GRAY8:
      return Helper<tqacc::SPixelGray8>()(input, output, H, W, B, x, y);
    case tqacc::GRAY16:
      return Helper<tqacc::SPixelGray16>()(input, output, H, W, B, x, y);
    case tqacc::REAL32:
      return Helper<tqacc::SPixelF32>()(input, output, H, W, B, x, y);
    default:
      return TQ_ERROR("Unsupported pixel type");
  }
}

}  // namespace

// The copiers: one per layout, over the band's pixel struct.
template <typename P>
struct CSpectralGetHelperBIL {
  Result operator()(const tqacc::CImage2D& input, tqacc::CImage2D& output, uint64_t H, uint64_t W, uint64_t B,
                    uint64_t x, uint64_t y) const {
    TQ_TRACE_SCOPE_TEMPLATE("tq_en_image3d::CSpectralGetHelperBIL", "operator()");
    return CopyProfile<P, SOffsetBIL>(input, output, H, W, B, x, y, ___ct);
  }
};
template <typename P>
struct CSpectralGetHelperBIP {
  Result operator()(const tqacc::CImage2D& input, tqacc::CImage2D& output, uint64_t H, uint64_t W, uint64_t B,
                    uint64_t x, uint64_t y) const {
    TQ_TRACE_SCOPE_TEMPLATE("tq_en_image3d::CSpectralGetHelperBIP", "operator()");
    return CopyProfile<P, SOffsetBIP>(input, output, H, W, B, x, y, ___ct);
  }
};
template <typename P>
struct CSpectralGetHelperBSQ {
  Result operator()(const tqacc::CImage2D& input, tqacc::CImage2D& output, uint64_t H, uint64_t W, uint64_t B,
                    uint64_t x, uint64_t y) const {
    TQ_TRACE_SCOPE_TEMPLATE("tq_en_image3d::CSpectralGetHelperBSQ", "operator()");
    return CopyProfile<P, SOffsetBSQ>(input, output, H, W, B, x, y, ___ct);
  }
};

Result SpectralGet(const tqacc::CImage2D& input, tqacc::CImage2D& output, uint64_t x, uint64_t y) {
  TQ_TRACE_SCOPE("SpectralGet");
  if (input.isNIL()) return TQ_ERROR("NIL input image");
  // A missing or unreadable layout is announced and read as BIL.
  std::string layout = tqcore::CPropertyGetter<std::string>().get(input.properties(), "multilayer.layout", "BIL", &NotFound);
  if ("CUS" == layout)
    layout = tqcore::CPropertyGetter<std::string>().get(input.properties(), "multilayer.CUS.layout", "BIL", &NotFound);
  const tqacc::MultiLayerLayout code = "BIP" == layout ? tqacc::BIP : "BSQ" == layout ? tqacc::BSQ : tqacc::BIL;

  tqacc::CImage2D::Info band{};
  tqcore::CExpected<uint64_t> examined = tqacc::CImage3D::ExamineLayeredImage2D(input, band);
  if (examined.isError()) return examined.error();
  const uint64_t B = examined.get();
  tqacc::CImage2D::Info profile{};
  profile.szWidthInPixel = static_cast<uint32_t>(B);
  profile.szHeightInPixel = 1;
  profile.type = band.type;
  tqcore::CExpected<tqacc::CImage2D> created = tqacc::CImage2DCreator::CreateInRAM(profile, ___ct, __LINE__);
  if (created.isError()) return created.error();
  output = created.get();

  const uint64_t W = band.szWidthInPixel, H = band.szHeightInPixel;
  if (x >= W) return TQ_ERROR("X out of range");
  if (y >= H) return TQ_ERROR("Y out of range");
  switch (code) {
    case tqacc::BIP:
      return CopyByType<CSpectralGetHelperBIP>(band.type, input, output, H, W, B, x, y, ___ct);
    case tqacc::BSQ:
      return CopyByType<CSpectralGetHelperBSQ>(band.type, input, output, H, W, B, x, y, ___ct);
    default:
      return CopyByType<CSpectralGetHelperBIL>(band.type, input, output, H, W, B, x, y, ___ct);
  }
}

tqcore::CExpected<bool> KeywordSpectralGet(tqcore::CAbstractScript::Item& item) {
  TQ_TRACE_SCOPE("tq_en_image3d::KeywordSpectralGet");
  tqcore::CCoreServiceManager& services = tqcore::CCoreServiceManager::GetInstance();
  auto& fsr = services.service<tqacc::CCSFastletRegistry>();
  auto& images = services.service<tqacc::CCSImage2DRegistry>();
  if (!fsr.contains(TQ_FASTLET_IMAGE3D_SPECTRALGET)) return TQ_ERROR("Related fastlet not found");
  tqacc::CStatementArgumentsBuilder args;
  args.push(item.vArguments);
  tqcore::CExpected<bool> made = args.make();
  if (made.isError()) return made.error();
  const uint64_t x = args.local<uint64_t>("x", 0);
  const uint64_t y = args.local<uint64_t>("y", 0);
  const auto input = args.input<tqacc::CImage2D>(0, tqacc::CImage2D());
  const auto output = args.output<tqacc::CImage2D>(0, tqacc::CImage2D());
  const FnSpectralGet fn = fsr.__fastlet<FnSpectralGet>(TQ_FASTLET_IMAGE3D_SPECTRALGET, ___ct);
  const tqacc::CImage2D in = input.first;
  tqacc::CImage2D out = output.first;
  Result done = fn(in, out, x, y);
  if (done.isError()) return done.error();
  tqcore::CExpected<uint32_t> added = images.itemAdd(out);
  if (added.isError()) return added.error();
  tqcore::CExpected<bool> bound = images.indexAdd(output.second, added.get());
  if (bound.isError()) return bound.error();
  item.uAction = tqcore::CAbstractScript::kGO_NEXT_ITEM;
  return true;
}

void fastlet_spectralget() {
  TQ_TRACE_SCOPE("tq_en_image3d::fastlet_spectralget");
  tqcore::CCoreServiceManager& services = tqcore::CCoreServiceManager::GetInstance();
  auto& fsr = services.service<tqacc::CCSFastletRegistry>();
  auto& script = services.service<tqacc::CCSScriptingEngine>();
  if (fsr.contains(TQ_FASTLET_IMAGE3D_SPECTRALGET)) return;
  tqcore::CExpected<bool> expFAdd =
      fsr.fastletAdd<FnSpectralGet>(TQ_FASTLET_IMAGE3D_SPECTRALGET, FnSpectralGet(&SpectralGet), kMODULE);
  if (expFAdd.isError()) {
    const std::string message = expFAdd.error().message();
    TQ_BUG("expFAdd.isError()", message.c_str());
    return;
  }
  Ignore(script.setKeywordDescriptor(TQ_FASTLET_IMAGE3D_SPECTRALGET, tqcore::CKeywordDescriptor()));
  Ignore(script.setKeywordHelp(TQ_FASTLET_IMAGE3D_SPECTRALGET,
                      "@input#0:image=<registry-key> @output#0:image=<registry-key> x:uint64=<x-coordinate> "
                      "y:uint64=<y-coordinate>"));
  Ignore(script.setKeywordHandler(TQ_FASTLET_IMAGE3D_SPECTRALGET, &KeywordSpectralGet));
}

void remove_fastlet_spectralget() {
  TQ_TRACE_SCOPE("tq_en_image3d::remove_fastlet_spectralget");
  auto& fsr = tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSFastletRegistry>();
  if (!fsr.contains(TQ_FASTLET_IMAGE3D_SPECTRALGET)) return;
  tqcore::CExpected<bool> removed = fsr.fastletRemove(TQ_FASTLET_IMAGE3D_SPECTRALGET);
  Ignore(std::move(removed));
}

}  // namespace tq_en_image3d
