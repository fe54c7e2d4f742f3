#pragma once
// What the engine's source modules share: the one way an operation is added to and removed
// from the fastlet registry, the operations of other engines it looks up, typed reads of grid
// samples, and the two steps that place the satellite at the time of an image line.
#include <cstdint>
#include <functional>
#include <string>

#include "acc_hd_loader_ref.h"
#include "acc_image2d.h"
#include "acc_service_registry_fastlet.h"
#include "core_abort.h"
#include "core_buffer.h"
#include "core_properties.h"
#include "core_service_manager.h"
#include "core_trace.h"
#include "en_coordconv_default_fastlets.h"
#include "en_coordconv_vaveru_fastlets.h"
#include "en_rpc_fastlets.h"
#include "en_vaveru_proc_fastlets.h"
#include "math_vec_inlines.h"

#define TQ_FASTLET_IMAGE2D_MIN "IMAGE2D::MIN"

namespace tq_en_coordconv_vaveru {

// Owner module of every operation of this engine.
inline constexpr const char* kMODULE = "en_coordconv_vaveru";

// (image, first column, last column, first row, last row, result {"value"}, minima positions).
using SigImage2DMin = tqcore::CExpected<bool, tqcore::CError>(const tqacc::CImage2D&, const uint64_t&, const uint64_t&,
                                                              const uint64_t&, const uint64_t&, tqcore::CProperties&,
                                                              tqcore::CBuffer&);

void fastlet_look_angle();
void remove_fastlet_look_angle();
void fastlet_look_view_angles();
void remove_fastlet_look_view_angles();
void fastlet_sun_angles();
void remove_fastlet_sun_angles();

inline tqacc::CCSFastletRegistry& FastletRegistry() {
  return tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSFastletRegistry>();
}

// Adds the operation unless its name is bound already; a refused add is a bug report in the
// registrar's name.
template <typename Sig, typename F>
void AddOperation(const tqcore::CCoreTrace& registrar, const char* name, F&& callable) {
  auto& fsr = FastletRegistry();
  if (fsr.contains(name)) return;
  auto expFAdd = fsr.fastletAdd<std::function<Sig>>(name, std::function<Sig>(std::forward<F>(callable)), kMODULE);
  if (expFAdd.isError()) {
    tqcore::CAbort::GetInstance().bug("expFAdd.isError()", expFAdd.error().message(), __LINE__, registrar.modName(),
                                      registrar.funName());
  }
}

// Removes the operation when it is registered; a failed removal is logged with failedCall.
void RemoveOperation(const tqcore::CCoreTrace& remover, const char* name, const char* failedCall);

// Registrar and remover of one operation; NAME is the constant's name, so the remover's log
// line names the constant as written.
#define TQ_EN_CCV_REGISTRAR(suffix, NAME, Sig, F)                           \
  void fastlet_##suffix() {                                                 \
    TQ_TRACE_SCOPE("tq_en_coordconv_vaveru::fastlet_" #suffix);             \
    AddOperation<Sig>(___ct, NAME, F);                                      \
  }                                                                         \
  void remove_fastlet_##suffix() {                                          \
    TQ_TRACE_SCOPE("tq_en_coordconv_vaveru::remove_fastlet_" #suffix);      \
    RemoveOperation(___ct, NAME, "fsr.fastletRemove(" #NAME ")");           \
  }

template <typename Sig>
std::function<Sig> LookUp(const char* name, const tqcore::CCoreTrace& caller) {
  return FastletRegistry().__fastlet<std::function<Sig>>(name, caller);
}

// How a grid sample is stored: coordinates and times as REAL32 or REAL64, flags and week
// numbers as an unsigned integer type (GRAY8, GRAY16, RGBA as 32-bit).
enum class SampleKind { kReal, kUnsigned };

// Sample (row, column) of a dataset read under key, by its stored pixel type; any other type
// is "Unsupported pixel type for [<key>]". The caller keeps row and column inside the image.
tqcore::CExpected<double, tqcore::CError> Sample(const tqcore::CCoreTrace& caller, const tqacc::CImage2D& image,
                                                 const std::string& key, uint64_t row, uint64_t column,
                                                 SampleKind kind);
// The same test alone (every sample of the image is read alike).
tqcore::CError CheckSampleType(const tqcore::CCoreTrace& caller, const tqacc::CImage2D& image, const std::string& key,
                               SampleKind kind);

// A dataset of the product (empty attribute list, forced export).
tqcore::CExpected<tqacc::CImage2D, tqcore::CError> Dataset(const tqacc::CHDLoaderRef& product, const std::string& key);

// The processing level ("" when it cannot be read).
std::string ProcessingLevel(const tqacc::CHDLoaderRef& product);

// The latitude and longitude grids "GEOLOC_VNIR_Lat" / "GEOLOC_VNIR_Lon", of equal size.
struct SGeoGrids {
  tqacc::CImage2D lat, lon;
  uint64_t cx = 0, cy = 0;  // the centre pixel: column width / 2, row height / 2
};
tqcore::CExpected<SGeoGrids, tqcore::CError> ReadGeoGrids(const tqcore::CCoreTrace& caller,
                                                          const tqacc::CHDLoaderRef& product);
// The centre latitude and longitude; level "1" keeps them in single precision.
tqcore::CExpected<tqmath::Vec3d, tqcore::CError> CentrePoint(const tqcore::CCoreTrace& caller, const SGeoGrids& grids,
                                                             bool singlePrecision);

// The acquisition time in seconds of a row of the VNIR time grid (days in column 0). Errors
// carry the caller's trace module and function.
tqcore::CExpected<double, tqcore::CError> line_time(const tqacc::CImage2D& timeGrid, uint64_t row,
                                                    const tqcore::CCoreTrace& caller);
// The satellite position at time t (seconds), interpolated from the product's GPS records;
// position is written only on success.
tqcore::CExpected<bool, tqcore::CError> satellite_state_at(const tqacc::CHDLoaderRef& product,
                                                           const tqacc::CImage2D& timeGrid, double t,
                                                           tqmath::Vec3d& position, const tqcore::CCoreTrace& caller);

}  // namespace tq_en_coordconv_vaveru
