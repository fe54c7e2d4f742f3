// RPC::WARP1: ground point to image row and column through a rational polynomial camera model.
// Each copy of the callable reads the normalisation and the constant coefficients on its first
// call and keeps them, with the coefficient matrix, for its later calls.
#include <cmath>
#include <memory>
#include <string>

#include "acc_image2d_reader.h"
#include "acc_service_registry_fastlet.h"
#include "blas_dynamic_matrix.h"
#include "core_abort.h"
#include "core_property_io.h"
#include "core_service_manager.h"
#include "core_trace.h"
#include "en_rpc_fastlets.h"

TQ_TRACE_MODULE("en_rpc_fastlet_warp1");

namespace tq_en_rpc {
namespace {

constexpr const char* kMODULE = "en_rpc";

// The coefficient column as doubles, whatever floating pixel type holds it.
bool Coefficients(const tqblas::CAbstractMatrix& m, double (&c)[80]) {
  for (double& v : c) v = 0.0;
  const auto* pF64 = dynamic_cast<const tqblas::CMatrix<double, tqacc::SPixelF64>*>(&m);
  const auto* pF64f = dynamic_cast<const tqblas::CMatrix<float, tqacc::SPixelF64>*>(&m);
  const tqacc::CImage2D* pImage = pF64 != nullptr ? &pF64->image() : (pF64f != nullptr ? &pF64f->image() : nullptr);
  if (nullptr == pImage || pImage->isNIL()) return false;
  tqacc::CImage2DReader reader(*pImage);
  const uint64_t rows = std::min<uint64_t>(80, pImage->heightInPixel());
  for (uint64_t r = 0; r < rows; ++r) {
    const unsigned char* p = reader.unsafeScanlineAt(0, r);
    if (nullptr == p) return false;
    c[r] = *reinterpret_cast<const double*>(p);
  }
  return true;
}

class CWarp1 {
 public:
  tqcore::CExpected<bool, tqcore::CError> operator()(double latitude, double longitude, double height,
                                                     const tqblas::CAbstractMatrix& coefficients,
                                                     const tqcore::CProperties& ground,
                                                     const tqcore::CProperties& image, double& row, double& column) {
    TQ_TRACE_SCOPE("tq_en_rpc::CWarp1::operator()");
    if (!m_pState) {
      auto state = std::make_shared<SState>();
      std::string failures;
      auto collect = [&failures](const std::string&, const tqcore::CError& e) {
        if (!failures.empty()) failures += "\n";
        failures += e.messageOnly();
      };
      const char* groundKeys[6] = {"X_Off", "X_Sca", "Y_Off", "Y_Sca", "Z_Off", "Z_Sca"};
      const char* imageKeys[4] = {"c_Off", "c_Sca", "r_Off", "r_Sca"};
      for (int i = 0; i < 6; ++i) state->norm[i] = tqcore::PGet<double>(ground, groundKeys[i], 0.0, collect);
      for (int i = 0; i < 4; ++i) state->norm[6 + i] = tqcore::PGet<double>(image, imageKeys[i], 0.0, collect);
      if (!failures.empty()) return TQ_ERROR(failures.c_str());
      if (!Coefficients(coefficients, state->c)) return TQ_ERROR("Null scanline");
      m_pState = state;
    }
    const SState& s = *m_pState;
    const double L = (longitude - s.norm[0]) / s.norm[1];
    const double P = (latitude - s.norm[2]) / s.norm[3];
    const double H = std::fabs(s.norm[5]) < 0.1 ? 0.0 : (height - s.norm[4]) / s.norm[5];
    const double m[20] = {1.0,       L,         P,         H,         L * P,     L * H,         P * H,
                          L * L,     P * P,     H * H,     P * L * H, L * L * L, L * P * P,     L * H * H,
                          L * L * P, P * P * P, P * H * H, L * L * H, P * P * H, H * H * H};
    auto dot = [&s, &m](int first) {
      double sum = 0.0;
      for (int i = 0; i < 20; ++i) sum += s.c[first + i] * m[i];
      return sum;
    };
    row = s.norm[8] + s.norm[9] * (dot(0) / dot(20));
    column = s.norm[6] + s.norm[7] * (dot(40) / dot(60));
    return true;
  }

 private:
  struct SState {
    double norm[10] = {};
    double c[80] = {};
  };
  // Null until the first call of this copy; copies made after it share what it read.
  std::shared_ptr<SState> m_pState;
};

}  // namespace

void fastlet_warp1() {
  TQ_TRACE_SCOPE("tq_en_rpc::fastlet_warp1");
  auto& fsr = tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSFastletRegistry>();
  if (fsr.contains(TQ_FASTLET_RPC_WARP1)) return;
  auto expFAdd = fsr.fastletAdd<std::function<SigWarp1>>(TQ_FASTLET_RPC_WARP1, std::function<SigWarp1>(CWarp1()), kMODULE);
  if (expFAdd.isError()) TQ_BUG("expFAdd.isError()", expFAdd.error().message());
}

void remove_fastlet_warp1() {
  TQ_TRACE_SCOPE("tq_en_rpc::remove_fastlet_warp1");
  auto& fsr = tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSFastletRegistry>();
  if (!fsr.contains(TQ_FASTLET_RPC_WARP1)) return;
  auto exp = fsr.fastletRemove(TQ_FASTLET_RPC_WARP1);
  if (exp.isError()) ___ct.logE(nullptr, "%s E=%s", "fsr.fastletRemove(TQ_FASTLET_RPC_WARP1)", exp.error().message());
}

}  // namespace tq_en_rpc
