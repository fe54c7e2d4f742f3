// Cloning and discarding in the scripted writer: the clone statements (a worker turns the
// selected nodes of a file into add_* statements, then they run one per step), the fallback of
// clone_attribute and the discard statements.
#include <chrono>
#include <utility>

#include "acc_hd_scriptable_writer.h"
#include "acc_hd_scriptable_writer_impl.h"
#include "core_trace.h"

TQ_TRACE_MODULE("acc_hd_scriptable_writer_clone");

namespace tqacc {

// ---------------------------------------------------------------------------------------------
// Clone statements

std::future<SCloneResult> CHDScriptableWriter::Impl::m_asyncClone(const char* filePath,
                                                                  std::map<std::string, std::string> renames,
                                                                  bool withChildren, TypeReference typeReference) {
  return std::async(std::launch::async, [this, path = std::string(filePath), renames = std::move(renames),
                                         withChildren, typeReference]() {
    TQ_TRACE_SCOPE("tqacc::CHDScriptableWriter::Impl::m_asyncClone");
    unsigned int loaderId = CHDLoader::kINVALID_ID;
    auto walk = HDCloneWalk(path.c_str(), loaderId, renames, withChildren, typeReference, CHDLoader::kEXPORTED, nullptr);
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
