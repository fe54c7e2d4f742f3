// Loading a 100,000-line writer script beside a plain std::string_view tokeniser over the same
// text (lines, quotes, blank-separated words; no parameters).
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>
#include <vector>

#include "acc_hd_scriptable_writer.h"
#include "core_buffer_heap.h"

namespace {

const std::string& ScriptText() {
  static const std::string text = [] {
    std::string t = "create_file \"out file.h5\"\n";
    for (int i = 0; i < 100000; ++i)
      t += "add_attribute \"Group " + std::to_string(i % 97) + "/Gain\" VALUES float32 1 3 1.5 2.5 " +
           std::to_string(i) + "\n";
    return t;
  }();
  return text;
}

void BM_ScriptLoad(benchmark::State& state) {
  const std::string& text = ScriptText();
  tqcore::CHeapBuffer buffer = tqcore::CHeapBuffer::FromData(text.data(), text.size(), 0, tqcore::CCoreTrace::Empty(), 0);
  for (auto _ : state) {
    tqacc::CHDScriptableWriter writer;
    auto loaded = writer.load(buffer);
    benchmark::DoNotOptimize(loaded.isError());
    benchmark::DoNotOptimize(writer.count());
  }
}
BENCHMARK(BM_ScriptLoad)->Unit(benchmark::kMillisecond);

// The anchor: the same cut into owned tokens per line with string_view scanning.
void BM_StringViewTokeniser(benchmark::State& state) {
  const std::string& text = ScriptText();
  for (auto _ : state) {
    std::vector<std::vector<std::string>> lines;
    std::string_view rest(text);
    while (!rest.empty()) {
      const size_t nl = rest.find('\n');
      std::string_view line = rest.substr(0, nl);
      rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
      std::vector<std::string> tokens;
      size_t i = 0;
      while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        if (i == line.size()) break;
        if (line[i] == '"') {
          const size_t close = line.find('"', i + 1);
          const size_t end = close == std::string_view::npos ? line.size() : close;
          tokens.emplace_back(line.substr(i + 1, end - i - 1));
          i = end + 1;
          continue;
        }
        size_t j = i;
        while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '\r' && line[j] != '"') ++j;
        tokens.emplace_back(line.substr(i, j - i));
        i = j;
      }
      if (!tokens.empty()) lines.push_back(std::move(tokens));
    }
    benchmark::DoNotOptimize(lines.size());
  }
}
BENCHMARK(BM_StringViewTokeniser)->Unit(benchmark::kMillisecond);

}  // namespace
