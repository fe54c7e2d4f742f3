#pragma once
// The process-wide record of the running application: name, version, file names, quit and
// state marks, numeric tuning keys and the functions to run at process exit. Every operation
// is static; the record lives once per process inside the core library.
#include <cstdint>
#include <functional>
#include <string>
#include "core_export.h"

namespace tqcore {

class TQCORE_API CApp {
 public:
  static constexpr uint64_t kNUMERIC_KEYS = 1024;

  static std::string Name();
  static void SetName(const char* name);
  static std::string VersionString();
  static void SetVersionString(const std::string& version);
  static std::string ConfigurationFileName();
  static void SetConfigurationFileName(const char* name);  // null stores the empty text
  static std::string LogFileName();
  static void SetLogFileName(const char* name);

  static uint8_t ExitCode();
  static void SetExitCode(uint8_t code);
  static uint32_t ApplicationShallQuit();
  static void SetApplicationShallQuit(uint32_t quit);
  static uint32_t IsDegradedMode();
  static void SetDegradedMode(uint32_t mode);
  static bool IsMainThreadBlocked();
  static void SetMainThreadBlocked(bool blocked);
  static uint32_t TraceLevel();
  static void SetTraceLevel(uint32_t level);
  static uint64_t GetPropertiesPoolSize();
  static void SetPropertiesPoolSize(uint64_t size);
  static uint64_t GetUnixStackSize();
  static bool SetUnixStackSize(uint64_t size);
  // The platform the library was built for ("WIN64", "Unix" or "macOS").
  static std::string OperatingSystem();

  // Keys 0..1023; key 9 (1024) sizes the main-thread task queue, key 12 (64 MiB) the buffer
  // of a serialised property set. A key of 1024 or more is a bug report.
  static uint64_t GetNumericKey(uint64_t key_id);
  static void SetNumericKey(uint64_t key_id, uint64_t value);

  // Functions run once at process exit, in registration order; names need not be unique.
  static bool AtExitRegister(const std::string& name, const std::function<void()>& fn);
  static bool AtExitUnregister(const std::string& name);
};

}  // namespace tqcore
