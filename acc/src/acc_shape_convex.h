#pragma once
// The recursive diagonal-cutting split of a polygon into convex pieces of at most a given
// number of vertices, all arithmetic in 32-bit floats (the library compiles with
// -ffp-contract=off, so every operation rounds as written and the pieces are reproducible).
// Internal to the shape module.
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include "math_vec_inlines.h"

namespace tqacc::convex {

using Point = tqmath::Vec<float, 2>;
using Polygon = std::vector<Point>;

inline float Area(const Point& a, const Point& b, const Point& c) {
  return (b.m_v[0] - a.m_v[0]) * (c.m_v[1] - a.m_v[1]) - (c.m_v[0] - a.m_v[0]) * (b.m_v[1] - a.m_v[1]);
}
inline bool IsLeft(const Point& a, const Point& b, const Point& c) { return Area(a, b, c) > 0; }
inline bool IsLeftOn(const Point& a, const Point& b, const Point& c) { return Area(a, b, c) >= 0; }
inline bool IsRight(const Point& a, const Point& b, const Point& c) { return Area(a, b, c) < 0; }
inline bool IsRightOn(const Point& a, const Point& b, const Point& c) { return Area(a, b, c) <= 0; }
inline float SquaredDistance(const Point& a, const Point& b) {
  const float dx = b.m_v[0] - a.m_v[0], dy = b.m_v[1] - a.m_v[1];
  return dy * dy + dx * dx;
}

// The crossing of the infinite lines p1p2 and q1q2; false when they count as parallel.
inline bool LineIntersection(const Point& p1, const Point& p2, const Point& q1, const Point& q2, float eps,
                             Point& out) {
  const float a1 = p2.m_v[1] - p1.m_v[1], b1 = p1.m_v[0] - p2.m_v[0], c1 = a1 * p1.m_v[0] + b1 * p1.m_v[1];
  const float a2 = q2.m_v[1] - q1.m_v[1], b2 = q1.m_v[0] - q2.m_v[0], c2 = a2 * q1.m_v[0] + b2 * q1.m_v[1];
  const float det = a1 * b2 - a2 * b1;
  if (std::fabs(det) <= eps) return false;
  out = Point{(b2 * c1 - b1 * c2) / det, (a1 * c2 - a2 * c1) / det};
  return true;
}

// Whether the segments p1p2 and q1q2 meet (touching ends count; a shared start does not).
inline bool SegmentIntersection(const Point& p1, const Point& p2, const Point& q1, const Point& q2, float eps) {
  const float a = q2.m_v[1] - q1.m_v[1], b = p2.m_v[0] - p1.m_v[0];
  const float c = q2.m_v[0] - q1.m_v[0], d = p2.m_v[1] - p1.m_v[1];
  const float denom = b * a - d * c;
  if (-eps <= denom && denom <= eps) return false;
  const float e = p1.m_v[1] - q1.m_v[1], f = p1.m_v[0] - q1.m_v[0];
  const float inv = 1.0f / denom;
  const float ua = (e * c - f * a) * inv;
  if (!(0.0f <= ua && ua <= 1.0f)) return false;
  const float ub = (e * b - f * d) * inv;
  if (!(0.0f <= ub && ub <= 1.0f)) return false;
  return !(ua == 0.0f && ub == 0.0f);
}

class CSplitter {
 public:
  // onStuck is called once per polygon that no split makes smaller (it is kept whole).
  CSplitter(float eps, uint64_t maxVertices, std::function<void(uint64_t)> onStuck)
      : m_eps(eps), m_max(maxVertices), m_onStuck(std::move(onStuck)) {}

  void split(const Polygon& p, std::vector<Polygon>& pieces) const {
    const int64_t n = static_cast<int64_t>(p.size());
    if (n == 0) return;
    const auto v = [&](int64_t k) -> const Point& { return p[static_cast<size_t>(((k % n) + n) % n)]; };
    const auto reflex = [&](int64_t k) { return IsRight(v(k - 1), v(k), v(k + 1)); };
    const auto copyRange = [&](int64_t i, int64_t j) {
      while (j < i) j += n;
      Polygon out;
      out.reserve(static_cast<size_t>(j - i + 2));
      for (int64_t k = i; k <= j; ++k) out.push_back(v(k));
      return out;
    };
    int64_t i = 0;
    while (i < n && !reflex(i)) ++i;
    Polygon lower, upper;
    if (i == n) {
      if (static_cast<uint64_t>(n) <= m_max) {
        pieces.push_back(p);
        return;
      }
      lower = copyRange(0, n / 2);
      upper = copyRange(n / 2, 0);
    } else {
      float lowerDist = std::numeric_limits<float>::max(), upperDist = lowerDist;
      int64_t lowerIndex = 0, upperIndex = 0;
      Point lowerPoint{0, 0}, upperPoint{0, 0};
      bool haveLower = false, haveUpper = false;
      for (int64_t k = 0; k < n; ++k) {
        Point q;
        if (IsLeft(v(i - 1), v(i), v(k)) && IsRightOn(v(i - 1), v(i), v(k - 1)) &&
            LineIntersection(v(i - 1), v(i), v(k), v(k - 1), m_eps, q) && IsRight(v(i + 1), v(i), q)) {
          const float d = SquaredDistance(v(i), q);
          if (d < lowerDist) lowerDist = d, lowerPoint = q, lowerIndex = k, haveLower = true;
        }
        if (IsLeft(v(i + 1), v(i), v(k + 1)) && IsRightOn(v(i + 1), v(i), v(k)) &&
            LineIntersection(v(i + 1), v(i), v(k), v(k + 1), m_eps, q) && IsLeft(v(i - 1), v(i), q)) {
          const float d = SquaredDistance(v(i), q);
          if (d < upperDist) upperDist = d, upperPoint = q, upperIndex = k, haveUpper = true;
        }
      }
      if (haveLower && haveUpper && lowerIndex == (upperIndex + 1) % n) {
        const Point s{(lowerPoint.m_v[0] + upperPoint.m_v[0]) / 2.0f, (lowerPoint.m_v[1] + upperPoint.m_v[1]) / 2.0f};
        lower = copyRange(i, upperIndex);
        lower.push_back(s);
        upper = copyRange(lowerIndex, i);
        upper.push_back(s);
      } else {
        while (upperIndex < lowerIndex) upperIndex += n;
        double best = 0.0;
        int64_t bestIndex = lowerIndex;
        for (int64_t k = lowerIndex; k <= upperIndex; ++k) {
          if (!canSee(p, i, k)) continue;
          const float d = SquaredDistance(v(i), v(k));
          double base = 1.0;
          if (reflex(k)) base = (IsRightOn(v(k - 1), v(k), v(i)) && IsLeftOn(v(k + 1), v(k), v(i))) ? 3.0 : 2.0;
          const double score = base + static_cast<double>(1.0f / (d + 1.0f));
          if (score > best) best = score, bestIndex = k;
        }
        lower = copyRange(i, bestIndex);
        upper = copyRange(bestIndex, i);
      }
    }
    // A side as large as its input would repeat this call without end: keep the polygon whole.
    if (lower.size() >= p.size() || upper.size() >= p.size()) {
      if (m_onStuck) m_onStuck(p.size());
      pieces.push_back(p);
      return;
    }
    split(lower, pieces);
    split(upper, pieces);
  }

 private:
  bool canSee(const Polygon& p, int64_t i, int64_t j) const {
    const int64_t n = static_cast<int64_t>(p.size());
    const auto v = [&](int64_t k) -> const Point& { return p[static_cast<size_t>(((k % n) + n) % n)]; };
    const auto reflex = [&](int64_t k) { return IsRight(v(k - 1), v(k), v(k + 1)); };
    const auto blocked = [&](int64_t a, int64_t b) {
      if (reflex(a)) return IsLeftOn(v(a), v(a - 1), v(b)) && IsRightOn(v(a), v(a + 1), v(b));
      return IsRightOn(v(a), v(a + 1), v(b)) || IsLeftOn(v(a), v(a - 1), v(b));
    };
    if (blocked(i, j) || blocked(j, i)) return false;
    const int64_t jm = ((j % n) + n) % n;
    for (int64_t k = 0; k < n; ++k) {
      const int64_t k1 = (k + 1) % n;
      if (k == i || k1 == i || k == jm || k1 == jm) continue;
      if (SegmentIntersection(v(i), v(j), v(k), v(k + 1), m_eps)) return false;
    }
    return true;
  }

  float m_eps;
  uint64_t m_max;
  std::function<void(uint64_t)> m_onStuck;
};

}  // namespace tqacc::convex
