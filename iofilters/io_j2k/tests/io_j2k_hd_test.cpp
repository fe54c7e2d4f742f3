// The JPEG 2000 member of the single-image hierarchical-data adapter: the tag form of the
// attribute walk, the datasets of single and multi-component files, and their conversion.
#include <memory>
#include <thread>
#include <vector>

#include "acc_hd_loader_ref.h"
#include "core_buffer_reader.h"
#include "io_j2k_hd.h"
#include "io_j2k_support.h"

namespace {

using namespace tqioj2ktest;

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
      if (n.pValue->readBytesAt(0, reinterpret_cast<unsigned char*>(s.value.data()), bytes).isError()) s.value = "?";
    }
    seen.push_back(s);
    return true;
  };
}

using J2kHD = J2kPlugin;

TEST_F(J2kHD, OnlyTaggedPropertiesAreAttributes) {
  tqcore::CProperties pro;
  ASSERT_EQ("", ErrorOf(tqcore::PSet<std::string>(pro, "J2KTAG_Comment", "abc")));
  ASSERT_EQ("", ErrorOf(tqcore::PSet<double>(pro, "J2KTAG_Rate", 2.5)));
  ASSERT_EQ("", ErrorOf(tqcore::PSet<std::string>(pro, "J2KTAG_", "bare")));
  ASSERT_EQ("", ErrorOf(tqcore::PSet<std::string>(pro, "J2KTA", "short")));
  ASSERT_EQ("", ErrorOf(tqcore::PSet<std::string>(pro, "Mission ID", "plain")));
  ASSERT_EQ("", ErrorOf(tqcore::PSet<std::string>(pro, "j2ktag_lower", "other case")));
  std::vector<SSeen> seen;
  ASSERT_EQ("", ErrorOf(tqioj2khd::CJ2kHDInspectorSO::InspectGroup(pro, Recorder(seen), "")));
  ASSERT_EQ(4u, seen.size());
  EXPECT_EQ(tqacc::SHierarchyDataNode::GROUP, seen[0].type);
  EXPECT_EQ("", seen[0].path);
  // Key order: "J2KTAG_", "J2KTAG_Comment", "J2KTAG_Rate".
  EXPECT_EQ("", seen[1].path);
  EXPECT_EQ("bare", seen[1].value);
  EXPECT_EQ("Comment", seen[2].path);
  EXPECT_EQ("STRING", seen[2].word);
  EXPECT_EQ("abc", seen[2].value);
  EXPECT_EQ("Rate", seen[3].path);
  EXPECT_EQ("FLOAT64", seen[3].word);
  EXPECT_EQ(8u, seen[3].size);
}

TEST_F(J2kHD, FilesAsOneGroupAndTheirDatasets) {
  struct SCase {
    const char* name;
    std::vector<uint32_t> precisions;
    std::vector<std::string> datasets;
    const char* word;
    uint32_t dims2;
  };
  const std::vector<SCase> cases = {
      {"grey", {8}, {"IMG"}, "INT8", 0},
      {"colour", {8, 8, 8}, {"IMG"}, "INT8", 3},
      {"three 16-bit layers", {16, 16, 16}, {"IMG-000", "IMG-001", "IMG-002"}, "INT16", 0},
      {"two 8-bit layers", {8, 8}, {"IMG-000", "IMG-001"}, "INT8", 0},
  };
  const uint32_t w = 40, h = 24;
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<SComp> comps;
    for (size_t k = 0; k < c.precisions.size(); ++k) comps.push_back(Comp(w, h, c.precisions[k], false, uint32_t(k + 1)));
    const std::string path = Path(std::string(c.name) + ".jp2");
    ASSERT_TRUE(EncodeFile(path, OPJ_CODEC_JP2, w, h, comps));
    tqioj2khd::CHDInspectorFactoryJ2K factory;
    tqioj2khd::CJ2kHDInspectorSO inspector(&factory);
    std::vector<SSeen> seen;
    CConsoleCapture console;
    ASSERT_EQ("", ErrorOf(inspector.inspect(path.c_str(), Recorder(seen))));
    // The loader gives no tagged properties: the group, then the datasets.
    ASSERT_EQ(1 + c.datasets.size(), seen.size());
    EXPECT_EQ(tqacc::SHierarchyDataNode::GROUP, seen[0].type);
    EXPECT_EQ("", seen[0].path);
    for (size_t i = 0; i < c.datasets.size(); ++i) {
      const SSeen& s = seen[1 + i];
      EXPECT_EQ(tqacc::SHierarchyDataNode::DATASET, s.type);
      EXPECT_EQ(c.datasets[i], s.path);
      EXPECT_EQ(c.word, s.word);
      EXPECT_EQ(h, s.dims[0]);
      EXPECT_EQ(w, s.dims[1]);
      EXPECT_EQ(c.dims2, s.dims[2]);
    }
    // Each dataset converts to the samples of its component.
    tqioj2khd::CHDNCFactoryJ2K converters;
    tqcore::CProperties pro;
    ASSERT_EQ("", ErrorOf(tqcore::PSet<std::string>(pro, "filename", path)));
    const tqacc::CImage2D whole = tqioj2k::TqJ2K_Load(path.c_str());
    for (size_t i = 0; i < c.datasets.size(); ++i) {
      std::unique_ptr<tqacc::CHDNodeConverter> converter(converters.create(pro));
      ASSERT_TRUE(converter);
      ASSERT_EQ("", ErrorOf(converter->convert(c.datasets[i].c_str(), nullptr, "")));
      const tqacc::CImage2D image = ValueOf(converter->imageOf(c.datasets[i].c_str(), nullptr));
      if (c.datasets.size() == 1) {
        EXPECT_EQ(Bytes(whole), Bytes(image));
      } else {
        const tqacc::CImage3D stack = ValueOf(tqacc::CImage3D::CreateFromLayeredImage2D(whole));
        EXPECT_EQ(Bytes(stack.imageAtLayer(i)), Bytes(image));
      }
    }
    EXPECT_FALSE(tqiohd::HasControlBlock(path));
  }
}

TEST_F(J2kHD, LayersShareOneLoadAndConvertIntoFiles) {
  const uint32_t w = 36, h = 20;
  const std::string path = Path("pair.j2k");
  ASSERT_TRUE(EncodeFile(path, OPJ_CODEC_J2K, w, h, {Comp(w, h, 16, false, 1), Comp(w, h, 16, false, 2)}));
  tqioj2khd::CHDNCFactoryJ2K factory;
  tqcore::CProperties pro;
  ASSERT_EQ("", ErrorOf(tqcore::PSet<std::string>(pro, "filename", path)));
  std::unique_ptr<tqacc::CHDNodeConverter> c0(factory.create(pro)), c1(factory.create(pro));
  const uint64_t loadsBefore = tqiohd::ConverterLoadCount();
  std::string e0, e1;
  std::thread t0([&] { e0 = ErrorOf(c0->convert("IMG-000", nullptr, "")); });
  std::thread t1([&] { e1 = ErrorOf(c1->convert("IMG-001", Path("layer1.tgx").c_str(), "")); });
  t0.join();
  t1.join();
  EXPECT_EQ("", e0);
  EXPECT_EQ("", e1);
  EXPECT_EQ(loadsBefore + 1, tqiohd::ConverterLoadCount());
  EXPECT_FALSE(tqiohd::HasControlBlock(path));
  const tqacc::CImage3D stack = ValueOf(tqacc::CImage3D::CreateFromLayeredImage2D(tqioj2k::TqJ2K_Load(path.c_str())));
  EXPECT_EQ(Bytes(stack.imageAtLayer(0)), Bytes(ValueOf(c0->imageOf("IMG-000", nullptr))));
  // The second layer went into a new image file of its own.
  EXPECT_EQ("No image", ErrorOf(c1->imageOf("IMG-001", nullptr)));
  const tqacc::CImage2D written = ValueOf(LoadImage(Path("layer1.tgx")));
  EXPECT_EQ(tqacc::GRAY16, written.info().type);
  EXPECT_EQ(Bytes(stack.imageAtLayer(1)), Bytes(written));
}

TEST_F(J2kHD, ConverterErrorsAndAcceptedPaths) {
  const std::string path = Path("single.j2k");
  ASSERT_TRUE(EncodeFile(path, OPJ_CODEC_J2K, 8, 8, {Comp(8, 8, 8)}));
  tqioj2khd::CHDNCFactoryJ2K factory;
  tqcore::CProperties pro;
  ASSERT_EQ("", ErrorOf(tqcore::PSet<std::string>(pro, "filename", path)));
  std::unique_ptr<tqacc::CHDNodeConverter> c(factory.create(pro));
  EXPECT_EQ("No image", ErrorOf(c->imageOf("IMG", nullptr)));
  EXPECT_EQ("", ErrorOf(c->convert("IMG", nullptr, "")));
  EXPECT_EQ("Already used", ErrorOf(c->convert("IMG", nullptr, "")));
  EXPECT_EQ("IMG", c->resourceName());
  EXPECT_EQ(path, c->filename());
  std::unique_ptr<tqacc::CHDNodeConverter> unknown(factory.create(pro));
  EXPECT_EQ("Could not find DS", ErrorOf(unknown->convert("NOPE", nullptr, "")));
  EXPECT_TRUE(tqiohd::HasControlBlock(path));
  // A file that does not load: the loader's error, printed line and all.
  tqtest::WriteFile(Path("broken.j2k"), "not a codestream");
  tqcore::CProperties broken;
  ASSERT_EQ("", ErrorOf(tqcore::PSet<std::string>(broken, "filename", Path("broken.j2k"))));
  std::unique_ptr<tqacc::CHDNodeConverter> failing(factory.create(broken));
  CConsoleCapture console;
  EXPECT_NE("", ErrorOf(failing->convert("IMG", nullptr, "")));
  EXPECT_EQ("[J2K]: ERROR=Decoding process failed somewhere in the pipeline\n", console.errText);
  // Without "filename" the converter exists with an empty name.
  std::unique_ptr<tqacc::CHDNodeConverter> nameless(factory.create(tqcore::CProperties()));
  ASSERT_TRUE(nameless);
  EXPECT_EQ("", nameless->filename());
  const struct {
    const char* path;
    bool accepted;
  } paths[] = {{"a.jp2", true},  {"a.JPEG2000", true},    {"a.mj2", true},  {"a.JPM", true}, {"a.Jp2", false},
               {"a.jpt", false}, {"dir.jp2/file", false}, {"jp2", true},    {"a.", false}};
  tqioj2khd::CHDInspectorFactoryJ2K inspectors;
  for (const auto& p : paths) {
    EXPECT_EQ(p.accepted, factory.accepts(p.path)) << p.path;
    EXPECT_EQ(p.accepted, inspectors.accepts(p.path)) << p.path;
  }
  EXPECT_EQ("J2K", factory.name());
  EXPECT_EQ("J2K", c->type());
  EXPECT_EQ((std::vector<std::string>{".jp2", ".j2k", ".jpeg2000", ".jpf", ".jpx", ".jpm", ".mj2", ".JP2", ".J2K",
                                      ".JPEG2000", ".JPF", ".JPX", ".JPM", ".MJ2"}),
            c->supportedFileTypes());
}

TEST_F(J2kHD, SharedSampleThroughTheLoaderReference) {
  TQIOJ2K_NEED("gdal_translate");
  TQIOJ2K_SHARED(path, "jp2/byte.jp2");
  tqacc::CHDLoaderRef ref = ValueOf(tqacc::CHDLoaderRef::Load(path, tqacc::CHDLoader::kMEMORY, nullptr));
  ASSERT_FALSE(ref.isNIL());
  std::vector<std::string> datasets;
  ref.datasets(datasets);
  ASSERT_EQ(1u, datasets.size());
  const tqacc::CImage2D image = ValueOf(ref.dataset2D(datasets[0], {}, tqacc::CHDLoader::kAVAILABLE));
  EXPECT_TRUE(Bytes(image) == GdalPixels(path));
}

}  // namespace
