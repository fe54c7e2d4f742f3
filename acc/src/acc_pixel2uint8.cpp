#include "acc_pixel2uint8.h"

#include <limits>

#include "core_property_io.h"
#include "core_trace.h"

TQ_TRACE_MODULE("acc_pixel2uint8");

namespace tqacc {

SStretchStats SStretchStats::FromProperties(const tqcore::CProperties& properties) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  return {tqcore::PGet<float>(properties, "Avg", nan), tqcore::PGet<float>(properties, "StdDev", nan),
          tqcore::PGet<float>(properties, "Min", nan), tqcore::PGet<float>(properties, "Max", nan)};
}

TQACC_PIXEL2UINT8_RECORDS(TQACC_PIXEL2UINT8_INSTANCE, )

}  // namespace tqacc
