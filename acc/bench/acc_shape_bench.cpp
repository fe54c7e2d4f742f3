// Row spans of shapes (CShape::scanlines: convex split, raster of each piece, spans per row)
// beside a hand-written edge-table scan fill of the same polygons. Report time per shape and
// ours / edge table.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "acc_shape.h"

namespace {

using Pix = std::vector<tqmath::Vec<uint64_t, 2>>;

Pix Rectangle() { return {{100, 100}, {600, 100}, {600, 400}, {100, 400}}; }
Pix LShape() { return {{100, 100}, {500, 100}, {500, 300}, {300, 300}, {300, 500}, {100, 500}}; }
Pix Star(int vertices) {
  Pix out;
  for (int k = 0; k < vertices; ++k) {
    const double a = 2.0 * M_PI * k / vertices, r = (k % 2 == 0) ? 250.0 : 120.0;
    out.push_back({static_cast<uint64_t>(300.5 + r * std::cos(a)), static_cast<uint64_t>(300.5 + r * std::sin(a))});
  }
  return out;
}
Pix Outline(int kind) {
  if (kind == 0) return Rectangle();
  if (kind == 1) return LShape();
  return Star(kind);
}

// Even-odd fill with an edge table: for every row, the crossings of the edges at the row's
// centre, sorted, paired into spans.
void EdgeTableFill(const Pix& p, std::vector<tqacc::SLine>& out) {
  struct Edge {
    double x0, y0, x1, y1;
  };
  std::vector<Edge> edges;
  double ymin = 1e300, ymax = -1e300;
  for (size_t k = 0; k < p.size(); ++k) {
    const auto& a = p[k];
    const auto& b = p[(k + 1) % p.size()];
    edges.push_back({double(a.m_v[0]), double(a.m_v[1]), double(b.m_v[0]), double(b.m_v[1])});
    ymin = std::min(ymin, double(a.m_v[1]));
    ymax = std::max(ymax, double(a.m_v[1]));
  }
  std::vector<double> xs;
  for (int64_t row = int64_t(ymin); row <= int64_t(ymax); ++row) {
    const double y = row + 0.5;
    xs.clear();
    for (const Edge& e : edges)
      if ((e.y0 <= y) != (e.y1 <= y)) xs.push_back(e.x0 + (y - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0));
    std::sort(xs.begin(), xs.end());
    for (size_t k = 0; k + 1 < xs.size(); k += 2)
      out.push_back({uint64_t(row), uint64_t(std::ceil(xs[k] - 0.5)), uint64_t(std::floor(xs[k + 1] - 0.5))});
  }
}

void BM_ShapeScanlines(benchmark::State& state) {
  tqacc::CShape shape;
  shape.setGeometryImage2D(Outline(int(state.range(0))), 129);
  std::vector<tqacc::SLine> spans;
  for (auto _ : state) {
    spans.clear();
    shape.scanlines(spans, 0);
    benchmark::DoNotOptimize(spans.data());
  }
  state.counters["spans"] = double(spans.size());
}
void BM_EdgeTableFill(benchmark::State& state) {
  const Pix outline = Outline(int(state.range(0)));
  std::vector<tqacc::SLine> spans;
  for (auto _ : state) {
    spans.clear();
    EdgeTableFill(outline, spans);
    benchmark::DoNotOptimize(spans.data());
  }
  state.counters["spans"] = double(spans.size());
}

// 0 rectangle, 1 L shape, n: star of n vertices.
BENCHMARK(BM_ShapeScanlines)->Arg(0)->Arg(1)->Arg(8)->Arg(32)->Arg(128)->Arg(512)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EdgeTableFill)->Arg(0)->Arg(1)->Arg(8)->Arg(32)->Arg(128)->Arg(512)->Unit(benchmark::kMicrosecond);

}  // namespace
