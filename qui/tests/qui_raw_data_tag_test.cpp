// The raw-data type tags: parsing, and the tag of an HD attribute's information.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <string>
#include <vector>

#include "qui_session_item_raw_data_reader.h"

namespace {

using tqqui::CSessionItemRawDataReader;

struct STagCase {
  const char* tag;
  const char* error;  // empty: parses
  uint64_t rank;
  uint64_t count;
  std::vector<uint64_t> dims;
};

TEST(RawDataTypeTag, Parsing) {
  const std::string tooMany = "65x1" + [] {
    std::string s;
    for (int i = 0; i < 65; ++i) s += "x1";
    return s;
  }();
  const std::string sixtyFour = "64x1" + [] {
    std::string s;
    for (int i = 0; i < 64; ++i) s += "x1";
    return s;
  }();
  const std::vector<STagCase> cases = {
      {"2x12x3x4", "", 2, 12, {3, 4}},
      {"0x1", "", 0, 1, {}},
      {"2x6x3", "", 2, 6, {3}},
      {"2x12xx4", "", 2, 12, {0, 4}},
      {"ax5x2", "", 0, 5, {2}},
      {"1x4x4x", "", 1, 4, {4, 0}},
      {sixtyFour.c_str(), "", 64, 1, std::vector<uint64_t>(64, 1)},
      {"3x0x1x1x1", "Invalid number of elements", 0, 0, {}},
      {"2", "Invalid number of elements", 0, 0, {}},
      {"2x", "Invalid number of elements", 0, 0, {}},
      {"2x-3x1", "Invalid number of elements", 0, 0, {}},
      {"", "Invalid tag string", 0, 0, {}},
      {tooMany.c_str(), "Too many dimensions", 0, 0, {}},
  };
  for (const STagCase& c : cases) {
    SCOPED_TRACE(c.tag);
    auto parsed = CSessionItemRawDataReader::RawDataTypeTagToNodeInfo(QString(c.tag));
    if (*c.error != '\0') {
      ASSERT_TRUE(parsed.isError());
      EXPECT_EQ(std::string(c.error), parsed.error().messageOnly());
      continue;
    }
    ASSERT_FALSE(parsed.isError()) << parsed.error().message();
    const CSessionItemRawDataReader::NodeInfo& info = parsed.get();
    EXPECT_EQ(c.rank, info.rank);
    EXPECT_EQ(c.count, info.count);
    for (size_t i = 0; i < c.dims.size(); ++i) EXPECT_EQ(c.dims[i], info.dims[i]) << i;
    for (size_t i = c.dims.size(); i < 64; ++i) EXPECT_EQ(0u, info.dims[i]) << i;
  }
}

TEST(RawDataTypeTag, AttributeInfoRoundTrips) {
  struct SCase {
    uint64_t rank;
    uint64_t count;
    std::vector<uint64_t> dims;
    const char* tag;
  };
  const std::vector<SCase> cases = {
      {2, 12, {3, 4}, "2x12x3x4"},
      {0, 1, {}, "0x1"},
      {1, 18446744073709551615ull, {18446744073709551615ull}, "1x18446744073709551615x18446744073709551615"},
      {3, 24, {2, 3, 4}, "3x24x2x3x4"},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.tag);
    tqacc::CHDLoaderRef::AttributeInfo info;
    info.szRank = c.rank;
    info.szCount = c.count;
    info.szSizeInBytes = 8 * c.count;
    info.szItemSize = 8;
    for (size_t i = 0; i < c.dims.size(); ++i) info.szDims[i] = c.dims[i];
    // Extents past the rank are not written.
    info.szDims[c.dims.size()] = 99;
    const QString tag = CSessionItemRawDataReader::AttributeInfoToRawDataTypeTag(info);
    EXPECT_EQ(QString(c.tag), tag);
    auto parsed = CSessionItemRawDataReader::RawDataTypeTagToNodeInfo(tag);
    ASSERT_FALSE(parsed.isError()) << parsed.error().message();
    EXPECT_EQ(c.rank, parsed.get().rank);
    EXPECT_EQ(c.count, parsed.get().count);
    for (size_t i = 0; i < c.dims.size(); ++i) EXPECT_EQ(c.dims[i], parsed.get().dims[i]);
  }
  // Rank 64 writes all extents and reads back; the info has no room for more.
  tqacc::CHDLoaderRef::AttributeInfo wide;
  wide.szRank = 64;
  wide.szCount = 1;
  for (uint64_t& d : wide.szDims) d = 1;
  auto parsed = CSessionItemRawDataReader::RawDataTypeTagToNodeInfo(CSessionItemRawDataReader::AttributeInfoToRawDataTypeTag(wide));
  ASSERT_FALSE(parsed.isError());
  EXPECT_EQ(64u, parsed.get().rank);
  EXPECT_EQ(1u, parsed.get().dims[63]);
  // A rank past the info's 64 extents writes the 64 it holds, never more.
  wide.szRank = 70;
  EXPECT_EQ(66, CSessionItemRawDataReader::AttributeInfoToRawDataTypeTag(wide).split('x').size());
}

}  // namespace
