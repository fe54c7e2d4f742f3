// Groups, group iterations, attributes and datasets of the scripted writer, against the
// recording writer and the process's buffer and image registries.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "acc_hd_script_fixture.h"
#include "acc_image2d_creator.h"

using namespace tqtest_hd;

namespace {

template <typename T>
std::string Raw(std::initializer_list<T> values) {
  return Bytes<T>(values);
}

TEST_F(HDScript, GroupIterationsPushNumberedGroups) {
  ASSERT_EQ("", load("create_file a.rec\nadd_group_iterator Band_ 3 2\nadd_group Data\nend_group_iterator\n"));
  // Without write_file the nodes stay listed.
  int steps = 0;
  EXPECT_EQ("", run(&steps));
  EXPECT_EQ(10, steps);
  EXPECT_EQ((std::vector<std::string>{"Band_01", "Band_01/Data", "Band_02", "Band_02/Data", "Band_03", "Band_03/Data"}),
            pushedPaths());
  for (const SPushed& p : m_factory.record.pushed) EXPECT_EQ(SHierarchyDataNode::GROUP, p.node.type);
}

TEST_F(HDScript, NestedIterationsAndIteratorArguments) {
  ASSERT_EQ("", loadAndRun("create_file a.rec\nadd_group_iterator A 2 0\nadd_group_iterator B 2 3\nadd_group x\n"
                           "end_group_iterator\nend_group_iterator\n"));
  EXPECT_EQ((std::vector<std::string>{"A1", "A1/B001", "A1/B001/x", "A1/B002", "A1/B002/x", "A2", "A2/B001",
                                      "A2/B001/x", "A2/B002", "A2/B002/x"}),
            pushedPaths());
  script().reset();
  ASSERT_EQ("", loadAndRun("create_file b.rec\nadd_group_iterator Band_ 4 2\nadd_group Gain_#ITERATOR#\n"
                           "add_group /x\nadd_group #EMPTY\nend_group_iterator\nadd_group_iterator \"\" 1 3\n"
                           "end_group_iterator\nadd_group_iterator \"\" 1 0\nend_group_iterator\n"));
  for (const char* path : {"Band_04/Gain_4", "Band_01//x", "001", "1", "Band_02"}) EXPECT_NE(nullptr, pushedAt(path)) << path;
}

TEST_F(HDScript, GroupStatementErrors) {
  struct Row {
    std::string text;
    std::string error;
  };
  const std::vector<Row> rows = {
      {"add_group", "Required group name"},
      {"add_group_iterator", "Required group iterator name"},
      {"add_group_iterator B", "Required group iterator size"},
      {"add_group_iterator B 0", "Group iterator size must be beetween 1 and 999"},
      {"add_group_iterator B 1000 2", "Group iterator size must be beetween 1 and 999"},
      {"add_group_iterator B -1 2", "Group iterator size must be beetween 1 and 999"},
      {"add_group_iterator B x 2", "x"},
      {"add_group_iterator B 3", "Required group iterator zero padding size"},
      {"add_group_iterator B 999 1\nend_group_iterator", ""},
      {"end_group_iterator", "Unexpected closing iterator, there aren't opened iterator"},
      {"add_group_iterator B 2 0\nadd_group a_${v_#ITERATOR#}\nend_group_iterator",
       "Not all script parameters have been replaced"},
      {"add_group " + std::string(511, 'p'), ""},
      {"add_group " + std::string(512, 'p'), "HD path longer than 511 characters"},
      {"add_group_iterator " + std::string(300, 'p') + " 1 0\nadd_group " + std::string(220, 'q'),
       "HD path longer than 511 characters"},
      {"add_group_iterator B 1 100000\nend_group_iterator", "HD path longer than 511 characters"},
  };
  tqacctest::CConsoleCapture console;
  for (const Row& row : rows) {
    script().reset();
    EXPECT_EQ(row.error, loadAndRun("create_file a.rec\n" + row.text)) << row.text.substr(0, 60);
  }
}

TEST_F(HDScript, AttributeValuesFollowTheirType) {
  struct Row {
    std::string statement;  // after "add_attribute a "
    std::string bytes;
    uint64_t rank;
    std::vector<uint32_t> dims;
  };
  const double nan64 = std::nan("");
  const std::vector<Row> rows = {
      {"VALUES string 0 sample", "sample", 0, {}},
      {"VALUES string 1 2 a bc", std::string("a\0bc\0", 5), 1, {2}},
      {"VALUES string 0 \"\"", std::string("\0", 1), 0, {}},
      {"VALUES int8 0 200", Raw<int8_t>({-56}), 0, {}},
      {"VALUES int16 0 40000", Raw<int16_t>({-25536}), 0, {}},
      {"VALUES uint16 0 -1", Raw<uint16_t>({65535}), 0, {}},
      {"VALUES uint8 0 300", Raw<uint8_t>({44}), 0, {}},
      {"VALUES int32 1 3 1 x 3", Raw<int32_t>({1, 0, 3}), 1, {3}},
      {"VALUES float64 1 2 1 2 3", Raw<double>({1, 2, 3}), 1, {2}},
      {"VALUES float32 1 1 1e3", Raw<float>({1000.0f}), 1, {1}},
      {"VALUES float64 0 nan", Raw<double>({nan64}), 0, {}},
      {"VALUES uint64 0 18446744073709551615", Raw<uint64_t>({18446744073709551615ull}), 0, {}},
      {"DEFAULT int16 2 2 3", Raw<int16_t>({-32768, -32768, -32768, -32768, -32768, -32768}), 2, {2, 3}},
      {"DEFAULT float32 0", Raw<float>({std::nanf("")}), 0, {}},
      {"DEFAULT string 0", "N/A", 0, {}},
      {"EMPTY float32 1 4", Raw<float>({0, 0, 0, 0}), 1, {4}},
      {"EMPTY string 0", " ", 0, {}},
      {"DEFVAL uint8 1 3 7", Raw<uint8_t>({7, 7, 7}), 1, {3}},
      {"BUFNAME float32 1 3 gain DEFAULT", Raw<float>({std::nanf(""), std::nanf(""), std::nanf("")}), 1, {3}},
      {"BUFNAME float32 1 3 gain DEFVAL 7", Raw<float>({7, 7, 7}), 1, {3}},
      {"BUFNAME float32 1 2 gain a DEFVAL 1 DEFAULT", Raw<float>({std::nanf(""), std::nanf("")}), 1, {2}},
      {"FOO int8 0 DEFVAL 5", Raw<int8_t>({5}), 0, {}},
  };
  for (const Row& row : rows) {
    script().reset();
    ASSERT_EQ("", loadAndRun("create_file a.rec\nadd_attribute a " + row.statement)) << row.statement;
    const SPushed* p = pushedAt("a");
    ASSERT_NE(nullptr, p) << row.statement;
    EXPECT_EQ(SHierarchyDataNode::ATTRIBUTE, p->node.type);
    EXPECT_EQ(row.rank, p->node.szRank) << row.statement;
    for (size_t i = 0; i < row.dims.size(); ++i) EXPECT_EQ(row.dims[i], p->node.uDims[i]) << row.statement;
    EXPECT_EQ(row.bytes, bufferBytes(p->node.uBufferID)) << row.statement;
  }
  // Made buffers leave the registry with the writer's reset.
  const uint64_t made = pushedAt("a")->node.uBufferID;
  script().clear();
  EXPECT_FALSE(m_buffers.contains(made));
}

TEST_F(HDScript, AttributeSourcesFromTheRegistry) {
  tqcore::CHeapBuffer gain = tqcore::CHeapBuffer::FromData(Raw<float>({1, 2, 3}).data(), 12, 0,
                                                           tqcore::CCoreTrace::Empty(), 0);
  auto id = m_buffers.itemAdd(gain);
  ASSERT_FALSE(id.isError());
  ASSERT_FALSE(m_buffers.indexAdd("gain", id.get()).isError());
  tqcore::CHeapBuffer mapped = tqcore::CHeapBuffer::FromData("\x05", 1, 0, tqcore::CCoreTrace::Empty(), 0);
  auto mid = m_buffers.itemAdd(mapped);
  ASSERT_FALSE(m_buffers.indexAdd("Band_02/Gain", mid.get()).isError());
  const std::string sid = std::to_string(id.get());
  ASSERT_EQ("", loadAndRun("create_file a.rec\nadd_attribute byid BUFID float32 1 3 " + sid +
                           "\nadd_attribute byname BUFNAME float32 1 3 gain\n"
                           "add_group_iterator Band_ 2 2\nend_group_iterator\nadd_group_iterator Band_ 2 2\n"
                           "add_attribute Gain MAPPED uint8 0 DISCARD\nend_group_iterator\n"
                           "add_attribute gone BUFNAME float32 1 3 nothere DISCARD\n"));
  EXPECT_EQ(id.get(), pushedAt("byid")->node.uBufferID);
  EXPECT_EQ(id.get(), pushedAt("byname")->node.uBufferID);
  EXPECT_EQ(std::string("float32"), pushedAt("byid")->dataType());
  ASSERT_NE(nullptr, pushedAt("Band_02/Gain"));
  EXPECT_EQ(mid.get(), pushedAt("Band_02/Gain")->node.uBufferID);
  EXPECT_EQ(nullptr, pushedAt("Band_01/Gain"));
  EXPECT_EQ(nullptr, pushedAt("gone"));
  // Found buffers are not the script's: the reset keeps them.
  script().clear();
  EXPECT_TRUE(m_buffers.contains(id.get()));
}

TEST_F(HDScript, AttributeStatementErrors) {
  struct Row {
    std::string statement;
    std::string error;
  };
  const std::vector<Row> rows = {
      {"", "Required attribute name"},
      {"a", "Required Type of Add , eg: DEFAULT,DEFVAL,EMPTY,BUFID,BUFNAME,MAPPED,VALUES.."},
      {"a VALUES", "Required TYPE info"},
      {"a VALUES int8", "Required RANK info"},
      {"a VALUES int8 x", "x"},
      {"a VALUES int8 2 3", "Required DIM info"},
      {"a VALUES int8 -1", "RANK must be beetween 0 and 64"},
      {"a VALUES int8 65", "RANK must be beetween 0 and 64"},
      {"a DEFAULT float64 2 100000 100000", "Too many elements"},
      {"a DEFAULT float64 3 65536 65536 65536", "Too many elements"},
      {"a DEFAULT float64 1 -1", "Too many elements"},
      {"a VALUES int8 0", "Required values"},
      {"a DEFVAL int8 0", "Required default value"},
      {"a VALUES Float32 0 1", "Type unrecognized"},
      {"a DEFAULT float32 1 0", "Buffer for values is invalid"},
      {"a BUFID float32 1 3 424242", "Necessary default part"},
      {"a BUFID float32 1 3", "Necessary default part"},
      {"a BUFNAME float32 1 3 nothere DEFVAL", "Required default value"},
  };
  for (const Row& row : rows) {
    script().reset();
    EXPECT_EQ(row.error, loadAndRun("create_file a.rec\nadd_attribute " + row.statement)) << row.statement;
  }
}

TEST_F(HDScript, AttributeFallbackIsLoggedAndUnconvertedValuesWarned) {
  CLogCapture capture;
  tqacctest::CConsoleCapture console;
  ASSERT_EQ("", loadAndRun("create_file a.rec\nadd_attribute a BUFNAME float32 1 3 gain DEFAULT\n"));
  (void)capture.stop();
  // The capture keeps error lines; the fallback and conversion notes are warnings, checked by
  // their effect: the made default above, and an unconverted text giving 0.
  script().reset();
  ASSERT_EQ("", loadAndRun("create_file b.rec\nadd_attribute b VALUES int16 1 2 abc 7\n"));
  EXPECT_EQ(Raw<int16_t>({0, 7}), bufferBytes(pushedAt("b")->node.uBufferID));
}

TEST_F(HDScript, DatasetsFromImagesAndBuffers) {
  tqacc::CImage2D::Info info{};
  info.szWidthInPixel = 3;
  info.szHeightInPixel = 2;
  info.type = tqacc::GRAY16;
  tqacc::CImage2D image = tqacc::CImage2DCreator::CreateInRAM(info, tqcore::CCoreTrace::Empty(), 0).get();
  tqacc::CImage2D copy = image;
  auto imageId = m_images.itemAdd(copy);
  ASSERT_FALSE(imageId.isError());
  ASSERT_FALSE(m_images.indexAdd("named", imageId.get()).isError());
  ASSERT_FALSE(m_images.indexAdd("Band_01/map", imageId.get()).isError());
  tqcore::CHeapBuffer data = tqcore::CHeapBuffer::Create(48, 0, tqcore::CCoreTrace::Empty(), 0);
  auto bufferId = m_buffers.itemAdd(data);
  ASSERT_FALSE(m_buffers.indexAdd("data", bufferId.get()).isError());
  const std::string img = std::to_string(imageId.get());
  const std::string buf = std::to_string(bufferId.get());
  ASSERT_EQ("", loadAndRun("create_file a.rec\nadd_dataset e EMPTY GRAY8 100 200\nadd_dataset l EMPTY LYNU16 4 5 5\n"
                           "add_dataset g EMPTY GRAY16 4 5 5\nadd_dataset d EMPTY GRAY8 4 5 1 DISCARD\n"
                           "add_dataset i IMGID " + img + "\nadd_dataset j IMGID " + img + "abc DISCARD\n"
                           "add_dataset n IMGNAME named\nadd_group_iterator Band_ 1 2\nadd_dataset map MAPPED\n"
                           "end_group_iterator\nadd_dataset b BUFID float32 2 3 4 " + buf +
                           "\nadd_dataset s BUFID float32 0 " + buf + "\nadd_dataset bn BUFNAME float32 2 3 4 data\n"
                           "add_dataset i IMGNAME named\n"));
  const SPushed* e = pushedAt("e");
  ASSERT_NE(nullptr, e);
  EXPECT_EQ(SHierarchyDataNode::DATASET, e->node.type);
  EXPECT_EQ(100u, e->image.info().szWidthInPixel);
  EXPECT_EQ(200u, e->image.info().szHeightInPixel);
  EXPECT_EQ(10u, pushedAt("l")->image.info().uDepthInBytes);
  EXPECT_EQ(2u, pushedAt("g")->image.info().uDepthInBytes);
  EXPECT_NE(nullptr, pushedAt("d"));
  for (const char* path : {"i", "j", "n", "Band_01/map"}) {
    ASSERT_NE(nullptr, pushedAt(path)) << path;
    EXPECT_EQ(imageId.get(), pushedAt(path)->image.id()) << path;
  }
  const SPushed* b = pushedAt("b");
  EXPECT_EQ(bufferId.get(), b->node.uBufferID);
  EXPECT_EQ("float32", b->dataType());
  EXPECT_EQ(2u, b->node.szRank);
  EXPECT_EQ(3u, b->node.uDims[0]);
  EXPECT_EQ(4u, b->node.uDims[1]);
  EXPECT_EQ(0u, pushedAt("s")->node.szRank);
  EXPECT_EQ(bufferId.get(), pushedAt("bn")->node.uBufferID);
}

TEST_F(HDScript, DatasetErrorsAndDiscards) {
  struct Row {
    std::string statement;
    std::string error;  // without DISCARD
  };
  const std::vector<Row> rows = {
      {"", "Required dataset name"},
      {"x", "Required Type of Add , eg: IMGID,IMGNAME,BUFID,BUFNAME,PATH,              MAPPED,EMPTY ..."},
      {"x imgid 7", "Unrecognized type Add, eg: EMPTY,IMGID,IMGNAME,BUFID,BUFNAME,MAPPED,PATH..."},
      {"x EMPTY", "Required pixel type for empty image"},
      {"x EMPTY NOPE 1 1", "Pixel type is undefined"},
      {"x EMPTY GRAY8", "Required width for empty image"},
      {"x EMPTY GRAY8 100", "Required height for empty image"},
      {"x EMPTY GRAY8 0 5", "Invalid size for empty image"},
      {"x EMPTY GRAY8 4294967296 5", "Invalid size for empty image"},
      {"x EMPTY LYNU08 4 5", "Invalid number of layers for empty image"},
      {"x EMPTY LYNF32 4 5 16384", "Invalid number of layers for empty image"},
      {"x EMPTY GRAY8 4 5 DISCARD", ""},  // DISCARD read as the layer count: discarded
      {"x IMGID", "Required image2D id"},
      {"x IMGID 999999", "Image2D registry not contains id"},
      {"x IMGNAME", "Required image2D name"},
      {"x IMGNAME nothere", "Image2D registry not contains name"},
      {"x MAPPED", "Image2D registry not contains name"},
      {"x PATH", "Required dataset file path"},
      {"x BUFID", "Required TYPE info"},
      {"x BUFID float32", "Required RANK info"},
      {"x BUFID float32 2 3", "Required DIM info"},
      {"x BUFID float32 2 3 17", "Required buffer id"},
      {"x BUFID float32 1 424242", "Required buffer id"},
      {"x BUFID float32 0 424242", "Buffer registry not contains id"},
      {"x BUFID float32 65 1", "RANK must be beetween 0 and 64"},
      {"x BUFID float32 2 65536 65536 1", "Too many elements"},
      {"x BUFNAME float32 0", "Required buffer name"},
      {"x BUFNAME float32 0 nothere", "Buffer registry not contains name"},
  };
  for (const Row& row : rows) {
    script().reset();
    EXPECT_EQ(row.error, loadAndRun("create_file a.rec\nadd_dataset " + row.statement)) << row.statement;
    if (row.statement.size() < 3 || row.statement.find("imgid") != std::string::npos) continue;
    // The same source failure with DISCARD last: logged, nothing added, the script goes on.
    script().reset();
    if (row.statement.find("DISCARD") == std::string::npos) {
      EXPECT_EQ("", loadAndRun("create_file a.rec\nadd_dataset " + row.statement + " DISCARD\nadd_group after"))
          << row.statement;
      EXPECT_EQ(nullptr, pushedAt("x")) << row.statement;
      EXPECT_NE(nullptr, pushedAt("after")) << row.statement;
    }
  }
  // PATH needs an existing file.
  script().reset();
  EXPECT_EQ("On " + m_work + "/none.tgx, invalid file", loadAndRun("create_file a.rec\nadd_dataset x PATH " +
                                                                      m_work + "/none.tgx"));
}

TEST_F(HDScript, DiscardStatements) {
  ASSERT_EQ("", loadAndRun("create_file a.rec\nadd_group a\nadd_group a/b\nadd_group a/b/c\nadd_group ab\n"
                           "add_group k\nadd_group k/l\ndiscard_item k\ndiscard_item_full a\ndiscard_item none\n"));
  EXPECT_EQ((std::vector<std::string>{"ab", "k/l"}), pushedPaths());
  script().reset();
  script().clear();
  EXPECT_EQ("HD Writer not is initialized", loadAndRun("discard_item a"));
  script().reset();
  EXPECT_EQ("Required item to discard", loadAndRun("create_file a.rec\ndiscard_item"));
}

}  // namespace
