#include <fstream>
#include <string>
#include <vector>

#include "acc_shape.h"
#include "acc_oracle.h"
#include "tq_test.h"

namespace {

using tqacc::CShape;
using Pix = std::vector<tqmath::Vec<uint64_t, 2>>;

std::vector<Pix> Pieces(const Pix& outline) {
  CShape s;
  s.setGeometryImage2D(outline, 129);
  std::vector<Pix> out;
  for (const CShape& piece : s.decompose()) {
    Pix p;
    piece.geometryImage2D(p);
    out.push_back(p);
  }
  return out;
}

std::string Text(const std::vector<Pix>& pieces) {
  std::string t;
  for (const auto& p : pieces) {
    for (const auto& v : p) t += "(" + std::to_string(v.m_v[0]) + "," + std::to_string(v.m_v[1]) + ")";
    t += "|";
  }
  return t;
}

TEST(AccShapeDecompose, ExamplesOfTheSplit) {
  struct Case {
    const char* what;
    Pix outline;
    const char* pieces;
  } cases[] = {
      {"square", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, "(0,0)(10,0)(10,10)(0,10)(0,0)|"},
      {"reversed square", {{0, 10}, {10, 10}, {10, 0}, {0, 0}}, "(0,10)(0,0)(10,0)(10,10)(0,10)|"},
      {"two pixels", {{5, 5}, {15, 5}}, "(5,5)(15,5)(5,5)|"},
      {"closed square", {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, "(0,0)(10,0)(10,10)(0,10)(0,0)|"},
      {"octagon",
       {{10, 0}, {20, 0}, {30, 10}, {30, 20}, {20, 30}, {10, 30}, {0, 20}, {0, 10}},
       "(10,0)(20,0)(30,10)(30,20)(20,30)|(20,30)(10,30)(0,20)(0,10)(10,0)(10,0)|"},
      {"L shape",
       {{0, 0}, {40, 0}, {40, 20}, {20, 20}, {20, 40}, {0, 40}},
       "(20,20)(20,40)(0,40)(0,0)|(0,0)(0,0)(40,0)(40,20)(20,20)|"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.pieces, Text(Pieces(c.outline))) << c.what;
}

TEST(AccShapeDecompose, PiecesAreNewShapes) {
  CShape s;
  s.setGeometryImage2D({{0, 0}, {40, 0}, {40, 20}, {20, 20}, {20, 40}, {0, 40}}, 7);
  auto a = s.attributeSet<uint64_t>("gcp_id", 12);
  ASSERT_FALSE(a.isError());
  const auto pieces = s.decompose();
  ASSERT_EQ(2u, pieces.size());
  for (const CShape& p : pieces) {
    EXPECT_EQ(0u, p.id());
    EXPECT_EQ("NO-NAME", p.name());
    EXPECT_EQ(129u, p.boxSideSize());
    EXPECT_FALSE(p.properties().contains("gcp_id"));
  }
  EXPECT_TRUE(CShape().decompose().empty());
  Pix own;
  s.geometryImage2D(own);
  EXPECT_EQ(6u, own.size());  // the source is not changed
}

// A polygon that no split makes smaller is kept whole instead of recursing without end.
TEST(AccShapeDecompose, EveryOutlineTerminates) {
  const Pix outlines[] = {
      {{0, 0}, {0, 0}, {0, 0}, {5, 0}},
      {{0, 0}, {10, 0}, {0, 0}, {10, 0}, {5, 5}},
      {{0, 0}, {100, 0}, {100, 100}, {50, 1}, {0, 100}, {50, 1}},
      {{7, 7}},
  };
  for (const auto& outline : outlines) EXPECT_FALSE(Pieces(outline).empty()) << Text({outline});
  EXPECT_TRUE(tqtest::Reports().empty());
}

// 2,000 random star-shaped polygons against a numpy float32 port of the split.
TEST(AccShapeDecompose, OracleAgreesOnRandomStars) {
  TQACC_EXPECT_ORACLE_AGREES("shape_oracle.py", "tq_acc_shape_probe", "decompose", "2000");
}

}  // namespace
