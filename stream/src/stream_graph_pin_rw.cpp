// The pin data helpers' instances, compiled once here.
#include "stream_graph_pin_rw.h"

#include "acc_image2d.h"
#include "acc_service_registry_image2d.h"
#include "core_service_manager.h"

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

namespace {

// The process's 2-D image registry, or an error when none is registered (a node run outside a
// set-up process gets an error instead of an abort).
tqcore::CExpected<tqacc::CCSImage2DRegistry*> ImageRegistry(const tqcore::CCoreTrace& ___ct) {
  auto& manager = tqcore::CCoreServiceManager::GetInstance();
  if (!manager.exists(tqacc::CCSImage2DRegistry::Type())) {
    return TQ_ERROR(tqcore::StringFormat("No such service: %s", tqacc::CCSImage2DRegistry::Type()).c_str());
  }
  return &manager.service<tqacc::CCSImage2DRegistry>();
}

}  // namespace

tqcore::CExpected<tqacc::CImage2D> GetDataToNodeHelper<tqacc::CImage2D>::Get(CGraphContext& ctx,
                                                                             const CGraphNodeAbstract& node,
                                                                             const CGraphNodeAbstract::Pin& pin) {
  tqcore::CCoreTraceModule& ___cm = detail::ScalarInlinesModule();
  TQ_TRACE_SCOPE("tqstream::GetDataToNodeHelper<tqacc::CImage2D>::Get");
  uint64_t size = 0;
  auto exp = ctx.getData(tqcore::GetPublicTypeName<tqacc::CImage2D>(), node, pin, &size);
  if (exp.isError()) return exp.error();
  // The block may come from any writer of the pin; only an image id is read as one.
  if (size != sizeof(uint32_t)) return TQ_ERROR("Size mismatch");
  uint32_t id = 0;
  std::memcpy(&id, exp.get(), sizeof(id));
  auto registry = ImageRegistry(___ct);
  if (registry.isError()) return registry.error();
  tqacc::CCSImage2DRegistry& images = *registry.get();
  if (!images.contains(id)) {
    return TQ_ERROR(tqcore::StringFormat("Image ID %u not found in (2D) registry", id).c_str());
  }
  tqacc::CImage2D image = images.item(id);
  if (ctx.decRefCountFor(ctx.graph(), node, pin) <= 0) {
    auto removed = images.itemRemove(id);
    if (removed.isError()) return removed.error();
  }
  return image;
}

tqcore::CExpected<uint64_t> SetDataFromNodeHelper<tqacc::CImage2D>::Set(CGraphContext& ctx,
                                                                        const CGraphNodeAbstract& node,
                                                                        const CGraphNodeAbstract::Pin& pin,
                                                                        const tqacc::CImage2D& value) {
  tqcore::CCoreTraceModule& ___cm = detail::ScalarInlinesModule();
  TQ_TRACE_SCOPE("tqstream::SetDataFromNodeHelper<tqacc::CImage2D>::Set");
  auto registry = ImageRegistry(___ct);
  if (registry.isError()) return registry.error();
  tqacc::CImage2D copy = value;
  auto added = registry.get()->itemAdd(copy);
  if (added.isError()) return added.error();
  const uint32_t id = added.get();
  ctx.setRefCountFor(ctx.graph(), node, pin);
  return ctx.setData(tqcore::GetPublicTypeName<tqacc::CImage2D>(), node, pin, &id, sizeof(id));
}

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
template struct IPinDataHelper<tqacc::CImage2D>;
template struct OPinDataHelper<tqacc::CImage2D>;
TQ_STREAM_PIN_VECTORS(TQ_STREAM_INSTANTIATE_PIN_VECTOR)

}  // namespace tqstream
