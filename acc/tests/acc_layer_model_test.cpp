#include <string>
#include <vector>

#include "acc_layer_model.h"
#include "tq_test.h"

namespace {

using tqacc::CLayerModel;
using tqacc::CShape;

uint64_t Create(CLayerModel& layer, const std::string& name) {
  auto exp = layer.shapeCreate(name);
  EXPECT_FALSE(exp.isError());
  return exp.isError() ? 0 : exp.get()->id();
}

TEST(AccLayerModel, IdsAreNeverReused) {
  CLayerModel layer;
  EXPECT_EQ(1u, Create(layer, "a"));
  EXPECT_EQ(2u, Create(layer, ""));
  EXPECT_EQ(3u, Create(layer, "c"));
  auto destroyed = layer.shapeDestroy(2);
  EXPECT_FALSE(destroyed.isError());
  auto again = layer.shapeDestroy(2);
  ASSERT_TRUE(again.isError());
  EXPECT_STREQ("Item not here", again.error().messageOnly());
  auto never = layer.shapeDestroy(77);
  EXPECT_TRUE(never.isError());
  (void)never.error();
  layer.clear();
  EXPECT_EQ(0u, layer.count());
  EXPECT_EQ(4u, Create(layer, "d"));
  EXPECT_EQ(1u, layer.count());
}

TEST(AccLayerModel, LookupsAndFlags) {
  CLayerModel layer;
  layer.setName("lm-A");
  EXPECT_EQ("lm-A", layer.name());
  const uint64_t id = Create(layer, "roi");
  auto shape = layer.shapeGet(id);
  ASSERT_FALSE(shape.isError());
  EXPECT_EQ("roi", shape.get()->name());
  const CLayerModel& constLayer = layer;
  auto constShape = constLayer.shapeGet(id);
  ASSERT_FALSE(constShape.isError());
  EXPECT_EQ(id, constShape.get()->id());
  auto missing = layer.shapeGet(uint64_t(99));
  ASSERT_TRUE(missing.isError());
  EXPECT_STREQ("Shape not in registry", missing.error().messageOnly());
  auto byName = layer.shapeGet(std::string("roi"));
  ASSERT_TRUE(byName.isError());
  EXPECT_STREQ("Not implemented yet", byName.error().messageOnly());

  CShape* s = layer.shapeGet(id).get();
  s->resetChanged();
  layer.shapeSetSelected(id, true);
  layer.shapeSetVisible(id, false);
  layer.shapeSetEnabled(id, false);
  layer.shapeSetSelectable(id, false);
  EXPECT_TRUE(s->isSelected());
  EXPECT_FALSE(s->isVisible() || s->isEnabled() || s->isSelectable());
  EXPECT_TRUE(s->isChanged());
  layer.shapeSetSelected(99, true);  // unknown: nothing, no report
  EXPECT_TRUE(tqtest::Reports().empty());

  std::vector<CShape*> out{s};
  layer.shapesAt(out, {1.0f, 2.0f, 3.0f});
  ASSERT_EQ(1u, out.size());
  EXPECT_EQ(s, out[0]);
}

TEST(AccLayerModel, Enumerate) {
  CLayerModel layer;
  EXPECT_TRUE(layer.enumerate([](CShape*) {
    ADD_FAILURE() << "called on an empty layer";
    return true;
  }));
  for (int i = 0; i < 4; ++i) Create(layer, "s");
  EXPECT_FALSE(layer.enumerate(nullptr));
  EXPECT_TRUE(layer.enumerate([](CShape* s) {
    s->setSelected(true);
    return true;
  }));
  int selected = 0, calls = 0;
  EXPECT_TRUE(layer.enumerate([&](CShape* s) { return (selected += s->isSelected()), true; }));
  EXPECT_EQ(4, selected);
  EXPECT_FALSE(layer.enumerate([&](CShape*) { return ++calls < 2; }));
  EXPECT_EQ(2, calls);
}

// Runs clean under the address sanitizer: the layer frees what it still holds.
TEST(AccLayerModel, DestroyedLayerDestroysItsShapes) {
  auto* layer = new CLayerModel;
  for (int i = 0; i < 3; ++i) {
    auto exp = layer->shapeCreate("s");
    ASSERT_FALSE(exp.isError());
    exp.get()->setGeometryImage2D({{1, 2}, {3, 4}, {5, 6}}, 9);
  }
  delete layer;
}

}  // namespace
