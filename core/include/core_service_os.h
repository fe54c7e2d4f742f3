#pragma once
// Operating-system service: files, folders, directory iteration, environment, user, host,
// console size, unique names and child processes. Platform calls live in the private Impl.
// Paths given by callers may use "\" as well as "/"; paths built here use "/".
#include <cstdint>
#include <functional>
#include <string>
#include <vector>
#include "core_expected.h"
#include "core_export.h"
#include "core_service.h"

namespace tqcore {

class CHeapBuffer;
class CProperties;
class CUnsafeBufferWriter;
class CUnsafeBufferReader;

class TQCORE_API CCSOperatingSystem : public CCoreService {
 public:
  struct DirectoryItem {
    char cName[1024];
    bool bIsFile;
    bool bIsDirectory;
  };
  struct FileInfo {
    uint64_t u64CreationTS;
    uint64_t u64AccessTS;
    uint64_t u64UpdateTS;
    uint64_t u64Size;
    bool bIsExecutable;
  };
  // Marker at the start of a directory handle's state record ("JDIR" in memory order).
  static constexpr uint32_t kDIRECTORY_MARKER = 0x5249444A;
  // Exit code reported while a child still runs.
  static constexpr uint64_t kSTILL_ACTIVE = 259;

  CCSOperatingSystem();
  ~CCSOperatingSystem() override;
  CCSOperatingSystem(const CCSOperatingSystem&) = delete;
  CCSOperatingSystem& operator=(const CCSOperatingSystem&) = delete;

  static const char* Type() { return "tqcore::CCSOperatingSystem"; }
  const char* type() const override { return Type(); }

  virtual CExpected<bool> stdinMakeNonBlocking();
  virtual CExpected<bool> createDirectory(const char* path);
  virtual CExpected<bool> removeEmptyDirectory(const char* path);
  virtual CExpected<bool> removeFile(const char* path);
  // Removes the folder and everything in it; a symbolic link inside is removed as a link,
  // never followed.
  virtual CExpected<bool> removeDir(const char* path);
  // True for an existing file or folder, else an error (never false).
  virtual CExpected<bool> fileExists(const char* path);
  // True for an existing folder, else an error (never false).
  virtual CExpected<bool> directoryExists(const char* path);
  virtual CExpected<bool> listDirContentByFileType(const char* folder, const char* fileType,
                                                   std::vector<std::string>& out);
  virtual CExpected<bool> directoryOpen(CHeapBuffer& handle, const char* path);
  virtual CExpected<bool> directoryNextItem(CHeapBuffer& handle, DirectoryItem& item);
  virtual CExpected<bool> directoryClose(CHeapBuffer& handle);
  // The console size; 80 x 24 (or COLUMNS x LINES) when standard output is no terminal.
  virtual CExpected<bool> terminalWindowSize(int& columns, int& rows);
  virtual std::string hostname() const;
  virtual std::string workingDirectory() const;
  virtual std::string homeDirectory() const;
  virtual CExpected<bool> userInfo(CProperties& out) const;
  virtual CExpected<bool> fileInfo(const std::string& path, FileInfo& out) const;
  // The variable's value; empty when unset or longer than 65535 characters.
  virtual std::string env(const std::string& name) const;

  static std::string Env(const std::string& name);
  static uint64_t GetPID();
  // The calling thread's 32-bit operating-system id and its 64-bit FNV-1a hash (the thread
  // number of log records and named threads).
  static uint32_t GetCurrentThreadId();
  static uint64_t GetCurrentThreadIdAsNumber();
  static uint64_t ThreadIdAsNumber(uint32_t tid);
  // Appends folder/name for every entry whose name contains a match of the ECMAScript pattern.
  static CExpected<uint64_t> GetFilesMatching(const std::string& folder, const std::string& pattern,
                                              std::vector<std::string>& out);
  // Tolerant removal: a missing path is nothing to do; always true.
  static CExpected<bool> RemoveDir(const char* path);
  static CExpected<bool> RemoveFile(const char* path);
  // prefix-<pid, 16 hex digits>-<session id, 16 hex digits>; nothing is created.
  static std::string UniqueFileName(const std::string& prefix);
  static std::string UniqueFolderName(const std::string& prefix);

  // Child processes. The command line is cut into words (blanks separate words; '...'
  // keeps its text as written; "..." keeps its text with \" and \\ as escapes; outside
  // quotes a backslash escapes the next character) and the first word is the program,
  // searched in PATH; no shell ever sees it. The result is the exit code, 128 + the signal
  // number for a child ended by a signal.
  using StartedFn = std::function<void(uint64_t)>;
  using ProduceInputFn = std::function<CExpected<uint64_t>(CUnsafeBufferWriter&)>;
  using ConsumeOutputFn = std::function<CExpected<uint64_t>(CUnsafeBufferReader&)>;
  static CExpected<uint64_t> RunProcess(const std::string& commandLine, CUnsafeBufferWriter& output,
                                        const StartedFn& onStarted);
  static CExpected<uint64_t> RunProcessEx(const std::string& commandLine, const ProduceInputFn& produceInput,
                                          const ConsumeOutputFn& consumeOutput, const StartedFn& onStarted);
  // Kills (SIGKILL) a child that this process started and has not reaped yet; any other id
  // is refused.
  static CExpected<bool> TryKillProcess(uint64_t processId);
  // The words a command line is cut into (see above).
  static std::vector<std::string> SplitCommandLine(const std::string& commandLine);

  class Impl;

 private:
  Impl* m_pImpl;
};

}  // namespace tqcore
