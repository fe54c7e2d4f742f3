// The pieces every registration, dispatcher and element-type entry of the engine shares.
#include <string>

#include "acc_image2d_creator.h"
#include "en_blas_fastlet.h"

TQ_TRACE_MODULE("en_blas_fastlet");

namespace tq_en_blas::detail {

void RemoveFastlet(const char* name, const char* callText, const tqcore::CCoreTrace& ___ct) {
  auto& fsr = tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSFastletRegistry>();
  if (!fsr.contains(name)) return;
  auto exp = fsr.fastletRemove(name);
  if (exp.isError()) {
    const std::string message = exp.error().message();
    ___ct.logE(nullptr, "%s E=%s", callText, message.c_str());
  }
}

void PrintError(const tqcore::CCoreTrace& callable, unsigned line, const tqcore::CError& error) {
  // The error's text lives in this thread's buffer, which the console line is formatted in.
  const std::string message = error.message();
  auto& console = tqcore::CConsole::GetInstance();
  auto buffer = tqcore::CConsole::GetThreadLocalBuffer();
  console.err(tqcore::TqF(buffer.first, buffer.second, "E [%s] @%u == %s (C=%s)\n",
                          callable.funName() ? callable.funName() : "", line, "exp.isError()", message.c_str()));
}

Result Unsupported(const tqcore::CCoreTrace& ___ct) {
  auto& console = tqcore::CConsole::GetInstance();
  auto buffer = tqcore::CConsole::GetThreadLocalBuffer();
  console.err(tqcore::TqF(buffer.first, buffer.second, "Error: %s\n", "unsupported pixel type"));
  return TQ_ERROR("unsupported pixel type");
}

const tqacc::CImage2D* ImageOf(const AM& m) {
#define TQ_EN_BLAS_IMAGE_OF(T, P) \
  if (const auto* p = dynamic_cast<const tqblas::CMatrix<T, P>*>(&m)) return &p->image();
  TQBLAS_MATRIX_INSTANCES(TQ_EN_BLAS_IMAGE_OF)
#undef TQ_EN_BLAS_IMAGE_OF
  return nullptr;
}

tqcore::CExpected<tqacc::CImage2D> ScratchImage(uint64_t width, uint64_t height, tqacc::PixelType type,
                                                const tqcore::CCoreTrace& ___ct) {
  if (width == 0 || height == 0 || width > UINT32_MAX || height > UINT32_MAX)
    return TQ_ERROR("Invalid scratch image size");
  tqacc::CImage2D::Info info;
  info.szWidthInPixel = static_cast<uint32_t>(width);
  info.szHeightInPixel = static_cast<uint32_t>(height);
  info.type = type;
  return tqacc::CImage2DCreator::CreateInRAM(info, ___ct, __LINE__);
}

}  // namespace tq_en_blas::detail
