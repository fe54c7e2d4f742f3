// RGB composition from the datasets of a hierarchical file, read through a scripted inspector
// and a node converter that hands out the test's own images.
#include <map>
#include <random>
#include <string>
#include <vector>

#include "../../acc/tests/acc_hd_fixture.h"
#include "improc_histogram_fixture.h"
#include "improc_image.h"
#include "improc_test_support.h"

namespace {

using namespace improctest;

// Converts every dataset into the image the test set for its name.
class CImageConverter : public tqacc::CHDNodeConverter {
 public:
  CImageConverter(tqacc::CHDNodeConverterFactory* pF, const std::string& file,
                  const std::map<std::string, tqacc::CImage2D>& images)
      : tqacc::CHDNodeConverter(pF, file), m_file(file), m_images(images) {}
  std::string type() override { return "IMAGES"; }
  std::string filename() override { return m_file; }
  std::string resourceName() override { return m_last; }
  tqcore::CExpected<bool> convert(const char* node, const char*, const char*) override {
    m_last = node;
    return true;
  }
  tqcore::CExpected<tqacc::CImage2D> imageOf(const char* node, const char*) override {
    auto it = m_images.find(node);
    if (it == m_images.end()) return tqcore::CError(__LINE__, "test", "imageOf", "No image", tqcore::CError::kERROR, 0);
    return it->second;
  }

 private:
  std::string m_file, m_last;
  const std::map<std::string, tqacc::CImage2D>& m_images;
};

class CImageConverterFactory : public tqacc::CHDNodeConverterFactory {
 public:
  std::string name() override { return "IMAGES"; }
  bool accepts(const std::string&) override { return true; }
  tqacc::CHDNodeConverter* create(const tqcore::CProperties& pro) override {
    return new CImageConverter(this, tqcore::PGet<std::string>(pro, "filename", ""), images);
  }
  void destroy(tqacc::CHDNodeConverter* p) override { delete p; }
  std::map<std::string, tqacc::CImage2D> images;
};

// The loader's services with this converter in place of the fixture's own.
class CLoaderServices : public tqtest_hd::CHDLoaderFixture {
 public:
  void Start(const std::string& workingDir) {
    SetUp();
    std::vector<uint32_t> ids;
    m_converters.enumerate([&ids](const uint32_t& id) {
      ids.push_back(id);
      return true;
    });
    for (uint32_t id : ids) ASSERT_FALSE(m_converters.itemRemove(id).isError());
    ASSERT_FALSE(m_converters.itemAdd(factory).isError());
    // The histogram reads its tables from the test's folder.
    tqacctest::Globals().set<std::string>("working_dir", workingDir);
  }
  void Stop() { TearDown(); }
  void TestBody() override {}
  void SetDatasets(const std::map<std::string, tqacc::CImage2D>& images) {
    factory.images = images;
    m_inspectorFactory.walk = {tqtest_hd::Group(".")};
    for (const auto& entry : images) m_inspectorFactory.walk.push_back(tqtest_hd::Dataset(entry.first));
  }
  const std::string& path() const { return m_path; }
  uint64_t loaders() const { return m_loaders.count(); }
  CImageConverterFactory factory;
};

class ImageGenerateRGBTest : public CCountingHistogram {
 protected:
  void SetUp() override {
    CCountingHistogram::SetUp();
    if (HasFatalFailure()) return;
    m_services.Start(m_dir);
  }
  void TearDown() override {
    m_services.Stop();
    CCountingHistogram::TearDown();
  }
  static std::vector<CBandInfo> Bands(const std::vector<uint8_t>& channels) {
    std::vector<CBandInfo> bands;
    for (uint8_t c : channels) bands.push_back(CBandInfo{float(c) * 1.5f, "band", 0, c});
    return bands;
  }
  static std::vector<int> Rgb(const tqacc::CImage2D& image) {
    std::vector<int> out;
    for (const auto& p : PixelsOf<tqacc::SPixelRGB24>(image, [](const tqacc::SPixelRGB24& q) { return q; })) {
      out.push_back(p.btR);
      out.push_back(p.btG);
      out.push_back(p.btB);
    }
    return out;
  }
  CLoaderServices m_services;
};

TEST_F(ImageGenerateRGBTest, ChannelsFollowTheSortedDatasetNames) {
  const uint32_t w = 9, h = 7;
  // Byte-wise order: "B1" < "Z" < "a" < "b"; two datasets go to red and are averaged.
  const char* names[] = {"B1", "Z", "a", "b"};
  const std::vector<uint8_t> channels = {1, 2, 3, 1};
  std::map<std::string, tqacc::CImage2D> images;
  std::mt19937 rng(21);
  std::string raw;
  for (const char* name : names) {
    std::vector<uint16_t> values(w * h);
    for (uint16_t& v : values) v = uint16_t(rng() % 5000);
    images[name] = Gray16(w, h, values);
    raw.append(reinterpret_cast<const char*>(values.data()), values.size() * 2);
  }
  tqtest::WriteFile(tqtest::TempDir() + "/bands.u16", raw);
  m_services.SetDatasets(images);
  CConsoleCapture console;
  const tqacc::CImage2D rgb = ValueOf(ImageGenerateRGB(m_services.path(), Bands(channels)));
  EXPECT_EQ(tqacc::RGB24, rgb.info().type);
  EXPECT_EQ(w, rgb.widthInPixel());
  IMPROC_SCIPY(
      "d=sys.argv[1]\n"
      "b=np.fromfile(d+'/bands.u16',dtype=np.uint16).reshape(4,7,9).astype(np.float32)\n"
      "ch=[1,2,3,1]; out=np.zeros((7,9,3),dtype=np.float32); n=[0,0,0]\n"
      "for i,c in enumerate(ch):\n"
      "  out[:,:,c-1]+=b[i]; n[c-1]+=1\n"
      "for c in range(3): out[:,:,c]/=np.float32(max(n[c],1))\n"
      "res=np.zeros((7,9,3),dtype=np.int64)\n"
      "for c in range(3):\n"
      "  lo=out[:,:,c].min(); hi=out[:,:,c].max()\n"
      "  if hi!=lo: res[:,:,c]=np.trunc(((out[:,:,c]-lo)*np.float32(255))/(hi-lo)).astype(np.int64)&255\n"
      "res.astype(np.int32).tofile(d+'/rgb.i32')\n");
  const std::vector<int32_t> expected = ReadRaw<int32_t>(tqtest::TempDir() + "/rgb.i32");
  EXPECT_EQ(std::vector<int>(expected.begin(), expected.end()), Rgb(rgb));
  const std::string& out = console.outText;
  EXPECT_EQ(0u, out.find("Loading... -  \r")) << out;
  EXPECT_NE(std::string::npos, out.find("Loading... \\ \r"));
  EXPECT_NE(std::string::npos,
            out.find("Adding B1...\n 9x7-GRAY16...\n  Converting to GRAY16...\nAdding Z...\n")) << out;
  EXPECT_NE(std::string::npos,
            out.find("Freeing resources...\nImageGenerateRGB 9x7x4-GRAY16 \nCreating output image...\n"
                     "Computing RGB...\n  Erasing output memory content...\n  Processing...\n"
                     " Using band-info: 1.500000, band\n")) << out;
  EXPECT_NE(std::string::npos, out.find("  Scaling each value...\n  Converting to RGB24...\n  MIN:")) << out;
  EXPECT_EQ(out.size() - 8, out.rfind("  Done.\n"));
}

TEST_F(ImageGenerateRGBTest, UnusedBandsGiveABlackPicture) {
  m_services.SetDatasets({{"a", Gray16(3, 2, {1, 2, 3, 4, 5, 6})}, {"b", Gray16(3, 2, {6, 5, 4, 3, 2, 1})}});
  CConsoleCapture console;
  EXPECT_EQ(std::vector<int>(18, 0), Rgb(ValueOf(ImageGenerateRGB(m_services.path(), Bands({0, 0})))));
  EXPECT_NE(std::string::npos, console.outText.find(" BAND: 0.000000, band IGNORED.\n BAND: 0.000000, band IGNORED.\n"));
}

TEST_F(ImageGenerateRGBTest, BadBandListsAndSizesAreErrors) {
  m_services.SetDatasets({{"a", Gray16(3, 2, {1, 2, 3, 4, 5, 6})},
                          {"b", Gray16(3, 2, {6, 5, 4, 3, 2, 1})},
                          {"c", Gray16(3, 2, {0, 0, 1, 1, 2, 2})}});
  CConsoleCapture console;
  EXPECT_EQ("Band list has 2 entries for 3 datasets", ErrorOf(ImageGenerateRGB(m_services.path(), Bands({1, 2}))));
  EXPECT_EQ("Unexpected condition", ErrorOf(ImageGenerateRGB(m_services.path(), Bands({1, 4, 2}))));
  // An entry beyond the datasets is not used.
  EXPECT_FALSE(ImageGenerateRGB(m_services.path(), Bands({1, 2, 3, 9})).isError());
  m_services.SetDatasets({{"a", Gray16(3, 2, {1, 2, 3, 4, 5, 6})}, {"b", Gray16(2, 3, {6, 5, 4, 3, 2, 1})}});
  EXPECT_EQ("Dataset b is 2x3, not 3x2", ErrorOf(ImageGenerateRGB(m_services.path(), Bands({1, 2}))));
  m_services.SetDatasets({});
  EXPECT_EQ("No dataset to compose", ErrorOf(ImageGenerateRGB(m_services.path(), Bands({1}))));
  EXPECT_TRUE(tqtest::Reports().empty());
  // Nothing stays loaded after a refusal.
  EXPECT_EQ(0u, m_services.loaders());
}

}  // namespace
