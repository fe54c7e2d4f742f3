// The HDF5 writer: node records handed out and pushed, the write pass in ascending path order,
// and groups, datasets (from images or core buffers) and attributes written into the file.
#include "io_h5_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "acc_image2d.h"
#include "acc_image2d_loader.h"
#include "acc_image2d_reader.h"
#include "acc_image2d_utility.h"
#include "acc_image2d_writer.h"
#include "acc_pixel_types.h"
#include "acc_service_registry_buffer.h"
#include "core_abort.h"
#include "core_buffer_reader.h"
#include "core_console.h"
#include "core_property_io.h"
#include "core_service_configuration.h"
#include "core_service_globals.h"
#include "core_service_manager.h"
#include "core_trace.h"
#include "io_h5_common.h"
#include "io_h5_factories.h"

TQ_TRACE_MODULE("io_h5_writer");

namespace tqioh5 {

using tqacc::CHDWriter;
using tqacc::SHierarchyDataNode;

namespace {

// Scalar string attributes longer than HDF5's object-header limit are cut to this size (and so
// refused as a wrong size).
constexpr size_t kH5AttributeLimit = 65536;
constexpr size_t kH5AttributeCut = 65472;
constexpr size_t kMaxStrings = 256;

struct SElementType {
  hid_t native;
  size_t size;
};

// The lower-case type words of datasets and attributes ("string" is handled apart).
const SElementType* ElementTypeOf(const char* word) {
  static const std::map<std::string, SElementType> table = {
      {"float32", {H5T_NATIVE_FLOAT, 4}}, {"float64", {H5T_NATIVE_DOUBLE, 8}}, {"int8", {H5T_NATIVE_INT8, 1}},
      {"uint8", {H5T_NATIVE_UINT8, 1}},   {"int16", {H5T_NATIVE_INT16, 2}},    {"uint16", {H5T_NATIVE_UINT16, 2}},
      {"int32", {H5T_NATIVE_INT32, 4}},   {"uint32", {H5T_NATIVE_UINT32, 4}},  {"int64", {H5T_NATIVE_INT64, 8}},
      {"uint64", {H5T_NATIVE_UINT64, 8}}};
  auto it = table.find(word);
  return it == table.end() ? nullptr : &it->second;
}

struct SPixelLayout {
  hid_t element;
  int rank;
  size_t bytes;  // per pixel; per layer for the layered types
  hsize_t third;  // 0: the number of layers
};

const SPixelLayout* PixelLayoutOf(tqacc::PixelType type) {
  using namespace tqacc;
  static const std::map<PixelType, SPixelLayout> table = {
      {RGB16, {H5T_NATIVE_UINT16, 2, 2, 1}},  {GRAY8, {H5T_NATIVE_UINT8, 2, 1, 1}},
      {GRAY16, {H5T_NATIVE_UINT16, 2, 2, 1}}, {RGB24, {H5T_NATIVE_UINT8, 3, 3, 3}},
      {BGR24, {H5T_NATIVE_UINT8, 3, 3, 3}},   {RGBA, {H5T_NATIVE_UINT32, 2, 4, 1}},
      {ABGR, {H5T_NATIVE_UINT32, 2, 4, 1}},   {REAL32, {H5T_NATIVE_FLOAT, 2, 4, 1}},
      {REAL64, {H5T_NATIVE_DOUBLE, 2, 8, 1}}, {CPXF32, {H5T_NATIVE_FLOAT, 3, 8, 2}},
      {CPXF64, {H5T_NATIVE_DOUBLE, 3, 16, 2}}, {CPXI16, {H5T_NATIVE_INT16, 3, 4, 2}},
      {CPXU16, {H5T_NATIVE_UINT16, 3, 4, 2}}, {CPXI32, {H5T_NATIVE_INT32, 3, 8, 2}},
      {CPXU32, {H5T_NATIVE_UINT32, 3, 8, 2}}, {RGBF32, {H5T_NATIVE_FLOAT, 3, 12, 3}},
      {LYNU08, {H5T_NATIVE_UINT8, 3, 1, 0}},  {LYNU16, {H5T_NATIVE_UINT16, 3, 2, 0}},
      {LYNF32, {H5T_NATIVE_FLOAT, 3, 4, 0}}};
  auto it = table.find(type);
  return it == table.end() ? nullptr : &it->second;
}

std::string PathOf(const SHierarchyDataNode& node) {
  return std::string(node.strPath, strnlen(node.strPath, sizeof(node.strPath)));
}
std::string TypeWordOf(const SHierarchyDataNode& node) {
  return std::string(node.strDataType, strnlen(node.strDataType, sizeof(node.strDataType)));
}

// Number of elements of the node's first szRank dimensions (1 for rank 0); false for a rank
// above the record's 64 dimensions.
bool ElementCount(const SHierarchyDataNode& node, uint64_t& count, std::vector<hsize_t>& dims) {
  if (node.szRank > 64) return false;
  count = 1;
  dims.clear();
  for (uint64_t i = 0; i < node.szRank; ++i) {
    dims.push_back(node.uDims[i]);
    count *= node.uDims[i];
  }
  return true;
}

tqacc::CCSCoreBufferRegistry* BufferRegistry() {
  auto& manager = tqcore::CCoreServiceManager::GetInstance();
  if (!manager.exists(tqacc::CCSCoreBufferRegistry::Type())) return nullptr;
  return &manager.service<tqacc::CCSCoreBufferRegistry>();
}

}  // namespace

H5O_type_t ObjectKindAt(hid_t file, const std::string& path) {
  if (file < 0 || path.empty()) return H5O_TYPE_UNKNOWN;
  CH5SilentErrors quiet;
  // Every link on the way must exist before HDF5 is asked about the next one.
  size_t from = 0;
  for (;;) {
    const size_t slash = path.find('/', from);
    const std::string prefix = path.substr(0, slash);
    if (prefix.empty() || H5Lexists(file, prefix.c_str(), H5P_DEFAULT) <= 0) return H5O_TYPE_UNKNOWN;
    if (slash == std::string::npos) break;
    from = slash + 1;
  }
  H5O_info_t info;
  if (H5Oget_info_by_name2(file, path.c_str(), &info, H5O_INFO_BASIC, H5P_DEFAULT) < 0) return H5O_TYPE_UNKNOWN;
  return info.type;
}

struct CH5WriterSO::Impl {
  // A pushed node: a copy of the record and the image bound to it, if any.
  struct SPushed {
    SHierarchyDataNode node{};
    tqacc::CImage2D image;
    bool hasImage = false;
  };

  SHierarchyDataNode m_fallback{};
  hid_t m_file = -1;
  bool m_bCreate = true;
  bool m_bOnWriting = false;
  bool m_bLittleEndian = true;
  std::vector<SHierarchyDataNode*> m_vecHanded;
  std::map<std::string, SPushed> m_mapPushed;
  std::map<const SHierarchyDataNode*, tqacc::CImage2D> m_mapImages;
  std::map<std::string, uint8_t> m_mapCreated;
  std::vector<std::pair<hid_t, std::string>> m_vecCloseStack;

  ~Impl() { m_Initialize(); }

  void m_CloseALLHidH5Opened();
  void m_Initialize();
  SHierarchyDataNode* m_NewNode();
  void m_Push(hid_t id, const char* closeName) { m_vecCloseStack.emplace_back(id, closeName); }
  tqcore::CExpected<bool> m_WriteNode(const SPushed& pushed);
  tqcore::CExpected<bool> m_WriteNodeGroup(const SHierarchyDataNode& node);
  tqcore::CExpected<bool> m_WriteNodeDataset(const SPushed& pushed);
  tqcore::CExpected<bool> m_WriteNodeAttribute(const SHierarchyDataNode& node);
  tqcore::CExpected<bool> m_WriteImage(const std::string& path, const tqacc::CImage2D& source);
  tqcore::CExpected<bool> m_WriteBuffer(const SHierarchyDataNode& node, const std::string& path);
  // A stored type of the writer's byte order (pushed on the close stack).
  tqcore::CExpected<hid_t> m_OrderedCopy(hid_t native);
};

void CH5WriterSO::Impl::m_CloseALLHidH5Opened() {
  TQ_TRACE_SCOPE("tqioh5::CH5WriterSO::Impl::m_CloseALLHidH5Opened");
  static const std::map<std::string, herr_t (*)(hid_t)> closers = {
      {"H5Tclose", H5Tclose}, {"H5Sclose", H5Sclose}, {"H5Aclose", H5Aclose},
      {"H5Dclose", H5Dclose}, {"H5Gclose", H5Gclose}};
  while (!m_vecCloseStack.empty()) {
    const auto [id, name] = m_vecCloseStack.back();
    m_vecCloseStack.pop_back();
    auto it = closers.find(name);
    if (it == closers.end() || it->second(id) < 0) ___ct.logE(nullptr, "Error on H5 API: %s", name.c_str());
  }
}

void CH5WriterSO::Impl::m_Initialize() {
  TQ_TRACE_SCOPE("tqioh5::CH5WriterSO::Impl::m_Initialize");
  m_CloseALLHidH5Opened();
  if (m_file >= 0 && H5Fclose(m_file) < 0) ___ct.logE(nullptr, "Error on H5 API: H5Fclose");
  m_file = -1;
  m_bOnWriting = false;
  for (SHierarchyDataNode* p : m_vecHanded) delete p;
  m_vecHanded.clear();
  m_mapPushed.clear();
  m_mapImages.clear();
  m_mapCreated.clear();
  m_vecCloseStack.clear();
}

SHierarchyDataNode* CH5WriterSO::Impl::m_NewNode() {
  SHierarchyDataNode* p = new (std::nothrow) SHierarchyDataNode();
  if (nullptr != p) m_vecHanded.push_back(p);
  return p;
}

tqcore::CExpected<bool> CH5WriterSO::Impl::m_WriteNode(const SPushed& pushed) {
  TQ_TRACE_SCOPE("tqioh5::CH5WriterSO::Impl::m_WriteNode");
  switch (pushed.node.type) {
    case SHierarchyDataNode::GROUP: return m_WriteNodeGroup(pushed.node);
    case SHierarchyDataNode::DATASET: return m_WriteNodeDataset(pushed);
    case SHierarchyDataNode::ATTRIBUTE: return m_WriteNodeAttribute(pushed.node);
    default: return TQ_ERROR("Unrecognized Node Type");
  }
}

tqcore::CExpected<bool> CH5WriterSO::Impl::m_WriteNodeGroup(const SHierarchyDataNode& node) {
  TQ_TRACE_SCOPE("tqioh5::CH5WriterSO::Impl::m_WriteNodeGroup");
  const std::string path = PathOf(node);
  m_mapCreated.emplace(path, SHierarchyDataNode::GROUP);
  if (H5O_TYPE_UNKNOWN != ObjectKindAt(m_file, path)) return false;
  const hid_t group = H5Gcreate2(m_file, path.c_str(), H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
  if (group < 0) return TQ_ERROR("Error on H5 API: H5Gcreate");
  m_Push(group, "H5Gclose");
  return true;
}

tqcore::CExpected<hid_t> CH5WriterSO::Impl::m_OrderedCopy(hid_t native) {
  TQ_TRACE_SCOPE("tqioh5::CH5WriterSO::Impl::m_OrderedCopy");
  const hid_t type = H5Tcopy(native);
  if (type < 0) return TQ_ERROR("Error on H5 API: H5Tcopy");
  m_Push(type, "H5Tclose");
  if (H5Tset_order(type, m_bLittleEndian ? H5T_ORDER_LE : H5T_ORDER_BE) < 0)
    return TQ_ERROR("Error on H5 API: H5Tset_order");
  return type;
}

tqcore::CExpected<bool> CH5WriterSO::Impl::m_WriteNodeDataset(const SPushed& pushed) {
  TQ_TRACE_SCOPE("tqioh5::CH5WriterSO::Impl::m_WriteNodeDataset");
  const std::string path = PathOf(pushed.node);
  m_mapCreated.emplace(path, SHierarchyDataNode::DATASET);
  if (!pushed.hasImage && tqcore::CBuffer::kINVALID_ID == pushed.node.uBufferID)
    return TQ_ERROR("For node there isn't image2D information or buffer id");
  if (pushed.hasImage) return m_WriteImage(path, pushed.image);
  return m_WriteBuffer(pushed.node, path);
}

namespace {

// A sub-image's rows copied into a new image file of its own (rows of a sub-image are not
// contiguous in memory).
tqcore::CExpected<tqacc::CImage2D> CompactCopy(const tqcore::CCoreTrace& ___ct, const tqacc::CImage2D& source) {
  auto& manager = tqcore::CCoreServiceManager::GetInstance();
  const std::string tmp = manager.service<tqcore::CCSConfiguration>().get<std::string>("system.tmp", ".");
  std::string folder = manager.service<tqcore::CCSGlobals>().get<std::string>("working_dir", tmp);
  if (folder.empty()) folder = tmp.empty() ? std::string(".") : tmp;
  const tqcore::CArray<uint64_t, 2> size = {source.widthInPixel(), source.heightInPixel()};
  std::string path;
  auto exp = tqacc::CImage2DUtility::NewTempImage(folder, "io_writer_h5_subimg_tmp",
                                                  tqacc::PixelTypeToString(source.info().type), size, false, path);
  if (exp.isError()) return exp.error();
  tqacc::CImage2D copy = exp.get();
  if (copy.depthInBytes() != source.depthInBytes() || copy.widthInPixel() != source.widthInPixel() ||
      copy.heightInPixel() != source.heightInPixel())
    return TQ_ERROR("Could not copy the sub-image");
  tqacc::CImage2DReader reader(source);
  tqacc::CImage2DWriter writer(copy);
  const uint64_t rowBytes = source.widthInPixel() * source.depthInBytes();
  for (uint64_t y = 0; y < source.heightInPixel(); ++y) {
    auto from = reader.scanlineAt(0, y);
    auto to = writer.scanlineAt(0, y);
    if (from.isError()) return from.error();
    if (to.isError()) return to.error();
    std::memcpy(to.get(), from.get(), rowBytes);
  }
  return copy;
}

// One write takes the rows back to back from the first.
bool RowsFollowEachOther(const tqacc::CImage2D& image) {
  if (image.heightInPixel() < 2) return true;
  tqacc::CImage2DReader reader(image);
  auto first = reader.scanlineAt(0, 0);
  auto second = reader.scanlineAt(0, 1);
  if (first.isError() || second.isError()) return false;
  return second.get() == first.get() + image.widthInPixel() * image.depthInBytes();
}

}  // namespace

tqcore::CExpected<bool> CH5WriterSO::Impl::m_WriteImage(const std::string& path, const tqacc::CImage2D& source) {
  TQ_TRACE_SCOPE("tqioh5::CH5WriterSO::Impl::m_WriteImage");
  tqacc::CImage2D image = source;
  if (image.isNIL()) return TQ_ERROR("For node there isn't image2D information or buffer id");
  const SPixelLayout* layout = PixelLayoutOf(image.info().type);
  if (nullptr == layout) return TQ_ERROR("PixelType for image is unmanaged for h5 write");
  if (image.isSubImage() || !RowsFollowEachOther(image)) {
    auto exp = CompactCopy(___ct, image);
    if (exp.isError()) return exp.error();
    image = exp.get();
  }
  const hsize_t third = 0 != layout->third ? layout->third : image.depthInBytes() / layout->bytes;
  const hsize_t dims[3] = {image.heightInPixel(), image.widthInPixel(), third};
  if (0 == layout->third && (0 == third || third * layout->bytes != image.depthInBytes()))
    return TQ_ERROR("PixelType for image is unmanaged for h5 write");
  auto expType = m_OrderedCopy(layout->element);
  if (expType.isError()) return expType.error();
  const hid_t space = H5Screate_simple(layout->rank, dims, nullptr);
  if (space < 0) return TQ_ERROR("Error on H5 API: H5Screate_simple");
  m_Push(space, "H5Sclose");
  const hid_t dataset = H5Dcreate2(m_file, path.c_str(), expType.get(), space, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
  if (dataset < 0) return TQ_ERROR("Error on H5 API: H5Dcreate");
  m_Push(dataset, "H5Dclose");
  tqacc::CImage2DReader reader(image);
  auto pixels = reader.scanlineAt(0, 0);
  if (pixels.isError()) return pixels.error();
  if (H5Dwrite(dataset, layout->element, H5S_ALL, H5S_ALL, H5P_DEFAULT, pixels.get()) < 0)
    return TQ_ERROR("Error on H5 API: H5Dwrite");
  return true;
}

tqcore::CExpected<bool> CH5WriterSO::Impl::m_WriteBuffer(const SHierarchyDataNode& node, const std::string& path) {
  TQ_TRACE_SCOPE("tqioh5::CH5WriterSO::Impl::m_WriteBuffer");
  tqacc::CCSCoreBufferRegistry* registry = BufferRegistry();
  if (nullptr == registry || !registry->contains(node.uBufferID)) return TQ_ERROR("Buffer registry not contains id");
  const tqcore::CBuffer& buffer = registry->item(node.uBufferID);
  if (buffer.isNIL()) return TQ_ERROR("Invalid buffer for attribute");
  const SElementType* element = ElementTypeOf(TypeWordOf(node).c_str());
  if (nullptr == element) return TQ_ERROR("Dataset data type is unmanaged for h5 write");
  uint64_t count = 0;
  std::vector<hsize_t> dims;
  if (!ElementCount(node, count, dims)) return TQ_ERROR("Error on H5 API: H5Screate_simple");
  // Checked before anything is created: a refused node leaves the file as it was.
  if (count * element->size != buffer.countInBytes()) {
    char message[128];
    std::snprintf(message, sizeof(message), "Wrong buffer size: buffer[%zu] != node[%zu]",
                  size_t(buffer.countInBytes()), size_t(count * element->size));
    return TQ_ERROR(message);
  }
  auto expType = m_OrderedCopy(element->native);
  if (expType.isError()) return expType.error();
  const hid_t space = H5Screate_simple(int(dims.size()), dims.data(), nullptr);
  if (space < 0) return TQ_ERROR("Error on H5 API: H5Screate_simple");
  m_Push(space, "H5Sclose");
  const hid_t dataset = H5Dcreate2(m_file, path.c_str(), expType.get(), space, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
  if (dataset < 0) return TQ_ERROR("Error on H5 API: H5Dcreate");
  m_Push(dataset, "H5Dclose");
  tqcore::CUnsafeBufferReader reader(buffer);
  if (count > 0 && H5Dwrite(dataset, element->native, H5S_ALL, H5S_ALL, H5P_DEFAULT, reader.unsafeBytePtrAt(0)) < 0)
    return TQ_ERROR("Error on H5 API: H5Dwrite");
  return true;
}

tqcore::CExpected<bool> CH5WriterSO::Impl::m_WriteNodeAttribute(const SHierarchyDataNode& node) {
  TQ_TRACE_SCOPE("tqioh5::CH5WriterSO::Impl::m_WriteNodeAttribute");
  if (tqcore::CBuffer::kINVALID_ID == node.uBufferID) return TQ_ERROR("Invalid buffer id");
  tqacc::CCSCoreBufferRegistry* registry = BufferRegistry();
  if (nullptr == registry || !registry->contains(node.uBufferID)) return TQ_ERROR("Buffer registry not contains id");
  const tqcore::CBuffer& buffer = registry->item(node.uBufferID);
  if (buffer.isNIL()) return TQ_ERROR("Invalid buffer for attribute");
  const uint64_t length = buffer.countInBytes();
  tqcore::CUnsafeBufferReader reader(buffer);
  const char* bytes = length > 0 ? reinterpret_cast<const char*>(reader.unsafeBytePtrAt(0)) : "";

  // Owner: the nearest enclosing path written in this pass or present in the file.
  const std::string path = PathOf(node);
  std::string ownerPath, name = path;
  uint8_t ownerKind = 0;
  for (size_t cut = path.rfind('/'); cut != std::string::npos && cut > 0; cut = path.rfind('/', cut - 1)) {
    const std::string prefix = path.substr(0, cut);
    auto it = m_mapCreated.find(prefix);
    if (it != m_mapCreated.end()) {
      ownerKind = it->second;
    } else {
      const H5O_type_t kind = ObjectKindAt(m_file, prefix);
      if (H5O_TYPE_GROUP == kind) ownerKind = SHierarchyDataNode::GROUP;
      if (H5O_TYPE_DATASET == kind) ownerKind = SHierarchyDataNode::DATASET;
    }
    if (0 != ownerKind) {
      ownerPath = prefix;
      name = path.substr(cut + 1);
      break;
    }
  }

  uint64_t count = 0;
  std::vector<hsize_t> dims;
  if (!ElementCount(node, count, dims)) return TQ_ERROR("Error on H5 API: H5Screate");
  // Every check runs before the attribute is deleted or created.
  const std::string word = TypeWordOf(node);
  const bool isString = "string" == word;
  const bool scalarString = isString && (0 == node.szRank || (1 == node.szRank && node.uDims[0] <= 1));
  const SElementType* element = isString ? nullptr : ElementTypeOf(word.c_str());
  if (!isString && nullptr == element) return TQ_ERROR("Attribute data type is unmanaged for h5 write");
  std::vector<std::string> strings;
  size_t expected = length;
  if (scalarString) {
    if (expected > kH5AttributeLimit) {
      tqcore::CConsole::GetInstance().perr("[%s %s] Node Name=%s (%s) exceed h5 limit size %zu change it from %zu to %zu\n",
                                           "IO H5", "WRITER", path.c_str(), name.c_str(), kH5AttributeLimit,
                                           size_t(length), kH5AttributeCut);
      expected = kH5AttributeCut;
    }
  } else if (isString) {
    for (uint64_t at = 0; at < length;) {
      const size_t n = strnlen(bytes + at, length - at);
      if (strings.size() == kMaxStrings) return TQ_ERROR("Max string array size limit exceeded");
      strings.emplace_back(bytes + at, n);
      at += n + 1;
    }
    // One string per element of the dataspace: HDF5 reads that many addresses.
    if (strings.size() != count) return TQ_ERROR("Wrong buffer size");
  } else {
    expected = count * element->size;
  }
  if (0 != count && expected != length) return TQ_ERROR("Wrong buffer size");

  hid_t location = m_file;
  if (location < 0) return TQ_ERROR("Not found parent node for attribute");
  if (SHierarchyDataNode::GROUP == ownerKind) {
    location = H5Gopen2(m_file, ownerPath.c_str(), H5P_DEFAULT);
    if (location < 0) return TQ_ERROR("Error on H5 API: H5Gopen");
    m_Push(location, "H5Gclose");
  } else if (SHierarchyDataNode::DATASET == ownerKind) {
    location = H5Dopen2(m_file, ownerPath.c_str(), H5P_DEFAULT);
    if (location < 0) return TQ_ERROR("Error on H5 API: H5Dopen");
    m_Push(location, "H5Dclose");
  }
  const hid_t space = H5Screate(0 == node.szRank ? H5S_SCALAR : H5S_SIMPLE);
  if (space < 0) return TQ_ERROR("Error on H5 API: H5Screate");
  m_Push(space, "H5Sclose");
  if (node.szRank > 0 && H5Sset_extent_simple(space, int(dims.size()), dims.data(), nullptr) < 0)
    return TQ_ERROR("Error on H5 API: H5Sset_extent_simple");
  hid_t type = isString ? -1 : element->native;
  if (isString) {
    type = H5Tcopy(H5T_C_S1);
    if (type < 0) return TQ_ERROR("Error on H5 API: H5Tcopy");
    m_Push(type, "H5Tclose");
    if (H5Tset_size(type, scalarString ? expected : H5T_VARIABLE) < 0) return TQ_ERROR("Error on H5 API: H5Tset_size");
    if (scalarString && H5Tset_strpad(type, H5T_STR_NULLTERM) < 0) return TQ_ERROR("Error on H5 API: H5Tset_size");
  }
  if (H5Aexists(location, name.c_str()) > 0) H5Adelete(location, name.c_str());
  const hid_t attr = H5Acreate2(location, name.c_str(), type, space, H5P_DEFAULT, H5P_DEFAULT);
  if (attr < 0) return TQ_ERROR("Error on H5 API: H5Acreate");
  m_Push(attr, "H5Aclose");
  herr_t written = 0;
  if (isString && !scalarString) {
    std::vector<const char*> table;
    for (const std::string& s : strings) table.push_back(s.c_str());
    written = H5Awrite(attr, type, table.data());
  } else if (length > 0) {
    written = H5Awrite(attr, type, bytes);
  }
  if (written < 0) return TQ_ERROR("Error on H5 API: H5Awrite");
  return true;
}

// ------------------------------------------------------------------------------------ writer

#define TQIOH5_NEEDS_IMPL(...)                                  \
  do {                                                          \
    if (nullptr == m_pImpl) {                                   \
      TQ_BUG("nullptr == m_pImpl", "Implementation is NULL");   \
      return __VA_ARGS__;                                       \
    }                                                           \
  } while (0)

CH5WriterSO::CH5WriterSO(tqacc::CHDWriterFactory* pF, const tqcore::CProperties& properties)
    : tqacc::CHDWriter(pF), m_pImpl(new (std::nothrow) Impl()) {
  TQ_TRACE_SCOPE("tqioh5::CH5WriterSO::CH5WriterSO");
  if (nullptr == m_pImpl) {
    TQ_BUG("nullptr == m_pImpl", "Could not allocate IMPL");
    return;
  }
  m_pImpl->m_bCreate = tqcore::PGet<bool>(properties, "create_file", true);
  m_pImpl->m_bLittleEndian = isLittleEndianByteOrder();
  initialize();
}

CH5WriterSO::~CH5WriterSO() {
  if (nullptr != m_pImpl) initialize();
  delete m_pImpl;
}

std::vector<std::string> CH5WriterSO::supportedFileTypes() { return DottedExtensions(); }

void CH5WriterSO::initialize() {
  TQ_TRACE_SCOPE("tqioh5::CH5WriterSO::initialize");
  TQIOH5_NEEDS_IMPL();
  m_pImpl->m_Initialize();
  setProgressStatus(INITIALIZED);
}

namespace {

// The checks every nextNode makes before it hands out a record, each a bug report: a write
// running, a node type the overload does not take, a record that cannot be allocated.
struct SRequest {
  const char* writingMessage;
  const char* typeCondition;  // null: every type
  const char* nullMessage;
};

}  // namespace

// A new record, or the fallback node after a report.
#define TQIOH5_REQUEST_NODE(request, typeOk)                                       \
  [&]() -> SHierarchyDataNode* {                                                   \
    if (nullptr == m_pImpl) {                                                      \
      TQ_BUG("nullptr == m_pImpl", "Implementation is NULL");                      \
      return nullptr;                                                              \
    }                                                                              \
    if (m_pImpl->m_bOnWriting) {                                                   \
      TQ_BUG("m_pImpl->m_bOnWriting", (request).writingMessage);                   \
      return &m_pImpl->m_fallback;                                                 \
    }                                                                              \
    if (!(typeOk)) {                                                               \
      TQ_BUG((request).typeCondition, "Wrong node type");                          \
      return &m_pImpl->m_fallback;                                                 \
    }                                                                              \
    SHierarchyDataNode* pNode = m_pImpl->m_NewNode();                              \
    if (nullptr == pNode) {                                                        \
      TQ_BUG("nullptr == pNode", (request).nullMessage);                           \
      return &m_pImpl->m_fallback;                                                 \
    }                                                                              \
    return pNode;                                                                  \
  }()

namespace {
constexpr SRequest kPlainRequest = {"On writing can't request next node", nullptr, "node is NULL"};
constexpr SRequest kImageRequest = {"On writing can't request next node",
                                    "tqacc::CHDWriter::NodeType::kDATASET_IMAGE2D != nodeType", "node is NULL"};
constexpr SRequest kBufferRequest = {
    "Can't request next node",
    "tqacc::CHDWriter::NodeType::kATTRIBUTE != nodeType && tqacc::CHDWriter::NodeType::kDATASET != nodeType",
    "Node is NULL"};

// What a missing implementation hands out.
SHierarchyDataNode& NoNode() {
  static thread_local SHierarchyDataNode s_none;
  s_none = SHierarchyDataNode();
  return s_none;
}
}  // namespace

SHierarchyDataNode& CH5WriterSO::nextNode() {
  TQ_TRACE_SCOPE("tqioh5::CH5WriterSO::nextNode");
  SHierarchyDataNode* pNode = TQIOH5_REQUEST_NODE(kPlainRequest, true);
  return nullptr == pNode ? NoNode() : *pNode;
}

SHierarchyDataNode& CH5WriterSO::nextNode(NodeType nodeType, uint64_t bufferId) {
  TQ_TRACE_SCOPE("tqioh5::CH5WriterSO::nextNode");
  SHierarchyDataNode* pNode = TQIOH5_REQUEST_NODE(kBufferRequest, kATTRIBUTE == nodeType || kDATASET == nodeType);
  if (nullptr == pNode) return NoNode();
  if (pNode != &m_pImpl->m_fallback) pNode->uBufferID = bufferId;
  return *pNode;
}

SHierarchyDataNode& CH5WriterSO::nextNode(NodeType nodeType, const tqacc::CImage2D& image) {
  TQ_TRACE_SCOPE("tqioh5::CH5WriterSO::nextNode");
  SHierarchyDataNode* pNode = TQIOH5_REQUEST_NODE(kImageRequest, kDATASET_IMAGE2D == nodeType);
  if (nullptr == pNode) return NoNode();
  if (pNode != &m_pImpl->m_fallback) m_pImpl->m_mapImages[pNode] = image;
  return *pNode;
}

SHierarchyDataNode& CH5WriterSO::nextNode(NodeType nodeType, const std::string& imagePath) {
  TQ_TRACE_SCOPE("tqioh5::CH5WriterSO::nextNode");
  TQIOH5_NEEDS_IMPL(NoNode());
  if (m_pImpl->m_bOnWriting || kDATASET_IMAGE2D != nodeType) return nextNode(nodeType, tqacc::CImage2D());
  auto exp = tqacc::CImage2DLoader::Load(imagePath.c_str(), tqacc::CImage2DOptions());
  if (exp.isError()) {
    ___ct.logE(nullptr, "%s", exp.error().message());
    return m_pImpl->m_fallback;
  }
  return nextNode(nodeType, exp.get());
}

tqcore::CExpected<bool> CH5WriterSO::pushNode(const SHierarchyDataNode& node) {
  TQ_TRACE_SCOPE("tqioh5::CH5WriterSO::pushNode");
  TQIOH5_NEEDS_IMPL(TQ_ERROR("Implementation is NULL"));
  if (m_pImpl->m_bOnWriting) return true;
  const std::string path = PathOf(node);
  if (m_pImpl->m_mapPushed.count(path) != 0) return true;
  Impl::SPushed pushed;
  pushed.node = node;
  auto it = m_pImpl->m_mapImages.find(&node);
  if (it != m_pImpl->m_mapImages.end()) {
    pushed.image = it->second;
    pushed.hasImage = true;
  }
  m_pImpl->m_mapPushed.emplace(path, std::move(pushed));
  return true;
}

tqcore::CExpected<bool> CH5WriterSO::removeNode(const std::string& path, bool withChildren) {
  TQ_TRACE_SCOPE("tqioh5::CH5WriterSO::removeNode");
  TQIOH5_NEEDS_IMPL(TQ_ERROR("Implementation is NULL"));
  if (m_pImpl->m_bOnWriting) return true;
  auto& pushed = m_pImpl->m_mapPushed;
  auto it = pushed.find(path);
  if (it == pushed.end()) return false;
  const SHierarchyDataNode::Type type = it->second.node.type;
  pushed.erase(it);
  if (withChildren && (SHierarchyDataNode::GROUP == type || SHierarchyDataNode::DATASET == type)) {
    const std::string prefix = path + "/";
    for (auto child = pushed.lower_bound(prefix); child != pushed.end() && 0 == child->first.compare(0, prefix.size(), prefix);)
      child = pushed.erase(child);
  }
  return true;
}

tqcore::CExpected<bool> CH5WriterSO::write(const char* path) {
  TQ_TRACE_SCOPE("tqioh5::CH5WriterSO::write");
  TQIOH5_NEEDS_IMPL(TQ_ERROR("Implementation is NULL"));
  Impl& impl = *m_pImpl;
  const uint64_t total = impl.m_mapPushed.size();
  uint64_t done = 0;
  setProgressStatus(WRITING);
  setProgressDone(0);
  setProgressTotal(total);
  std::string temporary;
  auto finish = [&](tqcore::CExpected<bool> result) {
    setProgressStatus(done == total ? WRITTEN : ERROR);
    impl.m_Initialize();
    if (!temporary.empty()) ::unlink(temporary.c_str());
    return result;
  };
  impl.m_bOnWriting = true;
  impl.m_bLittleEndian = isLittleEndianByteOrder();
  const std::string target = nullptr == path ? std::string() : std::string(path);
  if (impl.m_bCreate) {
    // A new file is built beside the target and takes its place only once every node is in:
    // a failed pass leaves an existing file as it was.
    std::string pattern = target + ".XXXXXX";
    const int fd = target.empty() ? -1 : ::mkstemp(pattern.data());
    if (fd < 0) return finish(TQ_ERROR("Error on H5 API: H5Fcreate"));
    temporary = pattern;
    ::fchmod(fd, 0644);
    ::close(fd);
    impl.m_file = H5Fcreate(temporary.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
    if (impl.m_file < 0) return finish(TQ_ERROR("Error on H5 API: H5Fcreate"));
  } else {
    impl.m_file = H5Fopen(target.c_str(), H5F_ACC_RDWR, H5P_DEFAULT);
    if (impl.m_file < 0) return finish(TQ_ERROR("Error on H5 API: H5Fopen"));
  }
  bool failed = false;
  for (const auto& [nodePath, pushed] : impl.m_mapPushed) {
    auto exp = impl.m_WriteNode(pushed);
    if (exp.isError()) {
      ___ct.logE(nullptr, "Write node on H5 [%s] error: %s", nodePath.c_str(), exp.error().message());
      failed = true;
    }
    impl.m_CloseALLHidH5Opened();
    setProgressDone(++done);
  }
  const herr_t closed = H5Fclose(impl.m_file);
  impl.m_file = -1;
  if (closed < 0) {
    ___ct.logE(nullptr, "Error on H5 API: H5Fclose");
    failed = true;
  }
  if (!failed && !temporary.empty()) {
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
      ___ct.logE(nullptr, "Could not rename %s to %s", temporary.c_str(), target.c_str());
      failed = true;
    } else {
      temporary.clear();
    }
  }
  if (failed) return finish(TQ_ERROR("Error on write nodes h5, show log for more informations"));
  return finish(true);
}

tqacc::CHDWriter* CHDWFactoryHDF5::create(const tqcore::CProperties& properties) {
  TQ_TRACE_SCOPE("tqioh5::CHDWFactoryHDF5::create");
  return new (std::nothrow) CH5WriterSO(this, properties);
}

}  // namespace tqioh5
