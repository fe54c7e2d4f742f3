#pragma once
// The state shared by every statement of the scripted writer and the statements themselves
// (acc_hd_scriptable_writer: language, files, help; _nodes: groups, attributes, datasets;
// _clone: cloning, discarding and the statements made from files).
#include <cstdint>
#include <deque>
#include <future>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "acc_hd_scriptable_writer.h"
#include "acc_hd_writer_ref.h"
#include "core_expected.h"

namespace tqacc {

using ScriptItem = tqcore::CAbstractScript::Item;

// 64-bit FNV-1a of the keyword's bytes: the keyword hash of the script items.
inline uint64_t HDKeywordHash(const std::string& keyword) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : keyword) {
    h ^= c;
    h *= 0x100000001b3ull;
  }
  return h;
}

// Largest rank of a node and largest element count a statement makes or binds.
constexpr int64_t kHDMaxRank = 64;
constexpr uint64_t kHDMaxElements = uint64_t{1} << 28;

// Steps a loaded script to its end; a statement that stays current (a write or clone on its
// own thread) is polled again after about 1 ms. The first step error is returned.
tqcore::CExpected<bool> HDRunScript(CHDScriptableWriter& writer);

// The tokens of one script line (quotes, empty tokens, "#EMPTY"), as statements see them.
std::vector<std::string> HDScriptTokens(const std::string& line);

struct SCloneResult {
  bool bSuccess = false;
  std::vector<ScriptItem> vItems;
  // The walk stopped at a node it could not rebuild (clone_attribute then uses its default).
  bool bNodeError = false;
};

struct SGroupIterator {
  std::string strPath;
  uint64_t uZeroPadding = 0;
  uint64_t uCount = 0;
  uint64_t uCurrent = 0;
};

// The walk behind ScriptItemsFromHDFiles: the items of the nodes before the first node that
// could not be rebuilt, and whether the walk stopped at one (its error).
struct SCloneWalk {
  std::vector<ScriptItem> items;
  bool nodeError = false;
  tqcore::CError error;
};
tqcore::CExpected<SCloneWalk> HDCloneWalk(const char* filePath, unsigned int& loaderId,
                                          const std::map<std::string, std::string>& renames, bool withChildren,
                                          CHDScriptableWriter::TypeReference reference,
                                          CHDLoader::DatasetModeLoad mode, const CHDScriptableWriter::ProgressFn& progress);

struct CHDScriptableWriter::Impl {
  std::string m_strFileName;
  std::future<SCloneResult> m_CloneFuture;
  std::future<bool> m_WriteFuture;
  CHDWriterRef m_Writer;
  bool m_bCloning = false;
  bool m_bClonedPending = false;
  bool m_bWriting = false;
  // After a failed write the file stays unwritten: every further write_file step repeats
  // the error instead of writing the (now empty) node list.
  bool m_bWriteFailed = false;
  std::map<std::string, std::string> m_Parameters;
  std::deque<ScriptItem> m_ClonedItems;
  std::set<uint32_t> m_LoaderIds;
  std::set<uint64_t> m_BufferIds;
  std::map<uint64_t, SGroupIterator> m_GroupIterators;

  using Result = tqcore::CExpected<bool>;

  // acc_hd_scriptable_writer.cpp
  void m_InitializeWriter();
  Result m_FillParametersOnScript(std::string& strLine) const;
  Result m_SplitLine(const std::string& strLine, std::vector<std::string>& vArgs) const;
  tqcore::CExpected<std::vector<std::string>> m_PrepareArguments(const std::vector<std::string>& vArgs) const;
  Result m_CreateOpenStatement(ScriptItem& item);
  Result m_WriteStatement(ScriptItem& item);
  Result m_HelpStatement(ScriptItem& item, tqcore::CAbstractScript& script);
  Result m_AddStatement(ScriptItem& item);

  // acc_hd_scriptable_writer_nodes.cpp
  tqcore::CExpected<std::string> m_FullPath(const std::string& strRelative) const;
  Result m_AddGroupStatement(ScriptItem& item);
  Result m_AddGIteratorStatement(ScriptItem& item);
  Result m_EndGIteratorStatement(ScriptItem& item);
  Result m_AddAttributeStatement(ScriptItem& item);
  tqcore::CExpected<uint64_t> m_BufferIdByParams(const SHierarchyDataNode& node, const std::vector<std::string>& params,
                                                 const std::string& kind, bool& bCreated);
  Result m_ParamsDefaultAttribute(const std::vector<std::string>& rest, std::vector<std::string>& defaultParams,
                                  std::string& defaultKind) const;
  tqcore::CExpected<uint64_t> m_BufferIdByValues(const std::string& type, const std::vector<std::string>& values);
  Result m_AddDatasetStatement(ScriptItem& item);
  Result m_PushDatasetByParams(const std::string& name, const std::vector<std::string>& params,
                               const std::string& type);

  // acc_hd_scriptable_writer_clone.cpp
  Result m_CloneStatement(ScriptItem& item);
  Result m_CloneCommand(ScriptItem& item);
  Result m_CloneFile(ScriptItem& item);
  Result m_CloneItem(ScriptItem& item, bool withChildren);
  std::future<SCloneResult> m_asyncClone(const char* filePath, std::map<std::string, std::string> renames,
                                         bool withChildren, TypeReference typeReference);
  tqcore::CExpected<ScriptItem> m_CloneAttributeDefault(ScriptItem& item);
  Result m_DiscardItem(ScriptItem& item, bool withChildren);
};

}  // namespace tqacc
