#include "acc_hd_node.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "core_type_system.h"
#include "math_type_system.h"

namespace tqacc {

namespace {

template <typename T>
const char* Internal() {
  return tqcore::GetTypeNameHelper<T>::GetTypeName();
}

// The storage names the type functions know, with the native type of each.
const std::unordered_map<std::string, const char*>& StorageTypes() {
  static const std::unordered_map<std::string, const char*> table = {
      {"INT8", Internal<signed char>()},     {"UINT8", Internal<unsigned char>()},
      {"INT16", Internal<short>()},          {"UINT16", Internal<unsigned short>()},
      {"INT32", Internal<int>()},            {"UINT32", Internal<unsigned int>()},
      {"INT64", Internal<int64_t>()},        {"UINT64", Internal<uint64_t>()},
      {"FLOAT32", Internal<float>()},        {"FLOAT64", Internal<double>()},
      {"STRING", Internal<std::string>()},
  };
  return table;
}

// Rank, element count and public element name of the shapes with a type of their own.
const std::unordered_map<std::string, const char*>& ShapeTypes() {
  static const std::unordered_map<std::string, const char*> table = {
      {"R1N2_float64", Internal<tqmath::Vec<double, 2>>()}, {"R1N3_float64", Internal<tqmath::Vec<double, 3>>()},
      {"R1N4_float64", Internal<tqmath::Vec<double, 4>>()}, {"R1N2_int32", Internal<tqmath::Vec<int, 2>>()},
      {"R1N3_int32", Internal<tqmath::Vec<int, 3>>()},      {"R1N4_int32", Internal<tqmath::Vec<int, 4>>()},
      {"R2N2_float64", Internal<tqmath::Mat<double, 2, 2>>()}, {"R2N3_float64", Internal<tqmath::Mat<double, 3, 3>>()},
      {"R2N4_float64", Internal<tqmath::Mat<double, 4, 4>>()}, {"R2N2_int32", Internal<tqmath::Mat<int, 2, 2>>()},
      {"R2N3_int32", Internal<tqmath::Mat<int, 3, 3>>()},      {"R2N4_int32", Internal<tqmath::Mat<int, 4, 4>>()},
  };
  return table;
}

enum class EElementClass { kInteger, kFloat };

const std::unordered_map<std::string, EElementClass>& ElementClasses() {
  static const std::unordered_map<std::string, EElementClass> table = {
      {"INT8", EElementClass::kInteger},   {"UINT8", EElementClass::kInteger},  {"INT16", EElementClass::kInteger},
      {"UINT16", EElementClass::kInteger}, {"INT32", EElementClass::kInteger},  {"UINT32", EElementClass::kInteger},
      {"INT64", EElementClass::kInteger},  {"UINT64", EElementClass::kInteger}, {"FLOAT32", EElementClass::kFloat},
      {"FLOAT64", EElementClass::kFloat},
  };
  return table;
}

const std::unordered_map<uint8_t, const char*>& KindTexts() {
  static const std::unordered_map<uint8_t, const char*> table = {
      {SHierarchyDataNode::UNKNOWN, "UNKNOWN"},     {SHierarchyDataNode::GROUP, "GROUP"},
      {SHierarchyDataNode::DATASET, "DATASET"},     {SHierarchyDataNode::ATTRIBUTE, "ATTRIBUTE"},
      {SHierarchyDataNode::UNSUPPORTED, "UNSUPPORTED"},
  };
  return table;
}

// The storage name as stored, at most 127 characters even without a terminator.
std::string DataTypeOf(const SHierarchyDataNode& node) {
  return std::string(node.strDataType, strnlen(node.strDataType, sizeof(node.strDataType) - 1));
}

// The storage key with the node's signedness, cut to 31 characters as the type texts are.
std::string SignedKey(const SHierarchyDataNode& node) {
  const std::string stored = DataTypeOf(node);
  char key[32];
  std::snprintf(key, sizeof(key), "%s%s", (!node.bSigned && stored != "STRING") ? "U" : "", stored.c_str());
  return key;
}

}  // namespace

const char* HDNodeTypeToString(SHierarchyDataNode::Type type) {
  const auto& table = KindTexts();
  auto it = table.find(static_cast<uint8_t>(type));
  return it == table.end() ? tqcore::CTypes::kUNDEFINED : it->second;
}

const char* HDTypeToFrameworkType(const char* storageName) {
  if (nullptr == storageName) return tqcore::CTypes::kUNDEFINED;
  const auto& table = StorageTypes();
  auto it = table.find(storageName);
  return it == table.end() ? tqcore::CTypes::kUNDEFINED : it->second;
}

std::string HDTypeToFrameworkTypeWithSign(const SHierarchyDataNode& node) {
  return HDTypeToFrameworkType(SignedKey(node).c_str());
}

std::string HDTypeToFrameworkTypeEx(const SHierarchyDataNode& node) {
  const std::string element = HDTypeToFrameworkType(SignedKey(node).c_str());
  const char* pPublic = tqcore::CTypes::TypePublic(element.c_str());
  if (0 == node.szRank) return element;
  char key[32];
  key[0] = '\0';
  // A rank-2 value has a matrix type of its own only when it is square: keying the table by the
  // total count would read 1x3 as a 3x3 matrix and 2x2 as a 4x4 one, past the value's bytes.
  if (1 == node.szRank) {
    std::snprintf(key, sizeof(key), "R%zuN%zu_%s", static_cast<size_t>(node.szRank),
                  static_cast<size_t>(node.szCount), pPublic);
  } else if (2 == node.szRank && node.uDims[0] == node.uDims[1]) {
    std::snprintf(key, sizeof(key), "R2N%u_%s", node.uDims[0], pPublic);
  }
  if (key[0] != '\0') {
    const auto& shapes = ShapeTypes();
    auto it = shapes.find(key);
    if (it != shapes.end()) return it->second;
  }
  char name[32];
  if (1 == node.szRank) {
    std::snprintf(name, sizeof(name), "vector<%s>", pPublic);
  } else if (2 == node.szRank) {
    const uint32_t inner = node.uDims[1];
    if (inner >= 2 && inner <= 4)
      std::snprintf(name, sizeof(name), "vector<vec<%s,%u>>", pPublic, inner);
    else
      std::snprintf(name, sizeof(name), "matrix<%s>", pPublic);
  } else if (3 == node.szRank) {
    std::snprintf(name, sizeof(name), "tensor<%s>", pPublic);
  } else {
    std::snprintf(name, sizeof(name), "structuredbuffer<%s>", pPublic);
  }
  return tqcore::CTypes::TypeInternal(name);
}

std::pair<PixelTypeInfo, PixelType> HDTypeGuessPixelType(const SHierarchyDataNode& node) {
  const auto& classes = ElementClasses();
  auto it = classes.find(DataTypeOf(node));
  if (it == classes.end()) return {PixelTypeInfo{}, UNDEF};
  const bool integer = it->second == EElementClass::kInteger;
  uint64_t size = node.uElementSize;
  if (node.szCount != 0 && node.szSizeInBytes % node.szCount == 0 && node.szSizeInBytes / node.szCount != 0)
    size = node.szSizeInBytes / node.szCount;
  PixelType type = UNDEF;
  if (node.uDims[2] <= 2) {
    if (node.szRank <= 2) {
      // No gray type is signed: signed integers are shown in the float type that holds them.
      if (integer && node.bSigned) type = size <= 2 ? REAL32 : size == 4 ? REAL64 : UNDEF;
      else if (integer) type = size == 1 ? GRAY8 : size == 2 ? GRAY16 : size == 4 ? RGBA : UNDEF;
      else type = size == 4 ? REAL32 : size == 8 ? REAL64 : UNDEF;
    } else if (3 == node.szRank) {
      if (integer) type = size == 1 ? RGB24 : size == 2 ? CPXI16 : size == 4 ? CPXI32 : UNDEF;
      else type = size == 4 ? CPXF32 : UNDEF;
    }
  } else {
    if (integer) type = size == 1 ? LYNU08 : size == 2 ? LYNU16 : UNDEF;
    else type = size == 4 ? LYNF32 : size == 8 ? REAL64 : UNDEF;
  }
  PixelTypeInfo info{};
  PixelTypeToTypeInfo(type, info);
  return {info, type};
}

}  // namespace tqacc
