// The band stack as an object: layers and the id index, copies that share pixels, removal by
// image id, the NIL answers, the moved-from state, the registry's ids, and the 3-D reader and
// writer over the layers.
#include <utility>

#include "acc_image3d.h"
#include "acc_image3d_reader.h"
#include "acc_image3d_support.h"
#include "acc_image3d_writer.h"
#include "acc_service_registry_image3d.h"
#include "core_properties.h"
#include "core_property_io.h"
#include "tq_test.h"

namespace {

using namespace tqacc3dtest;
using tqacc::CImage3DReader;
using tqacc::CImage3DWriter;

CImage2D WithID(uint32_t id, unsigned char value = 0) {
  CImage2D image = LayerOf(2, 2, tqacc::GRAY8, std::string(4, char(value)));
  image.setID(id);
  return image;
}

const unsigned char* At(const CImage2D& image) { return tqacc::CImage2DReader(image).unsafeScanlineAt(0, 0); }

TEST(AccImage3D, NewStackAnswersWithTheNILValues) {
  CImage3D stack;
  EXPECT_EQ(0u, stack.count());
  EXPECT_TRUE(stack.isNIL());
  EXPECT_TRUE(stack.isReady());
  EXPECT_EQ(0u, stack.id());
  EXPECT_EQ(tqacc::UNDEF, stack.info().type);
  EXPECT_EQ(0u, stack.info().szWidthInPixel);
  EXPECT_TRUE(stack.imageAtLayer(0).isNIL());
  EXPECT_FALSE(stack.properties().contains("anything"));
  // Every band stack answers with the same process-wide values.
  CImage3D other;
  EXPECT_EQ(&stack.properties(), &other.properties());
  EXPECT_EQ(&stack.imageAtLayer(3), &other.imageByID(9));
}

TEST(AccImage3D, LayersAndTheIdIndexShareThePixels) {
  CImage3D stack = StackOf({WithID(7), WithID(8), WithID(9)});
  EXPECT_EQ(3u, stack.count());
  EXPECT_FALSE(stack.isNIL());
  EXPECT_EQ(At(stack.imageAtLayer(1)), At(stack.imageByID(8)));
  EXPECT_NE(&stack.imageAtLayer(1), &stack.imageByID(8));
  EXPECT_TRUE(stack.imageAtLayer(3).isNIL());
  EXPECT_TRUE(stack.imageByID(5).isNIL());
  // An image without id adds a layer only; a second image of a known id keeps the first entry.
  const CImage2D first = WithID(4, 1), second = WithID(4, 2), none = WithID(0);
  stack.imageAdd(first);
  stack.imageAdd(second);
  stack.imageAdd(none);
  EXPECT_EQ(6u, stack.count());
  EXPECT_EQ(At(first), At(stack.imageByID(4)));
  EXPECT_TRUE(stack.imageByID(0).isNIL());
}

TEST(AccImage3D, RemovalGoesByImageId) {
  const CImage2D a = WithID(1), b = WithID(2), c = WithID(3);
  CImage3D stack = StackOf({a, b, c, b});
  stack.imageRemove(b);
  ASSERT_EQ(2u, stack.count());
  EXPECT_EQ(1u, stack.imageAtLayer(0).id());
  EXPECT_EQ(3u, stack.imageAtLayer(1).id());
  EXPECT_TRUE(stack.imageByID(2).isNIL());
  stack.imageRemove(WithID(42));
  EXPECT_EQ(2u, stack.count());
  EXPECT_REPORT(stack.imageRemove(WithID(0)), "Invalid ID not allowed");
  EXPECT_EQ(2u, stack.count());
}

TEST(AccImage3D, InfoAndPropertiesFollowLayerZero) {
  CImage2D small = WithID(1);
  CImage2D large = LayerOf(5, 3, tqacc::REAL32, std::string(60, '\0'));
  large.setID(2);
  ASSERT_FALSE(tqcore::PSet<uint64_t>(large.properties(), "band", 7).isError());
  CImage3D stack = StackOf({small, large});
  EXPECT_EQ(2u, stack.info().szWidthInPixel);
  EXPECT_EQ(tqacc::GRAY8, stack.info().type);
  stack.imageRemove(small);
  EXPECT_EQ(5u, stack.info().szWidthInPixel);
  EXPECT_EQ(tqacc::REAL32, stack.info().type);
  EXPECT_EQ(7u, tqcore::PGet<uint64_t>(stack.properties(), "band", 0));
}

TEST(AccImage3D, CopiesShareLayersButNotTheLayerList) {
  CImage3D source = StackOf({WithID(1, 5), WithID(2, 6)});
  source.setID(11);
  CImage3D copy(source);
  EXPECT_EQ(11u, copy.id());
  copy.imageAdd(WithID(3));
  EXPECT_EQ(2u, source.count());
  EXPECT_EQ(3u, copy.count());
  tqacc::CImage2DWriter writer(copy.imageAtLayer(1));
  writer.unsafeScanlineAt(1, 1)[0] = 99;
  EXPECT_EQ(99, At(source.imageAtLayer(1))[3]);
  ASSERT_FALSE(tqcore::PSet<uint64_t>(copy.properties(), "seen", 1).isError());
  EXPECT_EQ(1u, tqcore::PGet<uint64_t>(source.properties(), "seen", 0));
  CImage3D assigned;
  assigned = source;
  EXPECT_EQ(2u, assigned.count());
  EXPECT_EQ(At(source.imageByID(2)), At(assigned.imageByID(2)));
  source.clear();
  EXPECT_TRUE(source.isNIL());
  EXPECT_EQ(11u, source.id());
  EXPECT_EQ(2u, assigned.count());
}

TEST(AccImage3D, MovedFromStackIsABugUntilAssignedAgain) {
  CImage3D source = StackOf({WithID(1)});
  CImage3D target(std::move(source));
  EXPECT_EQ(1u, target.count());
  EXPECT_REPORT((void)source.count(), "Implementation is NULL");
  // Copy assignment into it does nothing; move assignment makes it usable again.
  source = target;
  EXPECT_REPORT((void)source.isNIL(), "Implementation is NULL");
  source = CImage3D();
  EXPECT_EQ(0u, source.count());
}

TEST(AccImage3D, RegistryGivesIdsFromOne) {
  tqacc::CCSImage3DRegistry registry;
  CImage3D first = StackOf({WithID(1, 3)});
  const unsigned char* pixels = At(first.imageAtLayer(0));
  auto id1 = registry.itemAdd(first);
  ASSERT_FALSE(id1.isError());
  EXPECT_EQ(1u, id1.get());
  CImage3D second = StackOf({WithID(2)});
  auto id2 = registry.itemAdd(second);
  ASSERT_FALSE(id2.isError());
  EXPECT_EQ(2u, id2.get());
  const CImage3D stored = registry.item(1);
  EXPECT_EQ(1u, stored.id());
  EXPECT_EQ(pixels, At(stored.imageAtLayer(0)));
  EXPECT_STREQ("tqacc::CCSImage3DRegistry", registry.type());
}

TEST(AccImage3DView, UnboundAndEmptyViews) {
  const CImage3DReader reader;
  CImage3DWriter writer;
  EXPECT_TRUE(reader.isNIL());
  EXPECT_TRUE(writer.isNIL());
  EXPECT_EQ(0u, reader.widthInPixel() + reader.heightInPixel() + reader.depthInLayers() + reader.depthInBytes());
  EXPECT_EQ(tqacc::UNDEF, writer.pixelType());
  EXPECT_EQ("NULL image pointer", ErrorOf(reader.scanlineAt(0, 0, 0)));
  EXPECT_EQ("NULL image pointer", ErrorOf(writer.scanlineAt(0, 0, 0)));
  EXPECT_EQ(nullptr, reader.unsafeScanlineAt(0, 0, 0));
  const CImage3D empty;
  CImage3D emptyToo;
  EXPECT_EQ("Image is NIL", ErrorOf(CImage3DReader(empty).scanlineAt(0, 0, 0)));
  EXPECT_EQ("Z overflow", ErrorOf(CImage3DWriter(emptyToo).scanlineAt(0, 0, 0)));
  EXPECT_EQ(nullptr, CImage3DWriter(emptyToo).unsafeScanlineAt(0, 0, 0));
}

TEST(AccImage3DView, AddressesAreThoseOfTheLayers) {
  CImage3D stack = NumberedStack(5, 100, 80, tqacc::REAL32);
  CImage3DReader reader(stack);
  CImage3DWriter writer(stack);
  EXPECT_EQ(100u, reader.widthInPixel());
  EXPECT_EQ(80u, reader.heightInPixel());
  EXPECT_EQ(5u, reader.depthInLayers());
  EXPECT_EQ(20u, writer.depthInBytes());
  EXPECT_EQ(stack.imageAtLayer(0).strideInBytes(), reader.strideInBytes());
  EXPECT_EQ(stack.imageAtLayer(0).strideInPixels(), writer.strideInPixels());
  EXPECT_EQ(tqacc::REAL32, reader.pixelType());
  EXPECT_FALSE(reader.isSubImage());
  EXPECT_EQ("Z overflow", ErrorOf(reader.scanlineAt(0, 0, 5)));
  const unsigned char* expected = tqacc::CImage2DReader(stack.imageAtLayer(4)).unsafeScanlineAt(3, 2);
  EXPECT_EQ(expected, ValueOf(reader.scanlineAt(3, 2, 4)));
  EXPECT_EQ(expected, reader.unsafeScanlineAt(tqmath::Vec<uint64_t, 3>{3, 2, 4}));
  const float value = 6.5f;
  std::memcpy(ValueOf(writer.scanlineAt(tqmath::Vec<uint64_t, 3>{7, 9, 2})), &value, 4);
  float back = 0;
  std::memcpy(&back, reader.unsafeScanlineAt(7, 9, 2), 4);
  EXPECT_EQ(value, back);
  // Outside the layer: the 2-D reader's answer.
  EXPECT_FALSE(ErrorOf(reader.scanlineAt(100, 0, 0)).empty());
  EXPECT_EQ(nullptr, reader.unsafeScanlineAt(0, 80, 0));
  // Layers added later are seen at once; moves unbind the source.
  stack.imageAdd(InRAM(100, 80, tqacc::REAL32));
  EXPECT_NE(nullptr, writer.unsafeScanlineAt(0, 0, 5));
  CImage3DReader moved(std::move(reader));
  EXPECT_TRUE(reader.isNIL());
  EXPECT_EQ(6u, moved.depthInLayers());
  CImage3DWriter assigned;
  assigned = writer;
  EXPECT_EQ(6u, assigned.depthInLayers());
}

// Unchecked addresses are the checked ones (null for an error) for every layer and beyond the
// last, whatever a layer's view: a window, a description wider than its storage, a NIL layer.
TEST(AccImage3DView, UncheckedAddressesAreTheCheckedOnes) {
  CImage2D wider = InRAM(6, 4, tqacc::GRAY8);
  wider.forceInfo(InfoOf(8, 4, tqacc::GRAY8));
  const CImage3D stack = StackOf({InRAM(6, 4, tqacc::GRAY8), ValueOf(InRAM(12, 9, tqacc::GRAY8).subImage(5, 4, 6, 4)),
                                  wider, CImage2D(), InRAM(6, 4, tqacc::GRAY8)});
  CImage3D writable = stack;
  const CImage3DReader reader(stack);
  CImage3DWriter writer(writable);
  const uint64_t max = ~uint64_t(0);
  const uint64_t positions[] = {0, 1, 3, 5, 6, 7, 8, 9, max - 4, max};
  for (uint64_t z = 0; z < 7; ++z)
    for (uint64_t y : positions)
      for (uint64_t x : positions) {
        SCOPED_TRACE(testing::Message() << "x=" << x << " y=" << y << " z=" << z);
        auto checked = reader.scanlineAt(x, y, z);
        const unsigned char* expected = checked.isError() ? nullptr : checked.get();
        if (checked.isError()) (void)checked.error();
        ASSERT_EQ(expected, reader.unsafeScanlineAt(x, y, z));
        if (3 == z) continue;  // a writer refuses the NIL layer with a report
        auto checkedW = writer.scanlineAt(x, y, z);
        unsigned char* expectedW = checkedW.isError() ? nullptr : checkedW.get();
        if (checkedW.isError()) (void)checkedW.error();
        ASSERT_EQ(expectedW, writer.unsafeScanlineAt(x, y, z));
      }
}

}  // namespace
