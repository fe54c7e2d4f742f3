// The handles of the inspector, node-converter and writer families: creation through the
// factory registries, ownership, forwarding, the conversion account and the worker tasks.
#include <string>
#include <vector>

#include "acc_hd_fixture.h"
#include "acc_hd_inspector_ref.h"
#include "acc_hd_node_converter_ref.h"
#include "acc_hd_writer_ref.h"
#include "acc_service_hd_registry_factory_fixture.h"
#include "core_buffer.h"
#include "core_service_notifier.h"

namespace {

using tqacc::CHDNodeConverterRef;
using tqacc::CHDWriter;
using tqacc::CHDWriterRef;
using namespace tqtest_hd;

class HDHandles : public CHDLoaderFixture {
 protected:
  void SetUp() override {
    CHDLoaderFixture::SetUp();
    ASSERT_FALSE(tqcore::CCoreServiceManager::GetInstance().registerService(m_writers).isError());
  }
  void TearDown() override {
    EXPECT_FALSE(tqcore::CCoreServiceManager::GetInstance().unregisterService(m_writers.type()).isError());
    CHDLoaderFixture::TearDown();
  }
  tqacc::CCSHDWriterFactoryRegistry m_writers;
};

// A writer whose write fails; counts what it is given.
class CFailingWriter : public CStubObject<CHDWriter> {
 public:
  explicit CFailingWriter(tqacc::CHDWriterFactory* pF) : CStubObject<CHDWriter>(pF) {}
  tqcore::CExpected<bool> write(const char*) override {
    return tqcore::CError(__LINE__, "fake", "write", "Fake write failed", tqcore::CError::kERROR, 0);
  }
};

class CH5WriterFactory : public tqacc::CHDWriterFactory {
 public:
  std::string name() override { return "HDF5"; }
  bool accepts(const std::string& path) override {
    const std::string ext = path.substr(path.rfind('.') == std::string::npos ? 0 : path.rfind('.') + 1);
    for (const char* e : {"h5", "hdf5", "nc", "he5", "H5", "HDF5", "NC", "HE5"})
      if (ext == e) return true;
    return false;
  }
  CHDWriter* create(const tqcore::CProperties&) override { return new CFailingWriter(this); }
  void destroy(CHDWriter* p) override {
    ++destroyed;
    delete p;
  }
  int destroyed = 0;
};

bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

TEST_F(HDHandles, InspectorHandleForAnUnknownPathIsNil) {
  CLogCapture capture;
  tqacc::CHDInspectorRef ref = tqacc::CHDInspectorRef::Create("file.unknown", nullptr, tqcore::CProperties());
  const auto& lines = capture.stop();
  EXPECT_TRUE(ref.isNIL());
  EXPECT_EQ(0u, ref.id());
  EXPECT_EQ("", ref.type());
  EXPECT_TRUE(ref.supportedFileTypes().empty());
  ASSERT_EQ(1u, lines.size());
  EXPECT_EQ(0u, lines[0].find("hdf.createFor(pStrFSPath,pStrDataType,pro) E="));
  EXPECT_TRUE(EndsWith(lines[0], "Unsupported resource type")) << lines[0];
  EXPECT_REPORT_COND(ref.inspect("x", nullptr), "Object is NIL", "nullptr == m_pI");
  std::vector<std::string> paths = {"kept"};
  EXPECT_EQ("Not implemented yet", ErrorOf(tqacc::CHDInspectorRef::GetDatasetPaths("x", paths)));
  EXPECT_EQ(std::vector<std::string>{"kept"}, paths);
}

TEST_F(HDHandles, InspectorHandleWalksAndMoves) {
  tqacc::CHDInspectorRef ref = tqacc::CHDInspectorRef::Create(m_path.c_str(), nullptr, tqcore::CProperties());
  ASSERT_FALSE(ref.isNIL());
  EXPECT_EQ("FAKE", ref.type());
  int nodes = 0;
  auto exp = ref.inspect(m_path.c_str(), [&nodes](const tqacc::SHierarchyDataNode&) { return ++nodes > 0; });
  EXPECT_TRUE(exp.get());
  EXPECT_EQ(11, nodes);
  tqacc::CHDInspectorRef moved(std::move(ref));
  EXPECT_TRUE(ref.isNIL());
  EXPECT_FALSE(moved.isNIL());
}

// The dump subscribes once per process: one notifier serves every run of the test.
tqcore::CCSNotifier& ProcessNotifier() {
  static tqcore::CCSNotifier notifier;
  static const bool registered = [] {
    auto exp = tqcore::CCoreServiceManager::GetInstance().registerService(notifier);
    return !exp.isError() || (static_cast<void>(exp.error()), false);
  }();
  EXPECT_TRUE(registered);
  return notifier;
}

TEST_F(HDHandles, ConversionsAreCountedAndDumped) {
  tqcore::CCSNotifier& notifier = ProcessNotifier();
  { CHDNodeConverterRef subscribes; }
  // The account lives as long as the process: a tag of its own per run.
  static int run = 0;
  const std::string file = tqtest::TempDir() + "/count" + std::to_string(++run) + ".fake";
  CHDNodeConverterRef a = CHDNodeConverterRef::Create(file.c_str(), nullptr, tqcore::CProperties());
  ASSERT_FALSE(a.isNIL());
  EXPECT_TRUE(a.convert("n", nullptr, nullptr).get());
  const std::string second = tqtest::TempDir() + "/second.tgx";
  EXPECT_TRUE(a.convert("n", second.c_str(), nullptr).get());
  EXPECT_FALSE(a.imageOf("n", nullptr).get().isNIL());
  EXPECT_EQ("n", a.resourceName());
  EXPECT_EQ(file, a.filename());
  testing::internal::CaptureStderr();
  notifier.notify("test", "NODE-CONVERTER-DUMP", tqcore::CBuffer());
  const std::string dump = testing::internal::GetCapturedStderr();
  std::vector<std::string> groups;
  ASSERT_TRUE(tqtest::RegexSearch(dump, "\\[HDNC\\] +(\\d+) +(0x[0-9a-f]+) " + file + "//n \\(\\)\\n", &groups)) << dump;
  EXPECT_EQ("2", groups[1]);
}

TEST_F(HDHandles, FailingAsyncConversionGivesFalseAndOneLine) {
  m_converterFactory.fails = true;
  CHDNodeConverterRef ref = CHDNodeConverterRef::Create(m_path.c_str(), nullptr, tqcore::CProperties());
  CLogCapture capture;
  EXPECT_FALSE(ref.asyncConvert("g/d", nullptr, nullptr).get());
  const auto& lines = capture.stop();
  ASSERT_EQ(1u, lines.size());
  EXPECT_EQ(0u, lines[0].find("E=")) << lines[0];
  EXPECT_TRUE(EndsWith(lines[0], "Fake conversion failed"));
}

TEST_F(HDHandles, NilConverterHandle) {
  CLogCapture capture;
  CHDNodeConverterRef ref = CHDNodeConverterRef::Create("x.unknown", nullptr, tqcore::CProperties());
  const auto& lines = capture.stop();
  EXPECT_TRUE(ref.isNIL());
  ASSERT_EQ(1u, lines.size());
  EXPECT_TRUE(EndsWith(lines[0], "Unsupported file type"));
  EXPECT_EQ("", ref.filename());
  EXPECT_REPORT_COND(ref.convert("n", nullptr, nullptr), "Object is NIL", "nullptr == m_pO");
  EXPECT_REPORT_COND(ref.asyncConvert(nullptr, nullptr, nullptr), "Parameter 0 is NULL", "nullptr == pStrHDNodePath");
}

TEST_F(HDHandles, WriterHandles) {
  CH5WriterFactory factory;
  ASSERT_FALSE(m_writers.itemAdd(factory).isError());
  {
    CLogCapture capture;
    CHDWriterRef tif = CHDWriterRef::Create("out.tif", nullptr, tqcore::CProperties());
    const auto& lines = capture.stop();
    EXPECT_TRUE(tif.isNIL());
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ(0u, lines[0].find("hnf.createFor(pStrFSPath,pStrDataType,pro) E="));
    EXPECT_TRUE(EndsWith(lines[0], "Unsupported file type"));
    EXPECT_EQ(0u, tif.id());
    EXPECT_EQ("", tif.type());
    EXPECT_FALSE(tif.isLittleEndianByteOrder());
    EXPECT_EQ(0u, tif.progressInfo().uStageID);
    tif.initialize();
    tif.setLittleEndianByteOrder(false);
    EXPECT_REPORT_COND(tif.nextNode(), "Access to a NIL writer", "nullptr == m_pW");
    EXPECT_REPORT_COND(tif.write("x"), "Access to a NIL writer", "nullptr == m_pW");
  }
  EXPECT_FALSE(CHDWriterRef::Create("a.he5", nullptr, tqcore::CProperties()).isNIL());
  EXPECT_FALSE(CHDWriterRef::Create("a.HDF5", nullptr, tqcore::CProperties()).isNIL());
  CLogCapture quiet;
  EXPECT_TRUE(CHDWriterRef::Create("a.Hdf5", nullptr, tqcore::CProperties()).isNIL());
  quiet.stop();
  CHDWriterRef writer = CHDWriterRef::Create("out.h5", nullptr, tqcore::CProperties());
  ASSERT_FALSE(writer.isNIL());
  EXPECT_TRUE(writer.isLittleEndianByteOrder());
  writer.setLittleEndianByteOrder(false);
  EXPECT_FALSE(writer.isLittleEndianByteOrder());
  {
    CLogCapture capture;
    EXPECT_FALSE(writer.asyncWrite("out.h5").get());
    const auto& lines = capture.stop();
    ASSERT_EQ(1u, lines.size());
    EXPECT_TRUE(EndsWith(lines[0], "Fake write failed"));
  }
  const int before = factory.destroyed;
  CHDWriterRef other = CHDWriterRef::Create("b.h5", nullptr, tqcore::CProperties());
  other = std::move(writer);  // the writer "other" held goes first
  EXPECT_EQ(before + 1, factory.destroyed);
  EXPECT_TRUE(writer.isNIL());
  other = CHDWriterRef();
  EXPECT_EQ(before + 2, factory.destroyed);
  EXPECT_FALSE(m_writers.itemRemove(factory.id()).isError());
}

TEST(HDWriterStatus, Texts) {
  const std::pair<int, const char*> cases[] = {{0, "UNDEFINED"}, {1, "INITIALIZED"}, {2, "WRITING"},
                                                {3, "WRITTEN"},   {4, "ERROR"},       {7, "UNKNOWN"}};
  for (const auto& [v, text] : cases) EXPECT_STREQ(text, CHDWriter::StatusToString(static_cast<CHDWriter::Status>(v)));
}

TEST(HDConverterDumpHook, DefaultHandleWithoutNotifierLeavesTheProcessRunning) {
  EXPECT_NO_REPORT({ CHDNodeConverterRef nil; });
}

}  // namespace
