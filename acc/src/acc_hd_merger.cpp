// The HD merger: loads each input in memory, keeps its "IMG" image, collects its groups and
// attributes, joins the images and writes the output through the scripted writer. The
// statements are built as script items (no text to re-parse), so group paths with blanks stay
// whole and attribute texts cannot add statements; a kept attribute is written from a copy of
// its stored bytes (type, rank, dimensions and value exactly as read).
#include "acc_hd_merger.h"

#include <map>
#include <unordered_map>
#include <utility>

#include "acc_hd_scriptable_writer.h"
#include "acc_hd_scriptable_writer_impl.h"
#include "acc_image2d_merger.h"
#include "acc_service_registry_buffer.h"
#include "acc_service_registry_image2d.h"
#include "core_buffer_heap.h"
#include "core_byte_string.h"
#include "core_console.h"
#include "core_properties.h"
#include "core_property_io.h"
#include "core_service_manager.h"
#include "core_trace.h"
#include "core_type_name.h"
#include "core_type_system.h"

TQ_TRACE_MODULE("acc_hd_merger");

namespace tqacc {

namespace {

// One attribute path across the inputs: the entry offered to the callback and what is written.
struct SAttribute {
  CHDMerger::Entry entry;
  tqcore::CHeapBuffer bytes;  // the stored value (NIL once a callback text replaced it)
  std::string keyword;        // element type keyword of the scripts
  std::string text;           // text strings are written from
};

const std::map<std::string, std::string>& TypeKeywords() {
  static const std::map<std::string, std::string> table = {
      {"float", "float32"},    {"double", "float64"},   {"std::string", "string"}, {"float32_t", "float32"},
      {"float64_t", "float64"}, {"int8_t", "int8"},      {"uint8_t", "uint8"},      {"int16_t", "int16"},
      {"uint16_t", "uint16"},  {"int32_t", "int32"},    {"uint32_t", "uint32"},    {"int64_t", "int64"},
      {"uint64_t", "uint64"}};
  return table;
}

std::string TypeKeyword(const std::string& frameworkType) {
  auto it = TypeKeywords().find(frameworkType);
  return it != TypeKeywords().end() ? it->second : std::string(tqcore::CTypes::TypePublic(frameworkType.c_str()));
}

ScriptItem Statement(const std::string& keyword, std::vector<std::string> args) {
  ScriptItem item;
  item.strKeyword = keyword;
  item.uKeywordHash = HDKeywordHash(keyword);
  item.vArguments = std::move(args);
  return item;
}

// The values of a value text: commas and brackets dropped, split at blanks.
std::vector<std::string> ValueTokens(const std::string& text) {
  std::string plain = tqcore::SubStringReplace(text, ",", " ");
  plain = tqcore::SubStringRemove(plain, "[");
  plain = tqcore::SubStringRemove(plain, "]");
  return HDScriptTokens(plain);
}

class CCollector {
 public:
  CCollector(CHDLoaderRef& loader, std::vector<std::string>& groups, std::map<std::string, SAttribute>& attributes,
             const CHDMerger::MergeFn& merge)
      : m_loader(loader), m_groups(groups), m_attributes(attributes), m_merge(merge) {}

  bool operator()(const CHDLoaderRef::Tuple& node) {
    TQ_TRACE_SCOPE("tqacc::CHDMerger::operator ()");
    const std::string& path = std::get<0>(node);
    const std::string& kind = std::get<1>(node);
    if (kind == "GROUP") {
      if (!path.empty()) m_groups.push_back(path);
      return true;
    }
    if (kind != "ATTRIBUTE") return true;
    const bool vector = m_loader.isVector(path);
    const bool single = m_loader.isVectorWithOneElement(path);
    CHDLoaderRef::AttributeInfo info{};
    auto described = m_loader.attributeInfoAbout(path);
    if (described.isError())
      tqcore::CConsole::GetInstance().perr("[HDMERGER]: E=%s\n", described.error().messageOnly());
    else
      info = described.get();
    const std::string user = CHDLoaderRef::DataTypeToUserType(m_loader.dataTypeOf(path));
    auto value = m_loader.stringOf(path, 1, 6);
    if (value.isError()) {
      tqcore::CConsole::GetInstance().perr("[HDMERGER]: E=%s\n", value.error().messageOnly());
      return true;
    }
    CHDMerger::Entry entry{user, value.get(), vector, single, info, std::get<2>(node)};
    auto found = m_attributes.find(path);
    if (found == m_attributes.end()) {
      m_attributes.emplace(path, stored(path, std::move(entry)));
      return true;
    }
    SAttribute& kept = found->second;
    if (user != std::get<0>(kept.entry) || value.get() == std::get<1>(kept.entry) || !m_merge) return true;
    const std::string chosen = m_merge(path, value.get(), kept.entry);
    const std::string keptText = std::get<1>(kept.entry);
    std::get<1>(entry) = chosen;
    if (chosen == value.get()) {
      kept = stored(path, std::move(entry));
    } else if (chosen != keptText) {
      // A new value: written from its text in the attribute's own type.
      kept.entry = std::move(entry);
      kept.bytes = tqcore::CHeapBuffer();
      kept.text = chosen;
    } else {
      kept.entry = std::move(entry);
    }
    return true;
  }

 private:
  SAttribute stored(const std::string& path, CHDMerger::Entry entry) {
    TQ_TRACE_SCOPE("tqacc::CHDMerger::operator ()");
    SAttribute a;
    a.entry = std::move(entry);
    a.keyword = TypeKeyword(m_loader.attributeNativeType(path));
    if (a.keyword == "string") {
      auto text = CHDAttributeGetterHelper<std::string>::get(path, m_loader);
      a.text = text.isError() ? (static_cast<void>(text.error()), std::get<1>(a.entry)) : text.get();
    } else {
      auto view = CHDAttributeGetterHelper<tqcore::CBuffer>::get(path, m_loader);
      if (view.isError())
        (void)view.error();
      else
        a.bytes = tqcore::CHeapBuffer::FromBuffer(view.get(), 0, ___ct, __LINE__);
      if (a.bytes.isNIL()) a.text = std::get<1>(a.entry);
    }
    return a;
  }

  CHDLoaderRef& m_loader;
  std::vector<std::string>& m_groups;
  std::map<std::string, SAttribute>& m_attributes;
  const CHDMerger::MergeFn& m_merge;
};

void DropError(tqcore::CExpected<bool>&& exp) {
  if (exp.isError()) (void)exp.error();
}

// Ids registered for one write, removed again whatever way the write ends.
struct SRegistered {
  std::vector<uint32_t> images;
  std::vector<uint64_t> buffers;
  ~SRegistered() {
    auto& services = tqcore::CCoreServiceManager::GetInstance();
    // Errors of the removal are dropped.
    for (uint32_t id : images) DropError(services.service<CCSImage2DRegistry>().itemRemove(id));
    for (uint64_t id : buffers) DropError(services.service<CCSCoreBufferRegistry>().itemRemove(id));
  }
};

// The add_attribute statement of one attribute.
tqcore::CExpected<ScriptItem> AttributeStatement(const std::string& path, SAttribute& a, SRegistered& registered) {
  TQ_TRACE_SCOPE("MergerSaveToH5");
  const CHDLoaderRef::AttributeInfo& info = std::get<4>(a.entry);
  const uint64_t rank = std::min<uint64_t>(info.szRank, 64);
  std::vector<std::string> args{path};
  if (!a.bytes.isNIL()) {
    auto id = tqcore::CCoreServiceManager::GetInstance().service<CCSCoreBufferRegistry>().itemAdd(a.bytes);
    if (id.isError()) return id.error();
    registered.buffers.push_back(id.get());
    args.insert(args.end(), {"BUFID", a.keyword, std::to_string(rank)});
    for (uint64_t i = 0; i < rank; ++i) args.push_back(std::to_string(info.szDims[i]));
    args.push_back(std::to_string(id.get()));
    return Statement("add_attribute", std::move(args));
  }
  args.insert(args.end(), {"VALUES", a.keyword});
  if (a.keyword == "string") {
    args.insert(args.end(), {"0", a.text});
    return Statement("add_attribute", std::move(args));
  }
  std::vector<std::string> values = ValueTokens(a.text);
  args.push_back(std::to_string(rank));
  for (uint64_t i = 0; i < rank; ++i) args.push_back(std::to_string(info.szDims[i]));
  args.insert(args.end(), values.begin(), values.end());
  return Statement("add_attribute", std::move(args));
}

tqcore::CExpected<bool> MergerSaveToH5(const CImage2D& image, const std::string& fileName, const std::string& datasetName,
                                       const std::vector<std::string>& groups,
                                       std::map<std::string, SAttribute>& attributes,
                                       const tqcore::CProperties& metadata) {
  TQ_TRACE_SCOPE("MergerSaveToH5");
  if (fileName.empty()) return TQ_ERROR("Empty filename");
  if (datasetName.empty()) return TQ_ERROR("Empty dataset name");
  SRegistered registered;
  std::vector<ScriptItem> items;
  items.push_back(Statement("create_file", {fileName}));
  CImage2D copy = image;
  auto id = tqcore::CCoreServiceManager::GetInstance().service<CCSImage2DRegistry>().itemAdd(copy);
  if (id.isError()) return id.error();
  registered.images.push_back(id.get());
  items.push_back(Statement("add_dataset", {datasetName, "IMGID", std::to_string(id.get())}));
  std::vector<std::pair<std::string, uint32_t>> keys;
  metadata.keys(keys);
  for (const auto& key : keys) {
    std::vector<std::string> args{key.first, "VALUES"};
    for (std::string& token : HDScriptTokens(metadata.stringOf(key.first, 1, 6))) args.push_back(std::move(token));
    items.push_back(Statement("add_attribute", std::move(args)));
  }
  for (const std::string& group : groups) items.push_back(Statement("add_group", {group}));
  for (auto& [path, attribute] : attributes) {
    auto statement = AttributeStatement(path, attribute, registered);
    if (statement.isError()) return statement.error();
    items.push_back(std::move(statement.get()));
  }
  items.push_back(Statement("write_file", {}));

  CHDScriptableWriter writer;
  for (size_t i = 0; i < items.size(); ++i) {
    items[i].szPosition = i;
    writer.push(items[i]);
  }
  return HDRunScript(writer);
}

}  // namespace

tqcore::CExpected<CImage2D> CHDMerger::operator()(const std::vector<std::string>& files, Mode mode,
                                                  const tqcore::CProperties& properties, const MergeFn& merge) {
  TQ_TRACE_SCOPE("tqacc::CHDMerger::operator ()");
  if (files.empty()) return TQ_ERROR("Empty vector");
  std::vector<CImage2D> images;
  std::vector<std::string> groups;
  std::map<std::string, SAttribute> attributes;
  for (const std::string& file : files) {
    if (file.empty()) continue;
    std::map<std::string, CImage2D> datasets;
    auto loaded = CHDLoaderRef::SequentialLoad(file, datasets, CHDLoader::kMEMORY, nullptr);
    if (loaded.isError()) return loaded.error();
    CHDLoaderRef loader = loaded.get();
    auto img = datasets.find("IMG");
    if (img == datasets.end()) {
      loader.unload();
      return TQ_ERROR("IMG dataset not found");
    }
    images.push_back(img->second);
    CCollector collector(loader, groups, attributes, merge);
    loader.enumerate([&collector](const CHDLoaderRef::Tuple& t) { return collector(t); });
    loader.unload();
  }
  const auto joinMode =
      (mode == VERTICAL || mode == HORIZONTAL) ? static_cast<CImage2DMerger::Mode>(mode) : CImage2DMerger::kAUTO;
  auto joined = CImage2DMerger()(images, joinMode, tqcore::CProperties());
  if (joined.isError()) return joined.error();
  const std::string fileName = tqcore::PGet<std::string>(properties, "filename", std::string(), [](auto&, auto&) {});
  std::string dataset = tqcore::PGet<std::string>(properties, "dataset", std::string(), [](auto&, auto&) {});
  const tqcore::CProperties metadata =
      tqcore::PGet<tqcore::CProperties>(properties, "metadata", tqcore::CProperties(), [](auto&, auto&) {});
  if (fileName.empty()) return TQ_ERROR("Properties shall contain the filename property");
  if (dataset.empty()) dataset = "IMG";
  auto saved = MergerSaveToH5(joined.get(), fileName, dataset, groups, attributes, metadata);
  if (saved.isError()) return saved.error();
  return joined.get();
}

}  // namespace tqacc
