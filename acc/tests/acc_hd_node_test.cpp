// The node record's layout (checked against python3's ctypes) and the translations of storage
// types into framework type names and pixel types.
#include <cstddef>
#include <cstring>
#include <string>
#include <unistd.h>

#include "acc_hd_node.h"
#include "acc_type_system.h"
#include "core_type_system.h"
#include "math_type_system.h"
#include "tq_test.h"

namespace {

using tqacc::SHierarchyDataNode;

template <typename T>
std::string Internal() {
  return tqcore::GetTypeNameHelper<T>::GetTypeName();
}

SHierarchyDataNode Node(const char* dataType, bool isSigned, uint64_t rank, uint64_t count,
                        std::initializer_list<uint32_t> dims = {}) {
  SHierarchyDataNode node{};
  std::strcpy(node.strDataType, dataType);
  node.bSigned = isSigned ? 1 : 0;
  node.szRank = rank;
  node.szCount = count;
  size_t i = 0;
  for (uint32_t d : dims) node.uDims[i++] = d;
  return node;
}

TEST(HDNode, LayoutAgreesWithCtypes) {
  EXPECT_EQ(984u, sizeof(SHierarchyDataNode));
  const std::string cpp = std::to_string(sizeof(SHierarchyDataNode)) + " " +
                          std::to_string(offsetof(SHierarchyDataNode, strDataType)) + " " +
                          std::to_string(offsetof(SHierarchyDataNode, uDims)) + " " +
                          std::to_string(offsetof(SHierarchyDataNode, pValue)) + " " +
                          std::to_string(offsetof(SHierarchyDataNode, szSizeInBytes)) + " " +
                          std::to_string(offsetof(SHierarchyDataNode, szRank)) + " " +
                          std::to_string(offsetof(SHierarchyDataNode, szCount)) + " " +
                          std::to_string(offsetof(SHierarchyDataNode, type)) + " " +
                          std::to_string(offsetof(SHierarchyDataNode, uOffset)) + " " +
                          std::to_string(offsetof(SHierarchyDataNode, uBufferID));
  EXPECT_EQ("984 520 656 920 928 936 944 952 960 968", cpp);
  // The flags word: bit 0 signed, bit 1 contiguous, bits 2..31 element size, at offset 956.
  SHierarchyDataNode node{};
  node.bSigned = 1;
  node.uElementSize = 8;
  uint32_t flags = 0;
  std::memcpy(&flags, reinterpret_cast<const char*>(&node) + 956, 4);
  EXPECT_EQ(1u | (8u << 2), flags);

  if (access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "no /usr/bin/python3";
  const char* script = R"(
import ctypes as c
class N(c.Structure):
    _fields_ = [("strPath", c.c_char * 512), ("uReserved1", c.c_uint64), ("strDataType", c.c_char * 128),
                ("uReserved2", c.c_uint64), ("uDims", c.c_uint32 * 64), ("uReserved3", c.c_uint64),
                ("pValue", c.c_void_p), ("szSizeInBytes", c.c_uint64), ("szRank", c.c_uint64),
                ("szCount", c.c_uint64), ("type", c.c_uint8), ("bSigned", c.c_uint32, 1),
                ("bContiguous", c.c_uint32, 1), ("uElementSize", c.c_uint32, 30), ("uOffset", c.c_uint64),
                ("uBufferID", c.c_uint64), ("uReserved4", c.c_uint64)]
names = ["strDataType", "uDims", "pValue", "szSizeInBytes", "szRank", "szCount", "type", "uOffset", "uBufferID"]
print(" ".join([str(c.sizeof(N))] + [str(getattr(N, n).offset) for n in names]), end="")
)";
  const auto r = tqtest::RunProcess({"/usr/bin/python3", "-c", script});
  ASSERT_EQ(0, r.exitCode) << r.err;
  EXPECT_EQ(cpp, r.out);
}

TEST(HDNode, KindTexts) {
  const std::pair<int, const char*> cases[] = {{0, "UNKNOWN"},   {1, "GROUP"},      {2, "DATASET"},
                                                {3, "ATTRIBUTE"}, {4, "UNSUPPORTED"}, {5, "undefined"},
                                                {255, "undefined"}};
  for (const auto& [value, text] : cases)
    EXPECT_STREQ(text, tqacc::HDNodeTypeToString(static_cast<SHierarchyDataNode::Type>(value))) << value;
}

TEST(HDNode, StorageNames) {
  const std::pair<const char*, std::string> cases[] = {
      {"INT8", Internal<signed char>()},   {"UINT8", Internal<unsigned char>()}, {"INT16", Internal<short>()},
      {"UINT16", Internal<unsigned short>()}, {"INT32", Internal<int>()},        {"UINT32", Internal<unsigned int>()},
      {"INT64", Internal<int64_t>()},      {"UINT64", Internal<uint64_t>()},     {"FLOAT32", Internal<float>()},
      {"FLOAT64", Internal<double>()},     {"STRING", Internal<std::string>()},  {"int8", "undefined"},
      {"FLOAT128", "undefined"},           {"", "undefined"}};
  for (const auto& [name, expected] : cases) EXPECT_EQ(expected, tqacc::HDTypeToFrameworkType(name)) << name;
  // The 64-bit rows are the types of the core's ids 3 and 2.
  EXPECT_EQ(3u, tqcore::CTypes::TypeIDForInternalType(tqacc::HDTypeToFrameworkType("INT64")));
  EXPECT_EQ(2u, tqcore::CTypes::TypeIDForInternalType(tqacc::HDTypeToFrameworkType("UINT64")));
}

TEST(HDNode, Signedness) {
  EXPECT_EQ(Internal<unsigned short>(), tqacc::HDTypeToFrameworkTypeWithSign(Node("INT16", false, 0, 1)));
  EXPECT_EQ(Internal<short>(), tqacc::HDTypeToFrameworkTypeWithSign(Node("INT16", true, 0, 1)));
  EXPECT_EQ(Internal<std::string>(), tqacc::HDTypeToFrameworkTypeWithSign(Node("STRING", false, 0, 1)));
  EXPECT_EQ(Internal<std::string>(), tqacc::HDTypeToFrameworkTypeWithSign(Node("STRING", true, 0, 1)));
  EXPECT_EQ("undefined", tqacc::HDTypeToFrameworkTypeWithSign(Node("FLOAT32", false, 0, 1)));
}

TEST(HDNode, WholeNodeTypes) {
  struct SCase {
    SHierarchyDataNode node;
    std::string expected;
  } cases[] = {
      {Node("FLOAT64", true, 0, 1), Internal<double>()},
      {Node("FLOAT64", true, 1, 3, {3}), Internal<tqmath::Vec<double, 3>>()},
      {Node("FLOAT64", true, 1, 5, {5}), tqcore::CTypes::TypeInternal("vector<float64>")},
      {Node("FLOAT64", true, 2, 30, {10, 3}), tqcore::CTypes::TypeInternal("vector<vec<float64,3>>")},
      // Square matrices only: 1x3 is one 3-vector and 2x2 a 2x2 matrix, whatever the count.
      {Node("FLOAT64", true, 2, 3, {1, 3}), tqcore::CTypes::TypeInternal("vector<vec<float64,3>>")},
      {Node("FLOAT64", true, 2, 4, {2, 2}), Internal<tqmath::Mat<double, 2, 2>>()},
      {Node("FLOAT64", true, 2, 9, {3, 3}), Internal<tqmath::Mat<double, 3, 3>>()},
      {Node("INT32", true, 2, 16, {4, 4}), Internal<tqmath::Mat<int, 4, 4>>()},
      {Node("FLOAT64", true, 2, 14, {2, 7}), Internal<tqacc::CMatrix<double>>()},
      {Node("FLOAT64", true, 3, 24, {2, 3, 4}), Internal<tqacc::CTensor<double>>()},
      {Node("FLOAT64", true, 4, 16, {2, 2, 2, 2}), Internal<tqacc::CStructuredBuffer<double>>()},
      {Node("INT16", false, 2, 14, {2, 7}), Internal<tqacc::CMatrix<uint16_t>>()},
      {Node("FLOAT32", false, 0, 1), "undefined"},
      {Node("FLOAT32", false, 2, 14, {2, 7}), "undefined"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.expected, tqacc::HDTypeToFrameworkTypeEx(c.node))
        << c.node.strDataType << " rank " << c.node.szRank << " count " << c.node.szCount;
  EXPECT_NE("undefined", tqcore::CTypes::TypeInternal("vector<vec<float64,3>>"));
}

TEST(HDNode, RegisteredTypeIds) {
  const std::pair<const char*, uint32_t> cases[] = {
      {"image", 600u},           {"hdloader", 601u},        {"image3d", 602u},          {"hdnode", 603u},
      {"matrix<float64>", 605u}, {"matrix<uint8>", 614u},   {"tensor<float64>", 615u},  {"tensor<uint8>", 624u},
      {"structuredbuffer<float64>", 625u},                  {"structuredbuffer<int32>", 628u}};
  for (const auto& [name, id] : cases) EXPECT_EQ(id, tqcore::CTypes::TypeIDForPublicType(name)) << name;
  // A node is stored in a property as its own 984 bytes.
  auto* io = tqcore::CTypes::PropertyMemoryIO(603);
  ASSERT_NE(nullptr, io);
  EXPECT_EQ(984u, io->size("k", nullptr));
  // Matrices print as their element list.
  ASSERT_NE(nullptr, tqcore::CTypes::BufferStringIO(605));
  EXPECT_EQ(nullptr, tqcore::CTypes::BufferStringIO(625));
}

TEST(HDNode, GuessedPixelTypes) {
  struct SCase {
    SHierarchyDataNode node;
    tqacc::PixelType expected;
  };
  auto sized = [](SHierarchyDataNode n, uint64_t bytes, uint32_t elementSize) {
    n.szSizeInBytes = bytes;
    n.uElementSize = elementSize;
    return n;
  };
  const SCase cases[] = {
      {sized(Node("INT8", false, 2, 100, {10, 10}), 100, 1), tqacc::GRAY8},
      {sized(Node("INT8", false, 2, 100, {10, 10}), 50, 2), tqacc::GRAY16},  // compressed: element size
      // Signed integers: the float type that holds every value (no gray type is signed).
      {sized(Node("INT8", true, 2, 100, {10, 10}), 100, 1), tqacc::REAL32},
      {sized(Node("INT16", true, 2, 100, {10, 10}), 200, 2), tqacc::REAL32},
      {sized(Node("INT32", true, 2, 100, {10, 10}), 400, 4), tqacc::REAL64},
      {sized(Node("INT64", true, 2, 100, {10, 10}), 800, 8), tqacc::UNDEF},
      {sized(Node("INT16", true, 3, 200, {10, 10, 2}), 400, 2), tqacc::CPXI16},
      {sized(Node("INT16", true, 3, 500, {10, 10, 5}), 1000, 2), tqacc::LYNU16},
      {sized(Node("FLOAT64", true, 3, 500, {10, 10, 5}), 4000, 8), tqacc::REAL64},
      {sized(Node("FLOAT32", true, 2, 100, {10, 10}), 400, 4), tqacc::REAL32},
      {sized(Node("FLOAT32", true, 3, 200, {10, 10, 2}), 800, 4), tqacc::CPXF32},
      {sized(Node("INT32", false, 2, 0, {0, 0}), 0, 4), tqacc::RGBA},  // count 0: element size
      {sized(Node("INT8", true, 4, 16, {2, 2, 2, 2}), 16, 1), tqacc::UNDEF},
  };
  for (const auto& c : cases) {
    auto [info, type] = tqacc::HDTypeGuessPixelType(c.node);
    EXPECT_EQ(c.expected, type) << c.node.strDataType << " rank " << c.node.szRank;
    tqacc::PixelTypeInfo want{};
    tqacc::PixelTypeToTypeInfo(c.expected, want);
    EXPECT_STREQ(want.szType, info.szType);
  }
  auto [info, type] = tqacc::HDTypeGuessPixelType(sized(Node("STRING", true, 1, 2, {2}), 10, 5));
  EXPECT_EQ(tqacc::UNDEF, type);
  EXPECT_EQ(nullptr, info.szType);
  EXPECT_EQ(0u, info.u8Size);
}

}  // namespace
