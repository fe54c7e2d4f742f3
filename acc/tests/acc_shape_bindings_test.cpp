// The framework's type names and the memory and text forms of shapes and hierarchical-data
// nodes in property sets.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "acc_hd_node.h"
#include "acc_image2d_support.h"
#include "acc_interpolation_strategy.h"
#include "acc_shape.h"
#include "acc_type_system.h"
#include "core_properties.h"
#include "core_property_io.h"
#include "core_type_system.h"
#include "math_type_system.h"
#include "tq_test.h"

namespace {

using tqacctest::ErrorOf;
using tqacctest::ValueOf;
using tqcore::CTypes;
using Points = tqacc::CShape::GeometryImage2D;

// The coordinates of a point list, x then y of each point.
std::vector<uint64_t> Flat(const Points& points) {
  std::vector<uint64_t> out;
  for (const auto& p : points) {
    out.push_back(p.x());
    out.push_back(p.y());
  }
  return out;
}

TEST(TypeBindings, PublicNamesResolveToTheirIds) {
  const struct {
    const char* name;
    uint32_t id;
  } cases[] = {
      {"image", 600},           {"hdloader", 601},           {"hdnode", 603},   {"shape", 604},
      {"matrix<float64>", 605}, {"matrix<uint8>", 614},      {"tensor<int8>", 620},
      {"structuredbuffer<int32>", 628}, {"vector<shape>", 629}, {"v<v2d,a>", 149},
      {"v<v3d,a>", 150},        {"v<v4d,a>", 151},           {"v<v2f,a>", 154}, {"v<v3f,a>", 155},
      {"v<v4f,a>", 156},
  };
  for (const auto& c : cases) EXPECT_EQ(c.id, CTypes::TypeIDForPublicType(c.name)) << c.name;
  // The aliases name the math library's own types.
  EXPECT_EQ((tqcore::GetTypeIDHelper<std::vector<tqmath::Vec<double, 2>>>::GetTypeID()), 149u);
  EXPECT_NE(nullptr, CTypes::PropertyMemoryIO(604));
  EXPECT_NE(nullptr, CTypes::PropertyStringIO(604));
  EXPECT_NE(nullptr, CTypes::BufferStringIO(CTypes::TypeIDForPublicType("v<v4f,a>")));
  EXPECT_NE(nullptr, CTypes::BufferStringIO(tqcore::GetTypeIDHelper<std::vector<tqmath::Vec<uint8_t, 3>>>::GetTypeID()));
}

TEST(TypeBindings, InterpolationNames) {
  const char* const names[] = {"UNDEF", "BILINEAR", "BICUBIC", "NEAREST_NEIGHBOR"};
  for (uint8_t i = 0; i < 4; ++i) {
    EXPECT_STREQ(names[i], tqacc::strInterpMethod(static_cast<tqacc::InterpMethod>(i)));
    EXPECT_EQ(i, tqacc::eInterpMethodFromStr(names[i]));
  }
  EXPECT_STREQ("UNKNOWN", tqacc::strInterpMethod(static_cast<tqacc::InterpMethod>(7)));
  EXPECT_EQ(tqacc::kUNDEF, tqacc::eInterpMethodFromStr("bilinear"));
  EXPECT_EQ(tqacc::kUNDEF, tqacc::eInterpMethodFromStr("UNKNOWN"));
}

// The shape a text gives in a property set, or the error.
std::string ShapeFromText(const std::string& text, Points& points) {
  tqcore::CProperties set;
  tqcore::CExpected<uint64_t> parsed = CTypes::PropertyStringIO(604)->fromstring(set, "s", text, ",");
  if (parsed.isError()) return parsed.error().messageOnly();
  EXPECT_EQ(0u, parsed.get());
  const tqacc::CShape shape = tqcore::PGet<tqacc::CShape>(set, "s", tqacc::CShape());
  shape.geometryImage2D(points);
  return "ok";
}

TEST(ShapeText, PairsMakeOneFewerPoint) {
  const struct {
    const char* text;
    const char* result;
    size_t points;
  } cases[] = {
      {"[10,20,30,40,10,20]", "ok", 2},
      {"[1,2,3,4,5,6]", "ok", 2},
      // One pair makes an empty shape, which the property set cannot hold.
      {"[5,6]", "Empty vector.", 0},
      {"[5]", "Bad number of coordinates", 0},
      {"[1,2,3]", "Number of coordinates not a multiple of 2", 0},
      {"[]", "Not a shape", 0},
      {"5,6", "Not a shape", 0},
      {" [5,6]", "Not a shape", 0},
      {"[5,\n6]", "Not a shape", 0},
  };
  for (const auto& c : cases) {
    Points points;
    EXPECT_EQ(c.result, ShapeFromText(c.text, points)) << c.text;
    EXPECT_EQ(c.points, points.size()) << c.text;
  }
  Points points;
  ASSERT_EQ("ok", ShapeFromText("[10,20,30,40,10,20]", points));
  EXPECT_EQ((std::vector<uint64_t>{10, 20, 30, 40}), Flat(points));
  // A number that does not convert fails with the conversion's error.
  EXPECT_NE("ok", ShapeFromText("[a,b]", points));
  EXPECT_NE("", ShapeFromText("[a,b]", points));
  tqcore::CProperties set;
  std::string out;
  EXPECT_EQ("Not implemented", ErrorOf(CTypes::PropertyStringIO(604)->tostring(set, "s", "", out)));
}

tqacc::CShape ShapeOf(const Points& points) {
  tqacc::CShape shape;
  shape.setGeometryImage2D(points, 129);
  return shape;
}

TEST(ShapeMemory, RecordLayoutAndRoundTrip) {
  tqcore::CAbstractPropertyMemoryIO* io = CTypes::PropertyMemoryIO(604);
  ASSERT_NE(nullptr, io);
  const tqacc::CShape shape = ShapeOf({{10, 20}, {30, 40}});
  ASSERT_EQ(56u, io->size("s", &shape));
  std::vector<unsigned char> area(56);
  ASSERT_EQ(56u, ValueOf(io->tomemory(&shape, "s", area.data(), area.size())));
  const std::string file = tqtest::TempDir() + "/shape.bin";
  tqtest::WriteFile(file, std::string(area.begin(), area.end()));
  std::string out;
  TQACC_PYTHON(out, ("import struct;print(struct.unpack('<QQQ4Q', open('" + file + "','rb').read()))").c_str());
  EXPECT_EQ("(1346455635, 2, 16, 10, 20, 30, 40)\n", out);
  tqacc::CShape back;
  ASSERT_EQ(56u, ValueOf(io->frommemory(&back, "s", area.data(), area.size())));
  Points points;
  back.geometryImage2D(points);
  EXPECT_EQ((std::vector<uint64_t>{10, 20, 30, 40}), Flat(points));
  const tqacc::CShape empty;
  EXPECT_EQ(24u, io->size("s", &empty));
  EXPECT_EQ("Empty vector.", ErrorOf(io->tomemory(&empty, "s", area.data(), area.size())));
}

TEST(ShapeMemory, AreasFromParameters) {
  tqcore::CAbstractPropertyMemoryIO* io = CTypes::PropertyMemoryIO(604);
  tqcore::CProperties params;
  EXPECT_EQ("Parameter maxnpoints is ZERO", ErrorOf(io->memorysize("s", params)));
  std::vector<unsigned char> area(72, 0xEE);
  EXPECT_EQ("Parameter maxnpoints is ZERO", ErrorOf(io->initmemory("s", params, area.data(), area.size())));
  ASSERT_FALSE(tqcore::PSet<uint64_t>(params, "maxnpoints", 3).isError());
  EXPECT_EQ(72u, ValueOf(io->memorysize("s", params)));
  EXPECT_EQ("Wrong object size", ErrorOf(io->initmemory("s", params, area.data(), 71)));
  ASSERT_EQ(72u, ValueOf(io->initmemory("s", params, area.data(), area.size())));
  uint64_t header[3];
  std::memcpy(header, area.data(), sizeof(header));
  EXPECT_EQ(0x50414853u, header[0]);
  EXPECT_EQ(3u, header[1]);
  EXPECT_EQ(16u, header[2]);
  tqacc::CShape shape;
  ASSERT_EQ(72u, ValueOf(io->frommemory(&shape, "s", area.data(), area.size())));
  Points points;
  shape.geometryImage2D(points);
  EXPECT_EQ(std::vector<uint64_t>(6, 0), Flat(points));
}

// Records from outside: every bad header is an error, never a read past the given size.
TEST(ShapeMemory, BadRecordsAreRefused) {
  tqcore::CAbstractPropertyMemoryIO* io = CTypes::PropertyMemoryIO(604);
  const auto record = [](uint64_t marker, uint64_t count, uint64_t item, size_t points) {
    std::vector<uint64_t> words = {marker, count, item};
    words.resize(3 + 2 * points, 7);
    return words;
  };
  const struct {
    std::vector<uint64_t> words;
    size_t bytes;  // handed as the size; 0 = all
    const char* error;
  } cases[] = {
      {record(0x50414853, 1, 16, 1), 23, "Input is invalid"},
      {record(0x50414854, 1, 16, 1), 0, "Invalid buffer marker"},
      {record(0x50414853, 0, 16, 1), 0, "Empty vector"},
      {record(0x50414853, 1, 0, 1), 0, "Zero sized item"},
      {record(0x50414853, 1, 8, 1), 0, "Bad sized item"},
      {record(0x50414853, 2, 16, 1), 0, "Input is invalid"},
      {record(0x50414853, 2, 16, 2), 39 + 16, "Input is invalid"},
      {record(0xFFFFFFFF50414853ull, 1, 16, 1), 0, ""},
  };
  for (const auto& c : cases) {
    const size_t bytes = c.bytes ? c.bytes : c.words.size() * 8;
    // A heap copy of exactly the size handed over.
    std::vector<unsigned char> block(bytes);
    std::memcpy(block.data(), c.words.data(), std::min(bytes, c.words.size() * 8));
    tqacc::CShape shape;
    EXPECT_EQ(c.error, ErrorOf(io->frommemory(&shape, "s", block.data(), block.size()))) << c.error;
  }
}

TEST(NodeMemory, WholeRecordsOnly) {
  tqcore::CAbstractPropertyMemoryIO* io = CTypes::PropertyMemoryIO(603);
  ASSERT_NE(nullptr, io);
  ASSERT_EQ(984u, sizeof(tqacc::SHierarchyDataNode));
  tqacc::SHierarchyDataNode node{};
  std::vector<unsigned char> area(984, 0x5A);
  EXPECT_EQ("Size mismatch", ErrorOf(io->frommemory(&node, "n", area.data(), 983)));
  EXPECT_EQ("Size mismatch", ErrorOf(io->tomemory(&node, "n", area.data(), 983)));
  ASSERT_EQ(984u, ValueOf(io->frommemory(&node, "n", area.data(), 984)));
  std::vector<unsigned char> out(1000, 0x11);
  ASSERT_EQ(1000u, ValueOf(io->tomemory(&node, "n", out.data(), out.size())));
  EXPECT_TRUE(std::equal(area.begin(), area.end(), out.begin()));
  EXPECT_EQ(0x11, out[984]);
  EXPECT_EQ(984u, ValueOf(io->memorysize("n", tqcore::CProperties())));
}

}  // namespace
