#include "acc_hd_loader_ref.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <set>

#include "acc_hd_node_converter_ref.h"
#include "acc_hd_ref_impl.h"
#include "acc_image2d_loader.h"
#include "acc_service_image2d_cache.h"
#include "acc_service_registry_hd_loader.h"
#include "core_abort.h"
#include "core_buffer_heap.h"
#include "core_buffer_reader.h"
#include "core_buffer_writer.h"
#include "core_console.h"
#include "core_file_writer.h"
#include "core_properties.h"
#include "core_property_io.h"
#include "core_service_manager.h"
#include "core_trace.h"
#include "core_type_system.h"

TQ_TRACE_MODULE("acc_hd_loader_ref");

namespace tqacc {

std::string HDTemporaryImageName(const char* base);  // acc_hd_loader.cpp

namespace detail {

tqcore::CCoreTraceModule& HDLoaderRefInlinesModule() {
  static tqcore::CCoreTraceModule module("acc_hd_loader_ref_inlines", nullptr);
  return module;
}

tqcore::CError HDGetterError(const tqcore::CCoreTrace& ___ct, int line, const char* format, const char* a,
                             const char* b) {
  char message[512];
  std::snprintf(message, sizeof(message), format, a, b);
  return TQ_ERROR_AT(___ct, line, message);
}

const void* HDBufferBytes(const tqcore::CBuffer& buffer) {
  return tqcore::CUnsafeBufferReader(buffer).unsafeBytePtrAt(0);
}

}  // namespace detail

namespace {

CCSHDLoaderRegistry& Loaders() { return tqcore::CCoreServiceManager::GetInstance().service<CCSHDLoaderRegistry>(); }

std::vector<std::string>& FileTypes() {
  static std::vector<std::string> s_vFileTypes;
  return s_vFileTypes;
}
std::vector<std::string>& DirTypes() {
  static std::vector<std::string> s_vDirTypes;
  return s_vDirTypes;
}

void Unregister(std::vector<std::string>& list, const std::vector<std::string>& types) {
  const std::set<std::string> drop(types.begin(), types.end());
  list.erase(std::remove_if(list.begin(), list.end(), [&drop](const std::string& t) { return drop.count(t) != 0; }),
             list.end());
}

uint64_t Supported(const std::vector<std::string>& list, CHDLoaderRef::FormatArray& out) {
  // The array holds 256 views; the plug-ins register far fewer types.
  const uint64_t n = std::min<uint64_t>(list.size(), 256);
  for (uint64_t i = 0; i < n; ++i) out.at(i) = tqcore::CConstText(list[i].c_str());
  return n;
}

std::string Formatted(const char* format, const std::string& key) {
  char message[512];
  std::snprintf(message, sizeof(message), format, key.c_str());
  return message;
}

}  // namespace

// ------------------------------------------------------------------------------ loading API

tqcore::CExpected<CHDLoaderRef> CHDLoaderRef::Load(const std::string& path, CHDLoader::DatasetModeLoad mode,
                                                   const CHDLoader::ProgressFn& progress) {
  TQ_TRACE_SCOPE("tqacc::CHDLoaderRef::Load");
  std::string name = path;
  std::replace(name.begin(), name.end(), '\\', '/');
  CCSHDLoaderRegistry& hdr = Loaders();
  if (hdr.index(name) != CHDLoader::kINVALID_ID) {
    char message[256];
    std::snprintf(message, sizeof(message), "Already registered with same name: %s", name.c_str());
    return TQ_ERROR(message);
  }
  CHDLoader loader;
  auto expLoad = loader.loadFromPath(name.c_str(), mode, progress);
  if (expLoad.isError()) return expLoad.error();
  auto expAdd = hdr.itemAdd(loader);
  if (expAdd.isError()) return expAdd.error();
  const uint32_t id = expAdd.get();
  if (CHDLoader::kINVALID_ID == id) TQ_BUG("CHDLoader::kINVALID_ID == id", "Invalid ID");
  auto expIndex = hdr.indexAdd(name, id);
  if (expIndex.isError()) {
    // A loader nobody can find by name would stay loaded for good.
    const tqcore::CError error = expIndex.error();
    auto expRemove = hdr.itemRemove(id);
    if (expRemove.isError()) ___ct.logE(nullptr, "%s E=%s", "hdr.itemRemove(id)", expRemove.error().message());
    return error;
  }
  return CHDLoaderRef(id);
}

tqcore::CExpected<CHDLoaderRef> CHDLoaderRef::SequentialLoad(const std::string& path,
                                                             std::map<std::string, CImage2D>& mapOut,
                                                             CHDLoader::DatasetModeLoad mode,
                                                             const CHDLoader::ProgressFn& progress) {
  TQ_TRACE_SCOPE("tqacc::CHDLoaderRef::SequentialLoad");
  if (mode != CHDLoader::kEXPORTED && mode != CHDLoader::kMEMORY) return TQ_ERROR("Invalid mode specified");
  auto expLoad = Load(path, CHDLoader::kDEFERRED, progress);
  if (expLoad.isError()) return expLoad.error();
  CHDLoaderRef ref = expLoad.get();
  std::vector<std::string> names;
  ref.datasets(names);
  tqcore::CProgressInfo pi;
  pi.uStageID = 68;
  pi.uProgressTotal = names.size();
  std::vector<std::string> errors;
  for (const std::string& name : names) {
    const std::string output = mode == CHDLoader::kEXPORTED ? HDTemporaryImageName("tmp-hd-dataset-seqload") : "";
    auto exp = Dataset(ref.filename(), name, output);
    if (exp.isError()) errors.emplace_back(exp.error().message());
    else mapOut.emplace(name, exp.get());
    ++pi.uProgressCur;
    if (progress) progress(pi);
  }
  for (const std::string& e : errors) tqcore::CConsole::GetInstance().perr("Errors: %s\n", e.c_str());
  return ref;
}

tqcore::CExpected<CImage2D> CHDLoaderRef::Dataset(const std::string& path, const std::string& dataset,
                                                  const std::string& outputPath) {
  TQ_TRACE_SCOPE("tqacc::CHDLoaderRef::Dataset");
  CHDNodeConverterRef converter = CHDNodeConverterRef::Create(path.c_str(), nullptr, tqcore::CProperties());
  if (converter.isNIL()) return TQ_ERROR("Node converter is NIL");
  auto expCached = CCSImage2DCache::Get(path, CCSImage2DCache::kUNSPECIFIED_LAYER_ID, dataset,
                                        {{"output_path", outputPath}});
  if (!expCached.isError()) return expCached.get();
  (void)expCached.error();  // the cache has none
  CImage2D image;
  if (!outputPath.empty()) {
    auto expConvert = converter.convert(dataset.c_str(), outputPath.c_str(), nullptr);
    if (expConvert.isError()) return expConvert.error();
    auto expImage = CImage2DLoader::Load(outputPath, CImage2DOptions());
    if (expImage.isError()) return expImage.error();
    image = expImage.get();
  } else {
    auto expConvert = converter.convert(dataset.c_str(), nullptr, nullptr);
    if (expConvert.isError()) return expConvert.error();
    auto expImage = converter.imageOf(dataset.c_str(), nullptr);
    if (expImage.isError()) return expImage.error();
    image = expImage.get();
  }
  if (image.isNIL()) return TQ_ERROR("No image");
  detail::SetTextProperty(image, "layer_name", dataset);
  detail::SetTextProperty(image, "creator_module", std::string("HDLoaderRef"));
  CCSImage2DCache::Put(image);
  return image;
}

void CHDLoaderRef::RegisterFileTypes(const std::vector<std::string>& types) {
  FileTypes().insert(FileTypes().end(), types.begin(), types.end());
}
void CHDLoaderRef::RegisterDirTypes(const std::vector<std::string>& types) {
  DirTypes().insert(DirTypes().end(), types.begin(), types.end());
}
void CHDLoaderRef::UnregisterFileTypes(const std::vector<std::string>& types) { Unregister(FileTypes(), types); }
void CHDLoaderRef::UnregisterDirTypes(const std::vector<std::string>& types) { Unregister(DirTypes(), types); }
bool CHDLoaderRef::IsFormatFileSupported(const std::string& type) {
  return std::find(FileTypes().begin(), FileTypes().end(), type) != FileTypes().end();
}
bool CHDLoaderRef::IsFormatDirSupported(const std::string& type) {
  return std::find(DirTypes().begin(), DirTypes().end(), type) != DirTypes().end();
}
uint64_t CHDLoaderRef::SupportedFileFormats(FormatArray& out) { return Supported(FileTypes(), out); }
uint64_t CHDLoaderRef::SupportedDirFormats(FormatArray& out) { return Supported(DirTypes(), out); }

// ------------------------------------------------------------------------------- the handle

CHDLoader& CHDLoaderRef::resolve() {
  return const_cast<CHDLoader&>(static_cast<const CHDLoaderRef*>(this)->resolve());
}

const CHDLoader& CHDLoaderRef::resolve() const {
  TQ_TRACE_SCOPE("tqacc::CHDLoaderRef::resolve");
  if (isNIL()) TQ_BUG("isNIL()", "NIL loader");
  CCSHDLoaderRegistry& hdr = Loaders();
  if (!hdr.contains(id())) TQ_BUG("!hdr.contains(id())", "Loader does not exist");
  return hdr.item(m_uiID);
}

void CHDLoaderRef::unload() {
  TQ_TRACE_SCOPE("tqacc::CHDLoaderRef::unload");
  if (isNIL()) return;
  CCSHDLoaderRegistry& hdr = Loaders();
  if (!hdr.contains(id())) TQ_BUG("!hdr.contains(id())", "Loader does not exist");
  const std::string name = hdr.item(m_uiID).filename();
  if (hdr.index(name) == m_uiID) {
    auto exp = hdr.indexRemove(name);
    if (exp.isError()) ___ct.logE(nullptr, "%s E=%s", "hdr.indexRemove(filename())", exp.error().message());
  }
  auto exp = hdr.itemRemove(m_uiID);
  if (exp.isError()) ___ct.logE(nullptr, "%s E=%s", "hdr.itemRemove(id())", exp.error().message());
  m_uiID = CHDLoader::kINVALID_ID;
}

std::string CHDLoaderRef::filename() const { return isNIL() ? std::string() : resolve().filename(); }

const tqcore::CProperties& CHDLoaderRef::properties() const {
  static const tqcore::CProperties empty;
  return isNIL() ? empty : resolve().properties();
}

CHDLoader::Stats CHDLoaderRef::stats() const { return isNIL() ? CHDLoader::Stats{} : resolve().stats(); }
bool CHDLoaderRef::contains(const std::string& key) const { return !isNIL() && resolve().contains(key.c_str()); }
void CHDLoaderRef::groups(std::vector<std::string>& out) const {
  if (!isNIL()) resolve().groups(out);
}
void CHDLoaderRef::datasets(std::vector<std::string>& out) const {
  if (!isNIL()) resolve().datasets(out);
}
void CHDLoaderRef::attributes(const std::string& path, std::vector<std::string>& out) const {
  if (!isNIL()) resolve().attributes(path, out);
}
std::string CHDLoaderRef::description(const std::string& key) const {
  return isNIL() ? std::string() : resolve().description(key);
}
std::pair<std::string, std::string> CHDLoaderRef::nodePathAndNameFor(const std::string& key) const {
  return isNIL() ? std::pair<std::string, std::string>("NIL", "NIL") : resolve().nodePathAndNameFor(key.c_str());
}
std::string CHDLoaderRef::keyMapper() const { return isNIL() ? std::string() : resolve().keyMapper(); }
std::string CHDLoaderRef::keyNodeDesc() const { return isNIL() ? std::string() : resolve().keyNodeDesc(); }
tqcore::CExpected<bool> CHDLoaderRef::keyMapperInstall(const std::string& file) {
  TQ_TRACE_SCOPE("tqacc::CHDLoaderRef::keyMapperInstall");
  if (isNIL()) return TQ_ERROR("NIL");
  return resolve().keyMapperInstall(file);
}
tqcore::CExpected<bool> CHDLoaderRef::keyNodeDescInstall(const std::string& file) {
  TQ_TRACE_SCOPE("tqacc::CHDLoaderRef::keyNodeDescInstall");
  if (isNIL()) return TQ_ERROR("NIL");
  return resolve().keyNodeDescInstall(file);
}
void CHDLoaderRef::keyMapperReset() {
  if (!isNIL()) resolve().keyMapperReset();
}
void CHDLoaderRef::keyNodeDescReset() {
  if (!isNIL()) resolve().keyNodeDescReset();
}
std::string CHDLoaderRef::mapping(const std::string& key) const {
  return isNIL() ? std::string() : resolve().mapping(key);
}
std::string CHDLoaderRef::map(const std::string& key) const { return isNIL() ? key : resolve().map(key); }
const tqcore::CBuffer& CHDLoaderRef::bufferFor(const std::string& key) const {
  static const tqcore::CBuffer nil = tqcore::CBuffer::NIL();
  return isNIL() ? nil : resolve().bufferFor(key.c_str());
}

// ----------------------------------------------------------------------------- node queries

std::string CHDLoaderRef::typeOf(const std::string& key) const {
  const SHierarchyDataNode node = resolve().nodeFor(key.c_str());
  return node.type == SHierarchyDataNode::UNKNOWN ? std::string() : HDNodeTypeToString(node.type);
}

std::string CHDLoaderRef::dataTypeOf(const std::string& key) const {
  const CHDLoader& loader = resolve();
  const SHierarchyDataNode node = loader.nodeFor(key.c_str());
  switch (node.type) {
    case SHierarchyDataNode::UNKNOWN:
      return std::string();
    case SHierarchyDataNode::DATASET: {
      // A type query never starts a conversion: without an image the type is guessed.
      const CImage2D image = loader.datasetAsImage2DFor(key.c_str(), CHDLoader::kAVAILABLE);
      if (!image.isNIL()) return PixelTypeToString(image.info().type);
      return PixelTypeToString(HDTypeGuessPixelType(node).second);
    }
    case SHierarchyDataNode::GROUP:
      return tqcore::CTypes::TypePublic(tqcore::GetTypeNameHelper<tqcore::NIL>::GetTypeName());
    default:
      return HDTypeToFrameworkTypeEx(node);
  }
}

std::string CHDLoaderRef::DataTypeToUserType(const std::string& type) {
  const std::string pub = tqcore::CTypes::TypePublic(type.c_str());
  if (pub == tqcore::CTypes::kUNDEFINED && PixelTypeFromString(type.c_str()) != UNDEF)
    return tqcore::CTypes::TypePublic(tqcore::GetTypeNameHelper<CImage2D>::GetTypeName());
  return pub;
}

std::string CHDLoaderRef::attributeNativeType(const std::string& key) const {
  return isNIL() ? std::string() : HDTypeToFrameworkTypeWithSign(resolve().nodeFor(key.c_str()));
}

bool CHDLoaderRef::isVector(const std::string& key) const {
  return !isNIL() && 1 == resolve().nodeFor(key.c_str()).szRank;
}

bool CHDLoaderRef::isVectorWithOneElement(const std::string& key) const {
  if (isNIL()) return false;
  const SHierarchyDataNode node = resolve().nodeFor(key.c_str());
  return 1 == node.szRank && 1 == node.uDims[0];
}

tqcore::CExpected<CHDLoaderRef::AttributeInfo> CHDLoaderRef::attributeInfoAbout(const std::string& key) const {
  TQ_TRACE_SCOPE("tqacc::CHDLoaderRef::attributeInfoAbout");
  if (isNIL()) return TQ_ERROR("NIL loader");
  const SHierarchyDataNode node = resolve().nodeFor(key.c_str());
  if (node.type == SHierarchyDataNode::UNKNOWN) return TQ_ERROR(Formatted("Not found [%s]", key).c_str());
  AttributeInfo info;
  info.szSizeInBytes = node.szSizeInBytes;
  info.szRank = node.szRank;
  info.szCount = node.szCount;
  info.szItemSize = node.szSizeInBytes / (node.szCount == 0 ? 1 : node.szCount);
  for (size_t i = 0; i < 64; ++i) info.szDims[i] = node.uDims[i];
  return info;
}

std::string CHDLoaderRef::AttributeInfoToString(const AttributeInfo& info) {
  // The text grows with the dimensions: 64 dimensions of ten digits do not fit a fixed area.
  char part[32];
  std::string text = "[";
  std::snprintf(part, sizeof(part), "R:%2zu ", static_cast<size_t>(info.szRank));
  text += part;
  std::snprintf(part, sizeof(part), "S:%10zu ", static_cast<size_t>(info.szSizeInBytes));
  text += part;
  std::snprintf(part, sizeof(part), "N:%10zu ", static_cast<size_t>(info.szCount));
  text += part;
  std::snprintf(part, sizeof(part), "I:%6zu", static_cast<size_t>(info.szItemSize));
  text += part;
  text += "] ";
  const uint64_t rank = std::min<uint64_t>(info.szRank, 64);
  for (uint64_t i = 0; i < rank; ++i) {
    if (i > 0) text += "x";
    text += std::to_string(info.szDims[i]);
  }
  return text;
}

tqcore::CExpected<std::string> CHDLoaderRef::stringOf(const std::string& key, int nArgs, ...) const {
  TQ_TRACE_SCOPE("tqacc::CHDLoaderRef::stringOf");
  if (isNIL()) return TQ_ERROR("NIL");
  const CHDLoader& loader = resolve();
  if (key.empty()) return TQ_ERROR("Empty path");
  if (!loader.contains(key.c_str())) return TQ_ERROR(Formatted("No attribute [%s]", key).c_str());
  const tqcore::CBuffer& buffer = loader.bufferFor(key.c_str());
  if (buffer.isNIL()) return TQ_ERROR(Formatted("Returned buffer is NIL [%s]", key).c_str());
  const std::string type = dataTypeOf(key);
  if (type == tqcore::CTypes::kUNDEFINED) return TQ_ERROR("Undefined type");
  tqcore::CAbstractBufferStringIO* pIO = tqcore::CTypes::BufferStringIO(tqcore::CTypes::TypeIDForInternalType(type));
  if (nullptr == pIO) return TQ_ERROR(Formatted("String transformer missing [%s]", key).c_str());
  int precision = 0;
  const char* pSeparator = ",";
  va_list args;
  va_start(args, nArgs);
  if (nArgs >= 1) precision = va_arg(args, int);
  if (nArgs >= 2) pSeparator = va_arg(args, const char*);
  va_end(args);
  return pIO->tostring(buffer, nArgs, precision, pSeparator);
}

namespace {
// Attaches the chosen attributes (as typed properties named by the keys as given) to an image.
template <typename TImage>
void AttachAttributes(const tqcore::CCoreTrace& ___ct, const CHDLoaderRef& ref, TImage& image,
                      const std::vector<std::string>& attributeKeys, const char* stringOfText) {
  const char* pStrDefSep = ",";
  for (const std::string& strOrigKey : attributeKeys) {
    const std::string strKey = ref.map(strOrigKey);
    std::string strValue;
    auto exp = ref.stringOf(strKey, 2, 20, pStrDefSep);
    if (exp.isError()) ___ct.logE(nullptr, "%s E=%s", stringOfText, exp.error().message());
    else strValue = exp.get();
    const std::string strPT = tqcore::CTypes::TypePublic(ref.dataTypeOf(strKey).c_str());
    auto expSet = image.properties().setPropertyFromDescriptor(strOrigKey, strPT, strValue, pStrDefSep);
    if (expSet.isError())
      ___ct.logE(nullptr, "%s E=%s", "img.properties() .setPropertyFromDescriptor(strOrigKey,strPT,strValue,pStrDefSep)",
                 expSet.error().message());
  }
}
}  // namespace

tqcore::CExpected<CImage2D> CHDLoaderRef::dataset2D(const std::string& key, const std::vector<std::string>& attributeKeys,
                                                    CHDLoader::DatasetAccessMode mode) const {
  TQ_TRACE_SCOPE("tqacc::CHDLoaderRef::dataset2D");
  if (isNIL()) return TQ_ERROR("NIL loader");
  CImage2D image = resolve().datasetAsImage2DFor(map(key).c_str(), mode);
  if (image.isNIL()) return TQ_ERROR(Formatted("No dataset (NIL image) [%s]", key).c_str());
  AttachAttributes(___ct, *this, image, attributeKeys, "stringOf(strKey,2,20,pStrDefSep)");
  return image;
}

tqcore::CExpected<CImage3D> CHDLoaderRef::dataset3D(const std::string& key, const std::vector<std::string>& attributeKeys,
                                                    CHDLoader::DatasetAccessMode mode) const {
  TQ_TRACE_SCOPE("tqacc::CHDLoaderRef::dataset3D");
  if (isNIL()) return TQ_ERROR("NIL loader");
  CImage3D image = resolve().datasetAsImage3DFor(map(key).c_str(), mode);
  if (image.isNIL()) return TQ_ERROR(Formatted("No dataset (NIL image) [%s]", key).c_str());
  AttachAttributes(___ct, *this, image, attributeKeys, "stringOf(strKey,2,20, pStrDefSep)");
  return image;
}

void CHDLoaderRef::enumerate(const std::function<bool(const Tuple&)>& callback) {
  if (!callback) return;
  const CHDLoader& loader = resolve();
  loader.enumerate([&loader, &callback](SHierarchyDataNode::Type kind, const char* path) {
    const SHierarchyDataNode node = loader.nodeFor(path);
    const std::string stored(node.strDataType, strnlen(node.strDataType, sizeof(node.strDataType) - 1));
    char storage[32];
    std::snprintf(storage, sizeof(storage), "%s%s", (!node.bSigned && stored != "STRING") ? "U" : "", stored.c_str());
    return callback(Tuple(path, HDNodeTypeToString(kind), HDTypeToFrameworkType(storage)));
  });
}

tqcore::CExpected<bool> CHDLoaderRef::keyMapGenerate(const std::string& file) {
  TQ_TRACE_SCOPE("tqacc::CHDLoaderRef::keyMapGenerate");
  std::string path = file;
  std::replace(path.begin(), path.end(), '\\', '/');
  tqcore::CFileWriter writer(path.c_str(), 0);
  if (writer.isNIL()) return TQ_ERROR("Could not create file");
  std::vector<std::string> paths;
  enumerate([&paths](const Tuple& t) {
    paths.push_back(std::get<0>(t));
    return true;
  });
  std::vector<char> area(2048);
  std::snprintf(area.data(), area.size(), "## FILE = %s\n\n", filename().c_str());
  auto expHeader = writer.print(area.data());
  if (expHeader.isError()) ___ct.logE(nullptr, "%s E=%s", "fw.print(header)", expHeader.error().message());
  for (size_t n = 0; n < paths.size(); ++n) {
    auto expInfo = attributeInfoAbout(paths[n]);
    if (expInfo.isError()) return expInfo.error();
    std::snprintf(area.data(), area.size(), "###################### %10s %24s %s\n# property-%zu = %s\n\n",
                  typeOf(paths[n]).c_str(), DataTypeToUserType(dataTypeOf(paths[n])).c_str(),
                  AttributeInfoToString(expInfo.get()).c_str(), n, paths[n].c_str());
    auto expPrint = writer.print(area.data());
    if (expPrint.isError()) return expPrint.error();
    writer.flush();
  }
  return true;
}

// ------------------------------------------------------------------------- text form getter

tqcore::CExpected<std::string> CHDAttributeGetterHelper<std::string>::get(const std::string& key,
                                                                          const CHDLoaderRef& loader) {
  tqcore::CCoreTraceModule& ___cm = detail::HDLoaderRefInlinesModule();
  TQ_TRACE_SCOPE("tqacc::CHDAttributeGetterHelper<std::string>::get");
  TQACC_HD_GETTER_BUFFER(buffer);
  const char* p = static_cast<const char*>(detail::HDBufferBytes(buffer));
  const uint64_t n = buffer.countInBytes();
  if (!loader.isVectorWithOneElement(key)) {
    const std::string type = loader.dataTypeOf(key);
    if (type != tqcore::GetTypeNameHelper<std::string>::GetTypeName())
      return detail::HDGetterError(___ct, __LINE__, "Not a string [%s]", key.c_str());
    tqcore::CAbstractBufferGetter* pGetter = tqcore::CTypes::BufferGetter(tqcore::CTypes::TypeIDForInternalType(type));
    if (nullptr == pGetter) return TQ_ERROR("Unsupported getter type");
    if (nullptr == pGetter->get(buffer)) return TQ_ERROR("Returned value pointer is NULL");
  }
  if (0 == n || nullptr == p) return std::string();
  return std::string(p, strnlen(p, n));
}

tqcore::CExpected<tqcore::CBuffer> CHDAttributeGetterHelper<tqcore::CBuffer>::get(const std::string& key,
                                                                                  const CHDLoaderRef& loader) {
  tqcore::CCoreTraceModule& ___cm = detail::HDLoaderRefInlinesModule();
  TQ_TRACE_SCOPE("tqacc::CHDAttributeGetterHelper<tqcore::CBuffer>::get");
  TQACC_HD_GETTER_BUFFER(buffer);
  tqcore::CBuffer view = tqcore::CBuffer::AssumeInside(detail::HDBufferBytes(buffer), buffer.capacityInBytes(),
                                                       buffer.countInBytes());
  view.setID(buffer.id());
  return view;
}

}  // namespace tqacc
