#pragma once
// Platform side of CMappedFile (private to the core library).
#include <cstdint>
#include "core_mapped_file.h"

namespace tqcore {

class CMappedFile::Impl {
 public:
  static Impl* Create(CMappedFile* pObject);
  static void Dispose(Impl* pImpl);

  explicit Impl(CMappedFile* pObject);
  void setObject(CMappedFile* pObject) { m_pObject = pObject; }

  CExpected<bool> open(CMappedFile::OpenMode mode);
  CExpected<bool> create(uint64_t szSize, uint32_t uMode);
  CExpected<void*> map(uint64_t szOffset, uint64_t szSize);
  CExpected<bool> unmap(void* pAddr, uint64_t szSize);
  CExpected<bool> flush(void* pAddr, uint64_t szSize, uint32_t uChunks, const CMappedFile::ProgressFn& progress);
  void close();
  uint64_t offset() const { return m_szViewOffset; }
  uint64_t size() const { return m_szViewSize; }

 private:
  bool syncRange(uint8_t* pStart, uint64_t szLength);
  void dropView();

  CMappedFile* m_pObject;
  int m_fd = -1;
  CMappedFile::OpenMode m_mode = CMappedFile::kOPEN_READ_ONLY;
  uint64_t m_szViewOffset = 0;
  void* m_pMappedAddr = nullptr;
  uint64_t m_szViewSize = 0;
};

}  // namespace tqcore
