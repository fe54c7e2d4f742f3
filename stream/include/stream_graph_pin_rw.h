#pragma once
// Typed access to pin data during a node's run. Values become the byte blocks the graph context
// stores per output pin and are read back from the block routed to an input pin:
//   plain numbers: their own bytes; strings: their characters; vectors of numbers: the elements'
//   bytes; vectors of strings: a property set holding "array", in its binary form; images: the
//   4-byte id under which the image waits in the 2-D image registry, one reference per consumer;
//   float 3-vectors (colours): their components; shapes: a property set holding "points" and
//   "shape", in its binary form (an empty shape has no "shape").
// IPinDataHelper/OPinDataHelper work on a pin of the context's current node by name;
// GetDataToNodeHelper/SetDataFromNodeHelper on an explicit node and pin.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "core_buffer_any.h"
#include "core_buffer_heap.h"
#include "core_buffer_reader.h"
#include "core_console.h"
#include "core_expected.h"
#include "core_property_io.h"
#include "core_trace.h"
#include "core_type_system.h"
#include "stream_export.h"
#include "stream_gn_abstract.h"
#include "stream_graph.h"
#include "stream_graph_context.h"

namespace tqacc {
class CImage2D;
class CShape;
}  // namespace tqacc
namespace tqmath {
template <typename T, std::size_t N>
struct Vec;
}  // namespace tqmath

namespace tqstream {

namespace detail {
TQSTREAM_API tqcore::CCoreTraceModule& PinRWModule();       // "stream_graph_pin_rw"
TQSTREAM_API tqcore::CCoreTraceModule& ScalarInlinesModule();  // "stream_graph_context_s_inlines"
TQSTREAM_API tqcore::CCoreTraceModule& VectorInlinesModule();  // "stream_graph_context_v_inlines"
}  // namespace detail

using PinErrorFn = std::function<void(const std::string& pin, const tqcore::CError& error)>;

template <typename T>
struct GetDataToNodeHelper {
  static tqcore::CExpected<T> Get(CGraphContext& ctx, const CGraphNodeAbstract& node, const CGraphNodeAbstract::Pin& pin) {
    tqcore::CCoreTraceModule& ___cm = detail::ScalarInlinesModule();
    TQ_TRACE_SCOPE_TEMPLATE("tqstream::GetDataToNodeHelper", "Get");
    uint64_t size = 0;
    auto exp = ctx.getData(tqcore::GetPublicTypeName<T>(), node, pin, &size);
    if (exp.isError()) return exp.error();
    const void* p = exp.get();
    if constexpr (std::is_same_v<T, std::string>) {
      return std::string(static_cast<const char*>(p), size);
    } else {
      if (size != sizeof(T)) return TQ_ERROR("Data size mismatch");
      T value;
      std::memcpy(&value, p, sizeof(T));
      return value;
    }
  }
};

template <typename T>
struct SetDataFromNodeHelper {
  static tqcore::CExpected<uint64_t> Set(CGraphContext& ctx, const CGraphNodeAbstract& node,
                                         const CGraphNodeAbstract::Pin& pin, const T& value) {
    tqcore::CCoreTraceModule& ___cm = detail::ScalarInlinesModule();
    TQ_TRACE_SCOPE_TEMPLATE("tqstream::SetDataFromNodeHelper", "Set");
    if constexpr (std::is_same_v<T, std::string>) {
      return ctx.setData(tqcore::GetPublicTypeName<T>(), node, pin, value.data(), value.size());
    } else {
      return ctx.setData(tqcore::GetPublicTypeName<T>(), node, pin, &value, sizeof(T));
    }
  }
};

template <typename T>
struct GetDataToNodeHelperV {
  static tqcore::CExpected<std::vector<T>> Get(CGraphContext& ctx, const CGraphNodeAbstract& node,
                                               const CGraphNodeAbstract::Pin& pin) {
    tqcore::CCoreTraceModule& ___cm = detail::VectorInlinesModule();
    TQ_TRACE_SCOPE_TEMPLATE("tqstream::GetDataToNodeHelperV", "Get");
    uint64_t size = 0;
    auto exp = ctx.getData(tqcore::GetPublicTypeName<std::vector<T>>(), node, pin, &size);
    if (exp.isError()) return exp.error();
    const void* p = exp.get();
    if constexpr (std::is_same_v<T, std::string>) {
      tqcore::CHeapBuffer buf = tqcore::CHeapBuffer::FromData(p, size, 0, ___ct, __LINE__);
      if (buf.isNIL()) return TQ_ERROR("Returned buffer is NIL");
      const tqcore::CProperties set = tqcore::CBuffer2AnyHelper<tqcore::CProperties>::from(buf);
      return tqcore::PGet<std::vector<std::string>>(set, "array", std::vector<std::string>());
    } else {
      if (0 != size % sizeof(T)) return TQ_ERROR("Size not multiple of sizeof(T)");
      std::vector<T> out(size / sizeof(T));
      if (!out.empty()) std::memcpy(out.data(), p, size);
      return out;
    }
  }
};

template <typename T>
struct SetDataFromNodeHelperV {
  static tqcore::CExpected<uint64_t> Set(CGraphContext& ctx, const CGraphNodeAbstract& node,
                                         const CGraphNodeAbstract::Pin& pin, const std::vector<T>& value) {
    tqcore::CCoreTraceModule& ___cm = detail::VectorInlinesModule();
    TQ_TRACE_SCOPE_TEMPLATE("tqstream::SetDataFromNodeHelperV", "Set");
    if (value.empty()) return TQ_ERROR("Empty vector");
    const char* type = tqcore::GetPublicTypeName<std::vector<T>>();
    if constexpr (std::is_same_v<T, std::string>) {
      tqcore::CProperties set;
      auto w = tqcore::PSet<std::vector<std::string>>(set, "array", value);
      if (w.isError()) return w.error();
      const tqcore::CHeapBuffer buf = tqcore::CAny2BufferHelper<tqcore::CProperties>::to(set);
      if (buf.isNIL()) return TQ_ERROR("Could not allocate buffer");
      const tqcore::CUnsafeBufferReader reader(buf);
      return ctx.setData(type, node, pin, reader.unsafeBytePtrAt(0), buf.countInBytes());
    } else {
      return ctx.setData(type, node, pin, value.data(), value.size() * sizeof(T));
    }
  }
};

// Images: the writer adds a copy to the 2-D image registry and stores its id with one reference
// per edge leaving the pin; the reader whose reference is the last removes the id again (its copy
// keeps the pixels). Defined in the library, so the image headers stay out of this one.
template <>
struct TQSTREAM_API GetDataToNodeHelper<tqacc::CImage2D> {
  static tqcore::CExpected<tqacc::CImage2D> Get(CGraphContext& ctx, const CGraphNodeAbstract& node,
                                                const CGraphNodeAbstract::Pin& pin);
};

template <>
struct TQSTREAM_API SetDataFromNodeHelper<tqacc::CImage2D> {
  static tqcore::CExpected<uint64_t> Set(CGraphContext& ctx, const CGraphNodeAbstract& node,
                                         const CGraphNodeAbstract::Pin& pin, const tqacc::CImage2D& value);
};

// Float 3-vectors: the value's buffer form. An empty block is "0 sized data returned", any other
// block that is not one vector "Data size mismatch".
template <>
struct TQSTREAM_API GetDataToNodeHelper<tqmath::Vec<float, 3>> {
  static tqcore::CExpected<tqmath::Vec<float, 3>> Get(CGraphContext& ctx, const CGraphNodeAbstract& node,
                                                      const CGraphNodeAbstract::Pin& pin);
};

template <>
struct TQSTREAM_API SetDataFromNodeHelper<tqmath::Vec<float, 3>> {
  static tqcore::CExpected<uint64_t> Set(CGraphContext& ctx, const CGraphNodeAbstract& node,
                                         const CGraphNodeAbstract::Pin& pin, const tqmath::Vec<float, 3>& value);
};

// Shapes: a property set holding the outline's point count under "points" and the shape under
// "shape" (the form a property set stores it in), in the set's binary form; the empty shape has
// no "shape" entry, so writing it never fails and reading it back gives the empty shape.
template <>
struct TQSTREAM_API GetDataToNodeHelper<tqacc::CShape> {
  static tqcore::CExpected<tqacc::CShape> Get(CGraphContext& ctx, const CGraphNodeAbstract& node,
                                              const CGraphNodeAbstract::Pin& pin);
};

template <>
struct TQSTREAM_API SetDataFromNodeHelper<tqacc::CShape> {
  static tqcore::CExpected<uint64_t> Set(CGraphContext& ctx, const CGraphNodeAbstract& node,
                                         const CGraphNodeAbstract::Pin& pin, const tqacc::CShape& value);
};

namespace detail {

// The pin layer over a converter (Conv::Get / Conv::Set) of value type V, shared by the scalar
// and the vector helpers; typeName names V in the warning about a missing pin.
template <typename V, typename Conv>
V PinGet(const std::string& name, CGraphContext& ctx, const V& fallback, const PinErrorFn& onError, const char* typeName,
         const tqcore::CCoreTrace& ___ct) {
  const CGraphNodeAbstract& node = ctx.currentNode();
  const CGraphNodeAbstract::Pin& pin = node.pinGet(name, 0);
  if (pin.isNIL()) {
    if (onError) onError(name, TQ_ERROR("Pin not found"));
    tqcore::CConsole::GetInstance().perr("[WARNING]: No pin named \"%s\" (type=%s)\n", name.c_str(), typeName);
    return fallback;
  }
  auto exp = Conv::Get(ctx, node, pin);
  if (!exp.isError()) return exp.get();
  const tqcore::CError& e = exp.error();
  if (onError) {
    onError(name, e);
  } else {
    tqcore::CConsole::GetInstance().perr("(%s) %d.%s, E=%s\n", node.name().c_str(), int(node.id()), name.c_str(),
                                         e.messageOnly());
  }
  return fallback;
}

template <typename V, typename Conv>
tqcore::CExpected<bool> PinPut(const std::string& name, CGraphContext& ctx, const V& value,
                               const tqcore::CCoreTrace& ___ct) {
  const CGraphNodeAbstract& node = ctx.currentNode();
  const CGraphNodeAbstract::Pin& pin = node.pinGet(name, 0);
  if (pin.isNIL()) return TQ_ERROR("Pin not found");
  auto exp = Conv::Set(ctx, node, pin, value);
  if (exp.isError()) return exp.error();
  return true;
}

}  // namespace detail

template <typename T>
struct IPinDataHelper {
  static T Get(const std::string& name, CGraphContext& ctx, const T& fallback, const PinErrorFn& onError) {
    tqcore::CCoreTraceModule& ___cm = detail::PinRWModule();
    TQ_TRACE_SCOPE_TEMPLATE("tqstream::IPinDataHelper", "Get");
    return detail::PinGet<T, GetDataToNodeHelper<T>>(name, ctx, fallback, onError, tqcore::GetPublicTypeName<T>(), ___ct);
  }
};

template <typename T>
struct IPinDataHelperV {
  static std::vector<T> Get(const std::string& name, CGraphContext& ctx, const std::vector<T>& fallback,
                            const PinErrorFn& onError) {
    tqcore::CCoreTraceModule& ___cm = detail::PinRWModule();
    TQ_TRACE_SCOPE_TEMPLATE("tqstream::IPinDataHelperV", "Get");
    return detail::PinGet<std::vector<T>, GetDataToNodeHelperV<T>>(name, ctx, fallback, onError,
                                                                    tqcore::GetPublicTypeName<std::vector<T>>(), ___ct);
  }
};

template <typename T>
struct OPinDataHelper {
  static tqcore::CExpected<bool> Put(const std::string& name, CGraphContext& ctx, const T& value) {
    tqcore::CCoreTraceModule& ___cm = detail::PinRWModule();
    TQ_TRACE_SCOPE_TEMPLATE("tqstream::OPinDataHelper", "Put");
    return detail::PinPut<T, SetDataFromNodeHelper<T>>(name, ctx, value, ___ct);
  }
};

template <typename T>
struct OPinDataHelperV {
  static tqcore::CExpected<bool> Put(const std::string& name, CGraphContext& ctx, const std::vector<T>& value) {
    tqcore::CCoreTraceModule& ___cm = detail::PinRWModule();
    TQ_TRACE_SCOPE_TEMPLATE("tqstream::OPinDataHelperV", "Put");
    return detail::PinPut<std::vector<T>, SetDataFromNodeHelperV<T>>(name, ctx, value, ___ct);
  }
};

// The instances this library compiles once (every user links them instead of compiling them).
#define TQ_STREAM_PIN_SCALARS(X) \
  X(bool) X(int8_t) X(uint8_t) X(int16_t) X(uint16_t) X(int32_t) X(uint32_t) X(int64_t) X(uint64_t) X(float) X(double) \
  X(std::string)
#define TQ_STREAM_PIN_VECTORS(X) \
  X(int8_t) X(uint8_t) X(int16_t) X(uint16_t) X(int32_t) X(uint32_t) X(int64_t) X(uint64_t) X(float) X(double) \
  X(std::string)
#define TQ_STREAM_EXTERN_PIN_SCALAR(T)                       \
  extern template struct TQSTREAM_API GetDataToNodeHelper<T>;   \
  extern template struct TQSTREAM_API SetDataFromNodeHelper<T>; \
  extern template struct TQSTREAM_API IPinDataHelper<T>;        \
  extern template struct TQSTREAM_API OPinDataHelper<T>;
#define TQ_STREAM_EXTERN_PIN_VECTOR(T)                        \
  extern template struct TQSTREAM_API GetDataToNodeHelperV<T>;   \
  extern template struct TQSTREAM_API SetDataFromNodeHelperV<T>; \
  extern template struct TQSTREAM_API IPinDataHelperV<T>;        \
  extern template struct TQSTREAM_API OPinDataHelperV<T>;
TQ_STREAM_PIN_SCALARS(TQ_STREAM_EXTERN_PIN_SCALAR)
#define TQ_STREAM_PIN_LIBRARY_TYPES(X) X(tqacc::CImage2D) X(tqmath::Vec<float, 3>) X(tqacc::CShape)
#define TQ_STREAM_EXTERN_PIN_LIBRARY_TYPE(...)          \
  extern template struct TQSTREAM_API IPinDataHelper<__VA_ARGS__>; \
  extern template struct TQSTREAM_API OPinDataHelper<__VA_ARGS__>;
TQ_STREAM_PIN_LIBRARY_TYPES(TQ_STREAM_EXTERN_PIN_LIBRARY_TYPE)
#undef TQ_STREAM_EXTERN_PIN_LIBRARY_TYPE
TQ_STREAM_PIN_VECTORS(TQ_STREAM_EXTERN_PIN_VECTOR)
#undef TQ_STREAM_EXTERN_PIN_SCALAR
#undef TQ_STREAM_EXTERN_PIN_VECTOR

}  // namespace tqstream
