#pragma once
// A temporary file's name, registered with the process's temporary-file remover as soon as
// the object is made. With kREMOVE_ON_DESTRUCTION the object deletes the file when it is
// destroyed; otherwise the remover deletes it, normally at the executable's shutdown.
#include <cstdint>
#include <string>
#include "core_expected.h"
#include "core_export.h"

namespace tqcore {

class TQCORE_API CTemporaryFile {
 public:
  enum RemoveMode : uint32_t { kREMOVE_ON_DESTRUCTION = 0, kREMOVE_AT_EXIT = 1 };
  enum AutomaticMode : uint32_t { kUNIQUE_IN_TEMPORARY_FOLDER = 0 };

  // No name, mode 0; nothing is scheduled.
  CTemporaryFile();
  // Records the name and schedules it; an empty name leaves the object empty.
  CTemporaryFile(const std::string& fileName, RemoveMode mode);
  // A unique name in the temporary folder (working_dir, else system.tmp, else "."):
  // <folder>/data-<unique part><suffix>; scheduled like a given name.
  CTemporaryFile(AutomaticMode automatic, const std::string& suffix, RemoveMode mode);
  CTemporaryFile(const CTemporaryFile& other);
  CTemporaryFile(CTemporaryFile&& other) noexcept;
  CTemporaryFile& operator=(const CTemporaryFile& other);
  CTemporaryFile& operator=(CTemporaryFile&& other) noexcept;
  ~CTemporaryFile();

  const std::string& filename() const;
  // Creates the named file for writing, private to the user (0600), refusing a file or a
  // link already there; the open descriptor, which the caller closes.
  CExpected<int> createExclusive() const;

 private:
  struct Impl;
  Impl* m_pImpl;
};

}  // namespace tqcore
