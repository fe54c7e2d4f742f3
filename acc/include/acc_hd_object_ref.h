#pragma once
// tqacc::CHDObjectRef<TObject, TRegistry>: the move-only owning handle that the three
// hierarchical-data plug-in families (inspectors, node converters, writers) share. It holds one
// object made by a factory of the family's registry, or nothing (NIL), and gives the object back
// to that factory, through the registry, when it is released, moved over or destroyed.
// The members are compiled once, in each family's handle source.
#include "acc_export.h"

namespace tqacc {

template <typename TObject, typename TRegistry>
class TQACC_API CHDObjectRef {
 public:
  CHDObjectRef(const CHDObjectRef&) = delete;
  CHDObjectRef& operator=(const CHDObjectRef&) = delete;

  bool isNIL() const { return nullptr == m_pObject; }

 protected:
  CHDObjectRef() = default;
  explicit CHDObjectRef(TObject* pObject) : m_pObject(pObject) {}
  CHDObjectRef(CHDObjectRef&& oth) noexcept : m_pObject(oth.m_pObject) { oth.m_pObject = nullptr; }
  // Releases its own object first; the source is NIL afterwards.
  CHDObjectRef& operator=(CHDObjectRef&& oth) noexcept;
  ~CHDObjectRef();
  // Gives the object back to its factory; NIL afterwards (nothing happens when NIL).
  void release();

  TObject* m_pObject = nullptr;
};

}  // namespace tqacc
