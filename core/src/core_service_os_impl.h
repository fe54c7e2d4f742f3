#pragma once
// Platform side of CCSOperatingSystem (private to the core library).
#include <string>
#include "core_buffer_reader.h"
#include "core_buffer_writer.h"
#include "core_service_os.h"
#include "core_trace.h"

namespace tqcore {

class CCSOperatingSystem::Impl {
 public:
  static Impl* Create(CCSOperatingSystem* pObject);
  static void Dispose(Impl* pImpl);

  explicit Impl(CCSOperatingSystem* pObject);
  Impl& operator=(const Impl& other) {
    m_pObject = other.m_pObject;
    return *this;
  }

  CExpected<bool> stdinMakeNonBlocking();
  CExpected<bool> createDirectory(const char* path);
  CExpected<bool> removeEmptyDirectory(const char* path);
  CExpected<bool> removeFile(const char* path);
  CExpected<bool> removeDir(const char* path);
  CExpected<bool> fileExists(const char* path);
  CExpected<bool> directoryExists(const char* path);
  CExpected<bool> listDirContentByFileType(const char* folder, const char* fileType, std::vector<std::string>& out);
  CExpected<bool> directoryOpen(CHeapBuffer& handle, const char* path);
  CExpected<bool> directoryNextItem(CHeapBuffer& handle, DirectoryItem& item);
  CExpected<bool> directoryClose(CHeapBuffer& handle);
  CExpected<bool> terminalWindowSize(int& columns, int& rows);
  std::string hostname() const;
  std::string workingDirectory() const;
  std::string homeDirectory() const;
  CExpected<bool> userInfo(CProperties& out) const;
  CExpected<bool> fileInfo(const std::string& path, FileInfo& out) const;

  // Child processes; errors carry the caller's scope (the service's module and function).
  static CExpected<uint64_t> RunProcess(const CCoreTrace& scope, const std::string& commandLine,
                                        CUnsafeBufferWriter& output, const StartedFn& onStarted);
  static CExpected<uint64_t> RunProcessEx(const CCoreTrace& scope, const std::string& commandLine,
                                          const ProduceInputFn& produceInput, const ConsumeOutputFn& consumeOutput,
                                          const StartedFn& onStarted);
  static CExpected<bool> TryKillProcess(const CCoreTrace& scope, uint64_t processId);

 private:
  CCSOperatingSystem* m_pObject;
};

// Paths from callers and files: every "\" becomes "/".
std::string NormalizePath(const char* path);

}  // namespace tqcore
