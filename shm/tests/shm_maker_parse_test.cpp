// The descriptor language and the type words.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "shm_maker.h"
#include "tq_test.h"

namespace {

using tqshm::MapItemType;

struct SParse {
  std::map<std::string, uint32_t> checks;
  std::map<std::string, std::string> types;
  std::vector<std::string> nodes;
  std::vector<std::string> names;
  uint64_t segment = 0;
  uint64_t interleave = 0;
  uint64_t ordering = 0;
  std::string error;
  uint64_t size = 0;
  explicit SParse(const std::string& text) {
    auto r = tqshm::tqShmParseDescriptor(text, checks, types, nodes, names, segment, interleave, ordering);
    if (r.isError()) {
      error = r.error().messageOnly();
    } else {
      size = r.get();
    }
  }
};

TEST(ShmDescriptor, DefaultDescriptorParses) {
  SParse p(tqshm::tqShmDefaultDescriptor());
  ASSERT_EQ("", p.error);
  EXPECT_EQ((std::vector<std::string>{"PEER_A", "PEER_B"}), p.nodes);
  EXPECT_EQ((std::vector<std::string>{"A_2_B", "B_2_A"}), p.names);
  EXPECT_EQ("buffer_65536", p.types["A_2_B"]);
  EXPECT_EQ("buffer_65536", p.types["B_2_A"]);
  EXPECT_EQ(262144u, p.segment);
  EXPECT_EQ(1024u, p.interleave);
  EXPECT_EQ(0u, p.ordering);
  EXPECT_EQ(530444u, p.size);
  ASSERT_EQ(2u, p.checks.size());
  EXPECT_NE(0u, p.checks["PEER_A"]);
  EXPECT_NE(0u, p.checks["PEER_B"]);
  EXPECT_NE(p.checks["PEER_A"], p.checks["PEER_B"]);
  // Eight lines, each ended by LF; check values as eight hexadecimal digits.
  EXPECT_TRUE(tqtest::RegexMatch(tqshm::tqShmDefaultDescriptor(),
                                 "shm_nodes PEER_A PEER_B\nshm_node_crc PEER_A [0-9A-F]{8}\n"
                                 "shm_node_crc PEER_B [0-9A-F]{8}\nshm_node_segment_size 262144\n"
                                 "shm_node_interleave_size 1024\nshm_preserve_property_ordering 0\n"
                                 "shm_node_property A_2_B buffer_65536\nshm_node_property B_2_A buffer_65536\n"));
}

TEST(ShmDescriptor, ErrorsTable) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"", "Descriptor is empty"},
      {"shm_node_segment_size\n", "Missing argument"},
      {"shm_node_interleave_size\n", "Missing argument"},
      {"shm_preserve_property_ordering\n", "Missing argument"},
      {"shm_node_property X\n", "Missing arguments"},
      {"shm_node_property\n", "Missing arguments"},
      {"shm_node_crc A\n", "Missing arguments"},
      {"shm_node_property X real32\n", "Invalid type"},
      {"shm_node_property X real64\n", "Invalid type"},
      {"shm_node_property X buffer_0\n", "Invalid type"},
      {"shm_node_property X buffer\n", "Invalid type"},
      {"shm_node_property X uint32_x\n", "Invalid type"},
      {"shm_node_property X float\n", "Invalid type"},
      {"shm_bogus 1 2\n", "Invalid directive: shm_bogus"},
      {"SHM_NODES A\n", "Invalid directive: SHM_NODES"},
      {"shm_node_segment_size abc\n", "abc"},
      {"shm_node_crc A xyz\n", "xyz"},
      {"shm_node_property X uint8\nshm_node_property X uint16\n", "Duplicate name detected: \"X\""},
      // The duplicate check runs after every line, so a later bad line wins.
      {"shm_node_property X uint8\nshm_node_property X uint8\nnope\n", "Invalid directive: nope"},
  };
  for (const auto& c : cases) {
    SParse p(c.text);
    EXPECT_EQ(c.message, p.error) << c.text;
  }
  // The directive text is cut to the 128-byte message area.
  SParse longWord(std::string(300, 'z'));
  EXPECT_EQ(127u, longWord.error.size());
}

TEST(ShmDescriptor, CommentsBlanksAndNodes) {
  SParse empty("# only a comment\n   \n\t\n# another\n");
  EXPECT_EQ("", empty.error);
  EXPECT_TRUE(empty.nodes.empty());
  EXPECT_EQ(56u, empty.segment);
  EXPECT_EQ(4108u, empty.size);

  SParse nodes("shm_nodes\r\nshm_nodes A B\nshm_nodes C # D\n");
  EXPECT_EQ("", nodes.error);
  EXPECT_EQ((std::vector<std::string>{"A", "B", "C", "#", "D"}), nodes.nodes);

  SParse numbers("shm_node_segment_size 12abc\nshm_node_crc A 1A\nshm_node_crc B 0x1A\nshm_node_crc A 5\n");
  EXPECT_EQ("", numbers.error);
  EXPECT_EQ(12u, numbers.segment);
  EXPECT_EQ(0x1Au, numbers.checks["A"]);
  EXPECT_EQ(0x1Au, numbers.checks["B"]);

  SParse zero("shm_node_segment_size 0\nshm_node_property V uint32\nshm_node_property W string_10\nshm_nodes N\n");
  EXPECT_EQ("", zero.error);
  EXPECT_EQ(56u + 4 + 48 + 10 + 48, zero.segment);
  EXPECT_EQ(4108u + zero.segment, zero.size);
}

TEST(ShmDescriptor, TypeWords) {
  const struct {
    const char* word;
    MapItemType type;
  } words[] = {{"undef", tqshm::kUNDEF},    {"uint64", tqshm::kUINT64}, {"int64", tqshm::kINT64},
               {"uint32", tqshm::kUINT32},  {"int32", tqshm::kINT32},   {"uint16", tqshm::kUINT16},
               {"int16", tqshm::kINT16},    {"uint8", tqshm::kUINT8},   {"int8", tqshm::kINT8},
               {"float32", tqshm::kREAL32}, {"real32", tqshm::kREAL32}, {"float64", tqshm::kREAL64},
               {"real64", tqshm::kREAL64},  {"buffer", tqshm::kBUFFER}, {"buffer_65536", tqshm::kBUFFER},
               {"string_4", tqshm::kSTRING}, {"uint32_any", tqshm::kUINT32}, {"float", tqshm::kUNDEF}};
  for (const auto& w : words) EXPECT_EQ(w.type, tqshm::tqShmGetTypeForString(w.word)) << w.word;
  EXPECT_EQ("real32", tqshm::tqShmGetStringForType(tqshm::kREAL32));
  EXPECT_EQ("real64", tqshm::tqShmGetStringForType(tqshm::kREAL64));
  EXPECT_EQ("buffer", tqshm::tqShmGetStringForType(tqshm::kBUFFER));
  EXPECT_EQ("uint8", tqshm::tqShmGetStringForType(tqshm::kUINT8));
  EXPECT_EQ("undef", tqshm::tqShmGetStringForType(static_cast<MapItemType>(13)));
  EXPECT_EQ("undef", tqshm::tqShmGetStringForType(static_cast<MapItemType>(255)));
}

TEST(ShmDescriptor, SizesThroughTheSegmentMinimum) {
  // The computed segment size is 56 + (size + 48) per variable: it shows each word's size.
  const struct {
    const char* word;
    uint64_t size;
  } sizes[] = {{"uint64", 8}, {"int64", 8},   {"uint32", 4},        {"int32", 4},
               {"uint16", 2}, {"int16", 2},   {"uint8", 1},         {"int8", 1},
               {"float32", 4}, {"float64", 8}, {"buffer_65536", 65536}, {"string_7", 7},
               {"buffer_12kb", 12}, {"buffer_16_x", 16}};
  for (const auto& s : sizes) {
    SParse p(std::string("shm_node_property V ") + s.word + "\n");
    EXPECT_EQ("", p.error) << s.word;
    EXPECT_EQ(56 + 48 + s.size, p.segment) << s.word;
  }
}

}  // namespace
