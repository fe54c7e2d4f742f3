// Single-image hierarchical-data adapter (see io_hd_adapter.h): inspector and node converter
// with their factories, the attribute and dataset tables and the shared loads of files.
#include "io_hd_adapter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "acc_image2d_creator.h"
#include "acc_image2d_loader.h"
#include "acc_image2d_utility.h"
#include "acc_image3d.h"
#include "core_abort.h"
#include "core_buffer_heap.h"
#include "core_buffer_reader.h"
#include "core_buffer_writer.h"
#include "core_console.h"
#include "core_property_io.h"
#include "core_strings.h"
#include "core_trace.h"
#include "core_type_system.h"

namespace tqiohd {
namespace {

// The four trace modules of the member, named after its prefix.
tqcore::CCoreTraceModule& Module(const char* suffix) {
  static std::mutex lock;
  static std::unordered_map<std::string, std::unique_ptr<tqcore::CCoreTraceModule>> modules;
  static std::unordered_map<std::string, std::string> names;
  std::lock_guard<std::mutex> guard(lock);
  auto& slot = modules[suffix];
  if (!slot) {
    std::string& name = names[suffix];
    name = std::string(AdapterMember().modulePrefix) + suffix;
    slot = std::make_unique<tqcore::CCoreTraceModule>(name.c_str(), nullptr);
  }
  return *slot;
}
#define TQIOHD_MODULE(suffix) tqcore::CCoreTraceModule& ___cm = Module(suffix)
// A scope named after one of the member's classes and a member function.
#define TQIOHD_SCOPE(klass, member)                                                       \
  static const std::string tqScopeName = std::string(AdapterMember().klass) + "::" member; \
  TQ_TRACE_SCOPE(tqScopeName.c_str())

using Callback = std::function<bool(const tqacc::SHierarchyDataNode&)>;

void CopyText(char* pDst, size_t capacity, const std::string& text) {
  const size_t n = std::min(text.size(), capacity - 1);
  std::memcpy(pDst, text.data(), n);
  pDst[n] = '\0';
}

tqacc::SHierarchyDataNode Node(tqacc::SHierarchyDataNode::Type type, const std::string& path, const char* word) {
  tqacc::SHierarchyDataNode node;
  node.type = type;
  CopyText(node.strPath, sizeof node.strPath, path);
  CopyText(node.strDataType, sizeof node.strDataType, word);
  return node;
}

// ---- attribute table ----

struct SAttributeRow {
  const char* word;
  uint64_t elementSize;
  uint64_t rank;
  uint32_t isSigned;
  // The value's bytes and element count (strings: their characters one after another).
  void (*value)(const tqcore::CProperties&, const std::string&, std::string&, uint64_t&);
};

template <typename T>
void ValueOf(const tqcore::CProperties& pro, const std::string& key, std::string& bytes, uint64_t& count) {
  if constexpr (std::is_same_v<T, std::string>) {
    const std::string text = tqcore::PGet<std::string>(pro, key, std::string());
    bytes = text.empty() ? std::string(1, '\0') : text;
    count = 1;
  } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
    const auto texts = tqcore::PGet<T>(pro, key, T());
    bytes.clear();
    for (const std::string& t : texts) bytes += t;
    count = texts.size();
  } else if constexpr (tqcore::detail::PartnerOf<T>::kIsVector) {
    const T values = tqcore::PGet<T>(pro, key, T());
    bytes.assign(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(typename T::value_type));
    count = values.size();
  } else {
    const T value = tqcore::PGet<T>(pro, key, T());
    bytes.assign(reinterpret_cast<const char*>(&value), sizeof(T));
    count = 1;
  }
}

template <typename T>
std::pair<uint32_t, SAttributeRow> Row(const char* word, uint32_t isSigned) {
  using E = typename tqcore::detail::PartnerOf<T>::type;
  constexpr bool isVector = tqcore::detail::PartnerOf<T>::kIsVector;
  using Element = std::conditional_t<isVector, E, T>;
  const uint64_t size = std::is_same_v<Element, std::string> ? 1 : sizeof(Element);
  return {tqcore::GetTypeIDHelper<T>::GetTypeID(), SAttributeRow{word, size, isVector ? 1u : 0u, isSigned, &ValueOf<T>}};
}

template <typename T>
void AddScalarAndVector(std::unordered_map<uint32_t, SAttributeRow>& rows, const char* word, uint32_t isSigned) {
  rows.insert(Row<T>(word, isSigned));
  rows.insert(Row<std::vector<T>>(word, isSigned));
}

const std::unordered_map<uint32_t, SAttributeRow>& AttributeTypes() {
  static const std::unordered_map<uint32_t, SAttributeRow> rows = [] {
    std::unordered_map<uint32_t, SAttributeRow> r;
    AddScalarAndVector<int8_t>(r, "INT8", 1);
    AddScalarAndVector<uint8_t>(r, "INT8", 0);
    AddScalarAndVector<int16_t>(r, "INT16", 1);
    AddScalarAndVector<uint16_t>(r, "INT16", 0);
    AddScalarAndVector<int32_t>(r, "INT32", 1);
    AddScalarAndVector<uint32_t>(r, "INT32", 0);
    AddScalarAndVector<int64_t>(r, "INT64", 1);
    AddScalarAndVector<uint64_t>(r, "INT64", 0);
    AddScalarAndVector<float>(r, "FLOAT32", 1);
    AddScalarAndVector<double>(r, "FLOAT64", 1);
    AddScalarAndVector<std::string>(r, "STRING", 0);
    return r;
  }();
  return rows;
}

// ---- dataset table ----

struct SPixelRow {
  const char* word;
  uint64_t rank;
  uint64_t sampleSize;
  uint32_t components;  // kLAYERS: the image's layer count
  uint32_t isSigned;
};
constexpr uint32_t kLAYERS = ~0u;

const SPixelRow* PixelRow(tqacc::PixelType type) {
  static const std::unordered_map<int, SPixelRow> rows = {
      {tqacc::RGB16, {"INT16", 2, 2, 0, 0}},   {tqacc::GRAY8, {"INT8", 2, 1, 0, 0}},
      {tqacc::GRAY16, {"INT16", 2, 2, 0, 0}},  {tqacc::RGB24, {"INT8", 3, 1, 3, 0}},
      {tqacc::BGR24, {"INT8", 3, 1, 3, 0}},    {tqacc::RGBA, {"INT32", 2, 4, 0, 0}},
      {tqacc::ABGR, {"INT32", 2, 4, 0, 0}},    {tqacc::REAL32, {"FLOAT32", 2, 4, 0, 1}},
      {tqacc::CPXF32, {"FLOAT32", 3, 4, 2, 1}}, {tqacc::CPXI16, {"INT16", 3, 2, 2, 1}},
      {tqacc::CPXU16, {"INT16", 3, 2, 2, 0}},  {tqacc::CPXI32, {"INT32", 3, 4, 2, 1}},
      {tqacc::CPXU32, {"INT32", 3, 4, 2, 0}},  {tqacc::CPXF64, {"FLOAT64", 3, 8, 2, 1}},
      {tqacc::REAL64, {"FLOAT64", 2, 8, 0, 1}}, {tqacc::RGBF32, {"FLOAT32", 3, 4, 3, 1}},
      {tqacc::LYNU08, {"INT8", 3, 1, kLAYERS, 0}}, {tqacc::LYNU16, {"INT16", 3, 2, kLAYERS, 0}},
      {tqacc::LYNF32, {"FLOAT32", 3, 4, kLAYERS, 1}}};
  const auto it = rows.find(int(type));
  return it == rows.end() ? nullptr : &it->second;
}

bool IsLayered(tqacc::PixelType type) {
  return tqacc::LYNU08 == type || tqacc::LYNU16 == type || tqacc::LYNF32 == type;
}

// Returns false (no failure) when the tag form leaves the key out.
bool InspectAttribute(const tqcore::CProperties& pro, const std::string& key, uint32_t typeId, const Callback& callback,
                      const tqcore::CCoreTrace& ___ct) {
  const SAdapterMember& member = AdapterMember();
  std::string name = key;
  if (nullptr != member.tagPrefix) {
    const size_t n = std::strlen(member.tagPrefix);
    if (key.size() < n || 0 != key.compare(0, n, member.tagPrefix)) return false;
    name = key.substr(n);
  }
  const auto& rows = AttributeTypes();
  const auto it = rows.find(typeId);
  const char* internal = tqcore::CTypes::InternalTypeForTypeID(typeId);
  if (it == rows.end()) {
    tqcore::CConsole::GetInstance().perr("[%s %s] unmanaged attribute type for %s type=%s!!!\n", member.consoleWords,
                                         "INSPECTOR", name.c_str(), internal ? internal : "");
    return true;
  }
  const SAttributeRow& row = it->second;
  tqacc::SHierarchyDataNode node = Node(tqacc::SHierarchyDataNode::ATTRIBUTE, name, row.word);
  node.szRank = row.rank;
  node.bSigned = row.isSigned;
  std::string bytes;
  uint64_t count = 1;
  row.value(pro, key, bytes, count);
  node.szCount = count;
  if (0 == row.rank) {
    node.szSizeInBytes = row.elementSize == 1 && 0 == std::strcmp(row.word, "STRING") ? bytes.size() : row.elementSize;
  } else {
    node.uDims[0] = uint32_t(count);
    node.szSizeInBytes = 0 == std::strcmp(row.word, "STRING") ? bytes.size() : count * row.elementSize;
  }
  tqcore::CHeapBuffer buffer = tqcore::CHeapBuffer::Create(std::max<uint64_t>(bytes.size(), 1), 0, ___ct, __LINE__);
  if (buffer.isNIL()) {
    tqcore::CConsole::GetInstance().perr("[%s %s] buffer nil for attribute type for %s type=%s!!!\n",
                                         member.consoleWords, "INSPECTOR", name.c_str(), internal ? internal : "");
    return true;
  }
  if (!bytes.empty()) {
    tqcore::CBufferWriter writer(buffer);
    auto exp = writer.appendBytes(bytes.size(), bytes.data());
    if (exp.isError()) ___ct.logE(nullptr, "%s E=%s", "appendBytes(value)", exp.error().message());
  }
  tqcore::CBufferReader reader(buffer);
  node.pValue = &reader;
  (void)callback(node);
  return true;
}

// ---- shared loads ----

struct SHDNCControlBlock {
  uint32_t loaded = 0;
  uint32_t published = 0;
  uint32_t handedOut = 0;
  tqacc::CImage2D image;
  tqacc::CImage3D layers;
  std::mutex mutex;
  std::unordered_map<std::string, tqacc::CImage2D> mapImages;
};

std::mutex gMutexHDNCControlBlock;
std::unordered_map<std::string, SHDNCControlBlock*> gMapHDNCControlBlock;
uint64_t gConverterLoads = 0;

}  // namespace

bool IsSupportedPath(const std::string& path) {
  const size_t dot = path.rfind('.');
  const std::string extension = dot == std::string::npos ? path : path.substr(dot + 1);
  const auto& list = AdapterMember().extensions;
  return std::find(list.begin(), list.end(), extension) != list.end();
}

std::vector<std::string> DottedExtensions() {
  std::vector<std::string> out;
  for (const std::string& e : AdapterMember().extensions) out.push_back("." + e);
  return out;
}

uint64_t ConverterLoadCount() {
  std::lock_guard<std::mutex> guard(gMutexHDNCControlBlock);
  return gConverterLoads;
}

bool HasControlBlock(const std::string& fileName) {
  std::lock_guard<std::mutex> guard(gMutexHDNCControlBlock);
  return gMapHDNCControlBlock.count(fileName) != 0;
}

// ---- inspector factory ----

std::string CInspectorFactory::name() { return AdapterMember().format; }
bool CInspectorFactory::accepts(const std::string& path) { return IsSupportedPath(path); }
tqacc::CHDInspector* CInspectorFactory::create(const tqcore::CProperties&) { return new (std::nothrow) CInspector(this); }
void CInspectorFactory::destroy(tqacc::CHDInspector* pObject) { delete pObject; }

// ---- inspector ----

std::string CInspector::type() { return AdapterMember().format; }
std::vector<std::string> CInspector::supportedFileTypes() { return DottedExtensions(); }

tqcore::CExpected<bool> CInspector::InspectGroup(const tqcore::CProperties& properties, const Callback& callback,
                                                 const std::string& path) {
  TQIOHD_MODULE("_hd_inspector");
  TQIOHD_SCOPE(inspectorClass, "m_InspectGroup");
  (void)callback(Node(tqacc::SHierarchyDataNode::GROUP, path, "GROUP"));
  std::vector<std::pair<std::string, uint32_t>> keys;
  properties.keys(keys);
  std::vector<std::string> nested;
  for (const auto& [key, typeId] : keys) {
    if (tqcore::GetTypeIDHelper<tqcore::CProperties>::GetTypeID() == typeId) {
      nested.push_back(key);
      continue;
    }
    (void)InspectAttribute(properties, key, typeId, callback, ___ct);
  }
  for (const std::string& key : nested) {
    const tqcore::CProperties set = tqcore::PGet<tqcore::CProperties>(properties, key, tqcore::CProperties());
    auto exp = InspectGroup(set, callback, key);
    if (exp.isError()) return exp.error();
  }
  return true;
}

tqcore::CExpected<bool> CInspector::InspectDataset(const tqacc::CImage2D::Info& info, const Callback& callback,
                                                   const std::string& name) {
  TQIOHD_MODULE("_hd_inspector");
  TQIOHD_SCOPE(inspectorClass, "m_InspectDataset");
  const SPixelRow* pRow = PixelRow(info.type);
  if (nullptr == pRow) return TQ_ERROR("PixelType for image is unmanaged for hd inspector");
  tqacc::SHierarchyDataNode node = Node(tqacc::SHierarchyDataNode::DATASET, name, pRow->word);
  node.uDims[0] = info.szHeightInPixel;
  node.uDims[1] = info.szWidthInPixel;
  node.uDims[2] = kLAYERS == pRow->components ? uint32_t(info.uDepthInBytes / pRow->sampleSize) : pRow->components;
  node.szRank = pRow->rank;
  node.szCount = uint64_t(info.szWidthInPixel) * info.szHeightInPixel * (0 != node.uDims[2] ? node.uDims[2] : 1);
  node.szSizeInBytes = node.szCount * pRow->sampleSize;
  node.bSigned = pRow->isSigned;
  (void)callback(node);
  return true;
}

tqcore::CExpected<bool> CInspector::inspect(const char* path, const Callback& callback) {
  TQIOHD_MODULE("_hd_inspector");
  TQIOHD_SCOPE(inspectorClass, "inspect");
  const SAdapterMember& member = AdapterMember();
  const Callback cb = callback;
  auto expImage = tqacc::CImage2DLoader::Load(path, tqacc::CImage2DOptions());
  if (expImage.isError()) return expImage.error();
  tqacc::CImage2D image = expImage.get();
  tqcore::CProperties reported = image.properties();
  for (const auto& [key, value] : member.fixedAttributes) {
    auto exp = tqcore::PSet<std::string>(reported, key, value);
    if (exp.isError()) return exp.error();
  }
  auto expGroup = InspectGroup(reported, cb, "");
  if (expGroup.isError()) return expGroup.error();
  if (!IsLayered(image.info().type)) return InspectDataset(image.info(), cb, "IMG");
  if (nullptr != member.layeredLayout)
    (void)tqcore::PSet<std::string>(image.properties(), "multilayer.layout", member.layeredLayout);
  tqacc::CImage2D::Info layer{};
  auto expCount = tqacc::CImage3D::ExamineLayeredImage2D(image, layer);
  if (expCount.isError()) return expCount.error();
  const uint64_t n = expCount.get();
  image = tqacc::CImage2D();
  for (uint64_t i = 0; i < n; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "IMG-%03zu", size_t(i));
    auto exp = InspectDataset(layer, cb, name);
    if (exp.isError()) return exp.error();
  }
  return true;
}

// ---- node-converter factory ----

std::string CNodeConverterFactory::name() { return AdapterMember().format; }
bool CNodeConverterFactory::accepts(const std::string& path) { return IsSupportedPath(path); }

tqacc::CHDNodeConverter* CNodeConverterFactory::create(const tqcore::CProperties& properties) {
  TQIOHD_MODULE("_hd_factory_node_converter");
  TQIOHD_SCOPE(converterFactoryClass, "create");
  if (AdapterMember().filenameRequired && !properties.contains("filename")) {
    ___ct.logE(nullptr, "C=%s R=%s", "properties.contains(\"filename\")", "nullptr");
    return nullptr;
  }
  const std::string filename = tqcore::PGet<std::string>(properties, "filename", std::string());
  return new (std::nothrow) CNodeConverter(this, filename.c_str());
}

void CNodeConverterFactory::destroy(tqacc::CHDNodeConverter* pObject) { delete pObject; }

// ---- node converter ----

struct CNodeConverter::Impl {
  tqacc::CImage2D image;
  std::string filename;
  uint32_t used = 0;
  std::unordered_map<std::string, tqacc::CImage2D> outputs;
  std::string resourceName;
};

CNodeConverter::CNodeConverter(tqacc::CHDNodeConverterFactory* pFactory, const char* pStrFN)
    : tqacc::CHDNodeConverter(pFactory, pStrFN ? pStrFN : "") {
  TQIOHD_MODULE("_hd_node_converter");
  TQIOHD_SCOPE(converterClass, "CNodeConverter");
  m_pImpl = new (std::nothrow) Impl;
  if (nullptr == m_pImpl) {
    TQ_BUG("nullptr == m_pImpl", "Could not allocate IMPL");
    return;
  }
  if (nullptr == pStrFN) {
    TQ_BUG("nullptr == pStrFN", "Filename cannot be NULL");
    return;
  }
  m_pImpl->filename = pStrFN;
}

CNodeConverter::~CNodeConverter() { delete m_pImpl; }

std::string CNodeConverter::type() { return AdapterMember().format; }
std::vector<std::string> CNodeConverter::supportedFileTypes() { return DottedExtensions(); }

std::string CNodeConverter::filename() {
  TQIOHD_MODULE("_hd_node_converter");
  TQIOHD_SCOPE(converterClass, "filename");
  if (nullptr == m_pImpl) {
    TQ_BUG("nullptr == m_pImpl", "Could not allocate IMPL");
    return std::string();
  }
  return m_pImpl->filename;
}

std::string CNodeConverter::resourceName() {
  TQIOHD_MODULE("_hd_node_converter");
  TQIOHD_SCOPE(converterClass, "resourceName");
  if (nullptr == m_pImpl) {
    TQ_BUG("nullptr == m_pImpl", "Could not allocate IMPL");
    return std::string();
  }
  return m_pImpl->resourceName;
}

tqcore::CExpected<bool> CNodeConverter::convert(const char* pStrDS, const char* output, const char*) {
  TQIOHD_MODULE("_hd_node_converter");
  TQIOHD_SCOPE(converterClass, "convert");
  if (nullptr == m_pImpl) {
    TQ_BUG("nullptr == m_pImpl", "Implementation is NULL");
    return TQ_ERROR("Implementation is NULL");
  }
  Impl& impl = *m_pImpl;
  if (impl.used) return TQ_ERROR("Already used");
  const std::string ds = nullptr != pStrDS ? pStrDS : "";
  impl.resourceName = ds;
  std::string prefix;
  {
    std::vector<std::string> parts = tqcore::split(ds, "/");
    if (parts.size() >= 2) {
      parts.pop_back();
      prefix = tqcore::join(parts, "/") + "/";
    }
  }
  impl.used = 1;
  {
    // Held across the load: loads of one plug-in run one after another.
    std::lock_guard<std::mutex> registryLock(gMutexHDNCControlBlock);
    SHDNCControlBlock*& pBlock = gMapHDNCControlBlock[impl.filename];
    if (nullptr == pBlock) pBlock = new (std::nothrow) SHDNCControlBlock;
    if (nullptr == pBlock) {
      gMapHDNCControlBlock.erase(impl.filename);
      TQ_BUG("nullptr == pBlock", "Out of memory");
      return TQ_ERROR("Out of memory");
    }
    SHDNCControlBlock* pHeld = pBlock;
    std::unique_lock<std::mutex> blockLock(pHeld->mutex);
    if (!pHeld->loaded || pHeld->mapImages.count(ds) == 0) {
      auto expImage = tqacc::CImage2DLoader::Load(impl.filename.c_str(), tqacc::CImage2DOptions());
      ++gConverterLoads;
      if (expImage.isError()) return expImage.error();
      pHeld->image = expImage.get();
      if (!IsLayered(pHeld->image.info().type)) {
        pHeld->mapImages.emplace(prefix + "IMG", pHeld->image);
        pHeld->image = tqacc::CImage2D();
      } else {
        auto expStack = tqacc::CImage3D::CreateFromLayeredImage2D(pHeld->image);
        if (expStack.isError()) return expStack.error();
        pHeld->layers = expStack.get();
        pHeld->image = tqacc::CImage2D();
        for (uint64_t i = 0; i < pHeld->layers.count(); ++i) {
          char name[32];
          std::snprintf(name, sizeof name, "IMG-%03zu", size_t(i));
          ++pHeld->published;
          pHeld->mapImages.emplace(prefix + name, pHeld->layers.imageAtLayer(i));
        }
        pHeld->layers = tqacc::CImage3D();
      }
      pHeld->loaded = 1;
    }
    const auto it = pHeld->mapImages.find(ds);
    if (it == pHeld->mapImages.end()) return TQ_ERROR("Could not find DS");
    impl.image = it->second;
    pHeld->mapImages.erase(it);
    ++pHeld->handedOut;
    if (pHeld->handedOut >= pHeld->published) {
      blockLock.unlock();
      delete pHeld;
      gMapHDNCControlBlock.erase(impl.filename);
    }
  }
  if (impl.image.isNIL()) return TQ_ERROR("Could not open file");
  if (tqacc::UNDEF == impl.image.info().type) return TQ_ERROR("Undefined pixel type");
  tqcore::CExpected<tqacc::CImage2D> expOut =
      nullptr != output ? tqacc::CImage2DCreator::Create(output, impl.image.info(), tqacc::CGenericColor<unsigned char>())
                        : tqacc::CImage2DCreator::CreateInRAM(impl.image.info(), ___ct, __LINE__);
  if (expOut.isError()) return expOut.error();
  tqacc::CImage2D out = expOut.get();
  if (nullptr == output) impl.outputs[ds] = out;
  auto expCopy = tqacc::CImage2DUtility::PixelCopy(out, impl.image);
  if (expCopy.isError()) return expCopy.error();
  impl.image = tqacc::CImage2D();
  return true;
}

tqcore::CExpected<tqacc::CImage2D> CNodeConverter::imageOf(const char* pStrDS, const char*) {
  TQIOHD_MODULE("_hd_node_converter");
  TQIOHD_SCOPE(converterClass, "imageOf");
  if (nullptr == m_pImpl) {
    TQ_BUG("nullptr == m_pImpl", "Implementation is NULL");
    return TQ_ERROR("Implementation is NULL");
  }
  const auto it = m_pImpl->outputs.find(nullptr != pStrDS ? pStrDS : "");
  if (it == m_pImpl->outputs.end()) return TQ_ERROR("No image");
  return it->second;
}

}  // namespace tqiohd
