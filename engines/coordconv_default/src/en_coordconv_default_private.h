#pragma once
// What the engine's source modules share: the registrars and removers that the entry points
// call, the two Cartesian conversions that the angle operations call directly, and the one
// way every operation is added to and removed from the fastlet registry.
#include <functional>

#include "acc_service_registry_fastlet.h"
#include "core_abort.h"
#include "core_service_manager.h"
#include "core_trace.h"
#include "en_coordconv_default_fastlets.h"

namespace tq_en_coordconv_default {

// Owner module of every operation of this engine.
inline constexpr const char* kMODULE = "en_coordconv_default";

// The registrar/remover pairs, in the order the entry points call them.
#define TQ_EN_CCD_OPERATIONS(X)                                                        \
  X(encode_epsg) X(utmups_forward) X(utmups_forward_ex) X(utmups_reverse) X(latlonh2utm) \
  X(latlonh2utm_ex) X(utm2latlonh) X(cartesian2latlonh) X(latlonh2cartesian) X(incidence_angle) \
  X(look_angle) X(latlon_shift)
#define TQ_EN_CCD_DECLARE(suffix) \
  void fastlet_##suffix();        \
  void remove_fastlet_##suffix();
TQ_EN_CCD_OPERATIONS(TQ_EN_CCD_DECLARE)
#undef TQ_EN_CCD_DECLARE

tqcore::CExpected<tqmath::Vec3d, tqcore::CError> LatLonHToCartesian(const tqmath::Vec3d& llh);
tqcore::CExpected<tqmath::Vec3d, tqcore::CError> CartesianToLatLonH(const tqmath::Vec3d& xyz);

// Adds the operation unless its name is bound already (the first registration stays); a
// refused add is a bug report in the registrar's name.
template <typename Sig, typename F>
void AddOperation(const tqcore::CCoreTrace& registrar, const char* name, F&& callable) {
  auto& fsr = tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSFastletRegistry>();
  if (fsr.contains(name)) return;
  auto expFAdd = fsr.fastletAdd<std::function<Sig>>(name, std::function<Sig>(std::forward<F>(callable)), kMODULE);
  if (expFAdd.isError()) {
    tqcore::CAbort::GetInstance().bug("expFAdd.isError()", expFAdd.error().message(), __LINE__, registrar.modName(),
                                      registrar.funName());
  }
}

// Removes the operation when it is registered; the outcome is not reported.
inline void RemoveOperation(const char* name) {
  auto& fsr = tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSFastletRegistry>();
  if (!fsr.contains(name)) return;
  auto expRemove = fsr.fastletRemove(name);
  (void)expRemove.error();
}

// Registrar and remover of one operation: F is a callable of signature Sig.
#define TQ_EN_CCD_REGISTRAR(suffix, NAME, Sig, F)                                \
  void fastlet_##suffix() {                                                      \
    TQ_TRACE_SCOPE("tq_en_coordconv_default::fastlet_" #suffix);                 \
    AddOperation<Sig>(___ct, NAME, F);                                           \
  }                                                                              \
  void remove_fastlet_##suffix() {                                               \
    TQ_TRACE_SCOPE("tq_en_coordconv_default::remove_fastlet_" #suffix);          \
    RemoveOperation(NAME);                                                       \
  }

// Looks an operation of this engine up by name, as any outside caller does.
template <typename Sig>
std::function<Sig> LookUp(const char* name, const tqcore::CCoreTrace& caller) {
  auto& fsr = tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSFastletRegistry>();
  return fsr.__fastlet<std::function<Sig>>(name, caller);
}

inline bool IsRegistered(const char* name) {
  return tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSFastletRegistry>().contains(name);
}

}  // namespace tq_en_coordconv_default
