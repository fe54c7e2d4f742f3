// The math type registration as it happens at load. This binary does not link the math
// library: it loads it with dlopen after the test main has installed the recording abort
// handler, so a fault in the registration is a failed test rather than a hung binary.
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core_crc.h"
#include "core_framework.h"
#include "core_type_system.h"
#include "math_type_system.h"
#include "tq_test.h"

namespace {

using tqcore::CTypes;

struct SLoad {
  uint64_t publicBefore = 0;
  uint64_t internalBefore = 0;
  uint64_t publicAfter = 0;
  uint64_t internalAfter = 0;
  void* handle = nullptr;
  std::string error;
  std::vector<tqtest::SReport> reports;
};

// Loads the library once per process; the counts around the load and the reports it made.
const SLoad& Load() {
  static const SLoad load = [] {
    SLoad l;
    l.publicBefore = CTypes::CountPublic();
    l.internalBefore = CTypes::CountInternal();
    const std::string path = std::string(TQ_TEST_LIB_DIR) + "/libtq_orvantis_math.so";
    try {
      l.handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
      if (l.handle == nullptr) l.error = dlerror();
    } catch (const tqtest::CReportException& e) {
      l.error = "report during load: " + e.report.message;
    }
    l.reports = tqtest::Reports();
    l.publicAfter = CTypes::CountPublic();
    l.internalAfter = CTypes::CountInternal();
    return l;
  }();
  return load;
}

class MathTypeRegistration : public ::testing::Test {
 protected:
  void SetUp() override {
    const SLoad& l = Load();
    ASSERT_NE(nullptr, l.handle) << l.error;
  }
};

TEST_F(MathTypeRegistration, LoadAddsNinetyTypesUnder198NamesWithoutReports) {
  const SLoad& l = Load();
  EXPECT_TRUE(l.reports.empty()) << l.reports.front().message;
  EXPECT_EQ(198u, l.publicAfter - l.publicBefore);
  EXPECT_EQ(90u, l.internalAfter - l.internalBefore);
  bool math = false;
  tqcore::CFramework::EnumerateSubFrameworks(
      [&](const std::string& name, uint32_t, const std::string&, const std::string&) { math |= name == "MATH"; });
  EXPECT_TRUE(math);
}

TEST_F(MathTypeRegistration, PublicNamesLeadToTheirIds) {
  const struct {
    const char* name;
    uint32_t id;
  } cases[] = {
      {"vec2i", 126}, {"point2di", 126}, {"vec<int32,2>", 126}, {"vec2ul", 111}, {"point2dz", 111},
      {"vec<uint64,2>", 111}, {"vec2z", 111}, {"vec3ul", 112}, {"point3dz", 112}, {"vec4ul", 113},
      {"vec<uint64,4>", 113}, {"vec2d", 101}, {"point2dd", 101}, {"vec<float64,2>", 101}, {"vec10d", 104},
      {"vec10us", 134}, {"vec<uint16,10>", 134}, {"vec2is", 136}, {"vec<int16,2>", 136}, {"vec2l", 116},
      {"vec<int64,4>", 118}, {"vec2c", 145}, {"vec<int8,4>", 147}, {"vec2uc", 141}, {"vec<uint8,3>", 142},
      {"mat2d", 196}, {"mat<float64,2>", 196}, {"mat4f", 201}, {"mat<float32,4>", 201}, {"mat4i", 204},
      {"mat<int32,3>", 203}, {"vector<vec2d>", 149}, {"vector<point2dd>", 149}, {"vector<vec<float64,2>>", 149},
      {"vector<vec<uint64,2>>", 159}, {"vector<point2dz>", 159}, {"vector<vec2ul>", 159}, {"vector<vec4ul>", 161},
      {"vector<vec10is>", 187}, {"vector<vec<int8,2>>", 193}, {"vector<vec3uc>", 190}, {"vector<vec2l>", 164},
      {"vector<mat2d>", 205}, {"vector<mat<int32,4>>", 213}, {"vector<mat4f>", 210},
  };
  for (const auto& c : cases) EXPECT_EQ(c.id, CTypes::TypeIDForPublicType(c.name)) << c.name;
}

TEST_F(MathTypeRegistration, NamesOutsideTheSchemeAreUnknown) {
  for (const char* name : {"vec4z", "vec10z", "point4di", "point2dl", "point2dis", "vec10c", "vec10uc", "vec10l",
                           "vec10ul", "mat2u", "mat5f", "mat<uint32,2>", "vector<vec2z>", "vector<vec3z>", "vec2",
                           "vector<vec4z>"})
    EXPECT_EQ(CTypes::kNOT_FOUND, CTypes::TypeIDForPublicType(name)) << name;
  for (uint32_t id : {105u, 110u, 114u, 115u, 119u, 120u, 125u, 130u, 135u, 140u, 144u, 148u, 153u, 158u, 162u,
                      163u, 167u, 168u, 173u, 178u, 183u, 188u, 192u, 214u}) {
    EXPECT_EQ(nullptr, CTypes::PropertyMemoryIO(id)) << id;
    EXPECT_EQ(0u, CTypes::TypeCRCForTypeID(id)) << id;
  }
}

TEST_F(MathTypeRegistration, CanonicalNames) {
  const struct {
    uint32_t id;
    const char* name;
  } cases[] = {{101, "vec2d"},           {104, "vec10d"},          {111, "vec2z"},          {112, "vec3z"},
               {113, "vec4ul"},          {116, "vec2l"},           {126, "vec2i"},          {139, "vec10is"},
               {145, "vec2c"},           {149, "vector<vec2d>"},   {159, "vector<point2dz>"}, {160, "vector<point3dz>"},
               {161, "vector<vec4ul>"},  {174, "vector<vec2i>"},   {195, "vector<vec4c>"},  {196, "mat2d"},
               {204, "mat4i"},           {205, "vector<mat2d>"},   {213, "vector<mat4i>"}};
  for (const auto& c : cases) EXPECT_STREQ(c.name, CTypes::PublicTypeForTypeID(c.id)) << c.id;
}

TEST_F(MathTypeRegistration, IdsAgreeWithTheHeaderAndTheInternalNames) {
  using tqcore::GetTypeIDHelper;
  using tqcore::GetTypeNameHelper;
  EXPECT_EQ(101u, (GetTypeIDHelper<tqmath::Vec<double, 2>>::GetTypeID()));
  EXPECT_EQ(134u, (GetTypeIDHelper<tqmath::Vec<unsigned short, 10>>::GetTypeID()));
  EXPECT_EQ(147u, (GetTypeIDHelper<tqmath::Vec<signed char, 4>>::GetTypeID()));
  EXPECT_EQ(159u, (GetTypeIDHelper<std::vector<tqmath::Vec<uint64_t, 2>>>::GetTypeID()));
  EXPECT_EQ(201u, (GetTypeIDHelper<tqmath::Mat<float, 4, 4>>::GetTypeID()));
  EXPECT_EQ(211u, (GetTypeIDHelper<std::vector<tqmath::Mat<int, 2, 2>>>::GetTypeID()));
  // The internal names this build gives reach the same ids as the public names.
  EXPECT_EQ(111u, CTypes::TypeIDForInternalType(GetTypeNameHelper<tqmath::Vec<uint64_t, 2>>::GetTypeName()));
  EXPECT_EQ(201u, CTypes::TypeIDForInternalType(GetTypeNameHelper<tqmath::Mat<float, 4, 4>>::GetTypeName()));
  EXPECT_EQ(174u, CTypes::TypeIDForInternalType(GetTypeNameHelper<std::vector<tqmath::Vec<int, 2>>>::GetTypeName()));
  EXPECT_STREQ("vector<point2dz>", (tqcore::GetPublicTypeName<std::vector<tqmath::Vec<uint64_t, 2>>>()));
}

// The check values stored in binary property files: the CRC over the padded canonical text.
TEST_F(MathTypeRegistration, TypeCRCsAreTakenOverThePaddedCanonicalTexts) {
  const struct {
    uint32_t id;
    const char* text;
    uint32_t crc;  // from an independent Python implementation of the checksum
  } cases[] = {{126, "               vec2i   ", 0xFC8CA10Fu},
               {101, "               vec2d   ", 0xF96FC1F7u},
               {159, "vector<      point2dz >", 0xFF9C2C91u},
               {201, "                mat4f  ", 0xFE1B07C2u}};
  for (const auto& c : cases) {
    EXPECT_EQ(23u, std::string(c.text).size());
    EXPECT_EQ(c.crc, CTypes::TypeCRCForTypeID(c.id)) << c.id;
    EXPECT_EQ(c.crc, tqcore::CRC32OfData(c.text, 23, 0xFEEDBEEF)) << c.id;
  }
}

TEST_F(MathTypeRegistration, ConverterRolesPerType) {
  const uint32_t vectors[] = {101, 102, 103, 104, 106, 107, 108, 109, 111, 112, 121, 122, 123,
                              124, 126, 127, 128, 129, 131, 132, 133, 134, 136, 137, 138, 139};
  const uint32_t matrices[] = {196, 197, 198, 199, 200, 201, 202, 203, 204};
  const uint32_t listOnly[] = {113, 116, 117, 118, 141, 142, 143, 145, 146, 147};
  int objects = 0;
  auto roles = [&](uint32_t id) {
    const bool has[] = {CTypes::BufferGetter(id) != nullptr, CTypes::BufferSetter(id) != nullptr,
                        CTypes::PropertyMemoryIO(id) != nullptr, CTypes::PropertyStringIO(id) != nullptr,
                        CTypes::BufferStringIO(id) != nullptr};
    std::string text;
    for (bool b : has) {
      text += b ? '1' : '0';
      objects += b ? 1 : 0;
    }
    return text;
  };
  // Roles in the order BG, BS, PMIO, PSIO, BSIO, for the type and for the list of it.
  for (uint32_t id : vectors) {
    EXPECT_EQ("11111", roles(id)) << id;
    EXPECT_EQ("01110", roles(id + 48)) << id + 48;
  }
  for (uint32_t id : matrices) {
    EXPECT_EQ("11101", roles(id)) << id;
    EXPECT_EQ("01100", roles(id + 9)) << id + 9;
  }
  for (uint32_t id : listOnly) {
    EXPECT_EQ("00000", roles(id)) << id;
    EXPECT_EQ("00110", roles(id + 48)) << id + 48;
  }
  EXPECT_EQ(282, objects);
}

// The registry's report shows the same roles in its columns.
TEST_F(MathTypeRegistration, TypeReportColumns) {
  char* text = nullptr;
  size_t size = 0;
  FILE* stream = open_memstream(&text, &size);
  ASSERT_NE(nullptr, stream);
  CTypes::Print(stream);
  std::fclose(stream);
  const std::string report(text, size);
  std::free(text);
  const struct {
    const char* name;
    const char* columns;
  } cases[] = {{"vec2i", " BG   BS  PMIO PSIO BSIO"},  {"mat2f", " BG   BS  PMIO  --  BSIO"},
               {"vector<vec2i>", " --   BS  PMIO PSIO  -- "}, {"vector<mat2f>", " --   BS  PMIO  --   -- "},
               {"vec2l", " --   --   --   --   -- "},  {"vector<vec2l>", " --   --  PMIO PSIO  -- "}};
  for (const auto& c : cases) {
    char line[128];
    std::snprintf(line, sizeof(line), "%03u %30s %s (", CTypes::TypeIDForPublicType(c.name), c.name, c.columns);
    EXPECT_NE(std::string::npos, report.find(line)) << line;
  }
}

}  // namespace
