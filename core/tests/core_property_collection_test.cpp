#include "core_property_collection.h"

#include <cstring>
#include <string>
#include <vector>

#include "core_buffer.h"
#include "core_properties.h"
#include "core_property_abstract.h"
#include "core_property_io.h"
#include "core_property_reader.h"
#include "support/core_console_capture.h"
#include "support/core_property_collection_image.h"
#include "tq_test.h"

namespace {

using tqcore::CAbstractProperty;
using tqcore::CProperties;
using tqcore::CPropertyAccessor;
using tqcore::CPropertyCollection;
using tqcore::CPropertyCollectionTypes;
using tqtest::collection::MakeImage;
using tqtest::collection::WrapInCollection;

// The header check of the collection whose header lies at offset at.
uint32_t HeaderCrc(const std::vector<unsigned char>& image, size_t at) {
  uint32_t crc = 0;
  std::memcpy(&crc, image.data() + at + 104, 4);
  return crc;
}

// Renames the root collection and refreshes its checks, as a writer of headers does.
void NameRoot(std::vector<unsigned char>& image, const char* name) {
  auto* fsh = reinterpret_cast<CPropertyCollectionTypes::CFSH*>(image.data());
  std::strncpy(fsh->cName, name, sizeof(fsh->cName) - 1);
  fsh->crc32Update();
  auto* lopdh = reinterpret_cast<CPropertyCollectionTypes::CLoPDH*>(image.data() + 112 + fsh->u64LoDPOffset);
  lopdh->u32CRC = fsh->u32CRC;
}

std::vector<std::string> Paths(const CPropertyCollection& pc) {
  std::vector<std::string> paths;
  pc.enumerate([&](const std::string& path, const CAbstractProperty&) {
    paths.push_back(path);
    return false;  // the walk goes on regardless
  });
  return paths;
}

// The message part of the bug report that constructing a collection over image makes.
std::string AttachReport(std::vector<unsigned char>& image) {
  try {
    CPropertyCollection pc(image.data(), image.size(), nullptr);
  } catch (const tqtest::CReportException& e) {
    EXPECT_EQ("exp.isError()", e.report.condition);
    return std::get<3>(tqcore::CError::ParseErrorMessage(e.report.message));
  }
  return "no report";
}

class CollectionOverTwoLevels : public ::testing::Test {
 protected:
  std::vector<unsigned char> image = MakeImage("x:uint32\nsub/y:float64");
  CPropertyCollection pc{image.data(), image.size(), nullptr};
  CPropertyAccessor accessor{pc};
};

TEST_F(CollectionOverTwoLevels, ValueOfAnotherTypeFailsAndLeavesTheImageByteIdentical) {
  CProperties props;
  ASSERT_FALSE(tqcore::PSet<double>(props, "x", 2.5).isError());
  const std::vector<unsigned char> before = image;
  auto exp = accessor.setFromProperties(props, "x", "");
  ASSERT_TRUE(exp.isError());
  EXPECT_STREQ("Type mismatch 11 != 4 for property [x]", exp.error().messageOnly());
  EXPECT_EQ(before, image);

  auto missing = accessor.setFromProperties(props, "nope", "x");
  ASSERT_TRUE(missing.isError());
  EXPECT_STREQ("No property [nope]", missing.error().messageOnly());
  auto unknown = accessor.setFromProperties(props, "x", "sub");
  ASSERT_TRUE(unknown.isError());
  EXPECT_STREQ("Not found [sub]", unknown.error().messageOnly());
  EXPECT_EQ(before, image);
}

TEST_F(CollectionOverTwoLevels, SetValueReadsBackAndRefreshesTheHeaderCheck) {
  CProperties props;
  ASSERT_FALSE(tqcore::PSet<uint32_t>(props, "x", 7).isError());
  const uint32_t crcBefore = HeaderCrc(image, 0);
  auto exp = accessor.setFromProperties(props, "x", "");
  ASSERT_FALSE(exp.isError()) << exp.error().messageOnly();
  EXPECT_EQ(4u, exp.get());
  // The header check changes on every update and its copy in the list header follows it.
  const uint32_t crcAfter = HeaderCrc(image, 0);
  EXPECT_NE(crcBefore, crcAfter);
  uint32_t copy = 0;
  std::memcpy(&copy, image.data() + 112 + 284 + 8, 4);  // data area: x (8 + 4), sub (8 + 264)
  EXPECT_EQ(crcAfter, copy);
  uint32_t inPlace = 0;
  std::memcpy(&inPlace, image.data() + 120, 4);
  EXPECT_EQ(7u, inPlace);

  CProperties out;
  auto got = accessor.setToProperties(out, "x", "");
  ASSERT_FALSE(got.isError()) << got.error().messageOnly();
  EXPECT_EQ(7u, tqcore::PGet<uint32_t>(out, "x", 0));
  // A second copy replaces the entry under the chosen key.
  ASSERT_FALSE(accessor.setToProperties(out, "x", "renamed").isError());
  ASSERT_FALSE(accessor.setToProperties(out, "x", "renamed").isError());
  EXPECT_EQ(7u, tqcore::PGet<uint32_t>(out, "renamed", 0));
  EXPECT_EQ("7", accessor.stringOf("x", 0));

  // The image still attaches after the update.
  CPropertyCollectionTypes::CMapInfo map;
  auto attached = tqcore::CPropertyCollectionMaker::Attach(image.data(), image.size(), map);
  EXPECT_FALSE(attached.isError()) << attached.error().messageOnly();
}

TEST_F(CollectionOverTwoLevels, CallbacksRunForMatchingPathsInRegistrationOrder) {
  std::vector<std::string> calls;
  ASSERT_FALSE(accessor.registerChangeCB({"y$"}, [&](const std::string& p) { calls.push_back("y:" + p); }).isError());
  ASSERT_FALSE(accessor.registerChangeCB({"y$", "^x"}, [&](const std::string& p) { calls.push_back("2:" + p); })
                   .isError());
  CProperties props;
  ASSERT_FALSE(tqcore::PSet<double>(props, "sub/y", 1.25).isError());
  ASSERT_FALSE(tqcore::PSet<uint32_t>(props, "v", 3).isError());
  ASSERT_FALSE(accessor.setFromProperties(props, "sub/y", "").isError());
  EXPECT_EQ((std::vector<std::string>{"y:sub/y", "2:sub/y"}), calls);
  calls.clear();
  ASSERT_FALSE(accessor.setFromProperties(props, "v", "x").isError());
  EXPECT_EQ((std::vector<std::string>{"2:x"}), calls);
}

TEST_F(CollectionOverTwoLevels, InvalidPatternIsAnErrorAtRegistrationAndRegistersNothing) {
  int calls = 0;
  auto exp = accessor.registerChangeCB({"y$", "(unclosed"}, [&](const std::string&) { ++calls; });
  ASSERT_TRUE(exp.isError());
  EXPECT_STREQ("Invalid change-callback pattern [(unclosed]", exp.error().messageOnly());
  CProperties props;
  ASSERT_FALSE(tqcore::PSet<double>(props, "sub/y", 1.0).isError());
  EXPECT_NO_REPORT(EXPECT_FALSE(accessor.setFromProperties(props, "sub/y", "").isError()));
  EXPECT_EQ(0, calls);
}

TEST_F(CollectionOverTwoLevels, PathsAndContainment) {
  EXPECT_EQ((std::vector<std::string>{"sub/y", "x"}), Paths(pc));
  EXPECT_TRUE(pc.contains("x"));
  EXPECT_TRUE(pc.contains("sub/y"));
  EXPECT_FALSE(pc.contains("sub"));
  EXPECT_EQ("", pc.treePath());
  EXPECT_FALSE(pc.isNIL());

  std::vector<unsigned char> named = MakeImage("x:uint32\nsub/y:float64");
  NameRoot(named, "cfg");
  CPropertyCollection cfg(named.data(), named.size(), nullptr);
  EXPECT_EQ("cfg", cfg.treePath());
  EXPECT_EQ((std::vector<std::string>{"cfg/sub/y", "cfg/x"}), Paths(cfg));
  EXPECT_FALSE(cfg.contains("cfg/sub"));
}

TEST(CollectionAttach, BufferGivesItsWholeCapacity) {
  std::vector<unsigned char> image = MakeImage("x:uint32\nsub/y:float64");
  tqcore::CBuffer buffer = tqcore::CBuffer::AssumeMutableInside(image.data(), image.size(), 0);
  CPropertyCollection pc(buffer, nullptr);
  EXPECT_EQ((std::vector<std::string>{"sub/y", "x"}), Paths(pc));
}

TEST(CollectionAttach, EmptyImageAttachesWithNothingToEnumerate) {
  std::vector<unsigned char> image = MakeImage("# nothing");
  ASSERT_EQ(128u, image.size());
  CPropertyCollection pc(image.data(), image.size(), nullptr);
  EXPECT_TRUE(Paths(pc).empty());
  EXPECT_EQ("", pc.treePath());
}

TEST(CollectionAttach, BindingIdsFollowAttachOrderAcrossCollections) {
  std::vector<unsigned char> a = MakeImage("x:uint32\nsub/y:float64");
  std::vector<unsigned char> b = MakeImage("z:int8");
  std::vector<uint32_t> ids;
  CPropertyCollection pa(a.data(), a.size(), nullptr);
  CPropertyCollection pb(b.data(), b.size(), nullptr);
  for (const CPropertyCollection* pc : {&pa, &pb})
    pc->enumerate([&](const std::string&, const CAbstractProperty& p) { ids.push_back(p.id()); return true; });
  // Enumerated as sub/y, x, z; attached as x, sub/y, z.
  ASSERT_EQ(3u, ids.size());
  EXPECT_EQ(ids[1] + 1, ids[0]);
  EXPECT_EQ(ids[0] + 1, ids[2]);
}

TEST(CollectionAttach, DamagedImagesAreReportedWithTheirAttachError) {
  const struct {
    std::string descriptor;
    size_t at;
    unsigned char value;
    const char* error;
  } cases[] = {
      {"a:int8\na:int8", 0, 0, "Path [a] already mapped"},
      {"gain:float64", 128 + 8, 0x55, "FSH/LoPD crc mismatch"},
      // The nested collection's own header: its damage reaches the root's attach as an error.
      {"cam/gain:float64", 120 + 128 + 8, 0x55, "FSH/LoPD crc mismatch"},
      {"cam/gain:float64", 120 + 144 + 48, 'G', "PD/PV crc mismatch"},
  };
  for (const auto& c : cases) {
    std::vector<unsigned char> image = MakeImage(c.descriptor);
    // The damaged bytes can hold time-dependent header fields: make sure the byte changes.
    if (c.at != 0) image[c.at] = image[c.at] == c.value ? static_cast<unsigned char>(c.value ^ 1u) : c.value;
    EXPECT_EQ(c.error, AttachReport(image)) << c.descriptor;
  }
}

TEST(CollectionAttach, NestingDeeperThan100LevelsIsRefused) {
  std::string path;
  for (int i = 0; i < 100; ++i) path += "c/";
  std::vector<unsigned char> deepest = MakeImage(path + "x:int8");
  {
    CPropertyCollection pc(deepest.data(), deepest.size(), nullptr);
    EXPECT_TRUE(pc.contains(path + "x"));
  }
  std::vector<unsigned char> crafted = WrapInCollection(deepest, "c");
  EXPECT_EQ("Collection nesting deeper than 100 levels", AttachReport(crafted));
}

TEST(CollectionAttach, UpdateTimeMovesInTheOwnerAndTheRootOnly) {
  std::vector<unsigned char> image = MakeImage("a/b/v:int8");
  // Root at 0, a at 120, b at 240.
  const uint32_t root = HeaderCrc(image, 0), a = HeaderCrc(image, 120), b = HeaderCrc(image, 240);
  CPropertyCollection pc(image.data(), image.size(), nullptr);
  CPropertyAccessor accessor(pc);
  CProperties props;
  ASSERT_FALSE(tqcore::PSet<int8_t>(props, "v", -3).isError());
  ASSERT_FALSE(accessor.setFromProperties(props, "v", "a/b/v").isError());
  EXPECT_NE(root, HeaderCrc(image, 0));
  EXPECT_EQ(a, HeaderCrc(image, 120));
  EXPECT_NE(b, HeaderCrc(image, 240));
  EXPECT_EQ(static_cast<unsigned char>(-3), image[240 + 120]);
}

TEST(CollectionValues, SizesOfTextValuesAreBounded) {
  std::vector<unsigned char> image = MakeImage("s:string:maxlength:uint64=4");
  std::memset(image.data() + 120, 'z', 5);
  CPropertyCollection pc(image.data(), image.size(), nullptr);
  CPropertyAccessor accessor(pc);
  CProperties props;
  ASSERT_FALSE(tqcore::PSet<std::string>(props, "long", "hello").isError());
  ASSERT_FALSE(tqcore::PSet<std::string>(props, "short", "ab").isError());
  auto exp = accessor.setFromProperties(props, "long", "s");
  ASSERT_TRUE(exp.isError());
  EXPECT_STREQ("The requested memory exceeds the available one", exp.error().messageOnly());
  auto ok = accessor.setFromProperties(props, "short", "s");
  ASSERT_FALSE(ok.isError()) << ok.error().messageOnly();
  EXPECT_EQ(3u, ok.get());
  // Only the value's own bytes are written.
  EXPECT_EQ(std::string("ab\0zz", 5), std::string(reinterpret_cast<char*>(image.data() + 120), 5));
}

TEST(CollectionValues, TextFormsAndDump) {
  std::vector<unsigned char> image = MakeImage("n:int16\np:properties:k:uint32=1");
  CPropertyCollection pc(image.data(), image.size(), nullptr);
  CPropertyAccessor accessor(pc);
  EXPECT_EQ("0", accessor.stringOf("n", 0));
  EXPECT_EQ("/* NON-STRINGABLE-TYPE */", accessor.stringOf("p", 0));
  const std::string missing = accessor.stringOf("nope", 0);
  EXPECT_EQ("Not found [nope]", std::get<3>(tqcore::CError::ParseErrorMessage(missing)));

  tqtest::CCapturingConsole console;
  auto refused = accessor.dump("prefix", CProperties());
  ASSERT_TRUE(refused.isError());
  EXPECT_STREQ("Not implemented yet", refused.error().messageOnly());
  EXPECT_EQ("", console.errText);
  auto dumped = accessor.dump("", CProperties());
  ASSERT_FALSE(dumped.isError());
  EXPECT_EQ(std::string("DUMP-PROPERTY_COLLECTION:\n") + "\t" + std::string(39, ' ') + "n [          int16] => 0\n" +
                "\t" + std::string(39, ' ') + "p [     properties] => /* NON-STRINGABLE-TYPE */\n",
            console.errText);
}

}  // namespace
