#include <benchmark/benchmark.h>

#include <charconv>
#include <string>
#include <vector>

#include "core_strings.h"
#include "core_strings_from.h"
#include "core_strings_to.h"

// split of a 16-element list (literal fast path and regular-expression path) beside a plain
// find loop; ToString/FromString of doubles beside std::to_chars/std::from_chars.
namespace {

const std::string& List16() {
  static const std::string text = [] {
    std::string t;
    for (int i = 1; i <= 16; ++i) t += (i > 1 ? "," : "") + std::to_string(i);
    return t;
  }();
  return text;
}

void BM_SplitLiteral(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(tqcore::split(List16(), ","));
}
void BM_SplitRegex(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(tqcore::split(List16(), ",|;"));
}
void BM_FindLoop(benchmark::State& state) {
  for (auto _ : state) {
    const std::string& text = List16();
    std::vector<std::string> pieces;
    size_t start = 0;
    for (size_t pos = text.find(','); pos != std::string::npos; pos = text.find(',', start)) {
      pieces.emplace_back(text, start, pos - start);
      start = pos + 1;
    }
    pieces.emplace_back(text, start);
    benchmark::DoNotOptimize(pieces);
  }
}

const double kValues[] = {0.0, 1.5, -273.15, 6.02214076e23, 1.0e-7, 3.141592653589793, 42.0, 1.0e300};

void BM_ToStringDouble(benchmark::State& state) {
  for (auto _ : state)
    for (double v : kValues) benchmark::DoNotOptimize(tqcore::ToString<double>(v, 1, 6u));
}
void BM_ToCharsDouble(benchmark::State& state) {
  char buf[400];
  for (auto _ : state)
    for (double v : kValues) {
      auto r = std::to_chars(buf, buf + sizeof(buf), v, std::chars_format::fixed, 6);
      benchmark::DoNotOptimize(std::string(buf, r.ptr));
    }
}

std::vector<std::string> Texts() {
  std::vector<std::string> texts;
  for (double v : kValues) texts.push_back(tqcore::ToString<double>(v, 1, 6u));
  return texts;
}

void BM_FromStringDouble(benchmark::State& state) {
  const auto texts = Texts();
  for (auto _ : state)
    for (const auto& t : texts) benchmark::DoNotOptimize(tqcore::FromString<double>(t).get());
}
void BM_FromCharsDouble(benchmark::State& state) {
  const auto texts = Texts();
  for (auto _ : state)
    for (const auto& t : texts) {
      double v = 0;
      std::from_chars(t.data(), t.data() + t.size(), v);
      benchmark::DoNotOptimize(v);
    }
}

}  // namespace

BENCHMARK(BM_SplitLiteral);
BENCHMARK(BM_SplitRegex);
BENCHMARK(BM_FindLoop);
BENCHMARK(BM_ToStringDouble);
BENCHMARK(BM_ToCharsDouble);
BENCHMARK(BM_FromStringDouble);
BENCHMARK(BM_FromCharsDouble);
