// The pin data helpers' instances, compiled once here.
#include "stream_graph_pin_rw.h"

#include <optional>

#include "acc_image2d.h"
#include "acc_service_registry_image2d.h"
#include "acc_shape.h"
#include "acc_type_system.h"
#include "core_service_manager.h"
#include "math_buffer_any.h"
#include "math_vec_inlines.h"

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

tqcore::CExpected<tqmath::Vec<float, 3>> GetDataToNodeHelper<tqmath::Vec<float, 3>>::Get(
    CGraphContext& ctx, const CGraphNodeAbstract& node, const CGraphNodeAbstract::Pin& pin) {
  using Vec3 = tqmath::Vec<float, 3>;
  tqcore::CCoreTraceModule& ___cm = detail::ScalarInlinesModule();
  TQ_TRACE_SCOPE("tqstream::GetDataToNodeHelper<tqmath::Vec<float,3>>::Get");
  uint64_t size = 0;
  auto exp = ctx.getData(tqcore::GetPublicTypeName<Vec3>(), node, pin, &size);
  if (exp.isError()) return exp.error();
  if (0 == size) return TQ_ERROR("0 sized data returned");
  // Any writer may have fed the pin: a block that is not one vector is refused rather than read
  // as a zero vector.
  if (sizeof(Vec3) != size) return TQ_ERROR("Data size mismatch");
  return tqcore::CBuffer2AnyHelper<Vec3>::from(tqcore::CBuffer::AssumeInside(exp.get(), size, size));
}

tqcore::CExpected<uint64_t> SetDataFromNodeHelper<tqmath::Vec<float, 3>>::Set(CGraphContext& ctx,
                                                                              const CGraphNodeAbstract& node,
                                                                              const CGraphNodeAbstract::Pin& pin,
                                                                              const tqmath::Vec<float, 3>& value) {
  using Vec3 = tqmath::Vec<float, 3>;
  tqcore::CCoreTraceModule& ___cm = detail::ScalarInlinesModule();
  TQ_TRACE_SCOPE("tqstream::SetDataFromNodeHelper<tqmath::Vec<float,3>>::Set");
  const tqcore::CHeapBuffer buf = tqcore::CAny2BufferHelper<Vec3>::to(value);
  if (buf.isNIL()) return TQ_ERROR("Could not serialize properties");
  const tqcore::CUnsafeBufferReader reader(buf);
  return ctx.setData(tqcore::GetPublicTypeName<Vec3>(), node, pin, reader.unsafeBytePtrAt(0), buf.countInBytes());
}

tqcore::CExpected<tqacc::CShape> GetDataToNodeHelper<tqacc::CShape>::Get(CGraphContext& ctx,
                                                                         const CGraphNodeAbstract& node,
                                                                         const CGraphNodeAbstract::Pin& pin) {
  tqcore::CCoreTraceModule& ___cm = detail::ScalarInlinesModule();
  TQ_TRACE_SCOPE("tqstream::GetDataToNodeHelper<tqacc::CShape>::Get");
  uint64_t size = 0;
  auto exp = ctx.getData(tqcore::GetPublicTypeName<tqacc::CShape>(), node, pin, &size);
  if (exp.isError()) return exp.error();
  tqcore::CHeapBuffer buf = tqcore::CHeapBuffer::FromData(exp.get(), size, 0, ___ct, __LINE__);
  if (buf.isNIL()) return TQ_ERROR("Returned buffer is NIL");
  const tqcore::CProperties set = tqcore::CBuffer2AnyHelper<tqcore::CProperties>::from(buf);
  if (!set.contains("shape")) return tqacc::CShape();
  std::optional<tqcore::CError> failure;
  tqacc::CShape shape = tqcore::PGet<tqacc::CShape>(
      set, "shape", tqacc::CShape(), [&failure](const std::string&, const tqcore::CError& e) { failure = e; });
  if (failure) return *failure;
  return shape;
}

tqcore::CExpected<uint64_t> SetDataFromNodeHelper<tqacc::CShape>::Set(CGraphContext& ctx,
                                                                      const CGraphNodeAbstract& node,
                                                                      const CGraphNodeAbstract::Pin& pin,
                                                                      const tqacc::CShape& value) {
  tqcore::CCoreTraceModule& ___cm = detail::ScalarInlinesModule();
  TQ_TRACE_SCOPE("tqstream::SetDataFromNodeHelper<tqacc::CShape>::Set");
  tqcore::CProperties set;
  tqacc::CShape::GeometryImage2D outline;
  value.geometryImage2D(outline);
  // The point count keeps the set of an empty shape, which has no "shape" entry, non-empty.
  auto counted = tqcore::PSet<uint64_t>(set, "points", outline.size());
  if (counted.isError()) return counted.error();
  if (!outline.empty()) {
    auto w = tqcore::PSet<tqacc::CShape>(set, "shape", value);
    if (w.isError()) return w.error();
  }
  const tqcore::CHeapBuffer buf = tqcore::CAny2BufferHelper<tqcore::CProperties>::to(set);
  if (buf.isNIL()) return TQ_ERROR("Could not allocate buffer");
  const tqcore::CUnsafeBufferReader reader(buf);
  return ctx.setData(tqcore::GetPublicTypeName<tqacc::CShape>(), node, pin, reader.unsafeBytePtrAt(0),
                     buf.countInBytes());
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
#define TQ_STREAM_INSTANTIATE_PIN_LIBRARY_TYPE(...) \
  template struct IPinDataHelper<__VA_ARGS__>;      \
  template struct OPinDataHelper<__VA_ARGS__>;
TQ_STREAM_PIN_LIBRARY_TYPES(TQ_STREAM_INSTANTIATE_PIN_LIBRARY_TYPE)
TQ_STREAM_PIN_VECTORS(TQ_STREAM_INSTANTIATE_PIN_VECTOR)

}  // namespace tqstream
