#pragma once
// tqacc::CHDScriptableWriter: writes hierarchical files from a line script (create_file,
// add_group, add_attribute, add_dataset, clone_*, discard_*, write_file ...), one statement per
// step of the script base. Producers load the text through the base's load(CBuffer) and call
// executeOneStep() until an error or isTerminated().
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "acc_export.h"
#include "acc_hd_loader.h"
#include "core_expected.h"
#include "core_script_abstract.h"

namespace tqcore {
class CProperties;
struct CProgressInfo;
}  // namespace tqcore

namespace tqacc {

// The value texts of add_attribute's DEFAULT and EMPTY kinds for a type name ("float32" ...
// "string"); empty for a name that is not a type of the scripts.
TQACC_API std::string HDTypeDefaultText(const std::string& type);
TQACC_API std::string HDTypeEmptyText(const std::string& type);

class TQACC_API CHDScriptableWriter : public tqcore::CAbstractScript {
 public:
  // How statements made from a file refer to its data (every valid value has bit 0 set).
  enum TypeReference : uint8_t { kEMPTY = 1, kMAPPED = 3, kID = 5, kDEFAULT = 7 };
  using ProgressFn = std::function<bool(const tqcore::CProgressInfo&)>;
  struct Impl;

  CHDScriptableWriter();
  ~CHDScriptableWriter() override;
  CHDScriptableWriter(const CHDScriptableWriter&) = delete;
  CHDScriptableWriter& operator=(const CHDScriptableWriter&) = delete;

  // Registers the fifteen keywords with their help texts (a second call changes nothing).
  void setupCommands();
  // Replaces the parameters: each text property's name (e.g. "${outFilePath}") by its value.
  void setParameters(const tqcore::CProperties& parameters);
  // Drops the open file unwritten and releases the loaders and buffers the script made; the
  // script items and the parameters stay.
  void clear();
  void monitor();
  using tqcore::CAbstractScript::load;

  // The add_group / add_dataset / add_attribute statements that rebuild the selected nodes of
  // a file (renames: source path -> target path, "" keeps it; empty selects everything).
  // loaderId receives the id of a loader this call loaded (0 when the file was loaded before).
  static tqcore::CExpected<std::vector<Item>> ScriptItemsFromHDFiles(const char* filePath, unsigned int& loaderId,
                                                                     std::map<std::string, std::string> renames,
                                                                     bool withChildren, TypeReference typeReference,
                                                                     CHDLoader::DatasetModeLoad datasetMode,
                                                                     const ProgressFn& progress);

 protected:
  // Parses the text (up to size bytes or its first zero byte) into statements.
  tqcore::CExpected<uint64_t> load(const char* data, uint64_t size) override;

 private:
  Impl* m_pImpl = nullptr;
};

}  // namespace tqacc
