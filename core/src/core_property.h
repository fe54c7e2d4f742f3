#pragma once
// The binding of one property descriptor of an attached image to its value memory; made
// by the collection when it attaches an image, one per plain property.
#include <cstdarg>
#include <string>

#include "core_property_abstract.h"

namespace tqcore {

class CPropertyCollection;

class CPropertyBinding : public CAbstractProperty {
 public:
  CPropertyBinding(const CPropertyCollectionTypes::CPD* pDescriptor, void* pValue, CPropertyCollection* pOwner,
                   const std::string& path);

  bool isBinding() const override { return true; }
  bool isArray() const override;
  void* address() override { return m_pValue; }
  const void* address() const override { return m_pValue; }
  const CPropertyCollectionTypes::CPD* descriptor() const override { return m_pPD; }
  const std::string& path() const { return m_path; }
  CPropertyCollection* owner() const { return m_pOwner; }

 private:
  const CPropertyCollectionTypes::CPD* m_pPD;
  void* m_pValue;
  CPropertyCollection* m_pOwner;
  std::string m_path;
};

namespace detail {

// The optional arguments of the collections' stringOf: an integer option, then a separator.
struct SStringOfOptions {
  unsigned int number = 0;
  const char* separator = ", ";
};
inline SStringOfOptions StringOfOptions(int count, va_list args) {
  SStringOfOptions options;
  if (count >= 1) options.number = va_arg(args, unsigned int);
  if (count >= 2) options.separator = va_arg(args, const char*);
  return options;
}

}  // namespace detail
}  // namespace tqcore
