#pragma once
// Tag sets: how the XML object loader (core_parser_object_loader.h) turns one kind of element
// into an object. A tag set creates the object when its element starts, stores the texts of
// its value elements into it, and hands it to its parent object when the element ends.
#include <functional>
#include <map>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>
#include "core_abort.h"
#include "core_export.h"
#include "core_memory.h"
#include "core_trace.h"
#include "core_type_name.h"
#include "core_type_system.h"

namespace tqcore {

class TQCORE_API CAbstractTagSet {
 public:
  // Attributes of a start event (valid only during the call), and the loader's own copy of a
  // value element's attributes.
  using EventAttributes = std::unordered_map<std::string, const char*>;
  using ValueAttributes = std::unordered_map<std::string, std::string>;

  CAbstractTagSet() = default;
  CAbstractTagSet(const CAbstractTagSet&) {}
  CAbstractTagSet& operator=(const CAbstractTagSet&) { return *this; }
  virtual ~CAbstractTagSet();

  // The element name the tag set stands for.
  virtual std::string tagName() const = 0;
  // The internal name of the object type it creates.
  virtual std::string typeName() const = 0;
  virtual std::string auxName() const = 0;
  // True for a child the tag set knows: a nested tag set or a value element.
  virtual bool accepts(const std::string& name) const = 0;
  virtual void runValue(void* pObject, const std::string& name, const ValueAttributes* pAttributes,
                        const std::string& value) = 0;
  // Hands the finished object to its parent (null for the root) and releases it.
  virtual void runClose(void* pObject, void* pParent) = 0;
  // The object for an element, made from its attributes; null without a creator.
  virtual void* runOpen(const EventAttributes* pAttributes) = 0;
  // Releases an object without handing it on (a load that stopped before its element ended).
  virtual void runDiscard(void* pObject) = 0;
};

// T the object type, P the parent's type (NIL for the root).
template <typename T, typename P>
class CTagSet : public CAbstractTagSet {
 public:
  // Builds a T in the memory handed to it (placement new).
  using Creator = std::function<void(void* pMemory, const EventAttributes& attributes)>;
  using Setter = std::function<void(T& object, const std::string& name, const ValueAttributes& attributes,
                                    const std::string& value)>;
  using Closer = std::function<void(T& object, P* pParent)>;

  CTagSet(const std::string& name, const std::string& aux) : m_strName(name), m_strAux(aux) {}

  // Configuration; each returns the tag set so that calls chain.
  CTagSet& accept(const std::string& child, const std::vector<std::string>& attributeNames = {}) {
    m_mChildren[child] = attributeNames;
    return *this;
  }
  CTagSet& creator(const Creator& fn) {
    m_creator = fn;
    return *this;
  }
  // A creator that default-constructs the T.
  CTagSet& defaultCreator() {
    return creator([](void* pMemory, const EventAttributes&) { new (pMemory) T(); });
  }
  CTagSet& setter(const Setter& fn) {
    m_setter = fn;
    return *this;
  }
  CTagSet& closer(const Closer& fn) {
    m_closer = fn;
    return *this;
  }

  std::string tagName() const override { return m_strName; }
  std::string typeName() const override { return GetTypeNameHelper<T>::GetTypeName(); }
  std::string auxName() const override { return m_strAux; }
  bool accepts(const std::string& name) const override { return m_mChildren.count(name) > 0; }

  void runValue(void* pObject, const std::string& name, const ValueAttributes* pAttributes,
                const std::string& value) override {
    static const ValueAttributes kNone;
    if (m_setter && nullptr != pObject) m_setter(*static_cast<T*>(pObject), name, pAttributes ? *pAttributes : kNone, value);
  }

  // The object is released whether or not a closer took its content: nothing else holds it.
  void runClose(void* pItem, void* pParent) override {
    TQ_TRACE_MODULE("core_parser_tag_set");
    TQ_TRACE_SCOPE_TEMPLATE("tqcore::CTagSet", "runClose");
    if (m_closer) {
      TQ_BUG_IF(nullptr == pItem, "Pointer is NULL");
      if (nullptr == pItem) return;
      m_closer(*static_cast<T*>(pItem), static_cast<P*>(pParent));
    }
    runDiscard(pItem);
  }

  void runDiscard(void* pItem) override {
    if (nullptr == pItem) return;
    static_cast<T*>(pItem)->~T();
    CMemory::Put(pItem);
  }

  void* runOpen(const EventAttributes* pAttributes) override {
    TQ_TRACE_MODULE("core_parser_tag_set");
    TQ_TRACE_SCOPE_TEMPLATE("tqcore::CTagSet", "runOpen");
    if (!m_creator) return nullptr;
    auto block = CMemory::Get(sizeof(T), alignof(T) > 8 ? alignof(T) : 0, ___ct, __LINE__);
    if (block.isError()) {
      ___ct.logE(nullptr, "%s", block.error().message());
      return nullptr;
    }
    static const EventAttributes kNone;
    m_creator(block.get(), pAttributes ? *pAttributes : kNone);
    return block.get();
  }

 private:
  std::string m_strName;
  std::string m_strAux;
  std::map<std::string, std::vector<std::string>> m_mChildren;
  Creator m_creator;
  Setter m_setter;
  Closer m_closer;
};

}  // namespace tqcore
