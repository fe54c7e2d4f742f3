// The writer through the framework's writer handle, every file read back by h5py: buffer and
// image datasets in both byte orders, groups and attributes, removal, refusals that leave a
// file as it was.
#include <cstring>
#include <string>
#include <vector>

#include "acc_hd_writer_ref.h"
#include "acc_image2d_writer.h"
#include "acc_service_registry_buffer.h"
#include "core_buffer_heap.h"
#include "core_property_io.h"
#include "core_service_globals.h"
#include "io_h5_support.h"

namespace {

using namespace tqioh5test;
using tqacc::CHDWriter;
using tqacc::SHierarchyDataNode;

// A registered core buffer holding bytes; its id.
uint64_t Buffer(const std::string& bytes) {
  tqcore::CHeapBuffer b = tqcore::CHeapBuffer::FromData(bytes.data(), bytes.size(), 16, tqcore::CCoreTrace::Empty(), 0);
  auto& registry = tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSCoreBufferRegistry>();
  return ValueOf(registry.itemAdd(b));
}

template <typename T>
std::string Bytes(const std::vector<T>& values) {
  return std::string(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(T));
}

void Describe(SHierarchyDataNode& node, SHierarchyDataNode::Type type, const std::string& path, const std::string& word,
              std::vector<uint32_t> dims = {}) {
  std::strncpy(node.strPath, path.c_str(), sizeof(node.strPath) - 1);
  std::strncpy(node.strDataType, word.c_str(), sizeof(node.strDataType) - 1);
  node.type = type;
  node.szRank = dims.size();
  for (size_t i = 0; i < dims.size(); ++i) node.uDims[i] = dims[i];
}

// A RAM image; layers > 0 gives a layered type that many samples deep.
tqacc::CImage2D InRAMImage(uint32_t w, uint32_t h, tqacc::PixelType type, uint16_t layers) {
  tqacc::CImage2D::Info info = tqacctest::InfoOf(w, h, type);
  if (layers > 0) {
    const uint16_t sample = uint16_t(tqacc::PixelSize(type, 1));
    info.uDepthInBytes = uint16_t(sample * layers);
    info.uDepthInBits = uint16_t(info.uDepthInBytes * 8);
    info.uSampleSizeInBits = uint16_t(sample * 8);
  }
  return ValueOf(tqacc::CImage2DCreator::CreateInRAM(info, tqcore::CCoreTrace::Empty(), __LINE__));
}

// The log holds the pass's line for the node, ending in the message.
bool Logged(const std::string& log, const std::string& node, const std::string& message) {
  const size_t at = log.find("Write node on H5 [" + node + "] error: ");
  if (at == std::string::npos) return false;
  const std::string line = log.substr(at, log.find('\n', at) - at);
  return line.size() >= message.size() && 0 == line.compare(line.size() - message.size(), message.size(), message);
}

class H5Writing : public H5Plugin {
 protected:
  void SetUp() override {
    H5Plugin::SetUp();
    m_file = tqtest::TempDir() + "/out.h5";
  }
  tqacc::CHDWriterRef writer(bool createFile = true) {
    tqcore::CProperties properties;
    tqcore::PSet<bool>(properties, "create_file", createFile);
    tqacc::CHDWriterRef w = tqacc::CHDWriterRef::Create(m_file.c_str(), nullptr, properties);
    EXPECT_FALSE(w.isNIL());
    return w;
  }
  void push(tqacc::CHDWriterRef& w, SHierarchyDataNode::Type type, const std::string& path, const std::string& word,
            const std::string& bytes, std::vector<uint32_t> dims = {}) {
    SHierarchyDataNode& node = SHierarchyDataNode::GROUP == type
                                   ? w.nextNode()
                                   : w.nextNode(SHierarchyDataNode::ATTRIBUTE == type ? CHDWriter::kATTRIBUTE
                                                                                       : CHDWriter::kDATASET,
                                                Buffer(bytes));
    Describe(node, type, path, word, std::move(dims));
    EXPECT_TRUE(w.pushNode(node).get());
  }
  std::string python(const std::string& program) {
    std::string out;
    if (!HaveH5py()) return out;
    const auto r = tqtest::RunProcess(
        {"/usr/bin/python3", "-c", std::string("import sys, h5py, numpy as np\nf = h5py.File(sys.argv[1], 'r')\n") + program,
         m_file});
    EXPECT_EQ(0, r.exitCode) << r.err;
    return r.out;
  }
  std::string m_file;
};

TEST_F(H5Writing, BufferDatasetsGroupsAndAttributes) {
  if (!HaveH5py()) GTEST_SKIP() << "python3 with h5py missing";
  tqacc::CHDWriterRef w = writer();
  push(w, SHierarchyDataNode::DATASET, "data", "float32", Bytes<float>({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}), {3, 4});
  push(w, SHierarchyDataNode::GROUP, "grp", "", "");
  push(w, SHierarchyDataNode::GROUP, "grp/sub", "", "");
  push(w, SHierarchyDataNode::DATASET, "grp/sub/v", "int64", Bytes<int64_t>({-5, 7}), {2});
  push(w, SHierarchyDataNode::ATTRIBUTE, "grp/attr", "int32", Bytes<int32_t>({42}));
  push(w, SHierarchyDataNode::ATTRIBUTE, "grp/sub/v/scale", "float64", Bytes<double>({0.25, 4}), {2});
  push(w, SHierarchyDataNode::ATTRIBUTE, "title", "string", "a title");
  push(w, SHierarchyDataNode::ATTRIBUTE, "grp/names", "string", std::string("a\0bb\0ccc\0", 9), {3});
  push(w, SHierarchyDataNode::ATTRIBUTE, "nowhere/attr", "uint16", Bytes<uint16_t>({9}));
  push(w, SHierarchyDataNode::ATTRIBUTE, "u", "uint16", Bytes<uint16_t>({3}), {});
  ASSERT_TRUE(w.write(m_file.c_str()).get());
  EXPECT_EQ(CHDWriter::WRITTEN, w.progressInfo().uStageID);
  EXPECT_EQ(10u, w.progressInfo().uProgressCur);
  EXPECT_EQ(
      "data float32 (3, 4) 66.0\n"
      "v int64 (2,) [-5, 7]\n"
      "attr 42\n"
      "scale [0.25, 4.0]\n"
      "title b'a title'\n"
      "names ['a', 'bb', 'ccc']\n"
      "root ['nowhere/attr', 'title', 'u']\n",
      python(R"(
d = f['data']; print('data', d.dtype, d.shape, d[()].sum())
v = f['grp/sub/v']; print('v', v.dtype, v.shape, list(v[()]))
print('attr', f['grp'].attrs['attr'])
print('scale', list(v.attrs['scale']))
print('title', f.attrs['title'])
print('names', [s if isinstance(s, str) else s.decode() for s in f['grp'].attrs['names']])
print('root', sorted(f.attrs.keys()))
)"));
}

TEST_F(H5Writing, ImagesInBothByteOrdersAndLayers) {
  if (!HaveH5py()) GTEST_SKIP() << "python3 with h5py missing";
  tqacc::CImage2D gray = InRAMImage(100, 50, tqacc::GRAY16, 0);
  {
    tqacc::CImage2DWriter px(gray);
    for (uint64_t y = 0; y < 50; ++y) {
      auto* row = reinterpret_cast<uint16_t*>(px.unsafeScanlineAt(0, y));
      for (uint64_t x = 0; x < 100; ++x) row[x] = uint16_t(y * 1000 + x);
    }
  }
  tqacc::CImage2D layered = InRAMImage(6, 4, tqacc::LYNU16, 7);
  {
    tqacc::CImage2DWriter px(layered);
    for (uint64_t y = 0; y < 4; ++y) {
      auto* row = reinterpret_cast<uint16_t*>(px.unsafeScanlineAt(0, y));
      for (uint64_t i = 0; i < 6 * 7; ++i) row[i] = uint16_t(y * 100 + i);
    }
  }
  tqacc::CHDWriterRef w = writer();
  w.setLittleEndianByteOrder(false);
  SHierarchyDataNode& g = w.nextNode(CHDWriter::kDATASET_IMAGE2D, gray);
  Describe(g, SHierarchyDataNode::DATASET, "gray", "");
  ASSERT_TRUE(w.pushNode(g).get());
  SHierarchyDataNode& c = w.nextNode(CHDWriter::kDATASET_IMAGE2D, layered);
  Describe(c, SHierarchyDataNode::DATASET, "cube", "");
  ASSERT_TRUE(w.pushNode(c).get());
  ASSERT_TRUE(w.write(m_file.c_str()).get());
  EXPECT_EQ(
      "gray >u2 (50, 100) True\n"
      "cube >u2 (4, 6, 7) True\n",
      python(R"(
a = f['gray'][()]; y, x = np.mgrid[0:50, 0:100]
print('gray', f['gray'].dtype.str, a.shape, bool((a == y * 1000 + x).all()))
c = f['cube'][()]; e = (np.arange(4)[:, None] * 100 + np.arange(42)[None, :]).reshape(4, 6, 7)
print('cube', f['cube'].dtype.str, c.shape, bool((c == e).all()))
)"));
}

TEST_F(H5Writing, RemovalIsRecursiveOnlyBelowASlash) {
  if (!HaveH5py()) GTEST_SKIP() << "python3 with h5py missing";
  tqacc::CHDWriterRef w = writer();
  for (const char* path : {"a", "a/b", "a/b/c", "a/bc"}) push(w, SHierarchyDataNode::GROUP, path, "", "");
  EXPECT_TRUE(w.removeNode("a/b", true).get());
  EXPECT_FALSE(w.removeNode("a/b/c", false).get());
  EXPECT_FALSE(w.removeNode("zz", true).get());
  ASSERT_TRUE(w.write(m_file.c_str()).get());
  EXPECT_EQ("['a', 'a/bc']\n", python("n = []\nf.visit(n.append)\nprint(sorted(n))\n"));
}

TEST_F(H5Writing, ARefusedNodeLeavesAnExistingFileAsItWas) {
  tqtest::WriteFile(m_file, "previous content");
  tqacc::CHDWriterRef w = writer();
  CH5LogCapture log(tqcore::CCSLogger::kLEVEL_ERROR);
  push(w, SHierarchyDataNode::DATASET, "data", "float32", std::string(40, '\0'), {3, 4});
  const std::string error = ErrorOf(w.write(m_file.c_str()));
  EXPECT_EQ("Error on write nodes h5, show log for more informations", error);
  EXPECT_EQ(CHDWriter::WRITTEN, w.progressInfo().uStageID);
  EXPECT_TRUE(Logged(log.stop(), "data", "Wrong buffer size: buffer[40] != node[48]"));
  EXPECT_EQ("previous content", tqtest::ReadFile(m_file));
  // No temporary file is left beside it.
  EXPECT_EQ(1, std::distance(fs::directory_iterator(tqtest::TempDir()), fs::directory_iterator()) -
                   (fs::exists(tqtest::TempDir() + "/plugins") ? 1 : 0) -
                   (fs::exists(tqtest::TempDir() + "/h5-capture.log") ? 1 : 0));
}

TEST_F(H5Writing, NodeRefusals) {
  tqacc::CHDWriterRef w = writer();
  CH5LogCapture log(tqcore::CCSLogger::kLEVEL_ERROR);
  SHierarchyDataNode& unregistered = w.nextNode(CHDWriter::kDATASET, 987654321);
  Describe(unregistered, SHierarchyDataNode::DATASET, "d1", "float32", {1});
  w.pushNode(unregistered);
  push(w, SHierarchyDataNode::DATASET, "d2", "complex", Bytes<float>({1}), {1});
  push(w, SHierarchyDataNode::ATTRIBUTE, "s1", "string", std::string("a\0b\0", 4), {3});
  push(w, SHierarchyDataNode::ATTRIBUTE, "s2", "uint16", Bytes<uint16_t>({1, 2}));
  push(w, SHierarchyDataNode::ATTRIBUTE, "s3", "bogus", Bytes<uint16_t>({1}));
  push(w, SHierarchyDataNode::GROUP, "x/y", "", "");
  SHierarchyDataNode& unknown = w.nextNode();
  Describe(unknown, SHierarchyDataNode::UNSUPPORTED, "z", "");
  w.pushNode(unknown);
  SHierarchyDataNode& bare = w.nextNode(CHDWriter::kATTRIBUTE, 0);
  Describe(bare, SHierarchyDataNode::ATTRIBUTE, "s0", "int8");
  w.pushNode(bare);
  EXPECT_EQ("Error on write nodes h5, show log for more informations", ErrorOf(w.write(m_file.c_str())));
  const std::string errors = log.stop();
  const std::pair<const char*, const char*> failures[] = {
      {"d1", "Buffer registry not contains id"},
      {"d2", "Dataset data type is unmanaged for h5 write"},
      {"s1", "Wrong buffer size"},
      {"s2", "Wrong buffer size"},
      {"s3", "Attribute data type is unmanaged for h5 write"},
      {"x/y", "Error on H5 API: H5Gcreate"},
      {"z", "Unrecognized Node Type"},
      {"s0", "Invalid buffer id"}};
  for (const auto& [node, message] : failures) EXPECT_TRUE(Logged(errors, node, message)) << node << "\n" << errors;
  EXPECT_FALSE(fs::exists(m_file));

  push(w, SHierarchyDataNode::GROUP, "g", "", "");
  EXPECT_EQ("Error on H5 API: H5Fcreate", ErrorOf(w.write((tqtest::TempDir() + "/no/such/dir/x.h5").c_str())));
  EXPECT_EQ(CHDWriter::ERROR, w.progressInfo().uStageID);
  EXPECT_TRUE(w.write(m_file.c_str()).get());  // the reset dropped the node: an empty file
  EXPECT_TRUE(fs::exists(m_file));
}

TEST_F(H5Writing, MisuseIsABugReport) {
  tqacc::CHDWriterRef w = writer();
  EXPECT_REPORT_COND(w.nextNode(CHDWriter::kDATASET_IMAGE2D, uint64_t(1)), "Wrong node type",
                     "tqacc::CHDWriter::NodeType::kATTRIBUTE != nodeType && tqacc::CHDWriter::NodeType::kDATASET != "
                     "nodeType");
  EXPECT_REPORT_COND(w.nextNode(CHDWriter::kDATASET, tqacc::CImage2D()), "Wrong node type",
                     "tqacc::CHDWriter::NodeType::kDATASET_IMAGE2D != nodeType");
}

TEST_F(H5Writing, AnOpenedFileKeepsWhatANodeCannotReplace) {
  std::string out;
  TQIOH5_PYTHON(out, R"(
f = h5py.File(sys.argv[1], 'w')
g = f.create_group('g'); g.attrs['old'] = np.int32(5)
g.create_group('h')
)",
                m_file);
  tqacc::CHDWriterRef w = writer(false);
  push(w, SHierarchyDataNode::ATTRIBUTE, "g/old", "bogus", Bytes<int32_t>({6}));
  push(w, SHierarchyDataNode::ATTRIBUTE, "g/h/new", "int32", Bytes<int32_t>({7}));
  push(w, SHierarchyDataNode::ATTRIBUTE, "g/ren", "int32", Bytes<int32_t>({8}));
  push(w, SHierarchyDataNode::GROUP, "g", "", "");
  EXPECT_EQ("Error on write nodes h5, show log for more informations", ErrorOf(w.write(m_file.c_str())));
  EXPECT_EQ("old 5\nnew 7\nren 8\nroot []\n",
            python("print('old', f['g'].attrs['old'])\nprint('new', f['g/h'].attrs['new'])\n"
                   "print('ren', f['g'].attrs['ren'])\nprint('root', list(f.attrs))\n"));
}

TEST_F(H5Writing, ImageShapesSubImagesAndUnmanagedTypes) {
  if (!HaveH5py()) GTEST_SKIP() << "python3 with h5py missing";
  tqacc::CImage2D rgb = InRAMImage(4, 2, tqacc::RGB24, 0);
  tqacc::CImage2D cpx = InRAMImage(3, 5, tqacc::CPXF32, 0);
  tqacc::CImage2D big = InRAMImage(30, 20, tqacc::GRAY8, 0);
  {
    tqacc::CImage2DWriter px(big);
    for (uint64_t y = 0; y < 20; ++y)
      for (uint64_t x = 0; x < 30; ++x) px.unsafeScanlineAt(x, y)[0] = uint8_t(y * 30 + x);
  }
  auto sub = big.subImage(5, 7, 10, 10);
  ASSERT_FALSE(sub.isError());
  tqacc::CImage2D hsi = InRAMImage(2, 2, tqacc::HSI, 0);
  const std::string work = tqtest::TempDir() + "/work";
  fs::create_directories(work);
  auto& globals = tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSGlobals>();
  const std::string previous = globals.get<std::string>("working_dir", "");
  globals.set<std::string>("working_dir", work);
  tqacc::CHDWriterRef w = writer(false);
  {
    // An opened file needs one: make it first.
    tqacc::CHDWriterRef create = writer();
    ASSERT_TRUE(create.write(m_file.c_str()).get());
  }
  CH5LogCapture log(tqcore::CCSLogger::kLEVEL_ERROR);
  const std::pair<const char*, tqacc::CImage2D> images[] = {
      {"rgb", rgb}, {"cpx", cpx}, {"sub", sub.get()}, {"hsi", hsi}};
  for (const auto& [path, image] : images) {
    SHierarchyDataNode& node = w.nextNode(CHDWriter::kDATASET_IMAGE2D, image);
    Describe(node, SHierarchyDataNode::DATASET, path, "");
    w.pushNode(node);
  }
  EXPECT_EQ("Error on write nodes h5, show log for more informations", ErrorOf(w.write(m_file.c_str())));
  globals.set<std::string>("working_dir", previous);
  EXPECT_TRUE(Logged(log.stop(), "hsi", "PixelType for image is unmanaged for h5 write"));
  bool copied = false;
  for (const auto& entry : fs::directory_iterator(work))
    copied = copied || entry.path().filename().string().rfind("io_writer_h5_subimg_tmp", 0) == 0;
  EXPECT_TRUE(copied);
  EXPECT_EQ(
      "rgb uint8 (2, 4, 3)\n"
      "cpx float32 (5, 3, 2)\n"
      "sub uint8 (10, 10) True\n"
      "hsi False\n",
      python(R"(
for k in ['rgb', 'cpx']: print(k, f[k].dtype, f[k].shape)
s = f['sub'][()]; y, x = np.mgrid[7:17, 5:15]
print('sub', s.dtype, s.shape, bool((s == (y * 30 + x) % 256).all()))
print('hsi', 'hsi' in f)
)"));
}

TEST_F(H5Writing, LimitsAndFallbacks) {
  tqacc::CHDWriterRef w = writer();
  CH5LogCapture log(tqcore::CCSLogger::kLEVEL_ERROR);
  tqacctest::CConsoleCapture console;
  push(w, SHierarchyDataNode::ATTRIBUTE, "long", "string", std::string(70000, 'x'));
  SHierarchyDataNode& missing = w.nextNode(CHDWriter::kDATASET_IMAGE2D, std::string(tqtest::TempDir() + "/none.tgx"));
  Describe(missing, SHierarchyDataNode::DATASET, "missing", "");
  w.pushNode(missing);
  // The first node pushed under a path is the one written.
  push(w, SHierarchyDataNode::DATASET, "twice", "uint8", "\x01", {1});
  push(w, SHierarchyDataNode::DATASET, "twice", "uint8", "\x02\x03", {2});
  EXPECT_EQ("Error on write nodes h5, show log for more informations", ErrorOf(w.write(m_file.c_str())));
  const std::string errors = log.stop();
  EXPECT_TRUE(Logged(errors, "long", "Wrong buffer size")) << errors;
  EXPECT_TRUE(Logged(errors, "missing", "For node there isn't image2D information or buffer id")) << errors;
  EXPECT_FALSE(Logged(errors, "twice", "Wrong buffer size")) << errors;
  EXPECT_NE(std::string::npos,
            console.errText.find("[IO H5 WRITER] Node Name=long (long) exceed h5 limit size 65536 change it from 70000 to 65472\n"))
      << console.errText;
}

// h5dump, an independent reader, sees the stored byte order and shape of both orders.
TEST_F(H5Writing, H5dumpSeesTheStoredByteOrder) {
  if (!fs::exists("/usr/bin/h5dump")) GTEST_SKIP() << "h5dump missing";
  tqacc::CImage2D gray = InRAMImage(5, 3, tqacc::GRAY16, 0);
  for (bool little : {true, false}) {
    tqacc::CHDWriterRef w = writer();
    w.setLittleEndianByteOrder(little);
    SHierarchyDataNode& node = w.nextNode(CHDWriter::kDATASET_IMAGE2D, gray);
    Describe(node, SHierarchyDataNode::DATASET, "gray", "");
    w.pushNode(node);
    push(w, SHierarchyDataNode::DATASET, "f", "float64", Bytes<double>({1, 2}), {2});
    ASSERT_TRUE(w.write(m_file.c_str()).get());
    const auto r = tqtest::RunProcess({"/usr/bin/h5dump", "-H", m_file});
    ASSERT_EQ(0, r.exitCode) << r.err;
    EXPECT_NE(std::string::npos, r.out.find(little ? "H5T_STD_U16LE" : "H5T_STD_U16BE")) << r.out;
    EXPECT_NE(std::string::npos, r.out.find(little ? "H5T_IEEE_F64LE" : "H5T_IEEE_F64BE")) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("DATASPACE  SIMPLE { ( 3, 5 ) / ( 3, 5 ) }")) << r.out;
  }
}

}  // namespace
