#pragma once
// Keeps the list of temporary files this process scheduled, records it in the exchange store
// (region "remover", one item per process named by its id) so that it outlives the process,
// and deletes the files when asked.
//
// remove() deletes this process's files and the files recorded by processes that have ended;
// records of running processes are left to their owners. Only regular files are deleted,
// never through a link, and a file named by another process's record only when it lies in
// this installation's temporary folders (working_dir, system.tmp). A record whose files are
// all gone is deleted. Without a registered exchange store both operations work on the
// in-process list alone.
#include <chrono>
#include <cstdint>
#include <string>
#include "core_export.h"
#include "core_service.h"

namespace tqcore {

class TQCORE_API CCSTemporaryFileRemover : public CCoreService {
 public:
  // A record write the store refuses is tried this often, with this pause in between.
  static constexpr uint32_t kWRITE_ATTEMPTS = 10;
  static constexpr std::chrono::milliseconds kWRITE_PAUSE{1000};
  // Region of the per-process records.
  static constexpr const char* kREGION = "remover";

  CCSTemporaryFileRemover();
  ~CCSTemporaryFileRemover() override;
  CCSTemporaryFileRemover(const CCSTemporaryFileRemover&) = delete;
  CCSTemporaryFileRemover& operator=(const CCSTemporaryFileRemover&) = delete;

  static const char* Type() { return "tqcore::CCSTemporaryFileRemover"; }
  const char* type() const override { return Type(); }

  // Appends the path and rewrites this process's record; an empty path does nothing.
  virtual void schedule(const std::string& path);
  // Deletes the scheduled files and those of ended processes' records; empties the list.
  virtual void remove();

  // Lowers the write retries (tests).
  void setWriteRetries(uint32_t attempts, std::chrono::milliseconds pause);

 private:
  struct Impl;
  Impl* m_pImpl;
};

}  // namespace tqcore
