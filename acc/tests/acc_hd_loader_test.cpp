// Loading a hierarchical file through a reader plug-in, the recorded nodes and attribute
// values, and the handle's registration, unloading and NIL answers.
#include <string>
#include <vector>

#include "acc_hd_fixture.h"
#include "core_property_io.h"

namespace {

using tqacc::CHDLoader;
using tqacc::CHDLoaderRef;
using tqacc::SHierarchyDataNode;
using namespace tqtest_hd;

using HDLoader = CHDLoaderFixture;

std::vector<std::pair<std::string, std::string>> Listed(CHDLoaderRef& ref) {
  std::vector<std::pair<std::string, std::string>> out;
  ref.enumerate([&out](const CHDLoaderRef::Tuple& t) {
    out.emplace_back(std::get<0>(t), std::get<1>(t));
    return true;
  });
  return out;
}

TEST_F(HDLoader, DeferredLoadRecordsEachNodeOnce) {
  CHDLoaderRef ref = LoadSample();
  ASSERT_FALSE(ref.isNIL());
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"", "GROUP"},      {"title", "ATTRIBUTE"}, {"scale", "ATTRIBUTE"}, {"g", "GROUP"},         {"g/h", "GROUP"},
      {"g/d", "DATASET"}, {"g/d/x", "ATTRIBUTE"}, {"g/d/y", "ATTRIBUTE"}, {"g/d/z", "ATTRIBUTE"}};
  EXPECT_EQ(expected, Listed(ref));
  const CHDLoader::Stats stats = ref.stats();
  EXPECT_EQ(3u, stats.szGroups);
  EXPECT_EQ(1u, stats.szDatasets);
  EXPECT_EQ(5u, stats.szAttributes);
  EXPECT_EQ(m_path, ref.filename());
  EXPECT_TRUE(ref.contains(""));
  EXPECT_FALSE(ref.contains("x"));
  using Pair = std::pair<std::string, std::string>;
  EXPECT_EQ(Pair("g/d", "x"), ref.nodePathAndNameFor("g/d/x"));
  EXPECT_EQ(Pair("g", "h"), ref.nodePathAndNameFor("g/h"));
  EXPECT_EQ(Pair("", "g"), ref.nodePathAndNameFor("g"));
  EXPECT_EQ(Pair("", "title"), ref.nodePathAndNameFor("title"));
  std::vector<std::string> groups, datasets;
  ref.groups(groups);
  ref.datasets(datasets);
  std::sort(groups.begin(), groups.end());
  EXPECT_EQ((std::vector<std::string>{"", "g", "g/h"}), groups);
  EXPECT_EQ(std::vector<std::string>{"g/d"}, datasets);
}

TEST_F(HDLoader, AttributeTextLosesSeparatorsWhileItsBytesStay) {
  CHDLoaderRef ref = LoadSample();
  EXPECT_EQ("abc", tqcore::PGet<std::string>(ref.properties(), "title", "?"));
  EXPECT_EQ("a:b=c", ref.attribute<std::string>("title").get());
  EXPECT_DOUBLE_EQ(2.5, tqcore::PGet<double>(ref.properties(), "scale", 0.0));
}

TEST_F(HDLoader, EmptyAttributeKeepsAnEmptyBuffer) {
  m_inspectorFactory.walk = {Group("."), Attribute("empty", "STRING", false, {}, "")};
  CHDLoaderRef ref = LoadSample();
  ASSERT_FALSE(ref.isNIL());
  EXPECT_EQ("", ref.attribute<std::string>("empty").get());
  EXPECT_EQ(1u, m_buffers.count());
}

TEST_F(HDLoader, SecondLoadOfOneNameFailsUntilUnloaded) {
  CHDLoaderRef first = LoadSample();
  auto again = CHDLoaderRef::Load(m_path, CHDLoader::kDEFERRED, nullptr);
  EXPECT_EQ("Already registered with same name: " + m_path, ErrorOf(again));
  EXPECT_EQ(m_path, first.filename());  // the first loader stays usable
  const uint32_t firstId = first.id();
  CHDLoaderRef copy = first;
  first.unload();
  EXPECT_TRUE(first.isNIL());
  EXPECT_FALSE(copy.isNIL());
  EXPECT_REPORT_COND(copy.filename(), "Loader does not exist", "!hdr.contains(id())");
  CHDLoaderRef second = LoadSample();
  EXPECT_GT(second.id(), firstId);
}

TEST_F(HDLoader, BackslashesOfCallerPathsBecomeSlashes) {
  std::string windows = m_path;
  std::replace(windows.begin(), windows.end(), '/', '\\');
  auto exp = CHDLoaderRef::Load(windows, CHDLoader::kDEFERRED, nullptr);
  ASSERT_FALSE(exp.isError()) << ErrorOf(exp);
  EXPECT_EQ(m_path, exp.get().filename());
  EXPECT_EQ(exp.get().id(), m_loaders.index(m_path));
}

TEST_F(HDLoader, PathNoFactoryTakesIsMissingPlugin) {
  auto exp = CHDLoaderRef::Load(tqtest::TempDir() + "/x.unknown", CHDLoader::kDEFERRED, nullptr);
  EXPECT_EQ("Missing plugin or unsupported file", ErrorOf(exp));
  EXPECT_EQ(0u, m_loaders.count());
}

TEST_F(HDLoader, UnloadGivesBackBuffersAndImages) {
  const uint64_t buffers = m_buffers.count(), images = m_images.count();
  CHDLoaderRef ref = LoadSample(CHDLoader::kMEMORY);
  ASSERT_FALSE(ref.isNIL());
  EXPECT_EQ(buffers + 5, m_buffers.count());
  EXPECT_EQ(images + 1, m_images.count());
  ref.unload();
  EXPECT_EQ(buffers, m_buffers.count());
  EXPECT_EQ(images, m_images.count());
}

TEST_F(HDLoader, ProgressEndsLoadedWithTotalEqualToDone) {
  std::vector<tqcore::CProgressInfo> calls;
  auto exp = CHDLoaderRef::Load(m_path, CHDLoader::kDEFERRED, [&calls](const tqcore::CProgressInfo& pi) {
    calls.push_back(pi);
    return false;  // not a cancellation
  });
  ASSERT_FALSE(exp.isError());
  ASSERT_EQ(10u, calls.size());  // nine recorded nodes, then the end
  for (size_t i = 0; i < 9; ++i) {
    EXPECT_EQ(CHDLoader::LOADING, calls[i].uStageID);
    EXPECT_EQ(i + 1, calls[i].uProgressCur);
  }
  EXPECT_EQ(CHDLoader::LOADED, calls.back().uStageID);
  EXPECT_EQ(9u, calls.back().uProgressTotal);
  EXPECT_EQ(9u, calls.back().uProgressCur);
}

TEST_F(HDLoader, NodeOfAnotherKindUnderARecordedPathIsRefusedWithAWarning) {
  m_inspectorFactory.walk = {Group("."), Attribute("n", "INT8", true, {}, "A"), Group("n")};
  CHDLoaderRef ref = LoadSample();
  EXPECT_EQ("ATTRIBUTE", ref.typeOf("n"));
  EXPECT_EQ(1u, ref.stats().szGroups);
}

TEST_F(HDLoader, NilHandleAnswers) {
  CHDLoaderRef nil;
  EXPECT_TRUE(nil.isNIL());
  EXPECT_EQ(0u, nil.id());
  EXPECT_EQ("", nil.filename());
  EXPECT_FALSE(nil.contains("x"));
  EXPECT_TRUE(nil.properties().isEmpty());
  EXPECT_EQ(0u, nil.stats().szGroups + nil.stats().szAttributes + nil.stats().szDatasets);
  EXPECT_EQ((std::pair<std::string, std::string>("NIL", "NIL")), nil.nodePathAndNameFor("x"));
  EXPECT_EQ("NIL", ErrorOf(nil.keyMapperInstall("f")));
  EXPECT_EQ("NIL", ErrorOf(nil.keyNodeDescInstall("f")));
  EXPECT_EQ("", nil.keyMapper());
  EXPECT_EQ("", nil.mapping("k"));
  EXPECT_EQ("k", nil.map("k"));
  EXPECT_EQ("", nil.description("k"));
  std::vector<std::string> out = {"kept"};
  nil.groups(out);
  nil.datasets(out);
  EXPECT_EQ(std::vector<std::string>{"kept"}, out);
  nil.unload();
  nil.keyMapperReset();
  EXPECT_NO_REPORT(nil.enumerate(nullptr));
  EXPECT_REPORT_COND(nil.enumerate([](const CHDLoaderRef::Tuple&) { return true; }), "NIL loader", "isNIL()");
}

TEST(HDLoaderEnums, Texts) {
  EXPECT_STREQ("EXPORTED", CHDLoader::DatasetModeLoadToString(CHDLoader::kEXPORTED));
  EXPECT_STREQ("MEMORY", CHDLoader::DatasetModeLoadToString(CHDLoader::kMEMORY));
  EXPECT_STREQ("DSLOADING", CHDLoader::StatusToString(CHDLoader::DSLOADING));
  tqtest::CReturningHandler returning;
  EXPECT_STREQ("UNKNOWN", CHDLoader::StatusToString(static_cast<CHDLoader::Status>(9)));
  EXPECT_STREQ("UNKNOWN", CHDLoader::DatasetModeLoadToString(static_cast<CHDLoader::DatasetModeLoad>(0)));
  EXPECT_EQ("Unexpected status", tqtest::Reports().back().message);
}

TEST(HDLoaderTypes, ListsMatchExactTexts) {
  CHDLoaderRef::RegisterFileTypes({"h5", "ENMAP*-METADATA.XML", "h5"});
  EXPECT_TRUE(CHDLoaderRef::IsFormatFileSupported("h5"));
  EXPECT_FALSE(CHDLoaderRef::IsFormatFileSupported("H5"));
  EXPECT_FALSE(CHDLoaderRef::IsFormatFileSupported("ENMAP1-METADATA.XML"));
  CHDLoaderRef::FormatArray out;
  EXPECT_EQ(3u, CHDLoaderRef::SupportedFileFormats(out));
  CHDLoaderRef::UnregisterFileTypes({"h5", "nothing"});
  EXPECT_FALSE(CHDLoaderRef::IsFormatFileSupported("h5"));
  EXPECT_EQ(1u, CHDLoaderRef::SupportedFileFormats(out));
  CHDLoaderRef::UnregisterFileTypes({"ENMAP*-METADATA.XML"});
  EXPECT_EQ(0u, CHDLoaderRef::SupportedDirFormats(out));
  std::vector<std::string> many(300, "t");
  CHDLoaderRef::RegisterDirTypes(many);
  EXPECT_EQ(256u, CHDLoaderRef::SupportedDirFormats(out));
  CHDLoaderRef::UnregisterDirTypes({"t"});
  EXPECT_FALSE(CHDLoaderRef::IsFormatDirSupported("t"));
}

}  // namespace
