#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "acc_image2d_raster.h"
#include "acc_shape.h"
#include "acc_oracle.h"
#include "tq_test.h"

namespace {

using tqacc::CImage2DRaster;
using Points = std::vector<tqmath::Vec<float, 2>>;

std::string Text(const Points& points) {
  std::string t;
  for (const auto& p : points) t += "(" + std::to_string(int(p.m_v[0])) + "," + std::to_string(int(p.m_v[1])) + ")";
  return t;
}

class AccRaster : public ::testing::Test {
 protected:
  void SetUp() override { raster.setDestinationVector(points); }
  CImage2DRaster raster;
  Points points;
};

TEST_F(AccRaster, LinesCirclesEllipses) {
  struct Case {
    const char* what;
    std::function<void(CImage2DRaster&)> draw;
    const char* points;
  } cases[] = {
      {"line with equal ends", [](CImage2DRaster& r) { r.drawLine(4, 7, 4, 7); }, "(4,7)"},
      {"shallow line", [](CImage2DRaster& r) { r.drawLine(0, 0, 3, 1); }, "(0,0)(1,0)(2,1)(3,1)"},
      {"circle of radius 0", [](CImage2DRaster& r) { r.drawCircle(5, 6, 0); }, "(5,6)(5,6)(5,6)(5,6)"},
      {"circle of radius 1", [](CImage2DRaster& r) { r.drawCircle(0, 0, 1); }, "(1,0)(0,1)(-1,0)(0,-1)"},
      {"flat ellipse", [](CImage2DRaster& r) { r.drawEllipse(5, 6, 0, 2); },
       "(5,6)(5,6)(5,6)(5,6)(5,7)(5,5)(5,8)(5,4)"},
      {"flat optimized ellipse", [](CImage2DRaster& r) { r.drawOptimizedEllipse(5, 6, 0, 2); },
       "(5,6)(5,6)(5,6)(5,6)(5,7)(5,5)(5,8)(5,4)"},
      {"anti-aliased pixel", [](CImage2DRaster& r) { r.setPixelAA(1, 1, 0.5f); }, ""},
  };
  for (const auto& c : cases) {
    points.clear();
    c.draw(raster);
    EXPECT_EQ(c.points, Text(points)) << c.what;
  }
}

TEST_F(AccRaster, CurvesEndAtTheirEnds) {
  raster.drawQuadBezier(0, 0, 10, 20, 20, 0);  // cut at its turning point (10, 10)
  const std::string curve = Text(points);
  for (const char* p : {"(0,0)", "(10,10)", "(20,0)"}) EXPECT_NE(std::string::npos, curve.find(p)) << curve;
  for (const auto& p : points) EXPECT_TRUE(p.m_v[0] >= 0 && p.m_v[0] <= 20 && p.m_v[1] >= 0 && p.m_v[1] <= 10);
  points.clear();
  raster.drawQuadBezierSeg(0, 0, 0, 0, 5, 0);  // straight, drawn from the longer side
  EXPECT_EQ("(5,0)(4,0)(3,0)(2,0)(1,0)(0,0)", Text(points));
  points.clear();
  raster.drawEllipseRect(0, 0, 4, 2);
  for (const auto& p : points) {
    EXPECT_GE(p.m_v[0], 0.0f);
    EXPECT_LE(p.m_v[0], 4.0f);
  }
  EXPECT_FALSE(points.empty());
}

TEST_F(AccRaster, ShapesAreNotClosedByTheRaster) {
  tqacc::CShape triangle;
  triangle.setGeometryImage2D({{0, 0}, {4, 0}, {0, 4}}, 129);
  raster.drawShape(triangle);
  EXPECT_EQ("(0,0)(1,0)(2,0)(3,0)(4,0)(4,0)(3,1)(2,2)(1,3)(0,4)", Text(points));
  points.clear();
  triangle.setGeometryImage2D({{0, 0}, {4, 0}, {0, 4}, {0, 0}}, 129);
  raster.drawShape(triangle);
  EXPECT_EQ(15u, points.size());
  points.clear();
  raster.drawShape(tqacc::CShape());
  EXPECT_TRUE(points.empty());
}

TEST_F(AccRaster, FullPointBufferIsABugAndNothingPassesIt) {
  unsigned char memory[33] = {};
  memory[32] = 0xAB;
  tqcore::CBuffer buffer = tqcore::CBuffer::CreateInside(memory, 32);
  tqcore::CPODBufferWriter<tqmath::Vec<float, 2>> writer(buffer);
  raster.setDestinationBuffer(writer);
  bool reported = false;
  try {
    raster.drawLine(0, 0, 9, 0);
  } catch (const tqtest::CReportException& e) {
    reported = true;
    EXPECT_EQ("exp.isError()", e.report.condition);
    EXPECT_NE(std::string::npos, e.report.message.find("Request outside boundaries")) << e.report.message;
  }
  EXPECT_TRUE(reported);
  EXPECT_EQ(32u, buffer.countInBytes());
  EXPECT_EQ(0xAB, memory[32]);
  float third[2];
  std::memcpy(third, memory + 16, 8);
  EXPECT_EQ(2.0f, third[0]);
}

TEST(AccRasterOracle, LinesAgreeWithPythonPort) {
  TQACC_EXPECT_ORACLE_AGREES("shape_oracle.py", "tq_acc_shape_probe", "line", "1000");
}

}  // namespace
