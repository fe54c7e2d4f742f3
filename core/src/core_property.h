#pragma once
// The binding of one property descriptor of an attached image to its value memory; made
// by the collection when it attaches an image, one per plain property.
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

}  // namespace tqcore
