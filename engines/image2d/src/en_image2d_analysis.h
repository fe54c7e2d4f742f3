#pragma once
// Runs of registered analyzers for the length of one call (the dump's statistics, the validity
// check): the run is started on the caller's thread, which then polls the manager until the
// completion has come.
#include <functional>

#include "acc_image2d_async_result.h"
#include "acc_image2d_operation_manager.h"
#include "core_expected.h"
#include "core_properties.h"
#include "core_trace.h"

namespace tq_en_image2d {

// Globals, then configuration: milliseconds after which a wait gives up (default ten minutes).
inline constexpr const char* kWAIT_LIMIT_KEY = "en_image2d.wait_limit_ms";

// Schedules the analyzer on the selector with the parameters (tag 0), runs it and polls the
// manager with monitor(0), yielding, until the first completion has been handed to take (later
// ones are dropped). The run's error is returned as it is; the wait ends with "Analysis %s ended
// without a result" when the manager's model has nothing pending and no completion came, and
// with "Analysis %s timed out" after the limit.
tqcore::CExpected<bool> RunAndWait(tqacc::CI2DOperationManager& manager, tqacc::CI2DOperationSelector& selector,
                                   const char* analyzer, const tqcore::CProperties& parameters,
                                   const std::function<void(const tqacc::CImage2DAsyncResult&)>& take,
                                   const tqcore::CCoreTrace& scope);

}  // namespace tq_en_image2d
