// FFT::FFT, its registration and its keyword "algorithm.*.fft"; the pieces both transform
// operations and their keywords share.
#include <optional>
#include <string>

#include "acc_service_scripting_engine.h"
#include "acc_statement_arguments_builder.h"
#include "core_keyword_descriptor.h"
#include "core_property_io.h"
#include "en_fft_fastlet.h"
#include "en_fft_operation_impl.h"

TQ_TRACE_MODULE("en_fft_fastlet_fft");

namespace tq_en_fft {

namespace detail {

void RemoveFastlet(const char* name, const char* callText, const tqcore::CCoreTrace& ___ct) {
  auto& fsr = tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSFastletRegistry>();
  if (!fsr.contains(name)) return;
  auto exp = fsr.fastletRemove(name);
  if (exp.isError()) {
    const std::string message = exp.error().message();
    ___ct.logE(nullptr, "%s E=%s", callText, message.c_str());
  }
}

void RegisterKeyword(const char* keyword, bool oneD, const tqcore::CAbstractScript::KeywordHandler& handler,
                     const tqcore::CCoreTrace& ___ct) {
  auto& engine = tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSScriptingEngine>();
  // Keywords outlive a teardown: a plug-in loaded again binds its own handler in place of the
  // one left by the earlier load, instead of failing with "Already here".
  auto previous = engine.keywordHandlerFor(keyword);
  if (previous.isError()) (void)previous.error();
  else (void)engine.setKeywordHandler(keyword, nullptr).isError();
  auto exp = engine.setKeywordHandler(keyword, handler);
  if (exp.isError()) {
    const std::string message = exp.error().message();
    TQ_BUG("exp.isError()", message.c_str());
    return;
  }
  (void)exp.get();
  tqcore::CKeywordDescriptor descriptor;
  descriptor.defineInput("image_in", "image", "The input image", "", "", "");
  descriptor.defineInput("user.mode", "enum[DIRECT|INVERSE]", "Working mode", "", "", "");
  descriptor.defineInput("user.work_directory", "path", "working directory", "", "", "");
  if (oneD) descriptor.defineInput("user.direction_is_col", "bool", "direction is col", "false", "true", "true");
  descriptor.defineOutput("image_out", "image", "The output image", "", "", "");
  descriptor.defineOutput("height_out", "uint32", "The output height", "", "", "");
  auto described = engine.setKeywordDescriptor(keyword, descriptor);
  if (described.isError()) {
    const std::string message = described.error().message();
    TQ_BUG("exp.isError()", message.c_str());
  }
}

Result RunOperation(bool oneD, const tqacc::CImage2D& imageIn, const char* mode, const char* workDir,
                    const bool& directionIsCol, tqacc::CImage2D& imageOut, uint64_t& heightOut,
                    const tqcore::CCoreTrace& ___ct) {
  if (nullptr == workDir) return TQ_ERROR("Workdir string is NULL");
  if (nullptr == mode) return TQ_ERROR("Mode string is NULL");
  CSoOperationImpl operation;
  tqcore::CProperties parameters;
  auto setMode = tqcore::PSet<std::string>(parameters, "MODE", mode);
  if (setMode.isError()) return setMode.error();
  auto setDir = tqcore::PSet<std::string>(parameters, "WORK_DIR", workDir);
  if (setDir.isError()) return setDir.error();
  Result done = oneD ? operation.execute2(imageIn, directionIsCol, parameters, imageOut)
                     : operation.execute(imageIn, parameters, imageOut);
  if (done.isError()) return done.error();
  std::optional<tqcore::CError> failed;
  const int rows = tqcore::PGet<int>(parameters, "heightOut", 0,
                                     [&](const std::string&, const tqcore::CError& e) { failed = e; });
  heightOut = static_cast<uint64_t>(static_cast<int64_t>(rows));
  if (failed) return *failed;
  return true;
}

Result RunKeyword(tqcore::CAbstractScript::Item& item, bool oneD, const tqcore::CCoreTrace& ___ct) {
  // Done whatever the outcome: a failing statement is not run again.
  item.uAction = tqcore::CAbstractScript::kGO_NEXT_ITEM;
  const char* name = oneD ? TQ_FASTLET_FFT_FFT1D : TQ_FASTLET_FFT_FFT;
  auto& fsr = tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSFastletRegistry>();
  if (!fsr.contains(name)) return TQ_ERROR("Related fastlet not found");
  tqacc::CStatementArgumentsBuilder builder;
  builder.push(item.vArguments);
  auto made = builder.make();
  if (made.isError()) return made.error();
  const tqacc::CImage2D nil;
  tqacc::CImage2D imageIn = builder.input<tqacc::CImage2D>(0, nil).first;
  tqacc::CImage2D imageOut = builder.output<tqacc::CImage2D>(0, nil).first;
  const std::string mode = builder.local<std::string>("mode", "DIRECT");
  const bool directionIsCol = oneD ? builder.local<bool>("direction_is_col", true) : true;
  const std::string workDir = builder.local<std::string>("work_directory", ".");
  // The processed height has no way back to the script; it stays in this slot.
  uint64_t heightOut = 0;
  if (oneD)
    return fsr.__fastlet<FnFFT1D>(name, ___ct)(imageIn, mode.c_str(), workDir.c_str(), directionIsCol, imageOut,
                                               heightOut);
  return fsr.__fastlet<FnFFT>(name, ___ct)(imageIn, mode.c_str(), workDir.c_str(), imageOut, heightOut);
}

}  // namespace detail

Result fft2D(const tqacc::CImage2D& imageIn, const char* mode, const char* workDir, tqacc::CImage2D& imageOut,
             uint64_t& heightOut) {
  TQ_TRACE_SCOPE("tq_en_fft::fft2D");
  const bool unused = false;
  return detail::RunOperation(false, imageIn, mode, workDir, unused, imageOut, heightOut, ___ct);
}

void fastlet_fft() {
  TQ_TRACE_SCOPE("tq_en_fft::fastlet_fft");
  detail::AddFastlet<FnFFT>(TQ_FASTLET_FFT_FFT, FnFFT(fft2D), ___ct);
  detail::RegisterKeyword(
      kKEYWORD_FFT, false,
      [](tqcore::CAbstractScript::Item& item) -> tqcore::CExpected<bool> {
        TQ_TRACE_SCOPE("tq_en_fft::fastlet_fft::handler");
        return detail::RunKeyword(item, false, ___ct);
      },
      ___ct);
}

void remove_fastlet_fft() {
  TQ_TRACE_SCOPE("tq_en_fft::remove_fastlet_fft");
  detail::RemoveFastlet(TQ_FASTLET_FFT_FFT, "fsr.fastletRemove(TQ_FASTLET_FFT_FFT)", ___ct);
}

}  // namespace tq_en_fft
