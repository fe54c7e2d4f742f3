#include "stream_satt_sim.h"

#include "core_trace.h"

TQ_TRACE_MODULE("stream_satt_sim");

namespace tqstream {

CASSim::CASSim() { setName("ATTRIBUTESIM"); }
CASSim::~CASSim() = default;
tqcore::CProperties CASSim::configuration() { return tqcore::CProperties(); }
tqcore::CExpected<bool> CASSim::setConfiguration(const tqcore::CProperties&) { return false; }
bool CASSim::hasAttributes() const { return false; }

const tqcore::CProperties& CASSim::attributes() const {
  static const tqcore::CProperties* empty = new tqcore::CProperties();  // shared, kept until exit
  return *empty;
}

}  // namespace tqstream
