#pragma once
// A byte buffer over the mapped view of a file: created new, or an existing file opened
// for reading (read-only buffer) or for reading and writing.
#include <cstdint>
#include "core_buffer.h"
#include "core_expected.h"
#include "core_export.h"
#include "core_mapped_file.h"

namespace tqcore {

class TQCORE_API CDiskBuffer : public CBuffer {
 public:
  enum Flags : uint32_t { kDISK_CREATE = 0, kDISK_OPEN_READ_ONLY = 1, kDISK_OPEN_READ_WRITE = 2 };

  CDiskBuffer() = default;
  // Activates as asked; a failed read-write open falls back to a read-only open. A buffer
  // that could not be activated stays NIL (callers test isNIL()).
  CDiskBuffer(const char* pStrFilename, Flags flags, uint64_t offset, uint64_t size);
  CDiskBuffer(CDiskBuffer&& oth) noexcept;
  CDiskBuffer& operator=(CDiskBuffer&& oth);
  CDiskBuffer(const CDiskBuffer&) = delete;
  CDiskBuffer& operator=(const CDiskBuffer&) = delete;
  ~CDiskBuffer() override;

  BufferType type() const override { return kBUFFER_DISK; }
  bool isReady() const override { return !isNIL(); }
  // Writes the mapped view back to the file.
  bool synchronize() override;

  // Attaches the buffer to a file (size 0: the view reaches the end of the file); a null
  // name detaches it. uMode gives the permission bits of a file that kDISK_CREATE makes.
  CExpected<bool> activate(const char* pStrFilename, Flags flags, uint64_t offset, uint64_t size,
                           uint32_t uMode = CMappedFile::kMODE_DEFAULT);
  void sync();
  const char* filename() const { return m_file.filename(); }
  uint64_t offset();
  uint64_t size();

 private:
  void* m_pView = nullptr;
  CMappedFile m_file;
};

}  // namespace tqcore
