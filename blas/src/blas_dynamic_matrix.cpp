#include "blas_dynamic_matrix_inlines.h"
#include "core_service_manager.h"

namespace tqblas {

namespace detail {

tqcore::CCoreTraceModule& MatrixModule() {
  static tqcore::CCoreTraceModule module("blas_dynamic_matrix", nullptr);
  return module;
}

void PrintFailure(const char* expression, const tqcore::CError& error) {
  tqcore::CConsole::GetInstance().perr("%s E=%s\n", expression, error.message());
}

tqcore::CExpected<tqacc::CImage2D> CreateMatrixImage(uint64_t nrows, uint64_t ncols, tqacc::PixelType type) {
  TQ_TRACE_SCOPE("tqblas::CreateMatrixImage");
  if (0 == ncols) return TQ_ERROR("0 width");
  if (0 == nrows) return TQ_ERROR("0 height");
  if (ncols > std::numeric_limits<uint32_t>::max() || nrows > std::numeric_limits<uint32_t>::max())
    return TQ_ERROR("Size above 32 bits");
  tqacc::CImage2D::Info info;
  info.szWidthInPixel = static_cast<uint32_t>(ncols);
  info.szHeightInPixel = static_cast<uint32_t>(nrows);
  info.type = type;
  return tqacc::CImage2DCreator::CreateInRAM(info, ___ct, __LINE__);
}

tqacc::CCSImage2DRegistry& ImageRegistry() {
  return tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSImage2DRegistry>();
}

}  // namespace detail

}  // namespace tqblas

TQBLAS_FLOATING_MATRIX_INSTANCES(TQBLAS_INSTANTIATE_MATRIX)
