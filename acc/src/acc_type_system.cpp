#include "acc_type_system.h"

#include <cstring>
#include <string>
#include <vector>

#include "acc_hd_node.h"
#include "acc_shape.h"
#include "core_buffer_stringio_inlines.h"
#include "core_byte_string.h"
#include "core_framework.h"
#include "core_property_io.h"
#include "core_strings.h"
#include "core_trace.h"
#include "math_type_system.h"

TQ_TRACE_MODULE("acc_type_system");

namespace tqcore {

// A shape in a property block: header (marker "SHAP", point count, item size 16), then the
// image-pixel vertices as u64 x, u64 y.
template <>
class CPropertyMemoryIO<tqacc::CShape> : public CAbstractPropertyMemoryIO {
 public:
  struct Pack {
    uint64_t uMarker;
    uint64_t szCount;
    uint64_t szItem;
  };
  static constexpr uint64_t kMARKER = 0x50414853;
  using Point = tqmath::Vec<uint64_t, 2>;
  static_assert(sizeof(Pack) == 24 && sizeof(Point) == 16);

  uint64_t size(const std::string&, const void* pObject) const override {
    TQ_TRACE_SCOPE("tqcore::CPropertyMemoryIO<tqacc::CShape>::size");
    TQ_BUG_IF(nullptr == pObject, "Input pointer is NULL");
    if (nullptr == pObject) return 0;
    return sizeof(Pack) + sizeof(Point) * Points(*static_cast<const tqacc::CShape*>(pObject)).size();
  }
  CExpected<uint64_t> memorysize(const std::string&, const CProperties& params) const override {
    TQ_TRACE_SCOPE("tqcore::CPropertyMemoryIO<tqacc::CShape>::memorysize");
    const uint64_t n = detail::ParameterU64(params, "maxnpoints");
    if (0 == n) return TQ_ERROR("Parameter maxnpoints is ZERO");
    return detail::AreaSize(___ct, n, sizeof(Point), sizeof(Pack), "Parameter maxnpoints is too large");
  }
  CExpected<uint64_t> initmemory(const std::string& key, const CProperties& params, void* pObject,
                                 uint64_t sz) const override {
    TQ_TRACE_SCOPE("tqcore::CPropertyMemoryIO<tqacc::CShape>::initmemory");
    TQ_BUG_IF(nullptr == pObject, "Output pointer is NULL");
    if (nullptr == pObject) return TQ_ERROR("Invalid arguments");
    CExpected<uint64_t> expected = memorysize(key, params);
    if (expected.isError()) return expected.error();
    if (sz != expected.get()) return TQ_ERROR("Wrong object size");
    const uint64_t n = detail::ParameterU64(params, "maxnpoints");
    if (0 == n) return TQ_ERROR("Parameter maxnpoints is ZERO");
    std::memset(pObject, 0, static_cast<size_t>(sz));
    const Pack pack{kMARKER, n, sizeof(Point)};
    std::memcpy(pObject, &pack, sizeof(pack));
    return sz;
  }
  CExpected<uint64_t> frommemory(void* pObject, const std::string&, const void* pSource,
                                 uint64_t sz) const override {
    TQ_TRACE_SCOPE("tqcore::CPropertyMemoryIO<tqacc::CShape>::frommemory");
    TQ_FROMMEMORY_ARGS(pObject, pSource, sz);
    // The block may come from a file: a header or point list longer than the block is refused
    // before anything past the block is read.
    if (sz < sizeof(Pack)) return TQ_ERROR("Input is invalid");
    Pack pack;
    std::memcpy(&pack, pSource, sizeof(pack));
    if (static_cast<uint32_t>(pack.uMarker) != static_cast<uint32_t>(kMARKER)) return TQ_ERROR("Invalid buffer marker");
    if (0 == pack.szCount) return TQ_ERROR("Empty vector");
    if (0 == pack.szItem) return TQ_ERROR("Zero sized item");
    if (sizeof(Point) != pack.szItem) return TQ_ERROR("Bad sized item");
    if (pack.szCount > (sz - sizeof(Pack)) / sizeof(Point)) return TQ_ERROR("Input is invalid");
    tqacc::CShape::GeometryImage2D points(static_cast<size_t>(pack.szCount));
    std::memcpy(static_cast<void*>(points.data()), static_cast<const unsigned char*>(pSource) + sizeof(Pack),
                static_cast<size_t>(pack.szCount * sizeof(Point)));
    static_cast<tqacc::CShape*>(pObject)->setGeometryImage2D(points, 129);
    return sz;
  }
  CExpected<uint64_t> tomemory(const void* pObject, const std::string&, void* pDestination,
                               uint64_t sz) const override {
    TQ_TRACE_SCOPE("tqcore::CPropertyMemoryIO<tqacc::CShape>::tomemory");
    TQ_TOMEMORY_ARGS(pObject, pDestination, sz);
    const tqacc::CShape::GeometryImage2D points = Points(*static_cast<const tqacc::CShape*>(pObject));
    if (points.empty()) return TQ_ERROR("Empty vector.");
    const uint64_t need = sizeof(Pack) + sizeof(Point) * points.size();
    TQ_BUG_IF(sz < need, "Buffer is too small for content");
    if (sz < need) return TQ_ERROR("Buffer is too small for content");
    const Pack pack{kMARKER, points.size(), sizeof(Point)};
    std::memcpy(pDestination, &pack, sizeof(pack));
    std::memcpy(static_cast<unsigned char*>(pDestination) + sizeof(Pack), static_cast<const void*>(points.data()),
                points.size() * sizeof(Point));
    return sz;
  }

 private:
  static tqacc::CShape::GeometryImage2D Points(const tqacc::CShape& shape) {
    tqacc::CShape::GeometryImage2D points;
    shape.geometryImage2D(points);
    return points;
  }
};

// A shape as text: "[x0,y0,x1,y1,...]" with the caller's list separator. The last pair closes
// the outline and is not kept. Shapes are never written as text.
class CPropertyShapeIO : public CAbstractPropertyStringIO {
 public:
  CExpected<uint64_t> fromstring(CProperties& properties, const std::string& key, const std::string& text,
                                 const std::string& separator) const override {
    TQ_TRACE_SCOPE("tqcore::CPropertyShapeIO::fromstring");
    // The whole text matches "\[(.+)\]": brackets around at least one character that is no
    // line terminator.
    const bool bracketed = text.size() >= 3 && '[' == text.front() && ']' == text.back() &&
                           std::string::npos == text.find_first_of("\r\n");
    if (!bracketed) return TQ_ERROR("Not a shape");
    const std::vector<std::string> items = split(text.substr(1, text.size() - 2), separator);
    if (items.empty()) return TQ_ERROR("Empty");
    std::vector<uint64_t> numbers;
    numbers.reserve(items.size());
    for (const std::string& item : items) {
      CExpected<uint64_t> number = CByteString::CStringToUInt64(item.c_str(), 10);
      if (number.isError()) return number.error();
      numbers.push_back(number.get());
    }
    if (numbers.size() < 2) return TQ_ERROR("Bad number of coordinates");
    if (0 != numbers.size() % 2) return TQ_ERROR("Number of coordinates not a multiple of 2");
    tqacc::CShape::GeometryImage2D points;
    for (size_t i = 0; i + 3 < numbers.size(); i += 2) points.push_back(tqmath::Vec<uint64_t, 2>{numbers[i], numbers[i + 1]});
    tqacc::CShape shape;
    shape.setGeometryImage2D(points, 129);
    CExpected<uint64_t> stored = PSet<tqacc::CShape>(properties, key, shape);
    if (stored.isError()) return stored.error();
    return uint64_t(0);
  }
  CExpected<uint64_t> tostring(const CProperties&, const std::string&, const std::string&, std::string&) const override {
    TQ_TRACE_SCOPE("tqcore::CPropertyShapeIO::tostring");
    return TQ_ERROR("Not implemented");
  }
};

}  // namespace tqcore

namespace tqacc {

namespace {

constexpr uint32_t kAccVersion = tqcore::PackVersion(9, 12, 0, 0);
constexpr const char* kAccVersionText = "9.12.0";
constexpr const char* kAccBuildTag = "LX-1";
constexpr const char* kAccTags = "NO-TI/";

}  // namespace

TQ_DEFINE_VERSION_RECORD(CInfo, kAccVersion, kAccVersionText, kAccBuildTag, kAccTags)

namespace {

template <typename T>
void Register(const char* publicName) {
  tqcore::CTypes::RegisterTypeOf<T>(publicName);
}

// The tag types of one element type: public names "matrix<E>", "tensor<E>" and, for the four
// widest element types, "structuredbuffer<E>".
template <template <typename> class Tag, typename... E>
void RegisterTags(const char* family, const char* const* elementNames) {
  std::size_t i = 0;
  ((Register<Tag<E>>((std::string(family) + "<" + elementNames[i++] + ">").c_str())), ...);
}

// Matrices and tensors print as the flat list of their elements.
template <template <typename> class Tag, typename... E>
void RegisterPrinters() {
  (tqcore::CTypes::RegisterBufferStringIO(tqcore::GetTypeNameHelper<Tag<E>>::GetTypeName(),
                                          new tqcore::CBufferStringIOVector<E>()),
   ...);
}

// Vectors of Vec<E, 2>, Vec<E, 3> and Vec<E, 4> print as the flat list of their elements.
template <typename... E>
void RegisterVecPrinters() {
  const auto one = [](const char* internalName, tqcore::CAbstractBufferStringIO* printer) {
    tqcore::CTypes::RegisterBufferStringIO(internalName, printer);
  };
  ((one(tqcore::GetTypeNameHelper<std::vector<tqmath::Vec<E, 2>>>::GetTypeName(), new tqcore::CBufferStringIOVector<E>()),
    one(tqcore::GetTypeNameHelper<std::vector<tqmath::Vec<E, 3>>>::GetTypeName(), new tqcore::CBufferStringIOVector<E>()),
    one(tqcore::GetTypeNameHelper<std::vector<tqmath::Vec<E, 4>>>::GetTypeName(), new tqcore::CBufferStringIOVector<E>())),
   ...);
}

constexpr const char* kElementNames[] = {"float64", "float32", "int64", "int32", "int16",
                                         "int8",    "uint64",  "uint32", "uint16", "uint8"};

#define TQACC_ELEMENTS double, float, int64_t, int32_t, int16_t, int8_t, uint64_t, uint32_t, uint16_t, uint8_t
#define TQACC_PRINTED_ELEMENTS double, float, int64_t, uint64_t, int32_t, uint32_t, int16_t, uint16_t, int8_t, uint8_t

// Made at load, before the version record: the library's value types join the core registry.
struct STypeRegistration {
  STypeRegistration() {
    Register<CImage2D>("image");
    Register<CHDLoaderRef>("hdloader");
    Register<CImage3D>("image3d");
    Register<SHierarchyDataNode>("hdnode");
    Register<CShape>("shape");
    RegisterTags<CMatrix, TQACC_ELEMENTS>("matrix", kElementNames);
    RegisterTags<CTensor, TQACC_ELEMENTS>("tensor", kElementNames);
    RegisterTags<CStructuredBuffer, double, float, int64_t, int32_t>("structuredbuffer", kElementNames);
    // The node record is stored in a property as its own bytes.
    tqcore::CTypes::RegisterPropertyMemoryIO(tqcore::GetTypeNameHelper<SHierarchyDataNode>::GetTypeName(),
                                             new tqcore::CPropertyMemoryIO<SHierarchyDataNode>());
    tqcore::CTypes::RegisterPropertyMemoryIO(tqcore::GetTypeNameHelper<CShape>::GetTypeName(),
                                             new tqcore::CPropertyMemoryIO<CShape>());
    tqcore::CTypes::RegisterPropertyStringIO(tqcore::GetTypeNameHelper<CShape>::GetTypeName(),
                                             new tqcore::CPropertyShapeIO());
    RegisterPrinters<CMatrix, TQACC_PRINTED_ELEMENTS>();
    RegisterPrinters<CTensor, TQACC_PRINTED_ELEMENTS>();
    // Second public names of the math library's vectors of Vec.
    Register<std::vector<tqmath::Vec<double, 2>>>("v<v2d,a>");
    Register<std::vector<tqmath::Vec<double, 3>>>("v<v3d,a>");
    Register<std::vector<tqmath::Vec<double, 4>>>("v<v4d,a>");
    Register<std::vector<tqmath::Vec<float, 2>>>("v<v2f,a>");
    Register<std::vector<tqmath::Vec<float, 3>>>("v<v3f,a>");
    Register<std::vector<tqmath::Vec<float, 4>>>("v<v4f,a>");
    RegisterVecPrinters<int64_t, int32_t, int16_t, int8_t, uint64_t, uint32_t, uint16_t, uint8_t, double, float>();
    // Region lists; shape getters of later statements read them under this name.
    Register<std::vector<CShape>>("vector<shape>");
  }
} gTypeRegistration;

#undef TQACC_ELEMENTS
#undef TQACC_PRINTED_ELEMENTS

// Made at load, after the trace modules of the modules before this one; the library's value
// types join the core type registry here first once they exist.
struct SSubFrameworkRegistration {
  explicit SSubFrameworkRegistration(const char* name) { tqcore::detail::RegisterVersionRecord<CInfo>(name); }
} gSubFrameworkRegistration("ACC");

}  // namespace

}  // namespace tqacc
