// "tools.buffer.list": the named heap buffers of the core-buffer registry.
#include <string>
#include <utility>
#include <vector>

#include "acc_scripting_engine_keywords.h"
#include "acc_service_registry_buffer.h"
#include "acc_service_scripting_engine.h"
#include "core_console.h"
#include "core_format.h"
#include "core_service_manager.h"

TQ_TRACE_MODULE("acc_scripting_engine_buffers");

namespace tqacc {

namespace {

tqcore::CExpected<bool> BufferList(detail::Item& item) {
  TQ_TRACE_SCOPE("tqacc::CCSScriptingEngine::tools.buffer.list");
  item.uAction = tqcore::CAbstractScript::kGO_NEXT_ITEM;
  tqcore::CConsole& console = tqcore::CConsole::GetInstance();
  auto& registry = tqcore::CCoreServiceManager::GetInstance().service<CCSCoreBufferRegistry>();
  std::vector<std::pair<std::string, uint64_t>> names;
  registry.enumerate(names);
  for (const auto& [name, id] : names) {
    char line[512];
    console.out(tqcore::TqF(line, sizeof(line), "%08llx %s\n", static_cast<unsigned long long>(id), name.c_str()));
  }
  return true;
}

}  // namespace

void CCSScriptingEngine::keywordRegisterBuffers() {
  TQ_TRACE_SCOPE("tqacc::CCSScriptingEngine::keywordRegisterBuffers");
  detail::RegisterKeywords(*this, ___ct, {{"tools.buffer.list", BufferList}},
                           {{"tools.buffer.list", "List all registered buffers"}});
}

}  // namespace tqacc
