// The TIFF member of the single-image hierarchical-data adapter: attribute and dataset nodes,
// the walk of a GeoTIFF, layered files, shared loads of converters and their errors.
#include <thread>
#include <vector>

#include "acc_hd_loader_ref.h"
#include "core_buffer_reader.h"
#include "io_tiff_hd.h"
#include "io_tiff_support.h"
#include "math_type_system.h"

namespace {

using namespace tqiotifftest;

struct SSeen {
  tqacc::SHierarchyDataNode::Type type;
  std::string path, word;
  uint64_t rank, count, size;
  uint32_t dims[3];
  bool isSigned;
  std::string value;
};

std::function<bool(const tqacc::SHierarchyDataNode&)> Recorder(std::vector<SSeen>& seen) {
  return [&seen](const tqacc::SHierarchyDataNode& n) {
    SSeen s{n.type, n.strPath, n.strDataType, n.szRank, n.szCount, n.szSizeInBytes, {n.uDims[0], n.uDims[1], n.uDims[2]},
            n.bSigned != 0, {}};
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

const SSeen* Find(const std::vector<SSeen>& seen, const std::string& path) {
  for (const SSeen& s : seen)
    if (s.path == path) return &s;
  return nullptr;
}

using TiffHD = TiffPlugin;

TEST_F(TiffHD, AttributeRowsOfValueTypes) {
  tqcore::CProperties pro;
  ASSERT_EQ("", ErrorOf(tqcore::PSet<double>(pro, "d", 2.5)));
  ASSERT_EQ("", ErrorOf(tqcore::PSet<std::vector<int16_t>>(pro, "v", {1, -2, 3, -4, 5})));
  ASSERT_EQ("", ErrorOf(tqcore::PSet<std::string>(pro, "s", "abc")));
  ASSERT_EQ("", ErrorOf(tqcore::PSet<std::string>(pro, "e", "")));
  ASSERT_EQ("", ErrorOf(tqcore::PSet<bool>(pro, "b", true)));
  ASSERT_EQ("", ErrorOf(tqcore::PSet<tqmath::Vec<double, 3>>(pro, "m", tqmath::Vec<double, 3>{1, 2, 3})));
  tqcore::CProperties nested;
  ASSERT_EQ("", ErrorOf(tqcore::PSet<uint32_t>(nested, "inner", 7)));
  ASSERT_EQ("", ErrorOf(tqcore::PSet<tqcore::CProperties>(pro, "A", nested)));
  std::vector<SSeen> seen;
  CConsoleCapture console;
  ASSERT_EQ("", ErrorOf(tqiohd::CInspector::InspectGroup(pro, Recorder(seen), "")));
  const struct {
    const char* path;
    const char* word;
    uint64_t rank, count, size;
    uint32_t dim0;
    bool isSigned;
  } rows[] = {{"d", "FLOAT64", 0, 1, 8, 0, true},  {"v", "INT16", 1, 5, 10, 5, true}, {"s", "STRING", 0, 1, 3, 0, false},
              {"e", "STRING", 0, 1, 1, 0, false},  {"inner", "INT32", 0, 1, 4, 0, false}};
  for (const auto& r : rows) {
    const SSeen* s = Find(seen, r.path);
    ASSERT_NE(nullptr, s) << r.path;
    EXPECT_EQ(tqacc::SHierarchyDataNode::ATTRIBUTE, s->type);
    EXPECT_EQ(r.word, s->word) << r.path;
    EXPECT_EQ(r.rank, s->rank) << r.path;
    EXPECT_EQ(r.count, s->count) << r.path;
    EXPECT_EQ(r.size, s->size) << r.path;
    EXPECT_EQ(r.dim0, s->dims[0]) << r.path;
    EXPECT_EQ(r.isSigned, s->isSigned) << r.path;
  }
  EXPECT_EQ("abc", Find(seen, "s")->value);
  const double d = 2.5;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&d), 8), Find(seen, "d")->value);
  // Order: the root group, its attributes by key, then the nested set as a group of its own.
  std::vector<std::string> order;
  for (const SSeen& s : seen) order.push_back(s.path);
  EXPECT_EQ((std::vector<std::string>{"", "d", "e", "s", "v", "A", "inner"}), order);
  EXPECT_EQ(tqacc::SHierarchyDataNode::GROUP, seen[5].type);
  EXPECT_EQ(nullptr, Find(seen, "b"));
  EXPECT_EQ(nullptr, Find(seen, "m"));
  EXPECT_NE(std::string::npos, console.errText.find("[IO TIFF INSPECTOR] unmanaged attribute type for m type="));
  EXPECT_NE(std::string::npos, console.errText.find("[IO TIFF INSPECTOR] unmanaged attribute type for b type="));
}

TEST_F(TiffHD, DatasetRowsOfPixelTypes) {
  const struct {
    tqacc::PixelType type;
    uint16_t depth;
    const char* word;
    uint64_t rank;
    uint32_t dim2;
    uint64_t bytesPerPixel;
    bool isSigned;
  } rows[] = {{tqacc::RGB24, 3, "INT8", 3, 3, 3, false},      {tqacc::GRAY16, 2, "INT16", 2, 0, 2, false},
              {tqacc::CPXF32, 8, "FLOAT32", 3, 2, 8, true},   {tqacc::RGBA, 4, "INT32", 2, 0, 4, false},
              {tqacc::LYNU16, 6, "INT16", 3, 3, 6, false},    {tqacc::REAL64, 8, "FLOAT64", 2, 0, 8, true}};
  for (const auto& r : rows) {
    tqacc::CImage2D::Info info = tqacctest::InfoOf(640, 480, r.type);
    info.uDepthInBytes = r.depth;
    std::vector<SSeen> seen;
    ASSERT_EQ("", ErrorOf(tqiohd::CInspector::InspectDataset(info, Recorder(seen), "IMG")));
    ASSERT_EQ(1u, seen.size());
    EXPECT_EQ(tqacc::SHierarchyDataNode::DATASET, seen[0].type);
    EXPECT_EQ(r.word, seen[0].word);
    EXPECT_EQ(r.rank, seen[0].rank);
    EXPECT_EQ(480u, seen[0].dims[0]);
    EXPECT_EQ(640u, seen[0].dims[1]);
    EXPECT_EQ(r.dim2, seen[0].dims[2]);
    EXPECT_EQ(640u * 480u * r.bytesPerPixel, seen[0].size);
    EXPECT_EQ(r.isSigned, seen[0].isSigned);
  }
  std::vector<SSeen> seen;
  EXPECT_EQ("PixelType for image is unmanaged for hd inspector",
            ErrorOf(tqiohd::CInspector::InspectDataset(tqacctest::InfoOf(4, 4, tqacc::CH4F32), Recorder(seen), "IMG")));
  EXPECT_TRUE(seen.empty());
}

TEST_F(TiffHD, AGeoTiffAsOneGroupAndOneDataset) {
  TQIOTIFF_NEED("gdal_translate");
  const std::string source = Path("plain.tif");
  ASSERT_TRUE(WriteTiff(source, {Dir(40, 30)}));
  const std::string path = Path("geo.tif");
  const auto r = tqtest::RunProcess({"/usr/bin/gdal_translate", "-q", "-a_srs", "EPSG:32618", "-a_ullr", "101985",
                                     "2826915", "102385", "2826615", source, path});
  ASSERT_EQ(0, r.exitCode) << r.err;
  tqiotiffhd::CHDInspectorFactoryTIFF factory;
  tqiotiffhd::CTiffHDInspectorSO inspector(&factory);
  std::vector<SSeen> seen;
  CConsoleCapture console;
  ASSERT_EQ("", ErrorOf(inspector.inspect(path.c_str(), Recorder(seen))));
  ASSERT_GE(seen.size(), 3u);
  EXPECT_EQ(tqacc::SHierarchyDataNode::GROUP, seen.front().type);
  EXPECT_EQ("", seen.front().path);
  EXPECT_EQ(tqacc::SHierarchyDataNode::DATASET, seen.back().type);
  EXPECT_EQ("IMG", seen.back().path);
  EXPECT_EQ("INT8", seen.back().word);
  std::vector<std::string> attributes;
  for (size_t i = 1; i + 1 < seen.size(); ++i) attributes.push_back(seen[i].path);
  EXPECT_TRUE(std::is_sorted(attributes.begin(), attributes.end()));
  for (const char* key : {"Mission ID", "Product Type"}) {
    const SSeen* s = Find(seen, key);
    ASSERT_NE(nullptr, s) << key;
    EXPECT_EQ("STRING", s->word);
    EXPECT_EQ("TIFF", s->value);
  }
  const SSeen* scale = Find(seen, "TIFFTAG_GEOPIXELSCALE");
  ASSERT_NE(nullptr, scale);
  EXPECT_EQ("FLOAT64", scale->word);
  EXPECT_EQ(1u, scale->rank);
  EXPECT_EQ(3u, scale->count);
  const SSeen* width = Find(seen, "TIFFTAG_IMAGEWIDTH");
  ASSERT_NE(nullptr, width);
  EXPECT_EQ("INT32", width->word);
  EXPECT_EQ(0u, width->rank);
  EXPECT_FALSE(width->isSigned);
  ASSERT_NE(nullptr, Find(seen, "layer_name"));
  EXPECT_EQ("IMG-000", Find(seen, "layer_name")->value);
  EXPECT_EQ(nullptr, Find(seen, "is_layer"));
  EXPECT_NE(std::string::npos, console.errText.find("[IO TIFF INSPECTOR] unmanaged attribute type for is_layer type="));
  // Through the hierarchical-data loader: the dataset converts to gdal's pixels.
  tqacc::CHDLoaderRef ref = ValueOf(tqacc::CHDLoaderRef::Load(path, tqacc::CHDLoader::kMEMORY, nullptr));
  ASSERT_FALSE(ref.isNIL());
  std::vector<std::string> datasets;
  ref.datasets(datasets);
  ASSERT_EQ(1u, datasets.size());
  const tqacc::CImage2D image = ValueOf(ref.dataset2D(datasets[0], {}, tqacc::CHDLoader::kAVAILABLE));
  EXPECT_TRUE(Bytes(image) == GdalPixels(path));
}

TEST_F(TiffHD, LayersShareOneLoadAcrossThreads) {
  TQIOTIFF_NEED("gdal_translate");
  const std::string path = Path("two_layers.tif");
  const SDir a = Dir(64, 48, 1, 16, 1), b = Dir(64, 48, 1, 16, 2);
  ASSERT_TRUE(WriteTiff(path, {a, b}));
  tqiotiffhd::CHDInspectorFactoryTIFF inspectors;
  tqiotiffhd::CTiffHDInspectorSO inspector(&inspectors);
  std::vector<SSeen> seen;
  ASSERT_EQ("", ErrorOf(inspector.inspect(path.c_str(), Recorder(seen))));
  const SSeen* l0 = Find(seen, "IMG-000");
  const SSeen* l1 = Find(seen, "IMG-001");
  ASSERT_NE(nullptr, l0);
  ASSERT_NE(nullptr, l1);
  for (const SSeen* s : {l0, l1}) {
    EXPECT_EQ("INT16", s->word);
    EXPECT_EQ(2u, s->rank);
    EXPECT_EQ(48u, s->dims[0]);
    EXPECT_EQ(64u, s->dims[1]);
  }
  tqiotiffhd::CHDNCFactoryTIFF factory;
  tqcore::CProperties pro;
  ASSERT_EQ("", ErrorOf(tqcore::PSet<std::string>(pro, "filename", path)));
  std::unique_ptr<tqacc::CHDNodeConverter> c0(factory.create(pro)), c1(factory.create(pro));
  ASSERT_TRUE(c0 && c1);
  const uint64_t loadsBefore = tqiohd::ConverterLoadCount();
  std::string e0, e1;
  std::thread t0([&] { e0 = ErrorOf(c0->convert("IMG-000", nullptr, "")); });
  std::thread t1([&] { e1 = ErrorOf(c1->convert("IMG-001", nullptr, "")); });
  t0.join();
  t1.join();
  EXPECT_EQ("", e0);
  EXPECT_EQ("", e1);
  EXPECT_EQ(loadsBefore + 1, tqiohd::ConverterLoadCount());
  EXPECT_FALSE(tqiohd::HasControlBlock(path));
  // gdal reads each directory as a page of its own.
  const std::string band0 = GdalPixels("GTIFF_DIR:1:" + path), band1 = GdalPixels("GTIFF_DIR:2:" + path);
  EXPECT_TRUE(band0 == Bytes(ValueOf(c0->imageOf("IMG-000", nullptr))));
  EXPECT_TRUE(band1 == Bytes(ValueOf(c1->imageOf("IMG-001", nullptr))));
  EXPECT_TRUE(a.pixels == band0 && b.pixels == band1);
  // A third converter loads again; its block waits for the other layer.
  std::unique_ptr<tqacc::CHDNodeConverter> c2(factory.create(pro));
  EXPECT_EQ("", ErrorOf(c2->convert("IMG-000", nullptr, "")));
  EXPECT_EQ(loadsBefore + 2, tqiohd::ConverterLoadCount());
  EXPECT_TRUE(tqiohd::HasControlBlock(path));
}

TEST_F(TiffHD, ConverterErrorsAndAcceptedPaths) {
  const std::string path = Path("single.tif");
  ASSERT_TRUE(WriteTiff(path, {Dir(8, 8)}));
  tqiotiffhd::CHDNCFactoryTIFF factory;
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
  std::unique_ptr<tqacc::CHDNodeConverter> nameless(factory.create(tqcore::CProperties()));
  ASSERT_TRUE(nameless);
  EXPECT_EQ("", nameless->filename());
  const struct {
    const char* path;
    bool accepted;
  } paths[] = {{"scene.tif", true}, {"scene.TIFF", true}, {"scene.tiff", true}, {"scene.Tif", false},
               {"scene.gtiff", false}, {"dir.tif/file", false}, {"tif", true}, {"scene.", false}};
  tqiotiffhd::CHDInspectorFactoryTIFF inspectors;
  for (const auto& p : paths) {
    EXPECT_EQ(p.accepted, factory.accepts(p.path)) << p.path;
    EXPECT_EQ(p.accepted, inspectors.accepts(p.path)) << p.path;
  }
  EXPECT_EQ("TIFF", factory.name());
  EXPECT_EQ((std::vector<std::string>{".tif", ".tiff", ".TIF", ".TIFF"}), c->supportedFileTypes());
}

TEST_F(TiffHD, EightThreadsConvertLayersOfFourFiles) {
  // Four two-layer files, each layer converted by its own converter; two converters per file.
  std::vector<std::string> paths;
  std::vector<SDir> dirs;
  for (uint32_t f = 0; f < 4; ++f) {
    paths.push_back(Path("file" + std::to_string(f) + ".tif"));
    dirs.push_back(Dir(40, 24, 1, 8, 10 * f + 1));
    dirs.push_back(Dir(40, 24, 1, 8, 10 * f + 2));
    ASSERT_TRUE(WriteTiff(paths.back(), {dirs[2 * f], dirs[2 * f + 1]}));
  }
  tqiotiffhd::CHDNCFactoryTIFF factory;
  std::vector<std::unique_ptr<tqacc::CHDNodeConverter>> converters;
  for (uint32_t i = 0; i < 8; ++i) {
    tqcore::CProperties pro;
    ASSERT_EQ("", ErrorOf(tqcore::PSet<std::string>(pro, "filename", paths[i / 2])));
    converters.emplace_back(factory.create(pro));
  }
  std::vector<std::string> errors(8);
  std::vector<std::thread> threads;
  for (uint32_t i = 0; i < 8; ++i)
    threads.emplace_back([&, i] { errors[i] = ErrorOf(converters[i]->convert(i % 2 ? "IMG-001" : "IMG-000", nullptr, "")); });
  for (std::thread& t : threads) t.join();
  for (uint32_t i = 0; i < 8; ++i) {
    EXPECT_EQ("", errors[i]) << i;
    EXPECT_TRUE(dirs[i].pixels == Bytes(ValueOf(converters[i]->imageOf(i % 2 ? "IMG-001" : "IMG-000", nullptr)))) << i;
  }
  for (const std::string& p : paths) EXPECT_FALSE(tqiohd::HasControlBlock(p));
}

TEST_F(TiffHD, SharedRgbSampleThroughTheLoaderReference) {
  TQIOTIFF_NEED("gdal_translate");
  TQIOTIFF_SHARED(path, "tiff/RGB.byte.tif");
  tqiotiffhd::CHDInspectorFactoryTIFF factory;
  tqiotiffhd::CTiffHDInspectorSO inspector(&factory);
  std::vector<SSeen> seen;
  ASSERT_EQ("", ErrorOf(inspector.inspect(path.c_str(), Recorder(seen))));
  ASSERT_NE(nullptr, Find(seen, "TIFFTAG_GEOPIXELSCALE"));
  EXPECT_EQ(3u, Find(seen, "TIFFTAG_GEOPIXELSCALE")->count);
  EXPECT_EQ("TIFF", Find(seen, "Mission ID")->value);
  EXPECT_EQ("IMG", seen.back().path);
  EXPECT_EQ((std::vector<uint32_t>{718, 791, 3}), (std::vector<uint32_t>{seen.back().dims[0], seen.back().dims[1], seen.back().dims[2]}));
  tqacc::CHDLoaderRef ref = ValueOf(tqacc::CHDLoaderRef::Load(path, tqacc::CHDLoader::kMEMORY, nullptr));
  std::vector<std::string> datasets;
  ref.datasets(datasets);
  ASSERT_EQ(1u, datasets.size());
  EXPECT_TRUE(Bytes(ValueOf(ref.dataset2D(datasets[0], {}, tqacc::CHDLoader::kAVAILABLE))) == GdalPixels(path));
}

}  // namespace
