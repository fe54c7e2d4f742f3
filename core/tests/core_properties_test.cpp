#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core_buffer_any.h"
#include "core_buffer_reader.h"
#include "core_buffer_writer.h"
#include "core_properties.h"
#include "core_property_io.h"
#include "core_service_serdes_properties.h"
#include "support/core_console_capture.h"
#include "tq_test.h"

using namespace tqcore;

namespace {

struct SCapture {
  std::vector<std::string> messages;
  CPropertyErrorHandler handler() {
    return [this](const std::string&, const CError& e) { messages.emplace_back(e.messageOnly()); };
  }
};

struct CAccess : CPropertyAccessHelper {};

uint64_t BlockSize(const CProperties& p, const std::string& key) { return std::get<2>(CPropertyAccessHelper::get(p, key)); }

std::string Hex(const void* p, size_t n) {
  static const char* d = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    const unsigned char c = static_cast<const unsigned char*>(p)[i];
    s += d[c >> 4];
    s += d[c & 15];
  }
  return s;
}

std::string BufHex(const CBuffer& b) {
  std::vector<unsigned char> bytes(b.countInBytes());
  if (!bytes.empty()) CBufferReader(b).readBytesAt(0, bytes.data(), bytes.size()).get();
  return Hex(bytes.data(), bytes.size());
}

std::string Python(const std::string& script, const std::string& input = std::string()) {
  auto r = tqtest::RunProcess({"/usr/bin/python3", "-c", script}, {}, input);
  EXPECT_EQ(0, r.exitCode) << r.err;
  return r.out;
}

}  // namespace

TEST(PropertySet, TypedReadsReportMismatchAndMissingKeys) {
  CProperties p;
  auto r = PSet<int32_t>(p, "k", 7);
  ASSERT_FALSE(r.isError());
  EXPECT_EQ(4u, r.get());
  SCapture c;
  EXPECT_EQ(-1.0, PGet<double>(p, "k", -1.0, c.handler()));
  EXPECT_EQ(3, PGet<int32_t>(p, "zz", 3, c.handler()));
  ASSERT_EQ(2u, c.messages.size());
  EXPECT_EQ("Type mismatch 5 != 11 for property [k]", c.messages[0]);
  EXPECT_EQ("No property [zz]", c.messages[1]);
  EXPECT_EQ(7, PGet<int32_t>(p, "k", 0));

  // A one-element vector reads as its element, a scalar as a one-element vector.
  PSet<std::vector<int32_t>>(p, "v1", {7});
  PSet<std::vector<int32_t>>(p, "v2", {1, 2});
  EXPECT_EQ(7, PGet<int32_t>(p, "v1", 0, c.handler()));
  EXPECT_EQ(std::vector<int32_t>{7}, PGet<std::vector<int32_t>>(p, "k", {}, c.handler()));
  EXPECT_EQ(0, PGet<int32_t>(p, "v2", 0, c.handler()));
  EXPECT_EQ("Vector attribute doesn't have a single element [v2]", c.messages.back());
  EXPECT_EQ(4u, c.messages.size() + 1);

  // Empty vector reads as the memory form's error; vector<bool> is not supported.
  PSet<std::vector<int32_t>>(p, "empty", {});
  EXPECT_TRUE(PGet<std::vector<int32_t>>(p, "empty", {}, c.handler()).empty());
  EXPECT_NE(std::string::npos, c.messages.back().find("E=Empty vector for property [empty]"))
      << c.messages.back();
  PGet<std::vector<bool>>(p, "nothing", {}, c.handler());
  EXPECT_EQ("Unsupported type for property [nothing]", c.messages.back());
}

TEST(PropertySet, BlockReuseAndTotals) {
  CProperties p;
  PSet<std::string>(p, "k", "abcdef");
  EXPECT_EQ(8u, p.totalSizeInBytes());
  PSet<std::string>(p, "k", "ab");
  // The block keeps its 7 bytes (and the total counts them); reads see the value's 3.
  EXPECT_EQ(8u, p.totalSizeInBytes());
  EXPECT_EQ(3u, BlockSize(p, "k"));
  EXPECT_EQ("ab", PGet<std::string>(p, "k", ""));
  PSet<std::string>(p, "k", "abcdefgh");
  EXPECT_EQ(10u, p.totalSizeInBytes());
  EXPECT_EQ("abcdefgh", PGet<std::string>(p, "k", ""));

  // A float64 block is reused for an int32; the entry keeps its 8-byte block, reports the
  // new type and reads with the value's 4 bytes.
  PSet<double>(p, "d", 2.5);
  auto r = PSet<int32_t>(p, "d", 9);
  EXPECT_EQ(4u, r.get());
  EXPECT_EQ(5u, p.typeFor("d").get());
  EXPECT_EQ(4u, BlockSize(p, "d"));
  EXPECT_EQ(9, PGet<int32_t>(p, "d", 0));
}

TEST(PropertySet, KeysCopyMergeAndIds) {
  CProperties p;
  for (const char* k : {"b", "B", "aa", "a"}) PSet<uint32_t>(p, k, 1);
  std::vector<std::pair<std::string, uint32_t>> keys;
  EXPECT_EQ(4u, p.keys(keys));
  std::string order;
  for (const auto& [k, t] : keys) order += (order.empty() ? "" : " ") + k;
  EXPECT_EQ("B a aa b", order);
  std::vector<std::pair<std::string, std::string>> named;
  p.keys(named);
  EXPECT_EQ(CTypes::InternalTypeForTypeID(4), named[0].second);

  CProperties a, b;
  PSet<uint32_t>(a, "a", 1);
  PSet<std::string>(b, "a", "x");
  auto m = CProperties::Merge(a, b);
  ASSERT_TRUE(m.isError());
  EXPECT_STREQ("Type mismatch 4 != 12 for property [a]", m.error().messageOnly());

  CProperties x, y;
  PSet<std::string>(x, "a", "x");
  PSet<std::string>(x, "b", "y");
  PSet<std::string>(y, "a", "z");
  auto xy = CProperties::Merge(x, y);
  ASSERT_FALSE(xy.isError());
  EXPECT_EQ("z", PGet<std::string>(xy.get(), "a", ""));
  EXPECT_EQ("y", PGet<std::string>(xy.get(), "b", ""));
  EXPECT_EQ(2u, x.update(y).get());

  x.setID(7);
  CProperties copy(x);
  EXPECT_EQ(CProperties::kINVALID_ID, copy.id());
  CProperties moved(std::move(x));
  EXPECT_EQ(7u, moved.id());
  EXPECT_REPORT_COND(x.keyCount(), "Implementation is NULL", "nullptr == m_pImpl");

  auto e = moved.erase("a");
  ASSERT_TRUE(e.isError());
  EXPECT_STREQ("Not implemented yet", e.error().messageOnly());
  EXPECT_TRUE(moved.contains("a"));
  EXPECT_EQ("Property q does not exist", moved.stringOf("q", 0));

  CProperties empty, dest;
  std::vector<std::pair<std::string, uint32_t>> untouched{{"keep", 1}};
  EXPECT_EQ(0u, empty.keys(untouched));
  EXPECT_EQ(1u, untouched.size());
  EXPECT_TRUE(CProperties::Copy(empty, dest).get());

  CProperties fromMap(std::map<std::string, std::string>{{"u", "1"}, {"v", "2"}});
  EXPECT_EQ("2", PGet<std::string>(fromMap, "v", ""));
}

TEST(PropertySet, EmptyKeysAreNotedCountedSkippedAndRefused) {
  CProperties p;
  PSet<uint32_t>(p, "k", 1);
  tqtest::CCapturingConsole console;
  // The typed writer only warns; the entry counts but is never listed, copied or saved.
  ASSERT_FALSE(PSet<int32_t>(p, "", 5).isError());
  EXPECT_EQ("[PSET]: Empty key detected (type=int32)\n", console.errText);
  EXPECT_EQ(2u, p.keyCount());
  std::vector<std::pair<std::string, uint32_t>> keys;
  EXPECT_EQ(1u, p.keys(keys));
  EXPECT_NE(std::string::npos, console.errText.find("[CPROPERTIES::KEYS]: Empty key detected (type-id 5)\n"));
  std::vector<std::pair<std::string, uint32_t>> all;
  EXPECT_EQ(2u, p.unorderedKeys(all));
  CProperties copy;
  ASSERT_TRUE(CProperties::Copy(p, copy).get());
  EXPECT_EQ(1u, copy.keyCount());
  // Reading the block of an empty key is in-process misuse: a bug report.
  EXPECT_REPORT_COND(PGet<int32_t>(p, "", 0), "Key is empty", "0 == *pStrPN");
}

TEST(PropertySet, MixinCompanions) {
  CProperties p;
  struct CHolder : IHasProperties {
    explicit CHolder(CProperties* q) : IHasProperties(q) {}
  } h(&p);
  h.set("k", "v", {{"unit", "m"}});
  EXPECT_EQ("v", h.property("k"));
  EXPECT_EQ("m", h.property("k.unit"));
  PSet<uint32_t>(p, "n", 3);
  EXPECT_EQ("", h.property("n"));
  EXPECT_EQ(3u, h.properties().keyCount());
}

TEST(MemoryForm, BlocksEqualPythonStructPack) {
  const std::string expected = Python(
      "import struct\n"
      "print(struct.pack('<i',7).hex())\n"
      "print(struct.pack('<f',1.0).hex())\n"
      "print(b'abc\\x00'.hex())\n"
      "print(struct.pack('<4sIQQ3i',b'VECT',0,3,4,1,2,3).hex())\n"
      "print(struct.pack('<4sIQQ',b'VECT',0,3,0).hex()+b'ab\\x00\\x00c\\x00'.hex())\n");
  CProperties p;
  PSet<int32_t>(p, "i", 7);
  PSet<float>(p, "f", 1.0f);
  PSet<std::string>(p, "s", "abc");
  PSet<std::vector<int32_t>>(p, "v", {1, 2, 3});
  PSet<std::vector<std::string>>(p, "t", {"ab", "", "c"});
  std::string got;
  for (const char* k : {"i", "f", "s", "v", "t"}) {
    auto [tid, ptr, n] = CPropertyAccessHelper::get(p, k);
    got += Hex(ptr, n) + "\n";
  }
  EXPECT_EQ(expected, got);
  EXPECT_EQ((std::vector<std::string>{"ab", "", "c"}), PGet<std::vector<std::string>>(p, "t", {}));
}

TEST(MemoryForm, MalformedBlocksAreErrors) {
  CAbstractPropertyMemoryIO* vio = CTypes::PropertyMemoryIO(20);
  ASSERT_NE(nullptr, vio);
  std::vector<int32_t> out;
  Pack pack{kPACK_VECTOR, 0, 1000, 4};
  unsigned char block[32] = {};
  std::memcpy(block, &pack, sizeof(pack));
  auto e = vio->frommemory(&out, "k", block, sizeof(block));
  ASSERT_TRUE(e.isError());
  EXPECT_STREQ("Vector data exceeds the block", e.error().messageOnly());
  pack.szI = 2;
  std::memcpy(block, &pack, sizeof(pack));
  auto e2 = vio->frommemory(&out, "k", block, sizeof(block));
  ASSERT_TRUE(e2.isError());
  EXPECT_STREQ("Bad sized item", e2.error().messageOnly());
  CAbstractPropertyMemoryIO* sio = CTypes::PropertyMemoryIO(12);
  std::string s;
  auto e3 = sio->frommemory(&s, "k", "abc", 3);
  ASSERT_TRUE(e3.isError());
  EXPECT_STREQ("NULL terminator missing", e3.error().messageOnly());
  auto ok = sio->frommemory(&s, "k", "a\0b", 4);
  EXPECT_EQ(1u, ok.get());
  EXPECT_EQ("a", s);
}

TEST(PropertyStream, FileLayoutDecodedByPython) {
  CProperties p;
  PSet<std::string>(p, "a", "xy");
  const std::string path = tqtest::TempDir() + "/one.rtqp";
  CCSSerDesProperties serdes;
  ASSERT_TRUE(serdes.save(path.c_str(), p).get());
  const std::string decoded = Python(
      "import struct,sys\n"
      "d=open(sys.argv[1] if len(sys.argv)>1 else '" + path + "','rb').read()\n"
      "print(len(d))\n"
      "m,v,n=struct.unpack_from('<4sII',d,0); print(m.decode(),v,n)\n"
      "mk,r,kl,ix,crc=struct.unpack_from('<4sBBHI',d,12); print(mk.decode(),r,kl,ix,hex(crc),d[24:25].decode())\n"
      "w,crc2,vs,ts,ds=struct.unpack_from('<IIIIQ',d,25); print(w&0xff,w>>16,hex(crc2),vs,ts,ds)\n"
      "print(d[49:49+ts].rstrip(b'\\0').decode(), d[49+ts:].hex())\n");
  EXPECT_EQ("59\nRTQP 256 1\nCSED 0 1 0 0xfc185f13 a\n68 0 0xfc185f13 10 7 24\nstring 787900\n", decoded);

  CProperties back;
  ASSERT_TRUE(serdes.load(path.c_str(), back).get());
  EXPECT_EQ("xy", PGet<std::string>(back, "a", ""));
}

TEST(PropertyStream, PythonWrittenStreamLoads) {
  const std::string path = tqtest::TempDir() + "/py.rtqp";
  Python(
      "import struct\n"
      "crc=0xFE5ED0D7\n"
      "key=b'vals'\n"
      "val=struct.pack('<4sIQQ3i',b'VECT',0,3,4,10,-20,30)\n"
      "name=b'vector<int32>\\0'\n"
      "d=struct.pack('<4sII',b'RTQP',256,1)\n"
      "d+=struct.pack('<4sBBHI',b'CSED',0,len(key),0,crc)+key\n"
      "d+=struct.pack('<IIIIQ',0x44,crc,len(name)+len(val),len(name),24)+name+val\n"
      "open('" + path + "','wb').write(d)\n");
  CProperties p;
  CCSSerDesProperties serdes;
  auto r = serdes.load(path.c_str(), p);
  ASSERT_FALSE(r.isError()) << r.error().message();
  EXPECT_EQ((std::vector<int32_t>{10, -20, 30}), PGet<std::vector<int32_t>>(p, "vals", {}));
}

TEST(PropertyStream, DamagedStreamsAreErrors) {
  CProperties p;
  PSet<std::string>(p, "a", "xy");
  PSet<int32_t>(p, "b", 5);
  auto n = detail::PropertyStreamSize(p);
  std::vector<unsigned char> bytes(n.get());
  ASSERT_EQ(bytes.size(), detail::PropertyStreamWrite(p, bytes.data(), bytes.size()).get());

  struct SCase {
    size_t offset;
    unsigned char value;
    size_t cut;
    const char* message;
  };
  const SCase cases[] = {
      {0, 'X', 0, "Bad input data"},
      {3, 'X', 0, "Bad input data"},
      {4, 1, 0, "Unsupported version"},  // 257
      {8, 0, 0, "No properties counted"},
      {0, 'R', 5, "Not enough data"},
      {0, 'R', 1, "Not enough data"},  // cut inside the last value
  };
  for (const auto& c : cases) {
    std::vector<unsigned char> d = bytes;
    d[c.offset] = c.value;
    d.resize(d.size() - (c.cut == 5 ? d.size() - 5 : c.cut));
    CProperties out;
    auto r = detail::PropertyStreamRead(out, d.data(), d.size());
    ASSERT_TRUE(r.isError()) << c.message;
    EXPECT_STREQ(c.message, r.error().messageOnly());
    if (c.cut == 1) {
      EXPECT_EQ("xy", PGet<std::string>(out, "a", ""));  // read before the fault
    }
  }

  // A value block that does not match its type is refused, never stored.
  std::vector<unsigned char> d = bytes;
  const std::string xy("xy\0", 3);
  auto at = std::search(d.begin(), d.end(), xy.begin(), xy.end());
  ASSERT_NE(d.end(), at);
  at[2] = 'z';  // the text block of "a" loses its terminator
  CProperties out;
  auto r = detail::PropertyStreamRead(out, d.data(), d.size());
  ASSERT_TRUE(r.isError());
  EXPECT_STREQ("NULL terminator missing for property [a]", r.error().messageOnly());
  EXPECT_FALSE(out.contains("a"));

  CProperties empty;
  unsigned char head[12];
  ASSERT_EQ(12u, detail::PropertyStreamWrite(empty, head, sizeof(head)).get());
  auto r2 = detail::PropertyStreamRead(out, head, sizeof(head));
  ASSERT_TRUE(r2.isError());
  EXPECT_STREQ("No properties counted", r2.error().messageOnly());
}

TEST(PropertyStream, NestedSetsRoundTrip) {
  CProperties inner;
  PSet<double>(inner, "x", 1.5);
  PSet<std::vector<std::string>>(inner, "names", {"a", "bc"});
  CProperties innermost;
  PSet<uint8_t>(innermost, "deep", 200);
  PSet<CProperties>(inner, "child", innermost);
  CProperties outer;
  PSet<CProperties>(outer, "nested", inner);
  std::vector<CProperties> list(2, inner);
  PSet<uint64_t>(list[1], "extra", 42);
  PSet<std::vector<CProperties>>(outer, "list", list);
  PSet<int64_t>(outer, "n", -5);

  auto check = [&](const CProperties& p) {
    SCapture c;
    CProperties n = PGet<CProperties>(p, "nested", CProperties(), c.handler());
    EXPECT_EQ(1.5, PGet<double>(n, "x", 0.0));
    EXPECT_EQ((std::vector<std::string>{"a", "bc"}), PGet<std::vector<std::string>>(n, "names", {}));
    CProperties d = PGet<CProperties>(n, "child", CProperties());
    EXPECT_EQ(200, PGet<uint8_t>(d, "deep", 0));
    auto l = PGet<std::vector<CProperties>>(p, "list", {}, c.handler());
    ASSERT_EQ(2u, l.size());
    EXPECT_EQ(1.5, PGet<double>(l[0], "x", 0.0));
    EXPECT_EQ(42u, PGet<uint64_t>(l[1], "extra", 0));
    EXPECT_EQ(-5, PGet<int64_t>(p, "n", 0));
    EXPECT_TRUE(c.messages.empty()) << c.messages.front();
  };
  check(outer);

  const std::string path = tqtest::TempDir() + "/nested.rtqp";
  CCSSerDesProperties serdes;
  ASSERT_TRUE(serdes.save(path.c_str(), outer).get());
  CProperties fromFile;
  ASSERT_TRUE(serdes.load(path.c_str(), fromFile).get());
  check(fromFile);

  auto n = detail::PropertyStreamSize(outer);
  std::vector<unsigned char> bytes(n.get());
  detail::PropertyStreamWrite(outer, bytes.data(), bytes.size());
  CProperties fromBytes;
  EXPECT_EQ(bytes.size(), detail::PropertyStreamRead(fromBytes, bytes.data(), bytes.size()).get());
  check(fromBytes);

  CProperties copy(outer);
  check(copy);
}

TEST(PropertyStream, SaveKeepsOldFileOnFailureAndRefusesOversizedKeys) {
  const std::string path = tqtest::TempDir() + "/keep.rtqp";
  CProperties good;
  PSet<int32_t>(good, "a", 1);
  CCSSerDesProperties serdes;
  ASSERT_TRUE(serdes.save(path.c_str(), good).get());
  const std::string before = tqtest::ReadFile(path);

  CProperties bad;
  PSet<int32_t>(bad, std::string(256, 'k'), 1);
  auto r = serdes.save(path.c_str(), bad);
  ASSERT_TRUE(r.isError());
  EXPECT_EQ(0, std::strncmp("Key too long for the stream", r.error().messageOnly(), 27));
  EXPECT_EQ(before, tqtest::ReadFile(path));
  auto r2 = serdes.save((tqtest::TempDir() + "/no/such/dir/x").c_str(), good);
  ASSERT_TRUE(r2.isError());
  EXPECT_NE(nullptr, std::strstr(r2.error().messageOnly(), "Could not open file"));
}

TEST(MemoryForm, BufferPackAndBufferConversions) {
  const unsigned char bytes[3] = {1, 2, 3};
  CBuffer b = CBuffer::AssumeInside(bytes, 3, 3);
  CProperties p;
  EXPECT_EQ(27u, PSet<CBuffer>(p, "buf", b).get());
  auto [tid, ptr, n] = CPropertyAccessHelper::get(p, "buf");
  EXPECT_EQ(15u, tid);
  EXPECT_EQ(Python("import struct\nprint(struct.pack('<4sIQQ3B',b'PBUF',0,3,1,1,2,3).hex())\n"), Hex(ptr, n) + "\n");
  CBuffer back = PGet<CBuffer>(p, "buf", CBuffer());
  EXPECT_EQ(3u, back.countInBytes());
  EXPECT_EQ("010203", BufHex(back));

  // Nested sets through heap buffers.
  PSet<int16_t>(p, "s", -3);
  CHeapBuffer hb = CAny2BufferHelper<CProperties>::to(p);
  ASSERT_FALSE(hb.isNIL());
  EXPECT_EQ(detail::PropertyStreamSize(p).get(), hb.countInBytes());
  CProperties q = CBuffer2AnyHelper<CProperties>::from(hb);
  EXPECT_EQ(-3, PGet<int16_t>(q, "s", 0));
  EXPECT_EQ("010203", BufHex(PGet<CBuffer>(q, "buf", CBuffer())));

  // Through a writer and a reader; a NIL writer measures.
  CCSSerDesProperties serdes;
  CBufferWriter nil;
  EXPECT_EQ(hb.countInBytes(), serdes.save(p, nil).get());
  CHeapBuffer target(hb.countInBytes(), 0);
  CBufferWriter writer(target);
  EXPECT_EQ(hb.countInBytes(), serdes.save(p, writer).get());
  EXPECT_EQ(BufHex(hb), BufHex(target));
  CProperties r;
  CBufferReader reader(target);
  EXPECT_EQ(target.countInBytes(), serdes.load(r, reader).get());
  EXPECT_EQ(-3, PGet<int16_t>(r, "s", 0));

  const unsigned char junk[16] = {'n', 'o', 't', ' ', 'a', ' ', 's', 't', 'r', 'e', 'a', 'm', 0, 0, 0, 0};
  EXPECT_TRUE(CBuffer2AnyHelper<CProperties>::from(CBuffer::AssumeInside(junk, 16, 16)).isEmpty());
}
