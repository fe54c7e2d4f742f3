#pragma once
// tqacc::CHDWriterRef: the move-only handle that owns one writer, made by the first registered
// writer factory that accepts a path and given back to that factory when released.
#include <cstdint>
#include <future>
#include <string>
#include <vector>

#include "acc_export.h"
#include "acc_hd_writer.h"
#include "acc_hd_object_ref.h"
#include "core_expected.h"

namespace tqcore {
class CProperties;
}

namespace tqacc {

class CCSHDWriterFactoryRegistry;
extern template class TQACC_API CHDObjectRef<CHDWriter, CCSHDWriterFactoryRegistry>;

class TQACC_API CHDWriterRef : public CHDObjectRef<CHDWriter, CCSHDWriterFactoryRegistry> {
 public:
  CHDWriterRef() = default;
  CHDWriterRef(CHDWriterRef&&) noexcept = default;
  CHDWriterRef& operator=(CHDWriterRef&&) noexcept = default;

  // A handle on a new writer for the path; NIL (with a logged error) when no factory takes it.
  static CHDWriterRef Create(const char* pStrFSPath, const char* pStrDataType, const tqcore::CProperties& pro);

  uint32_t id() const;
  std::string type() const;
  std::vector<std::string> supportedFileTypes() const;
  std::vector<std::string> supportedDirTypes() const;
  bool isLittleEndianByteOrder() const;
  void setLittleEndianByteOrder(bool littleEndian);
  tqcore::CProgressInfo progressInfo() const;
  void initialize();

  // Forwarded to the writer; a NIL handle is the bug "Access to a NIL writer".
  SHierarchyDataNode& nextNode();
  SHierarchyDataNode& nextNode(CHDWriter::NodeType type, const CImage2D& image);
  SHierarchyDataNode& nextNode(CHDWriter::NodeType type, const std::string& imagePath);
  SHierarchyDataNode& nextNode(CHDWriter::NodeType type, uint64_t bufferId);
  tqcore::CExpected<bool> pushNode(const SHierarchyDataNode& node);
  tqcore::CExpected<bool> removeNode(const std::string& path, bool withChildren);
  tqcore::CExpected<bool> write(const char* path);
  // write on a worker thread ("AsyncWriter"); false when it failed (logged). The handle must
  // stay alive and in place, and only progressInfo be called on it, until the future is ready.
  std::future<bool> asyncWrite(const char* path);

 protected:
  explicit CHDWriterRef(CHDWriter* pW);
};

}  // namespace tqacc
