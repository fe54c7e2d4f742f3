// The pin data helpers' instances, compiled once here.
#include "stream_graph_pin_rw.h"

namespace tqstream {

namespace detail {
tqcore::CCoreTraceModule& PinRWModule() {
  static tqcore::CCoreTraceModule module("stream_graph_pin_rw", nullptr);
  return module;
}
tqcore::CCoreTraceModule& ScalarInlinesModule() {
  static tqcore::CCoreTraceModule module("stream_graph_context_s_inlines", nullptr);
  return module;
}
tqcore::CCoreTraceModule& VectorInlinesModule() {
  static tqcore::CCoreTraceModule module("stream_graph_context_v_inlines", nullptr);
  return module;
}
namespace {
// The pin layer's module exists from library load on, like every other module of the library.
[[maybe_unused]] const bool gPinModule = (PinRWModule(), true);
}  // namespace
}  // namespace detail

#define TQ_STREAM_INSTANTIATE_PIN_SCALAR(T)           \
  template struct GetDataToNodeHelper<T>;   \
  template struct SetDataFromNodeHelper<T>; \
  template struct IPinDataHelper<T>;        \
  template struct OPinDataHelper<T>;
#define TQ_STREAM_INSTANTIATE_PIN_VECTOR(T)            \
  template struct GetDataToNodeHelperV<T>;   \
  template struct SetDataFromNodeHelperV<T>; \
  template struct IPinDataHelperV<T>;        \
  template struct OPinDataHelperV<T>;
TQ_STREAM_PIN_SCALARS(TQ_STREAM_INSTANTIATE_PIN_SCALAR)
TQ_STREAM_PIN_VECTORS(TQ_STREAM_INSTANTIATE_PIN_VECTOR)

}  // namespace tqstream
