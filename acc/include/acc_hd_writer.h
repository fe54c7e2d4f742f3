#pragma once
// Writers: a format's factory decides whether it writes a path and creates and destroys the
// writers (which write a hierarchical file node by node).
// Plug-ins derive from both; the factory registry numbers the factories and gives every
// object back to the factory that made it.
#include <cstdint>
#include <string>
#include <vector>

#include "acc_export.h"
#include "acc_hd_node.h"
#include "core_expected.h"
#include "core_progress_info.h"

namespace tqcore {
class CProperties;
}

namespace tqacc {

class CImage2D;
class CHDWriter;
class CHDWriterRef;
template <typename TFactory, typename TObject>
class CHDFactoryRegistry;

class TQACC_API CHDWriterFactory {
 public:
  static constexpr uint32_t kINVALID_ID = 0;

  CHDWriterFactory();
  virtual ~CHDWriterFactory();
  CHDWriterFactory(const CHDWriterFactory&) = delete;
  CHDWriterFactory& operator=(const CHDWriterFactory&) = delete;

  // The format's name ("HDF5").
  virtual std::string name() = 0;
  // True when this factory's objects handle the file or folder at path.
  virtual bool accepts(const std::string& path) = 0;
  // A new object for the file named by "filename" ("filename-type" holds the caller's data
  // type), or null when none can be made.
  virtual CHDWriter* create(const tqcore::CProperties& properties) = 0;
  // Frees an object that this factory created.
  virtual void destroy(CHDWriter* writer) = 0;

  // The id the registry gave the factory (kINVALID_ID until it is added).
  uint32_t id() const { return m_id; }
  void setID(const uint32_t& id) { m_id = id; }

 private:
  uint32_t m_id = kINVALID_ID;
};

class TQACC_API CHDWriter {
 public:
  static constexpr uint32_t kINVALID_ID = 0;

  // State of the current write, kept in the progress record's stage word.
  enum Status : uint8_t { UNDEFINED = 0, INITIALIZED = 1, WRITING = 2, WRITTEN = 3, ERROR = 4 };
  // The kind of node asked of nextNode.
  enum NodeType : uint8_t { kATTRIBUTE = 0, kDATASET = 1, kDATASET_IMAGE2D = 2 };

  virtual ~CHDWriter();
  CHDWriter(const CHDWriter&) = delete;
  CHDWriter& operator=(const CHDWriter&) = delete;

  // The format's name.
  virtual std::string type() = 0;
  // Extensions written, each with its leading dot.
  virtual std::vector<std::string> supportedFileTypes();
  virtual std::vector<std::string> supportedDirTypes();
  // Forgets every node handed out or pushed, closes what is open; state INITIALIZED.
  virtual void initialize() = 0;
  // Cleared node records owned by the writer, valid until the next initialisation or the end
  // of a write: bound to a core buffer (attributes, datasets), to an image file or an image
  // (image datasets), or a group's.
  virtual SHierarchyDataNode& nextNode(NodeType type, uint64_t bufferId) = 0;
  virtual SHierarchyDataNode& nextNode(NodeType type, const std::string& imagePath) = 0;
  virtual SHierarchyDataNode& nextNode(NodeType type, const CImage2D& image) = 0;
  virtual SHierarchyDataNode& nextNode() = 0;
  // Lists the node under its path (a path already listed keeps its first node).
  virtual tqcore::CExpected<bool> pushNode(const SHierarchyDataNode& node) = 0;
  // Unlists the node at path (and, for a group or dataset with withChildren, the nodes under
  // it); false when no node has that path.
  virtual tqcore::CExpected<bool> removeNode(const std::string& path, bool withChildren) = 0;
  // Writes every listed node, parents first, then empties the list.
  virtual tqcore::CExpected<bool> write(const char* path) = 0;

  uint32_t id() const { return m_id; }
  void setID(const uint32_t& id) { m_id = id; }
  // A copy of the progress record; another thread may call it while a write runs (each field
  // is read on its own, so a copy may mix neighbouring moments).
  tqcore::CProgressInfo progressInfo() const;
  bool isLittleEndianByteOrder() const { return m_bLittleEndian; }
  // "UNDEFINED", "INITIALIZED", "WRITING", "WRITTEN", "ERROR"; "UNKNOWN" for any other value.
  static const char* StatusToString(Status status);

 protected:
  // pF is the creating factory; a null one is a bug report (the object then has none).
  explicit CHDWriter(CHDWriterFactory* pF);
  CHDWriterFactory* factory() const { return m_pFactory; }
  void setLittleEndianByteOrder(bool littleEndian) { m_bLittleEndian = littleEndian; }
  // The implementation's updates of the progress record (relaxed stores, read by progressInfo).
  void setProgressStatus(Status status);
  void setProgressTotal(uint64_t total);
  void setProgressDone(uint64_t done);

 private:
  // The registry hands the object back to factory().
  template <typename TFactory, typename TObject>
  friend class CHDFactoryRegistry;
  friend class CHDWriterRef;

  tqcore::CProgressInfo m_progress{};
  uint32_t m_id = kINVALID_ID;
  bool m_bLittleEndian = true;
  CHDWriterFactory* m_pFactory = nullptr;
};

}  // namespace tqacc
