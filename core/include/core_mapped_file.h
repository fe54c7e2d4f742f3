#pragma once
// A disk file with one view mapped into memory. The facade keeps the name and the state
// flags; the platform implementation does the system work and writes those flags.
#include <cstdint>
#include <functional>
#include "core_expected.h"
#include "core_export.h"

namespace tqcore {

class TQCORE_API CMappedFile {
 public:
  enum OpenMode : uint32_t { kOPEN_READ_ONLY = 0, kOPEN_READ_WRITE = 1 };
  // Called after each flushed chunk with its index, its start position and the total size.
  using ProgressFn = std::function<bool(uint32_t, uint64_t, void*)>;
  static constexpr uint64_t kFILENAME_SIZE = 1024;

  class Impl;

  CMappedFile();
  explicit CMappedFile(const char* pStrFilename);
  CMappedFile(CMappedFile&& other);
  CMappedFile& operator=(CMappedFile&& other);
  CMappedFile(const CMappedFile&) = delete;
  CMappedFile& operator=(const CMappedFile&) = delete;
  ~CMappedFile();

  void setFilename(const char* pStrFilename);
  CExpected<bool> open(OpenMode mode);
  // Permission bits of a new file; anything shared between processes or temporary is
  // created with kMODE_PRIVATE.
  static constexpr uint32_t kMODE_DEFAULT = 0644;
  static constexpr uint32_t kMODE_PRIVATE = 0600;

  // Creates the file new (never an existing one) at the given size, with the given
  // permission bits (less the process's umask).
  CExpected<bool> create(uint64_t szSize, uint32_t uMode = kMODE_DEFAULT);
  CExpected<void*> map(uint64_t szOffset, uint64_t szSize);
  CExpected<bool> unmap(void* pAddr, uint64_t szSize);
  CExpected<bool> flush(void* pAddr, uint64_t szSize, uint32_t uChunks, const ProgressFn& progress);
  void close();
  uint64_t offset() const;
  uint64_t size() const;

  uint64_t fileSize() const { return m_szFileSize; }
  const char* filename() const { return m_strFilename; }
  bool isOpen() const { return m_bOpen; }
  bool isMapped() const { return m_bMapped; }
  uint64_t pageSize() const { return m_szPageSize; }

 private:
  friend class Impl;
  void copyName(const char* pStrFilename);
  void takeOver(CMappedFile& other);

  Impl* m_pImpl;
  char m_strFilename[kFILENAME_SIZE];
  uint64_t m_szFileSize;
  bool m_bOpen;
  bool m_bMapped;
  uint64_t m_szPageSize;
  // The name given was longer than the field: opening or creating refuses it instead of
  // working on the cut name, which is another file.
  bool m_bNameTooLong = false;
};

}  // namespace tqcore
