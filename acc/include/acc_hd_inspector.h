#pragma once
// Inspectors: a format's factory decides whether it reads a path and creates and destroys
// the inspectors (readers of a file's groups, datasets and attributes).
// Plug-ins derive from both; the factory registry numbers the factories and gives every
// object back to the factory that made it.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "acc_export.h"
#include "acc_hd_node.h"
#include "core_expected.h"

namespace tqcore {
class CProperties;
}

namespace tqacc {

class CHDInspector;
template <typename TFactory, typename TObject>
class CHDFactoryRegistry;

class TQACC_API CHDInspectorFactory {
 public:
  static constexpr uint32_t kINVALID_ID = 0;

  CHDInspectorFactory();
  virtual ~CHDInspectorFactory();
  CHDInspectorFactory(const CHDInspectorFactory&) = delete;
  CHDInspectorFactory& operator=(const CHDInspectorFactory&) = delete;

  // The format's name ("HDF5").
  virtual std::string name() = 0;
  // True when this factory's objects handle the file or folder at path.
  virtual bool accepts(const std::string& path) = 0;
  // A new object for the file named by "filename" ("filename-type" holds the caller's data
  // type), or null when none can be made.
  virtual CHDInspector* create(const tqcore::CProperties& properties) = 0;
  // Frees an object that this factory created.
  virtual void destroy(CHDInspector* inspector) = 0;

  // The id the registry gave the factory (kINVALID_ID until it is added).
  uint32_t id() const { return m_id; }
  void setID(const uint32_t& id) { m_id = id; }

 private:
  uint32_t m_id = kINVALID_ID;
};

class TQACC_API CHDInspector {
 public:
  static constexpr uint32_t kINVALID_ID = 0;

  virtual ~CHDInspector();
  CHDInspector(const CHDInspector&) = delete;
  CHDInspector& operator=(const CHDInspector&) = delete;

  // The format's name.
  virtual std::string type() = 0;
  virtual std::vector<std::string> supportedFileTypes();
  virtual std::vector<std::string> supportedDirTypes();
  // Opens the file or folder at path and calls callback once per node, on this thread: a group
  // or dataset, then at once its attributes (named by their own names); the record and its
  // pValue are valid only during the call. The callback's answer does not stop the walk.
  virtual tqcore::CExpected<bool> inspect(const char* path,
                                          const std::function<bool(const SHierarchyDataNode&)>& callback) = 0;

  uint32_t id() const { return m_id; }
  void setID(const uint32_t& id) { m_id = id; }

 protected:
  // pF is the creating factory; a null one is a bug report (the object then has none).
  explicit CHDInspector(CHDInspectorFactory* pF);
  CHDInspectorFactory* factory() const { return m_pFactory; }

 private:
  // The registry hands the object back to factory().
  template <typename TFactory, typename TObject>
  friend class CHDFactoryRegistry;

  uint32_t m_id = kINVALID_ID;
  CHDInspectorFactory* m_pFactory = nullptr;
};

}  // namespace tqacc
