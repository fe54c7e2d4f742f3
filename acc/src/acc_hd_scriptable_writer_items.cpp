// The statements that rebuild the selected nodes of a loaded hierarchical file: selection by
// keys and their children, renames, and the four ways of referring to datasets and attributes.
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <utility>

#include "acc_hd_loader_ref.h"
#include "acc_hd_scriptable_writer.h"
#include "acc_hd_scriptable_writer_impl.h"
#include "acc_image2d.h"
#include "acc_service_registry_hd_loader.h"
#include "core_buffer.h"
#include "core_service_manager.h"
#include "core_trace.h"

TQ_TRACE_MODULE("acc_hd_scriptable_writer_items");

namespace tqacc {

namespace {

const std::unordered_map<std::string, std::string>& KeywordOfKind() {
  static const std::unordered_map<std::string, std::string> table = {
      {"GROUP", "add_group"}, {"DATASET", "add_dataset"}, {"ATTRIBUTE", "add_attribute"}};
  return table;
}

uint64_t LayerSample(PixelType type) {
  static const std::unordered_map<int, uint64_t> table = {{LYNU08, 1}, {LYNU16, 2}, {LYNF32, 4}};
  auto it = table.find(type);
  return it == table.end() ? 0 : it->second;
}

// True when key selects path as a parent: the same path, or path below it.
bool IsBelow(const std::string& path, const std::string& key) {
  return path.size() > key.size() && path.compare(0, key.size(), key) == 0 && path[key.size()] == '/';
}

// The arguments that rebuild one node; an error is a node error.
tqcore::CExpected<bool> NodeArguments(const tqcore::CCoreTrace& ___ct, const CHDLoaderRef& loader,
                                      const std::string& path, const std::string& kind, const std::string& type,
                                      CHDScriptableWriter::TypeReference reference, std::vector<std::string>& args) {
  if (kind == "DATASET") {
    auto image = loader.dataset2D(path, {}, CHDLoader::kFORCE_DUMP);
    if (image.isError()) return image.error();
    const CImage2D& img = image.get();
    if (img.isNIL() || CImage2D::kINVALID_ID == img.id()) return TQ_ERROR("Image for dataset to clone is nil");
    if (reference == CHDScriptableWriter::kMAPPED) {
      args.push_back("MAPPED");
    } else if (reference == CHDScriptableWriter::kID) {
      args.push_back("IMGID");
      args.push_back(std::to_string(static_cast<uint64_t>(img.id())));
    } else {
      const CImage2D::Info& info = img.info();
      args.push_back("EMPTY");
      args.push_back(PixelTypeToString(info.type));
      args.push_back(std::to_string(static_cast<uint64_t>(info.szWidthInPixel)));
      args.push_back(std::to_string(static_cast<uint64_t>(info.szHeightInPixel)));
      if (const uint64_t sample = LayerSample(info.type); sample != 0)
        args.push_back(std::to_string(static_cast<uint64_t>(info.uDepthInBytes) / sample));
    }
    return true;
  }
  if (kind == "ATTRIBUTE") {
    auto buffer = CHDAttributeGetterHelper<tqcore::CBuffer>::get(path, loader);
    if (buffer.isError()) return buffer.error();
    if (buffer.get().isNIL() || tqcore::CBuffer::kINVALID_ID == buffer.get().id())
      return TQ_ERROR("Buffer for attribute to clone is nil");
    static const std::unordered_map<int, const char*> kinds = {
        {CHDScriptableWriter::kEMPTY, "EMPTY"}, {CHDScriptableWriter::kMAPPED, "MAPPED"},
        {CHDScriptableWriter::kID, "BUFID"}, {CHDScriptableWriter::kDEFAULT, "DEFAULT"}};
    args.push_back(kinds.at(reference));
    args.push_back(CHDLoaderRef::DataTypeToUserType(type));
    auto info = loader.attributeInfoAbout(path);
    if (info.isError()) return info.error();
    const uint64_t rank = std::min<uint64_t>(info.get().szRank, 64);
    args.push_back(std::to_string(info.get().szRank));
    for (uint64_t i = 0; i < rank; ++i) args.push_back(std::to_string(info.get().szDims[i]));
    if (reference == CHDScriptableWriter::kID) args.push_back(std::to_string(buffer.get().id()));
  }
  return true;
}

// The statements of the selected nodes; stops at the first node error.
}  // namespace

tqcore::CExpected<SCloneWalk> HDCloneWalk(const char* filePath, unsigned int& loaderId,
                                        const std::map<std::string, std::string>& renames, bool withChildren,
                                        CHDScriptableWriter::TypeReference reference, CHDLoader::DatasetModeLoad mode,
                                        const CHDScriptableWriter::ProgressFn& progress) {
  TQ_TRACE_SCOPE("tqacc::CHDScriptableWriter::ScriptItemsFromHDFiles");
  if (reference != CHDScriptableWriter::kEMPTY && reference != CHDScriptableWriter::kMAPPED &&
      reference != CHDScriptableWriter::kID && reference != CHDScriptableWriter::kDEFAULT)
    return TQ_ERROR("Unmanaged type reference");
  loaderId = CHDLoader::kINVALID_ID;
  const std::string path = (nullptr == filePath) ? std::string() : std::string(filePath);
  auto& registry = tqcore::CCoreServiceManager::GetInstance().service<CCSHDLoaderRegistry>();
  const uint32_t known = registry.index(path);
  CHDLoaderRef loader;
  // A name whose loader is gone counts as not loaded.
  if (CHDLoader::kINVALID_ID != known && registry.contains(known)) {
    loader = CHDLoaderRef(known);
  } else {
    auto loaded = CHDLoaderRef::Load(path, mode, progress);
    if (loaded.isError()) return loaded.error();
    if (loaded.get().isNIL()) return TQ_ERROR("Invalid hd loader to clone");
    loader = loaded.get();
    loaderId = loader.id();
  }
  SCloneWalk walk;
  loader.enumerate([&](const CHDLoaderRef::Tuple& t) {
    const std::string& P = std::get<0>(t);
    const std::string& T = std::get<1>(t);
    if (P.empty()) return true;
    auto keyword = KeywordOfKind().find(T);
    if (keyword == KeywordOfKind().end()) return true;
    std::string D = P;
    if (!renames.empty()) {
      auto exact = renames.find(P);
      if (exact != renames.end()) {
        if (!exact->second.empty()) D = exact->second;
      } else {
        if (!withChildren) return true;
        bool selected = false;
        for (const auto& [key, value] : renames) {
          const std::string kindOfKey = loader.typeOf(key);
          if ((kindOfKey != "GROUP" && kindOfKey != "DATASET") || !IsBelow(P, key)) continue;
          if (!value.empty()) D = value + P.substr(key.size());
          selected = true;
          break;
        }
        if (!selected) return true;
      }
    }
    if (D.size() > 511) D.resize(511);
    ScriptItem item;
    item.strKeyword = keyword->second;
    item.vArguments.push_back(D);
    auto built = NodeArguments(___ct, loader, P, T, std::get<2>(t), reference, item.vArguments);
    if (built.isError()) {
      ___ct.logE(nullptr, "Cloning error: %s", built.error().message());
      walk.nodeError = true;
      walk.error = built.error();
      return false;
    }
    walk.items.push_back(std::move(item));
    return true;
  });
  return walk;
}


tqcore::CExpected<std::vector<ScriptItem>> CHDScriptableWriter::ScriptItemsFromHDFiles(
    const char* filePath, unsigned int& loaderId, std::map<std::string, std::string> renames, bool withChildren,
    TypeReference typeReference, CHDLoader::DatasetModeLoad datasetMode, const ProgressFn& progress) {
  auto walk = HDCloneWalk(filePath, loaderId, renames, withChildren, typeReference, datasetMode, progress);
  if (walk.isError()) return walk.error();
  // A node that cannot be rebuilt fails the whole selection: a partial copy would pass as a
  // complete one.
  if (walk.get().nodeError) return walk.get().error;
  return std::move(walk.get().items);
}


}  // namespace tqacc
