#include "acc_type_system.h"

#include <string>

#include "acc_hd_node.h"
#include "core_buffer_stringio_inlines.h"
#include "core_framework.h"
#include "core_property_io.h"
#include "core_trace.h"

TQ_TRACE_MODULE("acc_type_system");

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

constexpr const char* kElementNames[] = {"float64", "float32", "int64", "int32", "int16",
                                         "int8",    "uint64",  "uint32", "uint16", "uint8"};

#define TQACC_ELEMENTS double, float, int64_t, int32_t, int16_t, int8_t, uint64_t, uint32_t, uint16_t, uint8_t

// Made at load, before the version record: the library's value types join the core registry.
struct STypeRegistration {
  STypeRegistration() {
    Register<CImage2D>("image");
    Register<CHDLoaderRef>("hdloader");
    Register<CImage3D>("image3d");
    Register<SHierarchyDataNode>("hdnode");
    RegisterTags<CMatrix, TQACC_ELEMENTS>("matrix", kElementNames);
    RegisterTags<CTensor, TQACC_ELEMENTS>("tensor", kElementNames);
    RegisterTags<CStructuredBuffer, double, float, int64_t, int32_t>("structuredbuffer", kElementNames);
    // The node record is stored in a property as its own bytes.
    tqcore::CTypes::RegisterPropertyMemoryIO(tqcore::GetTypeNameHelper<SHierarchyDataNode>::GetTypeName(),
                                             new tqcore::CPropertyMemoryIO<SHierarchyDataNode>());
    RegisterPrinters<CMatrix, TQACC_ELEMENTS>();
    RegisterPrinters<CTensor, TQACC_ELEMENTS>();
  }
} gTypeRegistration;

#undef TQACC_ELEMENTS

// Made at load, after the trace modules of the modules before this one; the library's value
// types join the core type registry here first once they exist.
struct SSubFrameworkRegistration {
  explicit SSubFrameworkRegistration(const char* name) { tqcore::detail::RegisterVersionRecord<CInfo>(name); }
} gSubFrameworkRegistration("ACC");

}  // namespace

}  // namespace tqacc
