#include "acc_service_scripting_engine.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "core_abort.h"
#include "core_strings.h"
#include "core_trace.h"

TQ_TRACE_MODULE("acc_service_scripting_engine");

namespace tqacc {

// All state lives in the script base; the record exists so that later state has a place
// that does not change the class's layout.
struct CCSScriptingEngine::Impl {};

CCSScriptingEngine::CCSScriptingEngine() {
  TQ_TRACE_SCOPE("tqacc::CCSScriptingEngine::CCSScriptingEngine");
  m_pImpl = new (std::nothrow) Impl();
  TQ_BUG_IF(nullptr == m_pImpl, "Could not allocate IMPL");
  keywordRegisterAnalyzers();
  keywordRegisterBuffers();
  keywordRegisterFastlets();
  keywordRegisterHD();
  keywordRegisterImage2D();
  keywordRegisterProperties();
  keywordRegisterHelp();
}

CCSScriptingEngine::~CCSScriptingEngine() {
  TQ_TRACE_SCOPE("tqacc::CCSScriptingEngine::~CCSScriptingEngine");
  reset();
  removeAllKeywords();
  delete m_pImpl;
  m_pImpl = nullptr;
}

void CCSScriptingEngine::optimize() { TQ_TRACE_SCOPE("tqacc::CCSScriptingEngine::optimize"); }

tqcore::CExpected<uint64_t> CCSScriptingEngine::load(const char* data, uint64_t size) {
  TQ_TRACE_SCOPE("tqacc::CCSScriptingEngine::load");
  if (nullptr == data) return TQ_ERROR("No data to process");
  if (0 == size) return TQ_ERROR("Data size is 0");
  // The text ends at its first 0 byte or after size bytes: nothing past either is read.
  const void* nul = std::memchr(data, '\0', static_cast<size_t>(size));
  const size_t length = nullptr == nul ? static_cast<size_t>(size) : static_cast<size_t>(static_cast<const char*>(nul) - data);
  const std::vector<std::string> lines = tqcore::split(std::string(data, length), "\n");
  if (lines.empty()) return TQ_ERROR("Nothing to run");
  uint64_t lineIndex = 0;
  for (const std::string& line : lines) {
    std::vector<std::string> words = tqcore::split(line, " ");
    if (words.empty()) return TQ_ERROR("Invalid statement");
    Item item;
    item.strKeyword = tqcore::trim(words.front());
    if (!item.strKeyword.empty() && '#' != item.strKeyword.front()) {
      item.szPosition = lineIndex;
      item.vArguments.reserve(words.size() - 1);
      for (size_t i = 1; i < words.size(); ++i) item.vArguments.push_back(tqcore::trim(words[i]));
      push(item);
    }
    ++lineIndex;
  }
  return lineIndex;
}

}  // namespace tqacc
