#include <cmath>
#include <string>
#include <vector>

#include "acc_image2d.h"
#include "acc_shape.h"
#include "tq_test.h"

namespace {

using tqacc::CShape;
using Pix = std::vector<tqmath::Vec<uint64_t, 2>>;
using Flt = std::vector<tqmath::Vec<float, 3>>;

Pix PixelOutline(const CShape& s) {
  Pix out;
  s.geometryImage2D(out);
  return out;
}
Flt FloatOutline(const CShape& s) {
  Flt out;
  s.geometry(out);
  return out;
}
uint32_t IsRoi(const CShape& s) {
  uint32_t v = 99;
  auto exp = s.attributeGet<uint32_t>("is_roi", v);
  EXPECT_FALSE(exp.isError());
  return v;
}
void ExpectPixels(const Pix& want, const Pix& have) {
  ASSERT_EQ(want.size(), have.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(want[i].m_v[0], have[i].m_v[0]) << i;
    EXPECT_EQ(want[i].m_v[1], have[i].m_v[1]) << i;
  }
}
void ExpectFloats(const Flt& want, const Flt& have) {
  ASSERT_EQ(want.size(), have.size());
  for (size_t i = 0; i < want.size(); ++i)
    for (int k = 0; k < 3; ++k) EXPECT_EQ(want[i].m_v[k], have[i].m_v[k]) << i << "," << k;
}

TEST(AccShape, NewShape) {
  CShape s;
  EXPECT_EQ(0u, s.id());
  EXPECT_EQ("NO-NAME", s.name());
  EXPECT_TRUE(s.isSelectable() && s.isVisible() && s.isEnabled());
  EXPECT_FALSE(s.isSelected());
  EXPECT_TRUE(s.isChanged());
  EXPECT_EQ(128u, s.boxSideSize());
  EXPECT_TRUE(PixelOutline(s).empty());
  EXPECT_TRUE(FloatOutline(s).empty());
  EXPECT_TRUE(s.properties().isEmpty());
}

TEST(AccShape, SinglePixelBecomesSquare) {
  CShape s;
  s.setGeometryImage2D({{100, 200}}, 10);
  ExpectPixels({{95, 205}, {105, 205}, {105, 195}, {95, 195}, {95, 205}}, PixelOutline(s));
  EXPECT_EQ(0u, IsRoi(s));
  ExpectFloats({{95, 205, 0}, {105, 205, 0}, {105, 195, 0}, {95, 195, 0}, {95, 205, 0}}, FloatOutline(s));
  EXPECT_EQ(10u, s.boxSideSize());
  const auto box = s.boundingBox();  // set only through the pixel form: all zeros
  EXPECT_EQ(0.0f, box.x + box.y + box.z + box.width + box.height + box.depth);

  CShape clamped;
  clamped.setGeometryImage2D({{3, 3}, {3, 3}}, 10);
  ExpectPixels({{0, 8}, {8, 8}, {8, 0}, {0, 0}, {0, 8}}, PixelOutline(clamped));

  CShape zero;  // side 0: five copies of the point, no stop
  zero.setGeometryImage2D({{7, 9}}, 0);
  ExpectPixels({{7, 9}, {7, 9}, {7, 9}, {7, 9}, {7, 9}}, PixelOutline(zero));
  EXPECT_TRUE(tqtest::Reports().empty());
}

TEST(AccShape, SingleFloatPointBecomesSquare) {
  CShape s;
  s.setGeometry({{3.5f, 4.0f, 7.0f}}, 129);
  ExpectFloats({{-60.5f, 68, 0}, {67.5f, 68, 0}, {67.5f, -60, 0}, {-60.5f, -60, 0}, {-60.5f, 68, 0}},
               FloatOutline(s));
  EXPECT_EQ(0u, IsRoi(s));
  const auto box = s.boundingBox();
  EXPECT_EQ(-60.5f, box.x);
  EXPECT_EQ(-60.0f, box.y);
  EXPECT_EQ(128.0f, box.width);
  EXPECT_EQ(128.0f, box.height);
  EXPECT_EQ(3.5f, s.center().m_v[0]);
  EXPECT_EQ(4.0f, s.center().m_v[1]);
  EXPECT_TRUE(PixelOutline(s).empty());
}

TEST(AccShape, OutlinesAndRoiFlag) {
  CShape s;
  s.resetChanged();
  s.setGeometryImage2D({}, 10);
  s.setGeometry({}, 10);
  EXPECT_FALSE(s.isChanged());
  EXPECT_TRUE(s.properties().isEmpty());

  s.setGeometryImage2D({{1, 2}, {3, 4}}, 10);
  EXPECT_TRUE(s.isChanged());
  EXPECT_EQ(1u, IsRoi(s));
  ExpectPixels({{1, 2}, {3, 4}}, PixelOutline(s));
  // An existing float outline stays when the pixel outline changes.
  s.setGeometryImage2D({{10, 20}, {30, 20}, {30, 50}}, 10);
  ExpectFloats({{1, 2, 0}, {3, 4, 0}}, FloatOutline(s));
  const auto r = s.rectangleImage2D();
  EXPECT_EQ(10u, r.x);
  EXPECT_EQ(20u, r.y);
  EXPECT_EQ(20u, r.width);
  EXPECT_EQ(30u, r.height);
  const auto c = s.boundingBoxCenterImage2D();
  EXPECT_EQ(20u, c.m_v[0]);
  EXPECT_EQ(35u, c.m_v[1]);
  const auto bb = s.boundingBoxImage2D();
  EXPECT_EQ(0.0f, bb.zmin());
  EXPECT_EQ(0.0f, bb.zmax());
}

TEST(AccShape, FlagsSetTheChangeFlagAlways) {
  CShape s;
  for (auto setter : {&CShape::setSelectable, &CShape::setVisible, &CShape::setEnabled, &CShape::setSelected}) {
    s.resetChanged();
    (s.*setter)(s.isSelected());
    EXPECT_TRUE(s.isChanged());
  }
  s.setSelected(true);
  s.setVisible(false);
  EXPECT_TRUE(s.isSelected());
  EXPECT_FALSE(s.isVisible());
}

TEST(AccShape, Attributes) {
  CShape s;
  s.resetChanged();
  uint64_t v = 5;
  auto missing = s.attributeGet<uint64_t>("gcp_id", v);
  ASSERT_TRUE(missing.isError());
  EXPECT_NE(std::string(), missing.error().messageOnly());
  EXPECT_EQ(0u, v);
  auto set = s.attributeSetByDescriptor("gcp_id:uint64=7");
  ASSERT_FALSE(set.isError());
  EXPECT_TRUE(s.isChanged());
  auto got = s.attributeGet<uint64_t>("gcp_id", v);
  ASSERT_FALSE(got.isError());
  EXPECT_EQ(7u, v);
  auto name = s.attributeSet<std::string>("gcp_name", "north corner");
  ASSERT_FALSE(name.isError());
  std::string text;
  auto gotText = s.attributeGet<std::string>("gcp_name", text);
  ASSERT_FALSE(gotText.isError());
  EXPECT_EQ("north corner", text);
  double wrongType = 3.0;
  auto wrong = s.attributeGet<double>("gcp_name", wrongType);
  EXPECT_TRUE(wrong.isError());
  (void)wrong.error();
  EXPECT_EQ(0.0, wrongType);
}

TEST(AccShape, CopiesAreDeep) {
  CShape s;
  s.setGeometryImage2D({{1, 2}, {3, 4}, {5, 1}}, 33);
  auto a = s.attributeSet<double>("gcp_lat", 45.5);
  ASSERT_FALSE(a.isError());
  s.setSelected(true);
  CShape copy(s);
  EXPECT_EQ(s.name(), copy.name());
  EXPECT_EQ(33u, copy.boxSideSize());
  EXPECT_TRUE(copy.isSelected());
  double lat = 0;
  auto got = copy.attributeGet<double>("gcp_lat", lat);
  ASSERT_FALSE(got.isError());
  EXPECT_EQ(45.5, lat);
  copy.setSelected(false);
  copy.setGeometryImage2D({{9, 9}, {8, 8}}, 1);
  auto b = copy.attributeSet<double>("gcp_lat", 1.0);
  ASSERT_FALSE(b.isError());
  EXPECT_TRUE(s.isSelected());
  EXPECT_EQ(3u, PixelOutline(s).size());
  auto orig = s.attributeGet<double>("gcp_lat", lat);
  ASSERT_FALSE(orig.isError());
  EXPECT_EQ(45.5, lat);
  CShape assigned;
  assigned = s;
  EXPECT_EQ(3u, PixelOutline(assigned).size());
}

TEST(AccShape, MovedFromShapeIsMisuse) {
  CShape s;
  s.setGeometryImage2D({{1, 2}, {3, 4}}, 10);
  CShape taken(std::move(s));
  EXPECT_EQ(2u, PixelOutline(taken).size());
  EXPECT_REPORT_COND(s.id(), "Implementation is NULL", "nullptr == m_pImpl");
  EXPECT_REPORT_COND(s.setSelected(true), "Implementation is NULL", "nullptr == m_pImpl");
  EXPECT_REPORT_COND(s = taken, "Implementation is NULL", "nullptr == m_pImpl");
  s = std::move(taken);  // move assignment gives it a record again
  EXPECT_EQ(2u, PixelOutline(s).size());
  CShape fresh;
  fresh = taken;  // copying from a moved-from shape changes nothing
  EXPECT_TRUE(PixelOutline(fresh).empty());
}

TEST(AccShape, ImageListIsNotKeptYet) {
  tqacc::CShape shape;
  shape.resetChanged();
  tqcore::CExpected<uint64_t> added = shape.imageAdd(tqacc::CImage2D());
  ASSERT_TRUE(added.isError());
  EXPECT_STREQ("Not implemented yet", added.error().messageOnly());
  EXPECT_TRUE(shape.isChanged());
  EXPECT_TRUE(shape.imageAt(0).isNIL());
  EXPECT_EQ(0u, shape.imageCount());
}

}  // namespace
