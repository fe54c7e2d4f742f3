#pragma once
// The base class of every dataflow-graph node: identity, pins (with the two trigger pins every
// node has), the control, data and globals property sets, status and change notification.
#include <cstdint>
#include <string>
#include <vector>

#include "core_expected.h"
#include "core_properties.h"
#include "stream_export.h"

namespace tqstream {

class CGraph;
class CGraphContext;
namespace detail {
struct SNodeAccess;
}

class TQSTREAM_API CGraphNodeAbstract {
 public:
  using ID = uint32_t;
  static constexpr ID kINVALID_ID = 0xFFFFFFFFu;

  enum Status : uint8_t { UNDEFINED = 0, READY = 1, RUNNING = 2, ERROR = 255 };

  struct TQSTREAM_API Pin {
    uint8_t btDir = 0;  // 'I', 'O' or 0
    std::string strName;
    std::string strType;  // public core type name of the carried value
    bool bConnected = false;
    bool bSingleLink = false;
    int32_t iConnections = 0;
    bool bTrigger = false;

    bool isInput() const { return 'I' == btDir; }
    bool isOutput() const { return 'O' == btDir; }
    bool isTrigger() const { return bTrigger; }
    bool isNIL() const { return 0 == btDir || strName.empty() || strType.empty(); }
    // Counts one connection more (true) or less (false); connected while the count is above 0.
    void setConnected(bool b);
  };

  class TQSTREAM_API ChangeConsumer {
   public:
    virtual ~ChangeConsumer();
    virtual void onChange(const std::string& what) = 0;
  };

  CGraphNodeAbstract();
  CGraphNodeAbstract(const CGraphNodeAbstract& other);
  CGraphNodeAbstract& operator=(const CGraphNodeAbstract& other);
  CGraphNodeAbstract(CGraphNodeAbstract&& other) noexcept;
  CGraphNodeAbstract& operator=(CGraphNodeAbstract&& other) noexcept;
  virtual ~CGraphNodeAbstract();

  virtual std::string type() const = 0;
  virtual void changed(ChangeConsumer& consumer);
  virtual bool isBeingDestroyed() const;
  virtual tqcore::CExpected<uint64_t> runNode(CGraphContext& ctx) = 0;

  ID id() const;
  std::string name() const;
  void setName(const std::string& name);
  bool isNIL() const;

  tqcore::CProperties& control();
  const tqcore::CProperties& control() const;
  tqcore::CProperties& data();
  const tqcore::CProperties& data() const;
  tqcore::CProperties& globals();
  const tqcore::CProperties& globals() const;

  tqcore::CExpected<uint64_t> pinAdd(const std::vector<Pin>& pins);
  tqcore::CExpected<uint64_t> pinRemove(const std::vector<std::string>& names, unsigned char dir);
  void pinRemoveAll(unsigned char dir);
  Pin& pinGet(const std::string& name, unsigned char dir);
  const Pin& pinGet(const std::string& name, unsigned char dir) const;
  void pinSetConnected(const std::string& name, unsigned char dir, bool connected);
  const std::vector<Pin>& iPins() const;
  const std::vector<Pin>& oPins() const;
  bool isAnyPinConnected() const;
  bool isIPinVisible(const std::string& name) const;
  bool isOPinVisible(const std::string& name) const;
  static std::string GetNameTriggerIn();
  static std::string GetNameTriggerOut();

  void reset();
  void update();
  Status status() const;
  static const char* StatusToString(Status status);
  uint64_t triggeredCount() const;

  // Runs the node under the trigger rule; all ones asks the graph to end the run.
  tqcore::CExpected<uint64_t> run(CGraphContext& ctx);

 protected:
  virtual void updateNode() = 0;
  virtual void resetNode() = 0;
  virtual CGraphNodeAbstract* clone(const std::string& name, const tqcore::CProperties& properties) const = 0;
  virtual void markAsChanged();

  void setID(ID id);
  std::string uniqueTag() const;
  void setUniqueTag(const std::string& tag);
  void setNIL(bool nil);
  void setStatus(Status status);
  int32_t incRefCount(CGraph& graph);
  int32_t decRefCount(CGraph& graph);
  int32_t refCount() const;

  // Defaults written by a kind's constructor with its type name.
  void m_SetDefaultsForControl(const std::string& type);
  void m_SetDefaultsForData(const std::string& type);
  void m_SetDefaultsForGlobals(const std::string& type);

 private:
  friend class CGraph;
  friend struct detail::SNodeAccess;
  struct Impl;
  Impl* m_pImpl;
};

// What every lookup answers when it finds nothing.
class TQSTREAM_API CGraphNodeNIL : public CGraphNodeAbstract {
 public:
  CGraphNodeNIL();
  CGraphNodeNIL(const CGraphNodeNIL& other) = default;
  CGraphNodeNIL& operator=(const CGraphNodeNIL& other) = default;
  ~CGraphNodeNIL() override;

  std::string type() const override;
  tqcore::CExpected<uint64_t> runNode(CGraphContext& ctx) override;
  static CGraphNodeNIL& Get();

 protected:
  void updateNode() override;
  void resetNode() override;
  CGraphNodeAbstract* clone(const std::string& name, const tqcore::CProperties& properties) const override;
};

}  // namespace tqstream
