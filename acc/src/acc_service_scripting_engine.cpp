#include "acc_service_scripting_engine.h"

#include <string>

#include "core_trace.h"

TQ_TRACE_MODULE("acc_service_scripting_engine");

namespace tqacc {

namespace {
bool IsBlank(char c) { return ' ' == c || '\t' == c || '\r' == c; }
}  // namespace

CCSScriptingEngine::CCSScriptingEngine() { TQ_TRACE_SCOPE("tqacc::CCSScriptingEngine::CCSScriptingEngine"); }

CCSScriptingEngine::~CCSScriptingEngine() = default;

tqcore::CExpected<uint64_t> CCSScriptingEngine::load(const char* data, uint64_t size) {
  TQ_TRACE_SCOPE("tqacc::CCSScriptingEngine::load");
  if (nullptr == data && 0 != size) return TQ_ERROR("Input data cannot be null");
  uint64_t added = 0;
  uint64_t position = 0;
  while (position < size && '\0' != data[position]) {
    const uint64_t lineStart = position;
    Item item;
    bool comment = false;
    while (position < size && '\0' != data[position] && '\n' != data[position]) {
      while (position < size && IsBlank(data[position])) ++position;
      if (position >= size || '\0' == data[position] || '\n' == data[position]) break;
      if (item.strKeyword.empty() && '#' == data[position]) comment = true;
      std::string word;
      while (position < size && '\0' != data[position] && '\n' != data[position] && !IsBlank(data[position]))
        word.push_back(data[position++]);
      if (comment) continue;
      if (item.strKeyword.empty())
        item.strKeyword = word;
      else
        item.vArguments.push_back(word);
    }
    if (position < size && '\n' == data[position]) ++position;
    if (comment || item.strKeyword.empty()) continue;
    item.szPosition = lineStart;
    push(item);
    ++added;
  }
  return added;
}

}  // namespace tqacc
