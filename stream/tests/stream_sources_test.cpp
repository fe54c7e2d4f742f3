#include <sstream>
#include <string>
#include <vector>

#include "acc_image2d.h"
#include "acc_image2d_pixel_accessors.h"
#include "acc_pixel_types.h"
#include "core_property_io.h"
#include "stream_satt_sim.h"
#include "stream_service_sources.h"
#include "stream_si2d_filesystem.h"
#include "stream_si2d_noise.h"
#include "stream_source_attributes.h"
#include "stream_source_image2d.h"
#include "tq_test.h"

using tqstream::CCSStreamSources;
using tqstream::CSource;

namespace {

class CNamed2D : public tqstream::CImage2DSource {
 public:
  explicit CNamed2D(const std::string& name) { setName(name); }
  tqcore::CProperties configuration() override { return tqcore::CProperties(); }
  tqcore::CExpected<bool> setConfiguration(const tqcore::CProperties&) override { return false; }
  bool hasImage2D() const override { return false; }
  tqacc::CImage2D image2D() override { return tqacc::CImage2D(); }
};

std::vector<std::string> Listed(CCSStreamSources& registry, const std::string& type = "") {
  std::vector<std::string> names;
  auto collect = [&](CSource& s) { names.push_back(s.name()); };
  if (type.empty()) registry.enumerate(collect);
  else registry.enumerateByType(type, collect);
  return names;
}

tqcore::CProperties NoiseConfig(uint64_t width, uint64_t height, const std::string& type) {
  tqcore::CProperties p;
  (void)tqcore::PSet<uint64_t>(p, "width", width).isError();
  (void)tqcore::PSet<uint64_t>(p, "height", height).isError();
  (void)tqcore::PSet<std::string>(p, "pixel-type", type).isError();
  return p;
}

}  // namespace

TEST(StreamSources, KindsAndTheNILSource) {
  tqstream::CSourceNIL nil;
  EXPECT_TRUE(nil.isNIL());
  EXPECT_EQ("", nil.name());
  EXPECT_EQ(0u, nil.configuration().keyCount());
  auto r = nil.setConfiguration(NoiseConfig(1, 1, "REAL32"));
  ASSERT_FALSE(r.isError());
  EXPECT_FALSE(r.get());
  CNamed2D unnamed("");
  EXPECT_FALSE(unnamed.isNIL());
  EXPECT_EQ("Image2DSource", tqstream::CImage2DSource::Type());
  EXPECT_EQ("Image3DSource", tqstream::CImage3DSource::Type());
  EXPECT_EQ("AttributeSource", tqstream::CAttributesSource::Type());
  tqstream::CASSim sim;
  EXPECT_EQ("AttributeSource", sim.type());
  EXPECT_EQ(&sim.attributes(), &tqstream::CASSim().attributes());  // one shared empty set
}

TEST(StreamSources, RegistryEnumeratesTheBuiltInsAndReportsErrors) {
  CCSStreamSources registry;
  EXPECT_EQ((std::vector<std::string>{"ATTRIBUTESIM", "IMAGE2DFILESYSTEM", "IMAGE2DFIXED", "IMAGE2DNOISE", "IMAGE3DFIXED",
                                      "IMAGE3DNOISE"}),
            Listed(registry));
  EXPECT_EQ((std::vector<std::string>{"IMAGE2DFILESYSTEM", "IMAGE2DFIXED", "IMAGE2DNOISE"}),
            Listed(registry, "Image2DSource"));
  CNamed2D twin("IMAGE2DNOISE");
  tqstream::CSourceNIL nil;
  struct Case {
    tqcore::CExpected<bool> result;
    const char* error;
  };
  Case cases[] = {
      {registry.sourceRegister(twin), "Source \"IMAGE2DNOISE\" (type=Image2DSource) is already registered."},
      {registry.sourceRegister(nil), "NIL source"},
      {registry.sourceUnregister(""), "Empty name"},
      {registry.sourceUnregister("X"), "Source \"X\" not registered."},
  };
  for (Case& c : cases) {
    ASSERT_TRUE(c.result.isError()) << c.error;
    EXPECT_STREQ(c.error, c.result.error().messageOnly());
  }
  CSource& none = registry.sourceByName("");
  EXPECT_TRUE(none.isNIL());
  EXPECT_EQ(&none, &registry.sourceByName("X"));
  EXPECT_EQ("IMAGE2DNOISE", registry.sourceByName("IMAGE2DNOISE").name());
  // A second registry shares the built-ins; removing an entry leaves the source alone.
  CCSStreamSources other;
  EXPECT_EQ(&registry.sourceByName("ATTRIBUTESIM"), &other.sourceByName("ATTRIBUTESIM"));
  EXPECT_FALSE(other.sourceUnregister("ATTRIBUTESIM").isError());
  EXPECT_TRUE(other.sourceByName("ATTRIBUTESIM").isNIL());
  EXPECT_EQ("ATTRIBUTESIM", registry.sourceByName("ATTRIBUTESIM").name());
  CNamed2D mine("MINE");
  EXPECT_FALSE(other.sourceRegister(mine).isError());
  EXPECT_EQ(&mine, &other.sourceByName("MINE"));
  EXPECT_REPORT_COND(registry.enumerate(nullptr), "Callback for enumeration is NIL", "!fn_enum");
}

TEST(StreamSources, FileSystemSourceReplacesItsConfiguration) {
  tqstream::CI2DSFileSystem fs;
  EXPECT_EQ(".", tqcore::PGet<std::string>(fs.configuration(), "folder", ""));
  EXPECT_TRUE(fs.configuration().contains("filename_regexp"));
  tqcore::CProperties c;
  (void)tqcore::PSet<std::string>(c, "folder", "C:\\data").isError();
  auto r = fs.setConfiguration(c);
  ASSERT_FALSE(r.isError());
  EXPECT_TRUE(r.get());
  EXPECT_EQ("C:\\data", tqcore::PGet<std::string>(fs.configuration(), "folder", ""));
  EXPECT_FALSE(fs.configuration().contains("filename_regexp"));
  EXPECT_FALSE(fs.hasImage2D());
  EXPECT_TRUE(fs.image2D().isNIL());
}

TEST(StreamSources, NoiseConfigurationErrorsAreValues) {
  struct Case {
    tqcore::CProperties config;
    const char* error;  // the message begins with it
  };
  tqcore::CProperties noHeight;
  (void)tqcore::PSet<uint64_t>(noHeight, "width", 64).isError();
  (void)tqcore::PSet<std::string>(noHeight, "pixel-type", "REAL32").isError();
  const std::vector<Case> cases = {
      {noHeight, "For configuration property height, error "},
      {NoiseConfig(0, 32, "REAL32"), "0 width"},
      {NoiseConfig(64, 0, "REAL32"), "0 height"},
      {NoiseConfig(uint64_t(1) << 32, 2, "REAL32"), "Size 4294967296x2 does not fit 32 bits"},
      {NoiseConfig(64, 32, "BLUE"), "Unsupported pixel type BLUE"},
      {NoiseConfig(64, 32, ""), "Unsupported pixel type "},
      {NoiseConfig(64, 32, "LYNF32"), "Unsupported pixel type LYNF32"},
  };
  tqstream::CI2DSNoise noise;
  EXPECT_FALSE(noise.hasImage2D());
  for (const Case& c : cases) {
    auto r = noise.setConfiguration(c.config);
    ASSERT_TRUE(r.isError()) << c.error;
    EXPECT_EQ(0u, std::string(r.error().messageOnly()).rfind(c.error, 0)) << r.error().messageOnly();
    EXPECT_FALSE(noise.hasImage2D());
  }
  ASSERT_FALSE(noise.setConfiguration(NoiseConfig(4, 4, "REAL32")).isError());
  auto failed = noise.setConfiguration(NoiseConfig(0, 4, "REAL32"));
  ASSERT_TRUE(failed.isError());
  EXPECT_STREQ("0 width", failed.error().messageOnly());
  EXPECT_TRUE(noise.hasImage2D());  // a failed configuration keeps the image
  EXPECT_EQ(4u, noise.image2D().info().szWidthInPixel);
  EXPECT_EQ(0u, noise.configuration().keyCount());
}

TEST(StreamSources, NoiseImagesHaveTheConfiguredTypeAndSpread) {
  tqstream::CI2DSNoise noise;
  for (const char* type : {"REAL32", "GRAY8", "GRAY16", "REAL64"}) {
    auto r = noise.setConfiguration(NoiseConfig(64, 32, type));
    ASSERT_FALSE(r.isError()) << type << ": " << r.error().message();
    ASSERT_TRUE(noise.hasImage2D());
    const tqacc::CImage2D image = noise.image2D();
    EXPECT_EQ(64u, image.info().szWidthInPixel);
    EXPECT_EQ(32u, image.info().szHeightInPixel);
    EXPECT_STREQ(type, tqacc::PixelTypeToString(image.info().type));
  }
  // Every call draws anew; REAL32 handles share the pixels.
  ASSERT_FALSE(noise.setConfiguration(NoiseConfig(64, 32, "REAL32")).isError());
  tqacc::CImage2D first = noise.image2D();
  tqacc::CImage2DPixelReader<tqacc::SPixelF32> reader(first);
  const float before = reader.scanlineAt(0, 0).get()[0].f4Px;
  tqacc::CImage2D second = noise.image2D();
  EXPECT_NE(before, reader.scanlineAt(0, 0).get()[0].f4Px);
  // numpy computes the sample statistics.
  std::string bytes;
  for (uint64_t y = 0; y < 32; ++y) {
    const tqacc::SPixelF32* row = reader.scanlineAt(0, y).get();
    bytes.append(reinterpret_cast<const char*>(row), 64 * sizeof(float));
  }
  const std::string path = tqtest::TempDir() + "/noise.f32";
  tqtest::WriteFile(path, bytes);
  const auto py = tqtest::RunProcess({"/usr/bin/python3", "-c",
                                      "import sys, numpy; a = numpy.fromfile(sys.argv[1], dtype='<f4'); "
                                      "print(a.size, a.mean(), a.std(ddof=1))",
                                      path});
  ASSERT_EQ(0, py.exitCode) << py.err;
  std::istringstream in(py.out);
  size_t count = 0;
  double mean = 1e9;
  double sd = 0;
  in >> count >> mean >> sd;
  EXPECT_EQ(2048u, count);
  // 2048 samples: the mean's standard error is about 5.6 and the deviation's about 4.
  EXPECT_NEAR(0.0, mean, 20.0);
  EXPECT_NEAR(255.0, sd, 25.5);
}
