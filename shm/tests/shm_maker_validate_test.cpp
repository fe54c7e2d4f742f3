// The validator: a made area checks out, and a damaged one gives an error, never a report or a crash.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "../../core/tests/support/core_console_capture.h"
#include "core_crc.h"
#include "shm_maker.h"
#include "tq_test.h"

namespace {

using tqshm::TqShmAddressMapItem;
using tqshm::TqShmGlobalHeader;
using tqshm::TqShmNodeEntry;
using tqshm::TqShmSegmentHeader;

std::vector<uint8_t> MakeArea(const std::string& descriptor, size_t extra = 0) {
  tqshm::tqShmMakerEnableQuitedMode(true);
  auto size = tqshm::tqShmComputeSize(descriptor);
  EXPECT_FALSE(size.isError());
  std::vector<uint8_t> block(size.get() + extra);
  auto made = tqshm::tqShmMake(block.data(), block.size(), descriptor);
  EXPECT_FALSE(made.isError()) << made.error().messageOnly();
  return block;
}

std::string Validate(const std::vector<uint8_t>& block, const std::string& descriptor,
                     tqshm::TqShmValidationStructure* vs = nullptr, std::string* err = nullptr) {
  tqshm::TqShmValidationStructure local;
  tqtest::CCapturingConsole console;
  auto r = tqshm::tqShmValidate(block.data(), block.size(), descriptor, vs ? vs : &local);
  if (err) *err = console.errText;
  return r.isError() ? r.error().messageOnly() : std::string("OK");
}

// Structures are edited in place with their check values set right, so the validator gets past them.
template <typename T>
void Edit(std::vector<uint8_t>& block, uint64_t offset, uint32_t T::*check, uint32_t seed,
          const std::function<void(T&)>& change) {
  T value;
  std::memcpy(&value, block.data() + offset, sizeof(T));
  change(value);
  if (check) {
    value.*check = 0;
    value.*check = tqcore::CRC32OfData(&value, sizeof(T), seed);
  }
  std::memcpy(block.data() + offset, &value, sizeof(T));
}

// The node table lies under the global header check: it is set right after every table edit.
void FixHeader(std::vector<uint8_t>& block) {
  Edit<TqShmGlobalHeader>(block, 0, &TqShmGlobalHeader::uHeaderCRC, tqshm::kSHM_SEED_GLOBAL_HEADER,
                          [](TqShmGlobalHeader&) {});
}

void EditEntry(std::vector<uint8_t>& block, int k, const std::function<void(TqShmNodeEntry&)>& change) {
  Edit<TqShmNodeEntry>(block, 12 + 32 * k, &TqShmNodeEntry::uEntryCRC, tqshm::kSHM_SEED_NODE_ENTRY, change);
  FixHeader(block);
}

void EditItem(std::vector<uint8_t>& block, uint64_t offset, const std::function<void(TqShmAddressMapItem&)>& change) {
  Edit<TqShmAddressMapItem>(block, offset, &TqShmAddressMapItem::uCRC, tqshm::kSHM_SEED_MAP_ITEM, change);
}

constexpr uint64_t kItemA = 0x100C + 56;  // first address map item of PEER_A

TEST(ShmValidator, MadeAreaAndTables) {
  const std::string& d = tqshm::tqShmDefaultDescriptor();
  const auto block = MakeArea(d);
  tqshm::TqShmValidationStructure vs;
  ASSERT_EQ("OK", Validate(block, d, &vs));
  std::vector<std::string> names;
  for (const auto& e : vs.mapAddressByName) names.push_back(e.first);
  EXPECT_EQ((std::vector<std::string>{"PEER_A.A_2_B", "PEER_A.B_2_A", "PEER_B.A_2_B", "PEER_B.B_2_A"}), names);
  EXPECT_EQ("PEER_B", vs.mapNodeByID.at(0x4140C));
  EXPECT_EQ(0x4140Cu, vs.mapValidAddress.at(0x514A4));
  EXPECT_EQ("PEER_A.B_2_A", vs.mapVarNameByAddr.at(0x110A4));
  EXPECT_EQ(65536u, vs.mapVarSizeByAddr.at(0x10A4));
  EXPECT_EQ(std::make_pair(uint64_t{0x10A4}, uint64_t{0x110A4}), vs.mapAdRangeByNode.at("PEER_A"));
  EXPECT_EQ(2, vs.globalheader.u2NodeNum);
}

TEST(ShmValidator, DescriptorAndHeaderFaults) {
  const std::string& d = tqshm::tqShmDefaultDescriptor();
  const auto block = MakeArea(d);
  EXPECT_EQ("Descriptor CRC mismatch", Validate(block, d + "# one more comment\n"));
  EXPECT_EQ("Empty descriptor", Validate(block, ""));
  EXPECT_EQ("Invalid directive: bad", Validate(block, "bad\n"));

  auto version = block;
  version[6] = 0xAB;
  std::string err;
  EXPECT_EQ("Global header corrupted", Validate(version, d, nullptr, &err));
  EXPECT_EQ("[SHM-VALIDATOR]: Warning, VERSION MISMATCH (FOUND: ab, CURRENT: aa)\n", err);

  auto marker = block;
  marker[0] = 'X';
  EXPECT_EQ("Not a TQSHM memory area", Validate(marker, d));
  std::vector<uint8_t> small(marker.begin(), marker.end() - 1);
  EXPECT_EQ("Memory area size not enough", Validate(small, d));

  auto count = block;
  Edit<TqShmGlobalHeader>(count, 0, &TqShmGlobalHeader::uHeaderCRC, tqshm::kSHM_SEED_GLOBAL_HEADER,
                          [](TqShmGlobalHeader& h) { h.u2NodeNum = 128; });
  EXPECT_EQ("Invalid node count", Validate(count, d));
}

TEST(ShmValidator, NodeCheckValueZero) {
  const std::string d = "shm_nodes A\nshm_node_crc A 0\nshm_node_property V uint32\n";
  EXPECT_EQ("Invalid application CRC", Validate(MakeArea(d), d));
}

TEST(ShmValidator, DamagedAreasGiveErrors) {
  const std::string& d = tqshm::tqShmDefaultDescriptor();
  const auto made = MakeArea(d);
  const struct {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
    const char* message;
  } cases[] = {
      {"entry check",
       [](auto& b) {
         b[12 + 12] ^= 1;
         FixHeader(b);
       },
       "Invalid node CRC"},
      {"offset below header", [](auto& b) { EditEntry(b, 0, [](TqShmNodeEntry& e) { e.uNodeOffset = 100; }); },
       "Invalid offset"},
      {"offset past the end", [](auto& b) { EditEntry(b, 1, [](TqShmNodeEntry& e) { e.uNodeOffset = 0xFFFFFFF0u; }); },
       "Segment out of bounds"},
      {"segment marker", [](auto& b) { b[0x100C] = 'X'; }, "Invalid segment"},
      {"segment size past the end",
       [](auto& b) {
         Edit<TqShmSegmentHeader>(b, 0x4140C, nullptr, 0, [](TqShmSegmentHeader& s) { s.uSegmentSize = 0x80000000u; });
       },
       "Segment out of bounds"},
      {"map size past the segment",
       [](auto& b) {
         Edit<TqShmSegmentHeader>(b, 0x100C, nullptr, 0, [](TqShmSegmentHeader& s) { s.uAddressMapSize = 0xFFFFFFF0u; });
       },
       "Address map out of bounds"},
      {"item marker", [](auto& b) { EditItem(b, kItemA, [](TqShmAddressMapItem& i) { i.u1Marker = 'B'; }); },
       "Invalid address map item marker"},
      {"item check", [](auto& b) { b[kItemA + 20] ^= 1; }, "CRC error on address map item"},
      {"type 0", [](auto& b) { EditItem(b, kItemA, [](TqShmAddressMapItem& i) { i.u1Type = 0; }); }, "Undefined type"},
      {"type 13", [](auto& b) { EditItem(b, kItemA, [](TqShmAddressMapItem& i) { i.u1Type = 13; }); }, "Invalid type"},
      {"item offset past the end",
       [](auto& b) { EditItem(b, kItemA, [](TqShmAddressMapItem& i) { i.uOffset = 0xFFFFFF00u; }); },
       "Variable out of bounds"},
      {"item size past the segment",
       [](auto& b) { EditItem(b, kItemA, [](TqShmAddressMapItem& i) { i.uSize = 0xFFFFFFFFu; }); },
       "Variable out of bounds"},
      {"item in another node's segment",
       [](auto& b) { EditItem(b, kItemA, [](TqShmAddressMapItem& i) { i.uOffset = 0x414A4; }); },
       "Variable out of bounds"},
      {"duplicate address",
       [](auto& b) { EditItem(b, kItemA + 48, [](TqShmAddressMapItem& i) { i.uOffset = 0x10A4; }); },
       "Address already inserted"},
      {"duplicate variable name",
       [](auto& b) { EditItem(b, kItemA + 48, [](TqShmAddressMapItem& i) { std::strcpy(i.cName, "A_2_B"); }); },
       "Variable name \"PEER_A.A_2_B\" already inserted"},
      {"duplicate node name",
       [](auto& b) { EditEntry(b, 1, [](TqShmNodeEntry& e) { std::strcpy(e.cNodeName, "PEER_A"); }); },
       "Node name \"PEER_A\" already inserted"},
      {"unterminated node name",
       [](auto& b) { EditEntry(b, 1, [](TqShmNodeEntry& e) { std::memset(e.cNodeName, 'Q', 16); }); }, "OK"},
  };
  for (const auto& c : cases) {
    auto block = made;
    c.damage(block);
    EXPECT_EQ(c.message, Validate(block, d)) << c.what;
  }
}

TEST(ShmValidator, NoVariables) {
  const std::string d = "shm_nodes A B\nshm_node_crc A 1\nshm_node_crc B 2\n";
  tqshm::TqShmValidationStructure vs;
  ASSERT_EQ("OK", Validate(MakeArea(d), d, &vs));
  EXPECT_EQ(4108u + 56u, vs.mapNodeByID.rbegin()->first);
  EXPECT_EQ(std::make_pair(UINT64_MAX, uint64_t{0}), vs.mapAdRangeByNode.at("B"));
}

}  // namespace
