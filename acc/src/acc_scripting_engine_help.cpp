// The engine's own keywords: "help" lists the keywords or one keyword's slots, "clear"
// clears the terminal.
#include <algorithm>
#include <string>
#include <vector>

#include "acc_service_scripting_engine.h"
#include "core_format.h"
#include "core_keyword_descriptor.h"
#include "core_service_manager.h"
#include "core_service_terminal.h"
#include "core_text_heap.h"
#include "core_trace.h"

TQ_TRACE_MODULE("acc_scripting_engine_help");

namespace tqacc {

namespace {

void ListKeywords(const CCSScriptingEngine& engine) {
  size_t width = 0;
  engine.enumerate([&](const std::string& keyword) { width = std::max(width, keyword.size()); });
  std::vector<std::string> lines;
  engine.enumerate([&](const std::string& keyword) {
    char line[256];
    lines.emplace_back(tqcore::TqF(line, sizeof(line), "%-*s | %s\n", static_cast<int>(width), keyword.c_str(),
                                   engine.helpForKeyword(keyword).c_str()));
  });
  std::sort(lines.begin(), lines.end());
  tqcore::cout << "Available keywords: " << "\n";
  for (const std::string& line : lines) tqcore::cout << line.c_str();
  tqcore::cout << "\n";
}

void DescribeKeyword(const CCSScriptingEngine& engine, const std::string& keyword) {
  const tqcore::CKeywordDescriptor descriptor = engine.descriptorForKeyword(keyword);
  std::vector<tqcore::CKeywordDescriptor::Entry> inputs;
  std::vector<tqcore::CKeywordDescriptor::Entry> outputs;
  std::vector<tqcore::CKeywordDescriptor::Step> steps;
  descriptor.inputs(inputs);
  descriptor.outputs(outputs);
  descriptor.steps(steps);
  char line[1024];
  const auto printEntries = [&](const char* heading, const std::vector<tqcore::CKeywordDescriptor::Entry>& entries) {
    tqcore::cout << heading;
    for (const auto& entry : entries)
      tqcore::cout << tqcore::TqF(line, sizeof(line), "%30s %s %s\n", std::get<0>(entry).c_str(), std::get<1>(entry).c_str(),
                                  std::get<2>(entry).c_str());
  };
  printEntries("INPUTs:\n", inputs);
  printEntries("OUTPUTs:\n", outputs);
  tqcore::cout << "STEPs:\n";
  for (const auto& step : steps)
    tqcore::cout << tqcore::TqF(line, sizeof(line), "%30s %s\n", std::get<0>(step).c_str(), std::get<1>(step).c_str());
  tqcore::cout << "\n";
}

}  // namespace

void CCSScriptingEngine::keywordRegisterHelp() {
  TQ_TRACE_SCOPE("tqacc::CCSScriptingEngine::keywordRegisterHelp");
  // Both names are free while the constructor runs; the results are looked at all the same,
  // so that a failure is logged rather than left as an unhandled error.
  tqcore::CExpected<bool> help = setKeywordHandler("help", [this](Item& item) -> tqcore::CExpected<bool> {
    TQ_TRACE_SCOPE("tqacc::CCSScriptingEngine::help");
    item.uAction = kGO_NEXT_ITEM;
    if (item.vArguments.empty())
      ListKeywords(*this);
    else
      DescribeKeyword(*this, item.vArguments.front());
    return true;
  });
  bool registered = false;
  help.toLog(registered, 4);
  tqcore::CExpected<bool> clear = setKeywordHandler("clear", [](Item& item) -> tqcore::CExpected<bool> {
    TQ_TRACE_SCOPE("tqacc::CCSScriptingEngine::clear");
    item.uAction = kGO_NEXT_ITEM;
    tqcore::CCSTerminal& terminal = tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSTerminal>();
    terminal.clear();
    terminal.go(tqcore::CCSTerminal::kWHERE_HOME, 1, 1);
    return true;
  });
  clear.toLog(registered, 4);
}

}  // namespace tqacc
