// The PNG member of the single-image hierarchical-data adapter: a file is one root group and
// one dataset "IMG" of the loaded type, which the converter and the hierarchical-data loader
// turn back into the image.
#include "acc_hd_loader_ref.h"
#include "io_png_hd.h"
#include "io_png_support.h"

namespace {

using namespace tqiopngtest;

using PngHD = PngPlugin;

struct SSeen {
  tqacc::SHierarchyDataNode::Type type;
  std::string path, word;
  uint64_t rank, count, size;
  uint32_t dims[3];
};

std::function<bool(const tqacc::SHierarchyDataNode&)> Recorder(std::vector<SSeen>& seen) {
  return [&seen](const tqacc::SHierarchyDataNode& n) {
    seen.push_back({n.type, n.strPath, n.strDataType, n.szRank, n.szCount, n.szSizeInBytes,
                    {n.uDims[0], n.uDims[1], n.uDims[2]}});
    return true;
  };
}

TEST_F(PngHD, AFileIsOneGroupAndOneDatasetOfItsType) {
  const struct {
    tqacc::PixelType type;
    const char* word;
    uint64_t rank;
    uint32_t dim2;
    uint64_t bytesPerPixel;
  } cases[] = {{tqacc::GRAY8, "INT8", 2, 0, 1},
               {tqacc::GRAY16, "INT16", 2, 0, 2},
               {tqacc::RGB24, "INT8", 3, 3, 3},
               {tqacc::RGBA, "INT32", 2, 0, 4}};
  tqiopnghd::CHDInspectorFactoryPNG factory;
  tqiopnghd::CPngHDInspectorSO inspector(&factory);
  EXPECT_EQ("PNG", inspector.type());
  EXPECT_EQ((std::vector<std::string>{".png", ".PNG"}), inspector.supportedFileTypes());
  for (const auto& c : cases) {
    SCOPED_TRACE(tqacc::PixelTypeToString(c.type));
    const std::string path = Path(std::string(tqacc::PixelTypeToString(c.type)) + ".png");
    ASSERT_EQ("", ErrorOf(SaveImage(path, MakeImage(30, 20, c.type, &Sample))));
    std::vector<SSeen> seen;
    ASSERT_EQ("", ErrorOf(inspector.inspect(path.c_str(), Recorder(seen))));
    // The root group, the attributes the image loader gives every image, the dataset.
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(tqacc::SHierarchyDataNode::GROUP, seen[0].type);
    EXPECT_EQ("", seen[0].path);
    for (size_t i = 1; i + 1 < seen.size(); ++i) EXPECT_EQ(tqacc::SHierarchyDataNode::ATTRIBUTE, seen[i].type);
    seen.erase(seen.begin() + 1, seen.end() - 1);
    EXPECT_EQ(tqacc::SHierarchyDataNode::DATASET, seen[1].type);
    EXPECT_EQ("IMG", seen[1].path);
    EXPECT_EQ(c.word, seen[1].word);
    EXPECT_EQ(c.rank, seen[1].rank);
    EXPECT_EQ((std::vector<uint32_t>{20, 30, c.dim2}), (std::vector<uint32_t>{seen[1].dims[0], seen[1].dims[1], seen[1].dims[2]}));
    EXPECT_EQ(30u * 20u * c.bytesPerPixel, seen[1].size);
  }
}

TEST_F(PngHD, TheDatasetConvertsToTheImage) {
  const tqacc::CImage2D image = MakeImage(17, 13, tqacc::GRAY16, &Sample);
  const std::string path = Path("scene.PNG");
  ASSERT_EQ("", ErrorOf(SaveImage(path, image)));
  tqiopnghd::CHDNCFactoryPNG factory;
  EXPECT_EQ("PNG", factory.name());
  tqcore::CProperties pro;
  ASSERT_EQ("", ErrorOf(tqcore::PSet<std::string>(pro, "filename", path)));
  std::unique_ptr<tqacc::CHDNodeConverter> c(factory.create(pro));
  ASSERT_TRUE(c);
  EXPECT_EQ("PNG", c->type());
  EXPECT_EQ(path, c->filename());
  ASSERT_EQ("", ErrorOf(c->convert("IMG", nullptr, "")));
  EXPECT_EQ("IMG", c->resourceName());
  EXPECT_TRUE(Bytes(image) == Bytes(ValueOf(c->imageOf("IMG", nullptr))));
  EXPECT_FALSE(tqiohd::HasControlBlock(path));
  std::unique_ptr<tqacc::CHDNodeConverter> unknown(factory.create(pro));
  EXPECT_EQ("Could not find DS", ErrorOf(unknown->convert("IMG-000", nullptr, "")));
  tqacc::CHDLoaderRef ref = ValueOf(tqacc::CHDLoaderRef::Load(path, tqacc::CHDLoader::kMEMORY, nullptr));
  ASSERT_FALSE(ref.isNIL());
  std::vector<std::string> datasets;
  ref.datasets(datasets);
  ASSERT_EQ(1u, datasets.size());
  EXPECT_TRUE(Bytes(image) == Bytes(ValueOf(ref.dataset2D(datasets[0], {}, tqacc::CHDLoader::kAVAILABLE))));
}

TEST_F(PngHD, AcceptedPaths) {
  const struct {
    const char* path;
    bool accepted;
  } paths[] = {{"a.png", true}, {"a.PNG", true}, {"a.Png", false}, {"png", true},
               {"a.", false},   {"a.pn", false}, {"d.png/f", false}, {"a.png.bak", false}};
  tqiopnghd::CHDInspectorFactoryPNG inspectors;
  tqiopnghd::CHDNCFactoryPNG converters;
  for (const auto& p : paths) {
    EXPECT_EQ(p.accepted, inspectors.accepts(p.path)) << p.path;
    EXPECT_EQ(p.accepted, converters.accepts(p.path)) << p.path;
  }
}

}  // namespace
