// UTM/UPS forward and reverse over GeographicLib: the library's arguments one to one, its
// exceptions turned into error results so that none leaves the engine.
#include <GeographicLib/Constants.hpp>
#include <GeographicLib/UTMUPS.hpp>
#include <exception>

#include "core_console.h"
#include "en_coordconv_default_private.h"

TQ_TRACE_MODULE("en_coordconv_default_fastlet_utmups");

namespace tq_en_coordconv_default {
namespace {

// Runs one library call: true when it returns, otherwise the exception's text as the error
// (a library error also gets its console line).
template <typename F>
tqcore::CExpected<bool, tqcore::CError> Guarded(const tqcore::CCoreTrace& scope, F&& call) {
  try {
    call();
    return true;
  } catch (const GeographicLib::GeographicErr& e) {
    auto buffer = tqcore::CConsole::GetThreadLocalBuffer();
    std::snprintf(buffer.first, buffer.second, "GeographicLib caught exception: %s\n", e.what());
    tqcore::CConsole::GetInstance().err(buffer.first);
    return TQ_ERROR_AT(scope, __LINE__, e.what());
  } catch (const std::exception& e) {
    return TQ_ERROR_AT(scope, __LINE__, e.what());
  } catch (...) {
    return TQ_ERROR_AT(scope, __LINE__, "Unknown exception");
  }
}

tqcore::CExpected<bool, tqcore::CError> UtmupsForward(double lat, double lon, int& zone, bool& northp, double& x,
                                                      double& y) {
  TQ_TRACE_SCOPE("tq_en_coordconv_default::UtmupsForward");
  double gamma = 0.0;
  double k = 0.0;
  return Guarded(___ct, [&] {
    GeographicLib::UTMUPS::Forward(lat, lon, zone, northp, x, y, gamma, k, GeographicLib::UTMUPS::STANDARD, false);
  });
}

tqcore::CExpected<bool, tqcore::CError> UtmupsForwardEx(double lat, double lon, int& zone, bool& northp, double& x,
                                                        double& y, double& gamma, double& k, int setzone,
                                                        bool mgrslimits) {
  TQ_TRACE_SCOPE("tq_en_coordconv_default::UtmupsForwardEx");
  return Guarded(___ct, [&] {
    GeographicLib::UTMUPS::Forward(lat, lon, zone, northp, x, y, gamma, k, setzone, mgrslimits);
  });
}

tqcore::CExpected<bool, tqcore::CError> UtmupsReverse(int zone, bool northp, double x, double y, double& lat,
                                                      double& lon) {
  TQ_TRACE_SCOPE("tq_en_coordconv_default::UtmupsReverse");
  double gamma = 0.0;
  double k = 0.0;
  return Guarded(___ct, [&] { GeographicLib::UTMUPS::Reverse(zone, northp, x, y, lat, lon, gamma, k, false); });
}

}  // namespace

TQ_EN_CCD_REGISTRAR(utmups_forward, TQ_FASTLET_COORD_CONV_DEFAULT_UTMUPSFORWARD, SigUtmupsForward, &UtmupsForward)
TQ_EN_CCD_REGISTRAR(utmups_forward_ex, TQ_FASTLET_COORD_CONV_DEFAULT_UTMUPSFORWARDEX, SigUtmupsForwardEx,
                    &UtmupsForwardEx)
TQ_EN_CCD_REGISTRAR(utmups_reverse, TQ_FASTLET_COORD_CONV_DEFAULT_UTMUPSREVERSE, SigUtmupsReverse, &UtmupsReverse)

}  // namespace tq_en_coordconv_default
