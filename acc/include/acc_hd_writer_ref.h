#pragma once
// tqacc::CHDWriterRef: the move-only handle that owns one writer, made by the first registered
// writer factory that accepts a path and given back to that factory when released.
#include <cstdint>
#include <future>
#include <string>
#include <vector>

#include "acc_export.h"
#include "acc_hd_writer.h"
#include "core_expected.h"

namespace tqcore {
class CProperties;
}

namespace tqacc {

class TQACC_API CHDWriterRef {
 public:
  CHDWriterRef() = default;
  CHDWriterRef(CHDWriterRef&& oth) noexcept;
  CHDWriterRef& operator=(CHDWriterRef&& oth) noexcept;
  CHDWriterRef(const CHDWriterRef&) = delete;
  CHDWriterRef& operator=(const CHDWriterRef&) = delete;
  ~CHDWriterRef();

  // A handle on a new writer for the path; NIL (with a logged error) when no factory takes it.
  static CHDWriterRef Create(const char* pStrFSPath, const char* pStrDataType, const tqcore::CProperties& pro);

  bool isNIL() const { return nullptr == m_pW; }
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
  void release();

 private:
  CHDWriter* m_pW = nullptr;
};

}  // namespace tqacc
