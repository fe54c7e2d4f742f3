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
  template struct TQSTREAM_API GetDataToNodeHelper<T>;   \
  template struct TQSTREAM_API SetDataFromNodeHelper<T>; \
  template struct TQSTREAM_API IPinDataHelper<T>;        \
  template struct TQSTREAM_API OPinDataHelper<T>;
#define TQ_STREAM_INSTANTIATE_PIN_VECTOR(T)            \
  template struct TQSTREAM_API GetDataToNodeHelperV<T>;   \
  template struct TQSTREAM_API SetDataFromNodeHelperV<T>; \
  template struct TQSTREAM_API IPinDataHelperV<T>;        \
  template struct TQSTREAM_API OPinDataHelperV<T>;
TQ_STREAM_PIN_SCALARS(TQ_STREAM_INSTANTIATE_PIN_SCALAR)
TQ_STREAM_PIN_VECTORS(TQ_STREAM_INSTANTIATE_PIN_VECTOR)

}  // namespace tqstream
