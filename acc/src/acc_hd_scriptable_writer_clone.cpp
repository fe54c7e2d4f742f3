// Cloning and discarding in the scripted writer: the clone statements (a worker turns the
// selected nodes of a file into add_* statements, then they run one per step), the fallback of
// clone_attribute, the discard statements, and the statements made from a loaded file.
#include <chrono>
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

TQ_TRACE_MODULE("acc_hd_scriptable_writer_clone");

namespace tqacc {

namespace {

using Result = tqcore::CExpected<bool>;

struct SCloneWalk {
  std::vector<ScriptItem> items;
  bool nodeError = false;
  tqcore::CError error;
};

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
tqcore::CExpected<SCloneWalk> CloneWalk(const char* filePath, unsigned int& loaderId,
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

}  // namespace

tqcore::CExpected<std::vector<ScriptItem>> CHDScriptableWriter::ScriptItemsFromHDFiles(
    const char* filePath, unsigned int& loaderId, std::map<std::string, std::string> renames, bool withChildren,
    TypeReference typeReference, CHDLoader::DatasetModeLoad datasetMode, const ProgressFn& progress) {
  auto walk = CloneWalk(filePath, loaderId, renames, withChildren, typeReference, datasetMode, progress);
  if (walk.isError()) return walk.error();
  // A node that cannot be rebuilt fails the whole selection: a partial copy would pass as a
  // complete one.
  if (walk.get().nodeError) return walk.get().error;
  return std::move(walk.get().items);
}

// ---------------------------------------------------------------------------------------------
// Clone statements

std::future<SCloneResult> CHDScriptableWriter::Impl::m_asyncClone(const char* filePath,
                                                                  std::map<std::string, std::string> renames,
                                                                  bool withChildren, TypeReference typeReference) {
  return std::async(std::launch::async, [this, path = std::string(filePath), renames = std::move(renames),
                                         withChildren, typeReference]() {
    TQ_TRACE_SCOPE("tqacc::CHDScriptableWriter::Impl::m_asyncClone");
    unsigned int loaderId = CHDLoader::kINVALID_ID;
    auto walk = CloneWalk(path.c_str(), loaderId, renames, withChildren, typeReference, CHDLoader::kEXPORTED, nullptr);
    if (CHDLoader::kINVALID_ID != loaderId) m_LoaderIds.insert(loaderId);
    SCloneResult result;
    if (walk.isError()) {
      ___ct.logE(nullptr, "%s", walk.error().message());
      return result;
    }
    result.bNodeError = walk.get().nodeError;
    result.bSuccess = !result.bNodeError;
    if (result.bSuccess) result.vItems = std::move(walk.get().items);
    return result;
  });
}

tqcore::CExpected<bool> CHDScriptableWriter::Impl::m_CloneFile(ScriptItem& item) {
  TQ_TRACE_SCOPE("tqacc::CHDScriptableWriter::Impl::m_CloneFile");
  auto prepared = m_PrepareArguments(item.vArguments);
  if (prepared.isError()) return prepared.error();
  if (prepared.get().empty()) return TQ_ERROR("Required source file name");
  if (m_bCloning) return TQ_ERROR("Already on cloning");
  std::string path = prepared.get()[0];
  for (char& c : path)
    if (c == '\\') c = '/';
  m_CloneFuture = m_asyncClone(path.c_str(), {}, true, kID);
  m_bCloning = true;
  return true;
}

tqcore::CExpected<bool> CHDScriptableWriter::Impl::m_CloneItem(ScriptItem& item, bool withChildren) {
  TQ_TRACE_SCOPE("tqacc::CHDScriptableWriter::Impl::m_CloneItem");
  auto prepared = m_PrepareArguments(item.vArguments);
  if (prepared.isError()) return prepared.error();
  const std::vector<std::string>& args = prepared.get();
  if (args.empty()) return TQ_ERROR("Required source file name");
  if (args.size() < 2) return TQ_ERROR("Required item to clone");
  const std::string destination = (args.size() > 2 && !args[2].empty()) ? args[2] : std::string();
  if (m_bCloning) return TQ_ERROR("Already on cloning");
  std::string path = args[0];
  for (char& c : path)
    if (c == '\\') c = '/';
  m_CloneFuture = m_asyncClone(path.c_str(), {{args[1], destination}}, withChildren, kID);
  m_bCloning = true;
  return true;
}

tqcore::CExpected<bool> CHDScriptableWriter::Impl::m_CloneCommand(ScriptItem& item) {
  TQ_TRACE_SCOPE("tqacc::CHDScriptableWriter::Impl::m_CloneCommand");
  if (item.strKeyword == "clone_file") return m_CloneFile(item);
  if (item.strKeyword == "clone_item" || item.strKeyword == "clone_attribute") return m_CloneItem(item, false);
  if (item.strKeyword == "clone_item_full") return m_CloneItem(item, true);
  return TQ_ERROR("Unrecognized clone command");
}

tqcore::CExpected<ScriptItem> CHDScriptableWriter::Impl::m_CloneAttributeDefault(ScriptItem& item) {
  TQ_TRACE_SCOPE("tqacc::CHDScriptableWriter::Impl::m_CloneAttributeDefault");
  auto prepared = m_PrepareArguments(item.vArguments);
  if (prepared.isError()) return prepared.error();
  const std::vector<std::string>& args = prepared.get();
  if (args.size() < 4) return TQ_ERROR("Invalid number of arguments");
  std::vector<std::string> out{args[2].empty() ? args[1] : args[2]};
  std::string kind;
  for (size_t i = 3; i < args.size(); ++i) {
    if (args[i] == "DEFAULT" || args[i] == "DEFVAL" || args[i] == "EMPTY" || args[i] == "VALUES")
      kind = args[i];
    else
      out.push_back(args[i]);
  }
  if (kind.empty()) return TQ_ERROR("Unrecognized default management");
  out.insert(out.begin() + 1, kind);
  ScriptItem made;
  made.strKeyword = "add_attribute";
  made.uKeywordHash = HDKeywordHash(made.strKeyword);
  made.vArguments = std::move(out);
  return made;
}

tqcore::CExpected<bool> CHDScriptableWriter::Impl::m_CloneStatement(ScriptItem& item) {
  TQ_TRACE_SCOPE("tqacc::CHDScriptableWriter::Impl::m_CloneStatement");
  if (m_Writer.isNIL()) return TQ_ERROR("HD Writer not is initialized");
  bool done = false;
  if (m_bCloning) {
    if (m_CloneFuture.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
      m_bCloning = false;
      m_bClonedPending = true;
      SCloneResult result = m_CloneFuture.get();
      const bool attribute = item.strKeyword == "clone_attribute";
      // clone_attribute falls back when its attribute gave no statement (also when it could
      // not be read); every other clone fails on a node it cannot rebuild.
      if (!result.bSuccess && !(attribute && result.bNodeError))
        return TQ_ERROR("Clone HD error: show log for more informations");
      if (attribute && result.vItems.size() != 1) {
        const std::string target = item.vArguments.size() > 2 ? item.vArguments[2] : std::string();
        ___ct.logW(nullptr, "clone_attribute [%s] go to default", target.c_str());
        auto fallback = m_CloneAttributeDefault(item);
        if (fallback.isError()) return fallback.error();
        m_ClonedItems.push_back(fallback.get());
      } else {
        for (ScriptItem& made : result.vItems) m_ClonedItems.push_back(std::move(made));
      }
    }
  } else if (m_bClonedPending) {
    if (m_ClonedItems.empty()) {
      m_bClonedPending = false;
      done = true;
    } else {
      ScriptItem next = m_ClonedItems.front();
      m_ClonedItems.pop_front();
      auto ran = m_AddStatement(next);
      if (ran.isError()) return ran.error();
      if (m_ClonedItems.empty()) {
        m_bClonedPending = false;
        done = true;
      }
    }
  } else {
    auto started = m_CloneCommand(item);
    if (started.isError()) return started.error();
  }
  if (done)
    item.uAction |= tqcore::CAbstractScript::kGO_NEXT_ITEM;
  else
    item.uAction &= ~uint64_t{tqcore::CAbstractScript::kGO_NEXT_ITEM};
  return true;
}

tqcore::CExpected<bool> CHDScriptableWriter::Impl::m_DiscardItem(ScriptItem& item, bool withChildren) {
  TQ_TRACE_SCOPE("tqacc::CHDScriptableWriter::Impl::m_DiscardItem");
  if (m_Writer.isNIL()) return TQ_ERROR("HD Writer not is initialized");
  auto prepared = m_PrepareArguments(item.vArguments);
  if (prepared.isError()) return prepared.error();
  if (prepared.get().empty()) return TQ_ERROR("Required item to discard");
  auto removed = m_Writer.removeNode(prepared.get()[0], withChildren);
  if (removed.isError()) return removed.error();
  item.uAction |= tqcore::CAbstractScript::kGO_NEXT_ITEM;
  return true;
}

}  // namespace tqacc
