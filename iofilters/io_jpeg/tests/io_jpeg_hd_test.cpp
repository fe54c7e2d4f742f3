// The JPEG member of the single-image hierarchical-data adapter: a file is one root group and
// one RGB24 dataset "IMG", which the converter and the hierarchical-data loader turn back into
// the decoded image.
#include "acc_hd_loader_ref.h"
#include "core_buffer_reader.h"
#include "io_jpeg_hd.h"
#include "io_jpeg_support.h"

namespace {

using namespace tqiojpegtest;

using JpegHD = JpegPlugin;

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

std::string WriteSample(const std::string& path, uint32_t w, uint32_t h) {
  const tqacc::CImage2D image =
      MakeImage(w, h, tqacc::RGB24, [=](uint32_t x, uint32_t y, uint32_t s) { return Smooth(x, y, s, w, h); });
  EXPECT_EQ("", ErrorOf(SaveImage(path, image)));
  return path;
}

TEST_F(JpegHD, AFileIsOneGroupAndOneDataset) {
  const std::string path = WriteSample(Path("scene.jpg"), 64, 48);
  tqiojpeghd::CHDInspectorFactoryJPEG factory;
  tqiojpeghd::CJpegHDInspectorSO inspector(&factory);
  EXPECT_EQ("JPEG", inspector.type());
  EXPECT_EQ((std::vector<std::string>{".jpg", ".jpeg", ".JPG", ".JPEG"}), inspector.supportedFileTypes());
  std::vector<SSeen> seen;
  ASSERT_EQ("", ErrorOf(inspector.inspect(path.c_str(), Recorder(seen))));
  // The root group, the attributes the image loader gives every image, the dataset.
  ASSERT_GE(seen.size(), 3u);
  EXPECT_EQ(tqacc::SHierarchyDataNode::GROUP, seen[0].type);
  EXPECT_EQ("", seen[0].path);
  EXPECT_EQ("GROUP", seen[0].word);
  std::vector<std::string> attributes;
  for (size_t i = 1; i + 1 < seen.size(); ++i) {
    EXPECT_EQ(tqacc::SHierarchyDataNode::ATTRIBUTE, seen[i].type) << seen[i].path;
    attributes.push_back(seen[i].path);
  }
  EXPECT_TRUE(std::is_sorted(attributes.begin(), attributes.end()));
  EXPECT_NE(attributes.end(), std::find(attributes.begin(), attributes.end(), "filename"));
  seen.erase(seen.begin() + 1, seen.end() - 1);
  EXPECT_EQ(tqacc::SHierarchyDataNode::DATASET, seen[1].type);
  EXPECT_EQ("IMG", seen[1].path);
  EXPECT_EQ("INT8", seen[1].word);
  EXPECT_EQ(3u, seen[1].rank);
  EXPECT_EQ((std::vector<uint32_t>{48, 64, 3}), (std::vector<uint32_t>{seen[1].dims[0], seen[1].dims[1], seen[1].dims[2]}));
  EXPECT_EQ(64u * 48u * 3u, seen[1].count);
  EXPECT_EQ(64u * 48u * 3u, seen[1].size);
  EXPECT_NE("", ErrorOf(inspector.inspect(Path("missing.jpg").c_str(), Recorder(seen))));
}

TEST_F(JpegHD, TheDatasetConvertsToTheDecodedImage) {
  const std::string path = WriteSample(Path("scene.jpeg"), 40, 30);
  const std::string decoded = Bytes(ValueOf(LoadImage(path)));
  ASSERT_EQ(40u * 30u * 3u, decoded.size());
  tqiojpeghd::CHDNCFactoryJPEG factory;
  EXPECT_EQ("JPEG", factory.name());
  tqcore::CProperties pro;
  ASSERT_EQ("", ErrorOf(tqcore::PSet<std::string>(pro, "filename", path)));
  std::unique_ptr<tqacc::CHDNodeConverter> c(factory.create(pro));
  ASSERT_TRUE(c);
  EXPECT_EQ("JPEG", c->type());
  EXPECT_EQ(path, c->filename());
  EXPECT_EQ("No image", ErrorOf(c->imageOf("IMG", nullptr)));
  ASSERT_EQ("", ErrorOf(c->convert("IMG", nullptr, "")));
  EXPECT_EQ(decoded, Bytes(ValueOf(c->imageOf("IMG", nullptr))));
  EXPECT_EQ("Already used", ErrorOf(c->convert("IMG", nullptr, "")));
  EXPECT_FALSE(tqiohd::HasControlBlock(path));
  // A converter without "filename" has the empty name.
  std::unique_ptr<tqacc::CHDNodeConverter> nameless(factory.create(tqcore::CProperties()));
  ASSERT_TRUE(nameless);
  EXPECT_EQ("", nameless->filename());
  // Through the hierarchical-data loader.
  tqacc::CHDLoaderRef ref = ValueOf(tqacc::CHDLoaderRef::Load(path, tqacc::CHDLoader::kMEMORY, nullptr));
  ASSERT_FALSE(ref.isNIL());
  std::vector<std::string> datasets;
  ref.datasets(datasets);
  ASSERT_EQ(1u, datasets.size());
  EXPECT_EQ(decoded, Bytes(ValueOf(ref.dataset2D(datasets[0], {}, tqacc::CHDLoader::kAVAILABLE))));
}

TEST_F(JpegHD, AcceptedPaths) {
  const struct {
    const char* path;
    bool accepted;
  } paths[] = {{"a.jpg", true},   {"a.jpeg", true},  {"a.JPG", true},       {"a.JPEG", true},
               {"a.Jpg", false},  {"a.jpe", false},  {"dir.jpg/f", false},  {"jpg", true},
               {"a.", false},     {"a.png", false},  {"x.tar.jpeg", true},  {"jpegs", false}};
  tqiojpeghd::CHDInspectorFactoryJPEG inspectors;
  tqiojpeghd::CHDNCFactoryJPEG converters;
  for (const auto& p : paths) {
    EXPECT_EQ(p.accepted, inspectors.accepts(p.path)) << p.path;
    EXPECT_EQ(p.accepted, converters.accepts(p.path)) << p.path;
  }
}

}  // namespace
