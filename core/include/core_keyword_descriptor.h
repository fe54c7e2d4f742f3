#pragma once
// The slots of one scripting keyword: ordered lists of inputs, outputs and steps, each entry
// six texts (name, type, description, then three free texts).
#include <string>
#include <tuple>
#include <vector>
#include "core_export.h"

namespace tqcore {

class TQCORE_API CKeywordDescriptor {
 public:
  using Entry = std::tuple<std::string, std::string, std::string, std::string, std::string, std::string>;

  CKeywordDescriptor();
  CKeywordDescriptor(const CKeywordDescriptor& oth);
  CKeywordDescriptor(CKeywordDescriptor&& oth) noexcept;
  CKeywordDescriptor& operator=(const CKeywordDescriptor& oth);
  CKeywordDescriptor& operator=(CKeywordDescriptor&& oth) noexcept;
  ~CKeywordDescriptor();

  void defineInput(const std::string& name, std::string type, const std::string& description,
                   const std::string& field4, const std::string& field5, const std::string& field6);
  void defineOutput(const std::string& name, std::string type, const std::string& description,
                    const std::string& field4, const std::string& field5, const std::string& field6);
  // Append one tuple per entry, in list order; the vector is not emptied first.
  void inputs(std::vector<Entry>& out) const;
  void outputs(std::vector<Entry>& out) const;

 private:
  struct Impl;
  Impl* m_pImpl = nullptr;
};

}  // namespace tqcore
