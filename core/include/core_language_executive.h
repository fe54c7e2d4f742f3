#pragma once
// Abstract base of the script-language executives: holds the loaded code, the file name, a
// property set for settings and a NIL mark, and runs code from a file or a text through the
// operations each language supplies.
#include <cstdint>
#include <string>
#include <vector>
#include "core_buffer.h"
#include "core_expected.h"
#include "core_export.h"

namespace tqcore {

class CProperties;

class TQCORE_API CLanguageExecutive {
 public:
  enum Status : uint8_t { kUNDEFINED = 0, kLOADING = 1, kREADY = 2, kRUNNING = 3, kWAITING = 4, kCRASHED = 5 };
  enum RunMode : uint8_t { kRUN_OWN_THREAD = 0, kRUN_MAIN_THREAD = 1 };

  CLanguageExecutive();
  virtual ~CLanguageExecutive();
  CLanguageExecutive(const CLanguageExecutive&) = delete;
  CLanguageExecutive& operator=(const CLanguageExecutive&) = delete;

  virtual std::string name() const = 0;
  virtual std::string type() const = 0;
  virtual Status status() const = 0;
  virtual void commandLineArgs(const std::vector<std::string>& args) = 0;
  virtual CExpected<uint64_t> run(RunMode mode) = 0;
  virtual CExpected<bool> waitFor(uint64_t run, bool poll) = 0;
  virtual void discardPending() = 0;
  virtual void stop() = 0;
  virtual bool isBusy() = 0;
  virtual CExpected<uint64_t> runFromFile(const std::string& filename, RunMode mode);
  virtual CExpected<uint64_t> runFromString(const std::string& code, RunMode mode);
  virtual CExpected<bool> loadFromFile(const std::string& filename);
  virtual CExpected<bool> load(const CBuffer& buffer);
  virtual void clearInternalBuffers();
  virtual void shutdown();

  static const char* StatusToString(Status status);
  bool isNIL() const;
  std::string filename() const;
  const CBuffer& codeBuffer() const;
  CProperties& properties();
  const CProperties& properties() const;

 protected:
  void setNIL(bool nil);
  void clearFilename();

 private:
  struct Impl;
  Impl* m_pImpl;
};

}  // namespace tqcore
