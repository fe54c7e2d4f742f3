// The layer cache: entry files named after the system CRC of the source path (python3 is the
// oracle of the name), the checks of get in their order, and what put writes or leaves alone.
#include <dirent.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "acc_image2d.h"
#include "acc_image2d_creator.h"
#include "acc_image2d_pixel_accessors.h"
#include "acc_image2d_support.h"
#include "acc_image2d_writer.h"
#include "acc_service_image2d_cache.h"
#include "core_properties.h"
#include "core_property_io.h"
#include "core_service_configuration.h"
#include "core_service_manager.h"
#include "tq_test.h"

namespace {

using tqacc::CCSImage2DCache;
using tqacc::CImage2D;
using namespace tqacctest;

const std::map<std::string, std::string> kNoOptions;
constexpr uint64_t kANY = CCSImage2DCache::kUNSPECIFIED_LAYER_ID;

tqcore::CCSConfiguration& Configuration() {
  return tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSConfiguration>();
}

std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name.find(".cacheinfo") != std::string::npos) names.push_back(name);
    }
    closedir(d);
  }
  return names;
}

// Each test gets a cache whose root is a fresh folder; the configuration's "system.tmp" is put
// back afterwards.
class AccImage2DCache : public ::testing::Test {
 protected:
  void SetUp() override {
    m_oldTmp = Configuration().get<std::string>("system.tmp", ".");
    m_root = tqtest::TempDir() + "/cache";
    tqtest::RunProcess({"/bin/mkdir", "-p", m_root});
    Configuration().set<std::string>("system.tmp", m_root);
    m_pCache = new CCSImage2DCache;
    ASSERT_FALSE(tqcore::CCoreServiceManager::GetInstance().registerService(*m_pCache).isError());
  }
  void TearDown() override {
    (void)tqcore::CCoreServiceManager::GetInstance().unregisterService(CCSImage2DCache::Type());
    delete m_pCache;
    Configuration().set<std::string>("system.tmp", m_oldTmp);
  }

  // A 3 x 2 GRAY8 file image whose first pixel is value, marked as layer id of source.
  CImage2D Layer(const std::string& source, uint64_t id, unsigned char value, const std::string& name = "") {
    const std::string file = tqtest::TempDir() + "/layer-" + std::to_string(m_count++) + ".tgx";
    CImage2D image = ValueOf(tqacc::CImage2DCreator::Create(file.c_str(), InfoOf(3, 2, tqacc::GRAY8), {}));
    tqacc::CImage2DWriter writer(image);
    ValueOf(writer.scanlineAt(0, 0))[0] = value;
    (void)tqcore::PSet<std::string>(image.properties(), "filename", file);
    (void)tqcore::PSet<std::string>(image.properties(), "layer_of", source);
    (void)tqcore::PSet<bool>(image.properties(), "is_layer", true);
    (void)tqcore::PSet<uint64_t>(image.properties(), "layer_id", id);
    if (!name.empty()) (void)tqcore::PSet<std::string>(image.properties(), "layer_name", name);
    return image;
  }

  static unsigned char FirstPixel(const CImage2D& image) {
    tqacc::CImage2DPixelReader<tqacc::SPixelGray8> reader(image);
    auto row = reader.scanlineAt(0, 0);
    return row.isError() ? 0 : row.get()->btPx;
  }

  std::string m_oldTmp;
  std::string m_root;
  CCSImage2DCache* m_pCache = nullptr;
  int m_count = 0;
};

TEST_F(AccImage2DCache, PutWritesTheEntryNamedByTheSystemCrcOfThePath) {
  const std::string source = "/data/products/PRS_L1_cube.he5";
  CImage2D layer = Layer(source, 3, 77);
  CCSImage2DCache::Put(layer);
  EXPECT_EQ("IMG-003", tqcore::PGet<std::string>(layer.properties(), "layer_name", ""));

  std::string out;
  TQACC_PYTHON(out,
               "import sys\n"
               "t=[]\n"
               "for i in range(256):\n"
               "  r=i\n"
               "  for _ in range(8): r=(r>>1)^0x04C11DB7 if r&1 else r>>1\n"
               "  t.append(r)\n"
               "r=~0x1a41b00d&0xffffffff\n"
               "for b in b'/data/products/PRS_L1_cube.he5': r=(r>>8)^t[(r^b)&0xff]\n"
               "print('%08x'%(~r&0xffffffff),end='')\n");
  const std::vector<std::string> entries = Entries(m_root);
  ASSERT_EQ(1u, entries.size());
  EXPECT_EQ("I2DCACHE_" + out + ".00000003.cacheinfo", entries[0]);

  for (const auto& [id, name] : std::vector<std::pair<uint64_t, std::string>>{{3, ""}, {kANY, "IMG-003"}, {3, "IMG-003"}}) {
    CImage2D back = ValueOf(CCSImage2DCache::Get(source, id, name, kNoOptions));
    ASSERT_FALSE(back.isNIL());
    EXPECT_EQ(3u, back.widthInPixel());
    EXPECT_EQ(77, FirstPixel(back));
    EXPECT_EQ(tqcore::PGet<std::string>(layer.properties(), "filename", "?"),
              tqcore::PGet<std::string>(back.properties(), "filename", ""));
    EXPECT_EQ(source, tqcore::PGet<std::string>(back.properties(), "layer_of", ""));
    EXPECT_TRUE(tqcore::PGet<bool>(back.properties(), "is_layer", false));
    EXPECT_EQ(3u, tqcore::PGet<uint64_t>(back.properties(), "layer_id", 0));
    EXPECT_EQ("IMG-003", tqcore::PGet<std::string>(back.properties(), "layer_name", ""));
  }
  EXPECT_EQ("Layer name mismatch", ErrorOf(CCSImage2DCache::Get(source, 3, "X", kNoOptions)));
  EXPECT_EQ("Layer name mismatch", ErrorOf(CCSImage2DCache::Get(source, 3, "img-003", kNoOptions)));
}

TEST_F(AccImage2DCache, GetChecksInTheirOrder) {
  const std::string source = "/p/Cube.he5";
  CImage2D layer = Layer(source, 7, 5);
  CCSImage2DCache::Put(layer);
  struct Case {
    std::string source;
    uint64_t id;
    std::string name;
    std::string error;
    bool consoleLine;
  };
  const Case cases[] = {
      {"", 7, "IMG-007", "Empty filename", false},
      {"", kANY, "", "Empty filename", false},
      {source, kANY, "", "Both layer-id and layer-name unspecified", false},
      {source, kANY, "IMG007", "Could not get layer-id from layer-name", false},
      {source, kANY, "IMG-abc", "Could not get layer-id from layer-name", true},
      {source, 8, "", "Not in cache", false},
      {"/p/cube.he5", 7, "", "Not in cache", false},     // case is part of the key
      {"\\p\\Cube.he5", 7, "", "Not in cache", false},   // so are the separators
      {source, 7, "IMG-7", "Layer name mismatch", false},
      {source, kANY, "IMG-007", "", false},
      {source, 7, "IMG-007", "", false},
  };
  for (const Case& c : cases) {
    CConsoleCapture console;
    EXPECT_EQ(c.error, ErrorOf(CCSImage2DCache::Get(c.source, c.id, c.name, kNoOptions))) << c.source << " " << c.name;
    if (c.consoleLine)
      EXPECT_EQ("[IMAGE2DCACHE]: Cannot parse layer-id from layer-name (abc)\n", console.errText);
    else
      EXPECT_EQ("", console.errText) << c.name;
  }
}

TEST_F(AccImage2DCache, IdsThatShareTheirLow32BitsShareOneEntry) {
  const std::string source = "/p/wide.he5";
  const uint64_t low = 5, high = (uint64_t(1) << 32) | 5;
  CImage2D first = Layer(source, low, 1, "A");
  CImage2D second = Layer(source, high, 2, "A");
  CCSImage2DCache::Put(first);
  CCSImage2DCache::Put(second);
  EXPECT_EQ(1u, Entries(m_root).size());
  EXPECT_EQ("Layer identifier mismatch", ErrorOf(CCSImage2DCache::Get(source, low, "A", kNoOptions)));
  EXPECT_EQ(2, FirstPixel(ValueOf(CCSImage2DCache::Get(source, high, "A", kNoOptions))));
  // A given name is kept; a later put of the same layer replaces the entry.
  CImage2D third = Layer(source, low, 3, "A");
  CCSImage2DCache::Put(third);
  EXPECT_EQ(3, FirstPixel(ValueOf(CCSImage2DCache::Get(source, low, "A", kNoOptions))));
}

TEST_F(AccImage2DCache, AnEntryWhoseImageFileIsGoneGivesTheLoadersError) {
  const std::string source = "/p/gone.he5";
  CImage2D layer = Layer(source, 2, 9);
  const std::string file = tqcore::PGet<std::string>(layer.properties(), "filename", "");
  CCSImage2DCache::Put(layer);
  layer = CImage2D();
  ASSERT_EQ(0, std::remove(file.c_str()));
  const std::string error = ErrorOf(CCSImage2DCache::Get(source, 2, "", kNoOptions));
  EXPECT_NE("", error);
  EXPECT_NE("Not in cache", error);
}

TEST_F(AccImage2DCache, PutLeavesImagesThatAreNoLayersAlone) {
  CImage2D notLayer = Layer("/p/a.he5", 1, 1);
  (void)tqcore::PSet<bool>(notLayer.properties(), "is_layer", false);
  CImage2D noSource = Layer("", 1, 1);
  CImage2D unmarked = InRAM(2, 2, tqacc::GRAY8);
  CImage2D nil;
  for (CImage2D* image : {&notLayer, &noSource, &unmarked, &nil}) EXPECT_NO_REPORT(CCSImage2DCache::Put(*image));
  EXPECT_TRUE(Entries(m_root).empty());
  EXPECT_EQ("", tqcore::PGet<std::string>(notLayer.properties(), "layer_name", ""));
}

TEST_F(AccImage2DCache, DefaultNamesHaveAtLeastThreeDigits) {
  for (const auto& [id, name] : std::vector<std::pair<uint64_t, std::string>>{{0, "IMG-000"}, {7, "IMG-007"}, {1234, "IMG-1234"}}) {
    CImage2D layer = Layer("/p/names.he5", id, 1);
    CCSImage2DCache::Put(layer);
    EXPECT_EQ(name, tqcore::PGet<std::string>(layer.properties(), "layer_name", ""));
    EXPECT_EQ(id, tqcore::PGet<uint64_t>(ValueOf(CCSImage2DCache::Get("/p/names.he5", kANY, name, kNoOptions)).properties(),
                                         "layer_id", 99));
  }
}

TEST_F(AccImage2DCache, AnUnwritableRootIsToldOnTheConsole) {
  (void)tqcore::CCoreServiceManager::GetInstance().unregisterService(CCSImage2DCache::Type());
  delete m_pCache;
  Configuration().set<std::string>("system.tmp", tqtest::TempDir() + "/missing/folder");
  m_pCache = new CCSImage2DCache;
  ASSERT_FALSE(tqcore::CCoreServiceManager::GetInstance().registerService(*m_pCache).isError());
  // The folder is fixed at construction: later changes do not move the cache.
  Configuration().set<std::string>("system.tmp", m_root);
  CImage2D layer = Layer("/p/x.he5", 1, 1);
  CConsoleCapture console;
  CCSImage2DCache::Put(layer);
  EXPECT_NE(std::string::npos, console.errText.find("L=")) << console.errText;
  EXPECT_TRUE(Entries(m_root).empty());
}

}  // namespace
