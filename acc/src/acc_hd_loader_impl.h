#pragma once
// The state of one loaded hierarchical file (tqacc::CHDLoader::Impl), shared by the loader's
// walk (acc_hd_loader.cpp) and its datasets (acc_hd_loader_datasets.cpp).
#include <cstring>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "acc_hd_loader.h"
#include "acc_hd_node_converter_ref.h"
#include "acc_impl_check.h"
#include "core_abort.h"
#include "core_properties.h"
#include "core_service_manager.h"
#include "core_trace.h"

namespace tqacc {

inline tqcore::CCoreServiceManager& HDServices() { return tqcore::CCoreServiceManager::GetInstance(); }

// The node's own path as stored, at most 511 characters even without a terminator.
inline std::string HDNodePath(const SHierarchyDataNode& node) {
  return std::string(node.strPath, strnlen(node.strPath, sizeof(node.strPath) - 1));
}

// A new temporary image file name "<folder>/<base>-<unique>.tgx" (see the datasets' source).
std::string HDTemporaryImageName(const char* base);

struct CHDLoader::Impl {
  uint32_t m_uiID = kINVALID_ID;
  Status m_eStatus = UNDEFINED;
  tqcore::CProperties m_propAttributes;
  std::vector<std::string> m_vecNodePaths;
  std::map<std::string, SHierarchyDataNode> m_mapPath2Node;
  std::map<std::string, std::pair<std::string, std::string>> m_mapPath2NodePathAndName;
  std::map<std::string, uint32_t> m_mapPath2ImageID;
  std::map<std::string, uint64_t> m_mapPath2BufferID;
  std::map<std::string, std::string> m_mapPath2PathImage;
  std::map<std::string, CHDNodeConverterRef> m_mapPath2NodeConverter;
  std::map<std::string, std::future<bool>> m_mapPath2Future;
  tqcore::CProperties m_propKeyMapper;
  tqcore::CProperties m_propNodeDesc;
  std::string m_strKeyMapperPath;
  std::string m_strNodeDescPath;
  std::string m_strFSPath;
  Stats m_stats;
  DatasetModeLoad m_eDatasetMode = static_cast<DatasetModeLoad>(0);
  std::unordered_set<std::string> m_setDatasets;
  std::unordered_set<std::string> m_setGroups;
  // Finished tasks whose image could not be had: counted as done, never processed again.
  std::unordered_set<std::string> m_setFailedTasks;
  // The dataset maps are reached by the deferred export from any caller's thread.
  mutable std::recursive_mutex m_datasetMutex;

  // State of one walk.
  std::string m_strOwnerPath;
  std::pair<std::string, std::string> m_lastPathAndName;

  tqcore::CExpected<bool> m_LoadAttribute(const SHierarchyDataNode& node, const std::string& fullPath);
  tqcore::CExpected<bool> m_setProperties(const std::string& fullPath, const SHierarchyDataNode& node);
  tqcore::CExpected<bool> m_LoadDataset(const char* pStrFSPath, const SHierarchyDataNode& node, DatasetModeLoad mode,
                                        const std::string& fullPath);
  tqcore::CExpected<bool> m_StartConversion(const char* pStrFSPath, const char* pStrNodePath,
                                            const std::string& fullPath, bool inMemory);
  tqcore::CProgressInfo m_MonitoringFuture(bool& ok);
  tqcore::CExpected<CImage2D> m_ExportDatasetSync(const char* pStrFSPath, const char* pStrDatasetPath);
  void m_WaitForTasks();
  void m_Clear();
  std::string m_FullPathOf(const tqcore::CCoreTrace& ___ct, const SHierarchyDataNode& node);
};

// Every operation that reaches the implementation checks it first.
#define TQACC_LOADER_NEEDS_IMPL(...) TQACC_NEEDS_IMPL(__VA_ARGS__)
#define TQACC_LOADER_NEEDS_PIMPL(...) TQACC_NEEDS_IMPL_MSG("Pointer to implementation is NULL", __VA_ARGS__)

}  // namespace tqacc
