#pragma once
// Description of one scripting keyword: its inputs, outputs and steps, each entry six text
// fields, and their property form ("input.<name>" = the six fields joined by "|").
#include <string>
#include <tuple>
#include <vector>
#include "core_expected.h"
#include "core_export.h"

namespace tqcore {

class CProperties;

class TQCORE_API CKeywordDescriptor {
 public:
  using Entry = std::tuple<std::string, std::string, std::string, std::string, std::string, std::string>;
  using Step = std::tuple<std::string, std::string>;

  CKeywordDescriptor();
  CKeywordDescriptor(const CKeywordDescriptor& other);
  CKeywordDescriptor(CKeywordDescriptor&& other) noexcept;
  ~CKeywordDescriptor();
  CKeywordDescriptor& operator=(const CKeywordDescriptor& other);
  CKeywordDescriptor& operator=(CKeywordDescriptor&& other) noexcept;

  void defineInput(const std::string& name, const std::string& type, const std::string& description,
                   const std::string& field4, const std::string& field5, const std::string& field6);
  void defineOutput(const std::string& name, const std::string& type, const std::string& description,
                    const std::string& field4, const std::string& field5, const std::string& field6);
  void defineStep(const std::string& name, const std::string& text);

  // Append to the vector (which is not emptied first), in list order.
  void inputs(std::vector<Entry>& out) const;
  void outputs(std::vector<Entry>& out) const;
  void steps(std::vector<Step>& out) const;

  void toProperties(CProperties& target) const;
  CExpected<bool> fromProperties(const CProperties& source);

 private:
  struct Impl;
  Impl* m_pImpl;
};

}  // namespace tqcore
