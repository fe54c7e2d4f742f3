// IMAGE3D::EXTRACTBAND: one band of a layered image as an image of its own, and its script
// keyword. "multilayer.layout" tells BIP and BSQ apart; any other value, or none, is BIL.
#include <string>

#include "acc_service_registry_fastlet.h"
#include "acc_service_registry_image2d.h"
#include "acc_service_scripting_engine.h"
#include "acc_statement_arguments_builder.h"
#include "core_abort.h"
#include "core_keyword_descriptor.h"
#include "core_property_io.h"
#include "core_service_manager.h"
#include "core_trace.h"
#include "en_image3d_ops.h"

TQ_TRACE_MODULE("en_image3d_fastlet_extractband");

namespace tq_en_image3d {

Result LYNExtractBand(const tqacc::CImage2D& input, tqacc::CImage2D& output, uint64_t band) {
  TQ_TRACE_SCOPE("LYNExtractBand");
  if (input.isNIL()) return TQ_ERROR("NIL input image");
  const std::string layout = tqcore::PGet<std::string>(input.properties(), "multilayer.layout", "BIL");
  const tqacc::MultiLayerLayout code = "BIP" == layout ? tqacc::BIP : "BSQ" == layout ? tqacc::BSQ : tqacc::BIL;
  tqcore::CExpected<tqacc::CImage2D> extracted = input.multilayerExtract(code, band);
  if (extracted.isError()) return extracted.error();
  output = extracted.get();
  return true;
}

tqcore::CExpected<bool> KeywordExtractBand(tqcore::CAbstractScript::Item& item) {
  TQ_TRACE_SCOPE("tq_en_image3d::KeywordExtractBand");
  tqcore::CCoreServiceManager& services = tqcore::CCoreServiceManager::GetInstance();
  auto& fsr = services.service<tqacc::CCSFastletRegistry>();
  auto& images = services.service<tqacc::CCSImage2DRegistry>();
  if (!fsr.contains(TQ_FASTLET_IMAGE3D_EXTRACTBAND)) return TQ_ERROR("Related fastlet not found");
  tqacc::CStatementArgumentsBuilder args;
  args.push(item.vArguments);
  tqcore::CExpected<bool> made = args.make();
  if (made.isError()) return made.error();
  const uint32_t band = args.local<uint32_t>("band", 0);
  const auto input = args.input<tqacc::CImage2D>(0, tqacc::CImage2D());
  const auto output = args.output<tqacc::CImage2D>(0, tqacc::CImage2D());
  const FnExtractBand fn = fsr.__fastlet<FnExtractBand>(TQ_FASTLET_IMAGE3D_EXTRACTBAND, ___ct);
  const tqacc::CImage2D in = input.first;
  tqacc::CImage2D out = output.first;
  Result done = fn(in, out, uint64_t(band));
  if (done.isError()) return done.error();
  tqcore::CExpected<uint32_t> added = images.itemAdd(out);
  if (added.isError()) return added.error();
  tqcore::CExpected<bool> bound = images.indexAdd(output.second, added.get());
  if (bound.isError()) return bound.error();
  item.uAction = tqcore::CAbstractScript::kGO_NEXT_ITEM;
  return true;
}

void fastlet_extractband() {
  TQ_TRACE_SCOPE("tq_en_image3d::fastlet_extractband");
  tqcore::CCoreServiceManager& services = tqcore::CCoreServiceManager::GetInstance();
  auto& fsr = services.service<tqacc::CCSFastletRegistry>();
  auto& script = services.service<tqacc::CCSScriptingEngine>();
  if (fsr.contains(TQ_FASTLET_IMAGE3D_EXTRACTBAND)) return;
  tqcore::CExpected<bool> expFAdd =
      fsr.fastletAdd<FnExtractBand>(TQ_FASTLET_IMAGE3D_EXTRACTBAND, FnExtractBand(&LYNExtractBand), kMODULE);
  if (expFAdd.isError()) {
    const std::string message = expFAdd.error().message();
    TQ_BUG("expFAdd.isError()", message.c_str());
    return;
  }
  Ignore(script.setKeywordDescriptor(TQ_FASTLET_IMAGE3D_EXTRACTBAND, tqcore::CKeywordDescriptor()));
  Ignore(script.setKeywordHelp(TQ_FASTLET_IMAGE3D_EXTRACTBAND,
                      "@input#0:image=<registry-key> @output#0:image=<registry-key> band:uint32=<band>"));
  Ignore(script.setKeywordHandler(TQ_FASTLET_IMAGE3D_EXTRACTBAND, &KeywordExtractBand));
}

void remove_fastlet_extractband() {
  auto& fsr = tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSFastletRegistry>();
  if (!fsr.contains(TQ_FASTLET_IMAGE3D_EXTRACTBAND)) return;
  tqcore::CExpected<bool> removed = fsr.fastletRemove(TQ_FASTLET_IMAGE3D_EXTRACTBAND);
  Ignore(std::move(removed));
}

}  // namespace tq_en_image3d
