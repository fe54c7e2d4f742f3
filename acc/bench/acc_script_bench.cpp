// The script engine beside hand-written anchors. Report ours / anchor:
//   load + 10,000 no-op steps  /  a string_view line split with unordered_map dispatch;
//   push + make of six words    /  a hand-written find parse of the same words.
#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "acc_service_scripting_engine.h"
#include "acc_statement_arguments_builder.h"

namespace {

constexpr int kSteps = 10000;
const char kWords[] = "a:uint64=1 b:string=x c:float64=2.5 d:string=yz e:uint64=42 f:string=last";

std::string ScriptText() {
  std::string text;
  for (int i = 0; i < kSteps; ++i) text += "nop a b\n";
  return text;
}

void BM_EngineLoadAndSteps(benchmark::State& state) {
  tqacc::CCSScriptingEngine engine;
  uint64_t calls = 0;
  (void)engine.setKeywordHandler("nop", [&calls](tqcore::CAbstractScript::Item& item) -> tqcore::CExpected<bool> {
    item.uAction = tqcore::CAbstractScript::kGO_NEXT_ITEM;
    ++calls;
    return true;
  }).isError();
  const std::string text = ScriptText();
  for (auto _ : state) {
    engine.reset();
    (void)engine.load(text.c_str(), text.size()).isError();
    while (!engine.isTerminated()) (void)engine.executeOneStep().isError();
  }
  engine.reset();
  benchmark::DoNotOptimize(calls);
  state.SetItemsProcessed(state.iterations() * kSteps);
}
BENCHMARK(BM_EngineLoadAndSteps)->Unit(benchmark::kMillisecond);

void BM_AnchorSplitAndDispatch(benchmark::State& state) {
  uint64_t calls = 0;
  std::unordered_map<std::string, std::function<bool(const std::vector<std::string_view>&)>> handlers;
  handlers["nop"] = [&calls](const std::vector<std::string_view>&) {
    ++calls;
    return true;
  };
  const std::string text = ScriptText();
  for (auto _ : state) {
    std::string_view rest(text);
    std::vector<std::pair<std::string, std::vector<std::string_view>>> items;
    while (!rest.empty()) {
      const size_t end = rest.find('\n');
      std::string_view line = rest.substr(0, end);
      rest = std::string_view::npos == end ? std::string_view() : rest.substr(end + 1);
      std::vector<std::string_view> words;
      for (size_t at = 0; at <= line.size();) {
        const size_t blank = line.find(' ', at);
        words.push_back(line.substr(at, blank - at));
        if (std::string_view::npos == blank) break;
        at = blank + 1;
      }
      items.emplace_back(std::string(words.front()), std::vector<std::string_view>(words.begin() + 1, words.end()));
    }
    for (const auto& [keyword, arguments] : items) handlers.find(keyword)->second(arguments);
  }
  benchmark::DoNotOptimize(calls);
  state.SetItemsProcessed(state.iterations() * kSteps);
}
BENCHMARK(BM_AnchorSplitAndDispatch)->Unit(benchmark::kMillisecond);

void BM_BuilderPushMake(benchmark::State& state) {
  const std::string words(kWords);
  for (auto _ : state) {
    tqacc::CStatementArgumentsBuilder builder;
    builder.push(words);
    benchmark::DoNotOptimize(builder.make().get());
  }
}
BENCHMARK(BM_BuilderPushMake);

void BM_AnchorFindParse(benchmark::State& state) {
  const std::string words(kWords);
  for (auto _ : state) {
    std::unordered_map<std::string, std::pair<std::string, std::string>> locals;
    for (size_t at = 0; at < words.size();) {
      size_t end = words.find(' ', at);
      if (std::string::npos == end) end = words.size();
      const std::string word = words.substr(at, end - at);
      const size_t colon = word.find(':');
      const size_t equals = word.find('=', colon);
      locals.emplace(word.substr(0, colon), std::make_pair(word.substr(colon + 1, equals - colon - 1),
                                                           word.substr(equals + 1)));
      at = end + 1;
    }
    benchmark::DoNotOptimize(locals);
  }
}
BENCHMARK(BM_AnchorFindParse);

}  // namespace
