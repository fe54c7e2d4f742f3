// The HDF5 inspector: an object walk and a link walk over the file, one node per group and
// dataset and one per attribute with its value; and the mapping of HDF5 types to type words.
#include "io_h5_inspector.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core_buffer_heap.h"
#include "core_buffer_reader.h"
#include "core_buffer_writer.h"
#include "core_trace.h"
#include "io_h5_common.h"

TQ_TRACE_MODULE("io_h5_inspector");

namespace tqioh5 {

using tqacc::SHierarchyDataNode;
using Callback = std::function<bool(const SHierarchyDataNode&)>;

const char* ClassWord(H5T_class_t typeClass) {
  switch (typeClass) {
    case H5T_INTEGER: return "INTEGER";
    case H5T_FLOAT: return "FLOAT";
    case H5T_STRING: return "STRING";
    case H5T_BITFIELD: return "BITFIELD";
    case H5T_OPAQUE: return "OPAQUE";
    case H5T_COMPOUND: return "COMPOUND";
    case H5T_REFERENCE: return "REFERENCE";
    case H5T_ENUM: return "ENUM";
    case H5T_VLEN: return "VLEN";
    case H5T_ARRAY: return "ARRAY";
    default: return "UNKNOWN";
  }
}

const char* H5TypeToStdType(const char* classWord, uint64_t, uint64_t count, hid_t nativeType, uint64_t elementSize) {
  TQ_TRACE_SCOPE("tqioh5::H5TypeToStdType");
  if (0 == count) return "UNKNOWN";
  const std::string word = nullptr == classWord ? std::string() : std::string(classWord);
  if ("FLOAT" == word) {
    if (4 == elementSize) return "FLOAT32";
    if (8 == elementSize) return "FLOAT64";
  } else if ("INTEGER" == word) {
    switch (elementSize) {
      case 1: return "INT8";
      case 2: return "INT16";
      case 4: return "INT32";
      case 8: return "INT64";
      default: break;
    }
  } else if ("STRING" == word) {
    return "STRING";
  }
  if (nativeType < 0) return "UNKNOWN";
  const std::pair<hid_t, const char*> natives[] = {
      {H5T_NATIVE_SCHAR, "INT8"},     {H5T_NATIVE_SHORT, "INT16"},   {H5T_NATIVE_INT, "INT32"},
      {H5T_NATIVE_LONG, "INT32"},     {H5T_NATIVE_LLONG, "INT64"},   {H5T_NATIVE_UCHAR, "INT8"},
      {H5T_NATIVE_USHORT, "INT16"},   {H5T_NATIVE_UINT, "INT32"},    {H5T_NATIVE_ULONG, "INT32"},
      {H5T_NATIVE_ULLONG, "INT64"},   {H5T_NATIVE_FLOAT, "FLOAT32"}, {H5T_NATIVE_DOUBLE, "FLOAT64"},
      {H5T_NATIVE_LDOUBLE, "FLOAT128"}, {H5T_NATIVE_B8, "INT8"},     {H5T_NATIVE_B16, "INT16"},
      {H5T_NATIVE_B32, "INT32"},      {H5T_NATIVE_B64, "INT64"}};
  for (const auto& native : natives)
    if (H5Tequal(nativeType, native.first) > 0) return native.second;
  return "UNKNOWN";
}

CH5SilentErrors::CH5SilentErrors() {
  H5Eget_auto2(H5E_DEFAULT, &m_func, &m_data);
  H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
}
CH5SilentErrors::~CH5SilentErrors() { H5Eset_auto2(H5E_DEFAULT, m_func, m_data); }

namespace {

// The cleared node record with a path (cut to the record's 511 characters).
SHierarchyDataNode NodeNamed(const char* name, SHierarchyDataNode::Type type) {
  SHierarchyDataNode node{};
  std::strncpy(node.strPath, name, sizeof(node.strPath) - 1);
  node.type = type;
  return node;
}

void SetTypeWord(SHierarchyDataNode& node, const char* word) {
  std::strncpy(node.strDataType, word, sizeof(node.strDataType) - 1);
}

// The value of a string attribute: its strings, read as text whatever their storage
// (variable-length pointers or fixed-length fields), the memory HDF5 gave back reclaimed.
bool ReadStrings(hid_t attr, hid_t type, hid_t space, uint64_t count, std::vector<std::string>& out) {
  if (H5Tis_variable_str(type) > 0) {
    CH5Id memType(H5Tcopy(H5T_C_S1), H5Tclose);
    if (!memType.valid() || H5Tset_size(memType.get(), H5T_VARIABLE) < 0 ||
        H5Tset_cset(memType.get(), H5Tget_cset(type)) < 0)
      return false;
    std::vector<char*> pointers(count, nullptr);
    if (H5Aread(attr, memType.get(), pointers.data()) < 0) return false;
    for (char* p : pointers) out.emplace_back(nullptr == p ? "" : p);
    H5Dvlen_reclaim(memType.get(), space, H5P_DEFAULT, pointers.data());
    return true;
  }
  const size_t width = H5Tget_size(type);
  if (0 == width) return false;
  std::vector<char> bytes(count * width, '\0');
  if (H5Aread(attr, type, bytes.data()) < 0) return false;
  for (uint64_t i = 0; i < count; ++i) {
    const char* field = bytes.data() + i * width;
    out.emplace_back(field, strnlen(field, width));
  }
  return true;
}

struct SAttributeValue {
  std::string bytes;  // the readable value
  uint64_t size = 0;
  uint64_t count = 0;
};

// One attribute: its node and value, or nothing (logged) when it cannot be described.
herr_t tqOP_A(hid_t location, const char* name, const H5A_info_t* info, void* opData) {
  TQ_TRACE_SCOPE("tqioh5::tqOP_A");
  const Callback& callback = *static_cast<const Callback*>(opData);
  CH5Id attr(H5Aopen(location, name, H5P_DEFAULT), H5Aclose);
  if (!attr.valid()) {
    ___ct.logE(nullptr, "Could not open attribute %s", name);
    return 0;
  }
  CH5Id type(H5Aget_type(attr.get()), H5Tclose);
  CH5Id space(H5Aget_space(attr.get()), H5Sclose);
  const int rank = space.valid() ? H5Sget_simple_extent_ndims(space.get()) : -1;
  const hssize_t points = space.valid() ? H5Sget_simple_extent_npoints(space.get()) : -1;
  const size_t typeSize = type.valid() ? H5Tget_size(type.get()) : 0;
  if (!type.valid() || rank < 0 || rank > H5S_MAX_RANK || points < 0 || 0 == typeSize) {
    ___ct.logE(nullptr, "Could not describe attribute %s", name);
    return 0;
  }
  const H5T_class_t typeClass = H5Tget_class(type.get());
  const char* classWord = ClassWord(typeClass);
  // Some types (a damaged compound, references) have no native form: they map to nothing.
  CH5Id native(H5Tget_native_type(type.get(), H5T_DIR_DESCEND), H5Tclose);
  const size_t nativeSize = native.valid() ? H5Tget_size(native.get()) : 0;
  hsize_t dims[H5S_MAX_RANK] = {};
  H5Sget_simple_extent_dims(space.get(), dims, nullptr);
  const uint64_t dataSize = nullptr == info ? 0 : info->data_size;

  SAttributeValue value;
  if (0 == dataSize || 0 == points) {
    ___ct.logW(nullptr, "Detected anomalous attribute size for %s. Correcting...", name);
    value.size = typeSize;
    value.count = 1;
  } else if (H5T_STRING == typeClass) {
    std::vector<std::string> strings;
    if (!ReadStrings(attr.get(), type.get(), space.get(), uint64_t(points), strings)) {
      ___ct.logW(nullptr, "ERROR = Could not read attribute's value");
    } else if (1 == points) {
      value.bytes = strings.front();
      value.size = value.bytes.empty() ? 1 : value.bytes.size();
      value.count = 1;
      if (value.bytes.empty()) value.bytes.assign(1, '\0');
    } else {
      for (const std::string& s : strings) value.bytes.append(s).push_back('\0');
      value.size = value.bytes.size();
      value.count = strings.size();
    }
  } else if (native.valid() && 0 != nativeSize) {
    // Native memory type: values arrive in this machine's order and width, whatever the file's.
    value.count = uint64_t(points);
    value.size = value.count * nativeSize;
    value.bytes.assign(value.size, '\0');
    if (H5Aread(attr.get(), native.get(), value.bytes.data()) < 0)
      ___ct.logW(nullptr, "Could not read attribute's value for %s.", name);
  }

  const char* word = H5TypeToStdType(classWord, value.size, value.count, native.get(), typeSize);
  if (0 == std::strcmp(word, "UNKNOWN")) {
    ___ct.logW(nullptr, "[%s %s] Unmanaged type %s for attribute %s, filter it", "IO H5", "INSPECTOR", classWord,
               name);
    return 0;
  }
  SHierarchyDataNode node = NodeNamed(name, SHierarchyDataNode::ATTRIBUTE);
  SetTypeWord(node, word);
  node.szSizeInBytes = value.size;
  node.szRank = uint64_t(rank);
  node.szCount = value.count;
  for (int i = 0; i < rank; ++i) node.uDims[i] = uint32_t(dims[i]);
  node.bSigned = H5T_SGN_NONE == H5Tget_sign(type.get()) ? 0 : 1;
  tqcore::CHeapBuffer buffer =
      tqcore::CHeapBuffer::Create(std::max<uint64_t>(value.bytes.size(), 1), 16, ___ct, __LINE__);
  if (buffer.isNIL()) {
    ___ct.logE(nullptr, "Could not allocate the value of attribute %s", name);
    return 0;
  }
  if (!value.bytes.empty()) {
    tqcore::CBufferWriter writer(buffer);
    auto exp = writer.appendBytes(value.bytes.size(), value.bytes.data());
    if (exp.isError()) ___ct.logE(nullptr, "%s E=%s", "w.appendBytes(value)", exp.error().message());
  }
  tqcore::CBufferReader reader(buffer);
  node.pValue = &reader;
  callback(node);
  return 0;
}

herr_t AttributeWalk(hid_t object, const Callback& callback) {
  hsize_t index = 0;
  return H5Aiterate2(object, H5_INDEX_NAME, H5_ITER_INC, &index, tqOP_A,
                     const_cast<void*>(static_cast<const void*>(&callback)));
}

// The dataset node: storage description from the metadata, values not read.
bool DescribeDataset(hid_t dataset, const char* name, SHierarchyDataNode& node) {
  CH5Id type(H5Dget_type(dataset), H5Tclose);
  CH5Id space(H5Dget_space(dataset), H5Sclose);
  CH5Id plist(H5Dget_create_plist(dataset), H5Pclose);
  if (!type.valid() || !space.valid() || !plist.valid()) return false;
  const int rank = H5Sget_simple_extent_ndims(space.get());
  const hssize_t points = H5Sget_simple_extent_npoints(space.get());
  if (rank < 0 || rank > H5S_MAX_RANK || points < 0) return false;
  CH5Id native(H5Tget_native_type(type.get(), H5T_DIR_DESCEND), H5Tclose);
  const size_t elementSize = native.valid() ? H5Tget_size(native.get()) : H5Tget_size(type.get());
  hsize_t dims[H5S_MAX_RANK] = {};
  H5Sget_simple_extent_dims(space.get(), dims, nullptr);
  const uint64_t storage = H5Dget_storage_size(dataset);
  node = NodeNamed(name, SHierarchyDataNode::DATASET);
  SetTypeWord(node, H5TypeToStdType(ClassWord(H5Tget_class(type.get())), storage, uint64_t(points), native.get(),
                                    elementSize));
  node.szSizeInBytes = storage;
  node.szRank = uint64_t(rank);
  node.szCount = uint64_t(points);
  for (size_t i = 0; i < 64; ++i) {
    const uint32_t d = i < size_t(rank) ? uint32_t(dims[i]) : 0u;
    node.uDims[i] = 0 == d ? 1u : d;
  }
  node.bContiguous = H5D_CONTIGUOUS == H5Pget_layout(plist.get()) ? 1 : 0;
  node.uElementSize = uint32_t(elementSize) & 0x3FFFFFFFu;
  const haddr_t offset = H5Dget_offset(dataset);
  if (HADDR_UNDEF != offset) node.uOffset = offset;
  return true;
}

// One object of either walk.
herr_t tqOP_H(hid_t location, const char* name, const H5O_info_t* info, void* opData) {
  TQ_TRACE_SCOPE("tqioh5::tqOP_H");
  const Callback& callback = *static_cast<const Callback*>(opData);
  if ('.' == name[0]) {
    SHierarchyDataNode root = NodeNamed(name, SHierarchyDataNode::GROUP);
    SetTypeWord(root, "GROUP");
    callback(root);
    return AttributeWalk(location, callback);
  }
  switch (info->type) {
    case H5O_TYPE_GROUP: {
      CH5Id group(H5Gopen2(location, name, H5P_DEFAULT), H5Gclose);
      if (!group.valid()) {
        ___ct.logE(nullptr, "Could not open group %s", name);
        break;
      }
      SHierarchyDataNode node = NodeNamed(name, SHierarchyDataNode::GROUP);
      SetTypeWord(node, "GROUP");
      callback(node);
      if (AttributeWalk(group.get(), callback) < 0) ___ct.logE(nullptr, "Could not walk the attributes of %s", name);
      break;
    }
    case H5O_TYPE_DATASET: {
      CH5Id dataset(H5Dopen2(location, name, H5P_DEFAULT), H5Dclose);
      SHierarchyDataNode node;
      if (!dataset.valid() || !DescribeDataset(dataset.get(), name, node)) {
        ___ct.logE(nullptr, "Could not open or describe dataset %s", name);
        break;
      }
      callback(node);
      if (AttributeWalk(dataset.get(), callback) < 0)
        ___ct.logE(nullptr, "Could not walk the attributes of %s", name);
      break;
    }
    case H5O_TYPE_NAMED_DATATYPE:
      ___ct.logE(nullptr, "%s  (Datatype)", name);
      break;
    default:
      ___ct.logE(nullptr, "%s  (Unknown)", name);
      break;
  }
  return 0;
}

// One link of the link walk: the object it leads to, when there is one (dangling links and
// unreachable external files are logged and skipped).
herr_t LinkOp(hid_t group, const char* name, const H5L_info_t*, void* opData) {
  TQ_TRACE_SCOPE("tqioh5::LinkOp");
  H5O_info_t info;
  if (H5Oget_info_by_name2(group, name, &info, H5O_INFO_ALL, H5P_DEFAULT) < 0) {
    ___ct.logE(nullptr, "Could not describe the object of link %s", name);
    return 0;
  }
  return tqOP_H(group, name, &info, opData);
}

}  // namespace

std::vector<std::string> CH5InspectorSO::supportedFileTypes() { return DottedExtensions(); }

tqcore::CExpected<bool> CH5InspectorSO::inspect(const char* path, const Callback& callback) {
  TQ_TRACE_SCOPE("tqioh5::CH5InspectorSO::inspect");
  if (nullptr == path) return TQ_ERROR("Could not open file");
  const Callback copy = callback ? callback : Callback([](const SHierarchyDataNode&) { return true; });
  CH5Id file(H5Fopen(path, H5F_ACC_RDONLY, H5P_DEFAULT), H5Fclose);
  if (!file.valid()) return TQ_ERROR("Could not open file");
  void* opData = const_cast<void*>(static_cast<const void*>(&copy));
  const herr_t objects = H5Ovisit2(file.get(), H5_INDEX_NAME, H5_ITER_NATIVE, tqOP_H, opData, H5O_INFO_ALL);
  const herr_t links = objects < 0 ? objects : H5Lvisit(file.get(), H5_INDEX_NAME, H5_ITER_NATIVE, LinkOp, opData);
  if (objects < 0 || links < 0) return TQ_ERROR("Could not walk file");
  return true;
}

}  // namespace tqioh5
