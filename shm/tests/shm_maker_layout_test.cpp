// The maker's byte layout, read back by an independent python3 reader.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../../core/tests/support/core_console_capture.h"
#include "../../core/tests/support/core_python_crc.h"
#include "shm_maker.h"
#include "shm_test_support.h"
#include "tq_test.h"

namespace {

// Reads the made block and prints what it finds; every check value is recomputed with the seeds.
const std::string kLayoutReader = std::string(tqtest::kPythonCrcFunction) + R"(
import struct
data = open(sys.argv[1], "rb").read()
desc = open(sys.argv[2], "rb").read()
marker, nodes, version, _, hcrc = struct.unpack_from("<IHBBI", data, 0)
head = bytearray(data[:4108]); head[8:12] = b"\0\0\0\0"
print("marker", data[0:4].decode(), "version %x" % version, "nodes", nodes, "headercrc", crc(bytes(head), 0xDAADB00B) == hcrc)
for i in range(nodes):
    e = bytearray(data[12 + 32 * i: 44 + 32 * i])
    idx, _, off, app, ecrc = struct.unpack_from("<HHIII", e, 0)
    name = e[16:32].split(b"\0")[0].decode()
    e[12:16] = b"\0\0\0\0"
    print("node", idx, name, "0x%x" % off, "entrycrc", crc(bytes(e), 0x5EEDDEAD) == ecrc, "app", app != 0)
    seg = struct.unpack_from("<4sIIIIIqIIIIII", data, off)
    print(" seg", seg[0].decode(), "desccrc", seg[1] == crc(desc, 0x5EEDDEAD), "size", seg[2], "map", seg[7], "id 0x%x" % seg[8], "segcrc", seg[9], "writer", seg[10], "data 0x%x" % seg[11])
    p = seg[11]
    for k in range(seg[7] // 48):
        it = bytearray(data[off + 56 + 48 * k: off + 104 + 48 * k])
        m, nl, ty, _, addr, icrc, size = struct.unpack_from("<BBBBIII", it, 0)
        it[8:12] = b"\0\0\0\0"
        fill = set(data[addr:addr + size])
        print(" var", chr(m), it[16:48].split(b"\0")[0].decode(), nl, ty, "0x%x" % addr, size, "itemcrc", crc(bytes(it), 0xEABB0BAB) == icrc, "fill", sorted(fill))
        p = addr + size
    end = off + seg[2]
    print(" pad", end - p, set(data[p:end]) == {0x2F})
    gap = data[end:end + 1024]
    print(" gap", len(gap), set(gap) == {0x49})
)";

std::string WriteBlock(const std::vector<uint8_t>& block, const std::string& name) {
  const std::string path = tqtest::TempDir() + "/" + name;
  tqtest::WriteFile(path, std::string(block.begin(), block.end()));
  return path;
}

TEST(ShmMaker, DefaultLayoutReadByPython) {
  const std::string& descriptor = tqshm::tqShmDefaultDescriptor();
  std::vector<uint8_t> block(530444, 0xEE);
  tqtest::CCapturingConsole console;
  tqcore::CExpected<bool, tqcore::CError> made = false;
  {
    tqshmtest::SInFolder here(tqtest::TempDir());
    tqshm::tqShmMakerEnableQuitedMode(false);
    made = tqshm::tqShmMake(block.data(), block.size(), descriptor);
    tqshm::tqShmMakerEnableQuitedMode(true);
  }
  ASSERT_FALSE(made.isError()) << made.error().messageOnly();
  EXPECT_EQ(
      "#define SHM_NODE_PEER_A \t\t\t\t 0x0000100CU\n"
      "#define PEER_A_A_2_B \t\t\t\t 0x000010A4U\n"
      "#define PEER_A_B_2_A \t\t\t\t 0x000110A4U\n"
      "#define SHM_NODE_PEER_B \t\t\t\t 0x0004140CU\n"
      "#define PEER_B_A_2_B \t\t\t\t 0x000414A4U\n"
      "#define PEER_B_B_2_A \t\t\t\t 0x000514A4U\n",
      console.outText);

  const std::string path = WriteBlock(block, "area.bin");
  const std::string descPath = tqtest::TempDir() + "/desc.txt";
  tqtest::WriteFile(descPath, descriptor);
  const auto py = tqtest::RunProcess({"/usr/bin/python3", "-c", kLayoutReader, path, descPath});
  ASSERT_EQ(0, py.exitCode) << py.err;
  EXPECT_EQ(
      "marker SHME version aa nodes 2 headercrc True\n"
      "node 0 PEER_A 0x100c entrycrc True app True\n"
      " seg SEGM desccrc True size 262144 map 96 id 0x100c segcrc 0 writer 0 data 0x10a4\n"
      " var A A_2_B 5 12 0x10a4 65536 itemcrc True fill [1]\n"
      " var A B_2_A 5 12 0x110a4 65536 itemcrc True fill [2]\n"
      " pad 130920 True\n"
      " gap 1024 True\n"
      "node 1 PEER_B 0x4140c entrycrc True app True\n"
      " seg SEGM desccrc True size 262144 map 96 id 0x4140c segcrc 0 writer 0 data 0x414a4\n"
      " var A A_2_B 5 12 0x414a4 65536 itemcrc True fill [3]\n"
      " var A B_2_A 5 12 0x514a4 65536 itemcrc True fill [4]\n"
      " pad 130920 True\n"
      " gap 1024 True\n",
      py.out);
}

std::string MakeError(const std::string& descriptor, size_t size, std::string* err = nullptr) {
  std::vector<uint8_t> block(size);
  tqtest::CCapturingConsole console;
  tqshm::tqShmMakerEnableQuitedMode(true);
  auto made = tqshm::tqShmMake(block.data(), block.size(), descriptor);
  if (err) *err = console.errText;
  EXPECT_EQ("", console.outText);
  return made.isError() ? made.error().messageOnly() : std::string();
}

TEST(ShmMaker, TargetSizeAndSurplus) {
  const std::string& d = tqshm::tqShmDefaultDescriptor();
  EXPECT_EQ("Invalid target size", MakeError(d, 530443));
  std::vector<uint8_t> block(530444 + 100, 0xEE);
  tqshm::tqShmMakerEnableQuitedMode(true);
  auto made = tqshm::tqShmMake(block.data(), block.size(), d);
  ASSERT_FALSE(made.isError());
  for (size_t i = 530444; i < block.size(); ++i) ASSERT_EQ(0, block[i]) << i;
}

TEST(ShmMaker, SegmentSizeBoundary) {
  const std::string vars = "shm_nodes N\nshm_node_crc N 1\nshm_node_property V buffer_100\n";
  const uint64_t minimum = 56 + 48 + 100;
  std::string err;
  EXPECT_EQ("Segment size too low",
            MakeError(vars + "shm_node_segment_size " + std::to_string(minimum - 1) + "\n", 8192, &err));
  EXPECT_EQ("MAKE: Please, increase segment size: at least 1 or more.\n", err);

  std::vector<uint8_t> block(4108 + minimum, 0xEE);
  tqshm::tqShmMakerEnableQuitedMode(true);
  auto made = tqshm::tqShmMake(block.data(), block.size(), vars + "shm_node_segment_size " + std::to_string(minimum) + "\n");
  ASSERT_FALSE(made.isError());
  EXPECT_EQ(1, block.back());  // the variable's data ends the segment: no 0x2F bytes
}

TEST(ShmMaker, VariableOrder) {
  const std::string base = "shm_nodes N\nshm_node_crc N 1\nshm_node_property Zeta uint32\nshm_node_property Alpha uint32\n";
  for (const char* flag : {"0", "1"}) {
    std::vector<uint8_t> block(8192);
    tqshm::tqShmMakerEnableQuitedMode(true);
    const std::string d = base + "shm_preserve_property_ordering " + flag + "\n";
    auto made = tqshm::tqShmMake(block.data(), block.size(), d);
    ASSERT_FALSE(made.isError());
    tqshm::TqShmAddressMapItem first;
    std::memcpy(&first, block.data() + 4108 + 56, sizeof(first));
    EXPECT_STREQ(flag[0] == '1' ? "Zeta" : "Alpha", first.cName) << flag;
  }
}

TEST(ShmMaker, RefusesWhatTheLayoutCannotHold) {
  std::string many = "shm_nodes";
  std::string checks;
  for (int i = 0; i < 128; ++i) {
    many += " N" + std::to_string(i);
    checks += "shm_node_crc N" + std::to_string(i) + " 1\n";
  }
  const struct {
    std::string descriptor;
    const char* message;
  } cases[] = {
      {many + "\n" + checks, "Too many nodes: 128"},
      {"shm_nodes ABCDEFGHIJKLMNOP\nshm_node_crc ABCDEFGHIJKLMNOP 1\n", "Node name too long: \"ABCDEFGHIJKLMNOP\""},
      {"shm_nodes A A\nshm_node_crc A 1\n", "Duplicate node name: \"A\""},
      {"shm_nodes A\nshm_node_crc A 1\nshm_node_property " + std::string(32, 'v') + " uint8\n",
       "Variable name too long: \"vvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvv\""},
      {"shm_nodes A B\nshm_node_crc A 1\nshm_node_crc B 1\nshm_node_segment_size 3000000000\n",
       "Area too large for 32-bit offsets"},
      {"shm_nodes A B\nshm_node_crc A 1\n", "Cannot find node"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.message, MakeError(c.descriptor, 1 << 20)) << c.descriptor;
  // Names at the limits are kept whole.
  EXPECT_EQ("", MakeError("shm_nodes ABCDEFGHIJKLMNO\nshm_node_crc ABCDEFGHIJKLMNO 1\nshm_node_property " +
                              std::string(31, 'v') + " uint8\n",
                          1 << 20));
}

}  // namespace
