// The ENVI member of the single-image hierarchical-data adapter: a cube as attributes, the
// header group and one dataset per band; converters of its bands; the factory's file name.
#include <algorithm>
#include <string>
#include <vector>

#include "acc_hd_loader_ref.h"
#include "acc_image3d.h"
#include "core_buffer_reader.h"
#include "io_envi_hd.h"
#include "io_envi_support.h"

namespace {

using namespace tqioenvitest;

struct SSeen {
  tqacc::SHierarchyDataNode::Type type;
  std::string path, word;
  uint64_t rank, count, size;
  uint32_t dims[3];
  std::string value;
};

std::function<bool(const tqacc::SHierarchyDataNode&)> Recorder(std::vector<SSeen>& seen) {
  return [&seen](const tqacc::SHierarchyDataNode& n) {
    SSeen s{n.type, n.strPath, n.strDataType, n.szRank, n.szCount, n.szSizeInBytes, {n.uDims[0], n.uDims[1], n.uDims[2]}, {}};
    if (nullptr != n.pValue) {
      const uint64_t bytes = n.pValue->countInBytes();
      s.value.assign(bytes, '\0');
      auto read = n.pValue->readBytesAt(0, reinterpret_cast<unsigned char*>(s.value.data()), bytes);
      if (read.isError()) s.value = "?";
    }
    seen.push_back(s);
    return true;
  };
}

using EnviHD = EnviPlugin;

// A 3-band 16-bit BIL cube of 6 x 4 with a small header.
std::string WriteCube(const EnviHD& test, std::string& bytes) {
  const std::string raster = tqtest::TempDir() + "/cube.bil";
  bytes = Pattern(6 * 4 * 3 * 2, 5);
  tqtest::WriteFile(raster, bytes);
  tqtest::WriteFile(tqtest::TempDir() + "/cube.hdr",
                    "ENVI\nsamples = 6\nlines = 4\nbands = 3\ndata type = 12\ninterleave = bil\n"
                    "band names = {\nred,\ngreen,\nblue}\n");
  (void)test;
  return raster;
}

TEST_F(EnviHD, ACubeAsAttributesHeaderGroupAndBandDatasets) {
  std::string bytes;
  const std::string path = WriteCube(*this, bytes);
  tqioenvihd::CHDInspectorFactoryENVI factory;
  EXPECT_EQ("ENVI", factory.name());
  tqioenvihd::CEnviHDInspectorSO inspector(&factory);
  EXPECT_EQ("ENVI", inspector.type());
  const std::vector<std::string> types = {".bsq", ".bip", ".bil", ".BSQ", ".BIP", ".BIL"};
  EXPECT_EQ(types, inspector.supportedFileTypes());
  std::vector<SSeen> seen;
  ASSERT_EQ("", ErrorOf(inspector.inspect(path.c_str(), Recorder(seen))));
  std::vector<std::string> order;
  for (const SSeen& s : seen) order.push_back(std::to_string(int(s.type)) + ":" + s.path);
  // The root group and its attributes in key order (the image loader adds some of its own),
  // then the header's group, then one dataset per band.
  ASSERT_FALSE(order.empty());
  EXPECT_EQ("1:", order.front());
  const auto group = std::find(order.begin(), order.end(), "1:ENVI");
  ASSERT_NE(order.end(), group);
  EXPECT_TRUE(std::is_sorted(order.begin() + 1, group));
  const auto layout = std::find(order.begin(), group, "3:multilayer.layout");
  ASSERT_NE(group, layout);
  EXPECT_EQ("BIL", seen[size_t(layout - order.begin())].value);
  const std::vector<std::string> tail(group, order.end());
  const std::vector<std::string> expected = {"1:ENVI",      "3:ENVI",  "3:band names", "3:bands",   "3:data type",
                                             "3:interleave", "3:lines", "3:samples",    "2:IMG-000", "2:IMG-001",
                                             "2:IMG-002"};
  EXPECT_EQ(expected, tail);
  ASSERT_EQ(expected.size(), tail.size());
  const size_t base = size_t(group - order.begin());
  EXPECT_EQ("STRING", seen[base + 2].word);
  EXPECT_EQ("{ red, green, blue}", seen[base + 2].value);
  for (size_t i = base + 8; i < seen.size(); ++i) {
    EXPECT_EQ("INT16", seen[i].word);
    EXPECT_EQ(2u, seen[i].rank);
    EXPECT_EQ(4u, seen[i].dims[0]);
    EXPECT_EQ(6u, seen[i].dims[1]);
    EXPECT_EQ(0u, seen[i].dims[2]);
    EXPECT_EQ(48u, seen[i].size);
  }
}

TEST_F(EnviHD, ConvertersOfBandsShareOneLoad) {
  std::string bytes;
  const std::string path = WriteCube(*this, bytes);
  tqioenvihd::CHDNCFactoryENVI factory;
  // Without "filename" nothing is created.
  EXPECT_EQ(nullptr, factory.create(tqcore::CProperties()));
  tqcore::CProperties pro;
  ASSERT_EQ("", ErrorOf(tqcore::PSet<std::string>(pro, "filename", path)));
  std::unique_ptr<tqacc::CHDNodeConverter> c0(factory.create(pro)), c2(factory.create(pro));
  ASSERT_NE(nullptr, c0);
  ASSERT_NE(nullptr, c2);
  EXPECT_EQ(path, c0->filename());
  const uint64_t loads = tqiohd::ConverterLoadCount();
  ASSERT_EQ("", ErrorOf(c0->convert("IMG-000", nullptr, "")));
  ASSERT_EQ("", ErrorOf(c2->convert("IMG-002", nullptr, "")));
  EXPECT_EQ(loads + 1, tqiohd::ConverterLoadCount());
  EXPECT_TRUE(tqiohd::HasControlBlock(path));  // IMG-001 not taken yet
  // Band b of a BIL cube: row y is bytes ((y * 3 + b) * 6) * 2 onward.
  for (const auto& [converter, band] : {std::pair{c0.get(), 0u}, std::pair{c2.get(), 2u}}) {
    std::string expected;
    for (uint32_t y = 0; y < 4; ++y) expected += bytes.substr((y * 3 + band) * 12, 12);
    const std::string name = "IMG-00" + std::to_string(band);
    const tqacc::CImage2D image = ValueOf(converter->imageOf(name.c_str(), nullptr));
    EXPECT_EQ(tqacc::GRAY16, image.info().type);
    EXPECT_TRUE(expected == Bytes(image)) << name;
  }
  std::unique_ptr<tqacc::CHDNodeConverter> c1(factory.create(pro));
  ASSERT_EQ("", ErrorOf(c1->convert("IMG-001", nullptr, "")));
  EXPECT_FALSE(tqiohd::HasControlBlock(path));
  EXPECT_EQ("Already used", ErrorOf(c1->convert("IMG-001", nullptr, "")));
  std::unique_ptr<tqacc::CHDNodeConverter> unknown(factory.create(pro));
  EXPECT_EQ("Could not find DS", ErrorOf(unknown->convert("IMG", nullptr, "")));
  EXPECT_TRUE(tqiohd::HasControlBlock(path));
}

TEST_F(EnviHD, AcceptedPathsAndTheLoaderReference) {
  tqioenvihd::CHDNCFactoryENVI factory;
  const struct {
    const char* path;
    bool accepted;
  } rows[] = {{"a.bsq", true}, {"a.BIL", true}, {"a.bip", true}, {"a.Bsq", false},
              {"a.hdr", false}, {"dir.bsq/file", false}, {"bsq", true}, {"a.", false}};
  for (const auto& r : rows) EXPECT_EQ(r.accepted, factory.accepts(r.path)) << r.path;
  // Through the hierarchical-data loader: the band datasets of the cube.
  std::string bytes;
  const std::string path = WriteCube(*this, bytes);
  tqacc::CHDLoaderRef ref = ValueOf(tqacc::CHDLoaderRef::Load(path, tqacc::CHDLoader::kMEMORY, nullptr));
  ASSERT_FALSE(ref.isNIL());
  std::vector<std::string> datasets;
  ref.datasets(datasets);
  ASSERT_EQ(3u, datasets.size());
  const tqacc::CImage2D band1 = ValueOf(ref.dataset2D(datasets[1], {}, tqacc::CHDLoader::kAVAILABLE));
  std::string expected;
  for (uint32_t y = 0; y < 4; ++y) expected += bytes.substr((y * 3 + 1) * 12, 12);
  EXPECT_TRUE(expected == Bytes(band1));
}

}  // namespace
