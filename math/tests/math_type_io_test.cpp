// Math values in property memory: memory forms, typed getters and setters, buffers and
// binary property files, all through the converters the library registers at load.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "../../core/tests/support/core_console_capture.h"
#include "core_buffer.h"
#include "core_property_io.h"
#include "core_service_serdes_properties.h"
#include "math_mat_inlines.h"
#include "math_type_system.h"
#include "math_vec_inlines.h"
#include "tq_test.h"

namespace {

using tqcore::CProperties;
using tqcore::CTypes;
using tqcore::PGet;
using tqcore::PSet;
using tqmath::Mat;
using tqmath::Vec;

// Handler that keeps every message it is given.
struct SRecorder {
  std::vector<std::string> messages;
  tqcore::CPropertyErrorHandler handler() {
    return [this](const std::string&, const tqcore::CError& e) { messages.push_back(e.messageOnly()); };
  }
};

// The same bytes (math values have no comparison of their own; NaN compares by its bits).
template <typename T>
bool Same(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}
template <typename T>
bool Same(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

std::vector<unsigned char> StoredBytes(const CProperties& p, const std::string& key) {
  auto [tid, pBlock, size] = tqcore::CPropertyAccessHelper::get(p, key);
  (void)tid;
  const auto* b = static_cast<const unsigned char*>(pBlock);
  return std::vector<unsigned char>(b, b + size);
}

TEST(MathMemoryForm, ListOfVec3dReadsInPythonAsHeaderAndElements) {
  CProperties p;
  const std::vector<Vec<double, 3>> list{{1, 2, 3}, {4, 5, 6}};
  auto r = PSet(p, "k", list);
  ASSERT_FALSE(r.isError());
  EXPECT_EQ(24u + 48u, r.get());
  const std::vector<unsigned char> bytes = StoredBytes(p, "k");
  const std::string path = tqtest::TempDir() + "/list.bin";
  tqtest::WriteFile(path, std::string(bytes.begin(), bytes.end()));
  const auto py = tqtest::RunProcess(
      {"/usr/bin/python3", "-c",
       "import struct,sys; print(struct.unpack('<4sIQQ6d', open(sys.argv[1],'rb').read()))", path});
  if (py.exitCode == 127) GTEST_SKIP() << "no python3";
  ASSERT_EQ(0, py.exitCode) << py.err;
  EXPECT_EQ("(b'VECT', 0, 2, 24, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0)\n", py.out);
  EXPECT_TRUE(Same(list, PGet(p, "k", std::vector<Vec<double, 3>>{})));
}

// Images that may come from a file: each is refused with an error value, never read past
// its end (the images lie in exactly-sized heap blocks for AddressSanitizer).
TEST(MathMemoryForm, HostileListImagesAreErrors) {
  auto image = [](const char* marker, uint64_t count, uint64_t itemSize, size_t total) {
    std::vector<unsigned char> b(total, 0);
    if (total >= 24) {
      std::memcpy(b.data(), marker, 4);
      std::memcpy(b.data() + 8, &count, 8);
      std::memcpy(b.data() + 16, &itemSize, 8);
    }
    return b;
  };
  const struct {
    const char* what;
    std::vector<unsigned char> bytes;
    const char* message;
  } cases[] = {
      {"count 1000 in 48 bytes", image("VECT", 1000, 24, 48), "Vector data exceeds the block"},
      {"count 2^62", image("VECT", uint64_t(1) << 62, 24, 48), "Vector data exceeds the block"},
      {"10 bytes", image("VECT", 1, 24, 10), "Input is invalid"},
      {"reversed marker", image("TCEV", 1, 24, 48), "Invalid buffer marker"},
      {"item size 25", image("VECT", 1, 25, 49), "Bad sized item"},
      {"item size 0", image("VECT", 1, 0, 48), "Zero sized item"},
      {"count 0", image("VECT", 0, 24, 48), "Empty vector"},
  };
  const auto* io = CTypes::PropertyMemoryIO(150);  // vector<vec3d>
  ASSERT_NE(nullptr, io);
  for (const auto& c : cases) {
    std::vector<unsigned char> heap(c.bytes);
    std::vector<Vec<double, 3>> out{{7, 8, 9}};
    auto r = io->frommemory(&out, "k", heap.data(), heap.size());
    ASSERT_TRUE(r.isError()) << c.what;
    EXPECT_STREQ(c.message, r.error().messageOnly()) << c.what;
    EXPECT_TRUE(Same(std::vector<Vec<double, 3>>{{7, 8, 9}}, out)) << c.what;
  }
  // A single value from too small an area.
  Vec<double, 3> v{1, 2, 3};
  std::vector<unsigned char> small(16, 0);
  auto r = CTypes::PropertyMemoryIO(102)->frommemory(&v, "k", small.data(), small.size());
  ASSERT_TRUE(r.isError());
  EXPECT_STREQ("Size mismatch", r.error().messageOnly());
  EXPECT_TRUE(Same(Vec<double, 3>{1, 2, 3}, v));
}

TEST(MathMemoryForm, CapacityFromParameters) {
  auto params = [](uint64_t n) {
    CProperties p;
    EXPECT_FALSE(PSet<uint64_t>(p, "maxvecsize", n).isError());
    return p;
  };
  // A 4x4 double matrix list of four: 24 + 4 x 128.
  EXPECT_EQ(536u, CTypes::PropertyMemoryIO(207)->memorysize("k", params(4)).get());
  // One Vec<signed char,3>: 27 bytes, a header announcing one 3-byte item, then zeros.
  const auto* io = CTypes::PropertyMemoryIO(194);
  ASSERT_EQ(27u, io->memorysize("k", params(1)).get());
  std::vector<unsigned char> block(27, 0xAA);
  ASSERT_EQ(27u, io->initmemory("k", params(1), block.data(), block.size()).get());
  const unsigned char expected[27] = {'V', 'E', 'C', 'T', 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 3};
  EXPECT_EQ(0, std::memcmp(expected, block.data(), 27));
  // A capacity whose block size does not fit 64 bits is refused, not wrapped.
  const uint64_t huge = uint64_t(1) << 61;
  auto m = CTypes::PropertyMemoryIO(150)->memorysize("k", params(huge));
  ASSERT_TRUE(m.isError());
  EXPECT_STREQ("Parameter maxvecsize is too large", m.error().messageOnly());
  std::vector<unsigned char> wrapped(24, 0xAA);
  auto i = CTypes::PropertyMemoryIO(150)->initmemory("k", params(huge), wrapped.data(), wrapped.size());
  ASSERT_TRUE(i.isError());
  EXPECT_STREQ("Parameter maxvecsize is too large", i.error().messageOnly());
  EXPECT_EQ(std::vector<unsigned char>(24, 0xAA), wrapped);
  auto zero = CTypes::PropertyMemoryIO(150)->memorysize("k", CProperties());
  ASSERT_TRUE(zero.isError());
  EXPECT_STREQ("Parameter maxvecsize is ZERO", zero.error().messageOnly());
}

TEST(MathTypedAccess, GetterCasesWithTheirHandlerMessages) {
  CProperties p;
  ASSERT_FALSE(PSet(p, "f2", Vec<float, 2>{1.5f, 2.5f}).isError());
  ASSERT_FALSE(PSet(p, "one", std::vector<Vec<int, 3>>{{1, 2, 3}}).isError());
  ASSERT_FALSE(PSet(p, "two", std::vector<Vec<int, 3>>{{1, 2, 3}, {4, 5, 6}}).isError());
  ASSERT_FALSE(PSet(p, "none", std::vector<Vec<int, 3>>{}).isError());
  ASSERT_FALSE(PSet(p, "single", Vec<int, 3>{7, 8, 9}).isError());
  const Vec<double, 2> d2{-1, -1};
  const Vec<int, 3> i3{-1, -1, -1};
  const struct {
    const char* key;
    const char* message;  // nullptr: read succeeds
  } vec2d[] = {{"f2", "Type mismatch 106 != 101 for property [f2]"}, {"zz", "No property [zz]"}};
  for (const auto& c : vec2d) {
    SRecorder rec;
    EXPECT_TRUE(Same(d2, PGet(p, c.key, d2, rec.handler()))) << c.key;
    EXPECT_EQ(std::vector<std::string>{c.message}, rec.messages) << c.key;
  }
  SRecorder ok;
  EXPECT_TRUE(Same(Vec<int, 3>{1, 2, 3}, PGet(p, "one", i3, ok.handler())));
  EXPECT_TRUE(Same(Vec<int, 3>{7, 8, 9}, PGet(p, "single", i3, ok.handler())));
  EXPECT_TRUE(Same(std::vector<Vec<int, 3>>{{7, 8, 9}}, PGet(p, "single", std::vector<Vec<int, 3>>{}, ok.handler())));
  EXPECT_TRUE(ok.messages.empty());
  for (const char* key : {"two", "none"}) {
    SRecorder rec;
    EXPECT_TRUE(Same(i3, PGet(p, key, i3, rec.handler()))) << key;
    EXPECT_EQ(std::vector<std::string>{"Vector attribute doesn't have a single element [" + std::string(key) + "]"},
              rec.messages);
  }
  // A vector stored only in lists has no value form of its own.
  SRecorder unsupported;
  EXPECT_TRUE(Same(Vec<signed char, 2>{1, 1}, PGet(p, "one", Vec<signed char, 2>{1, 1}, unsupported.handler())));
  EXPECT_EQ(std::vector<std::string>{"Unsupported type for property [one]"}, unsupported.messages);
  auto refused = PSet(p, "c2", Vec<signed char, 2>{1, 2});
  ASSERT_TRUE(refused.isError());
  EXPECT_STREQ("Unsupported type", refused.error().messageOnly());
  // An empty handler: the default and nothing else.
  EXPECT_TRUE(Same(d2, PGet(p, "f2", d2)));
}

TEST(MathTypedAccess, ListsOfListOnlyTypesAndMatricesRoundTrip) {
  CProperties p;
  const std::vector<Vec<signed char, 3>> c3{{-1, 2, -3}, {127, -128, 0}};
  const std::vector<Vec<uint64_t, 4>> ul4{{1, 2, 3, std::numeric_limits<uint64_t>::max()}};
  const std::vector<Vec<int64_t, 2>> l2{{std::numeric_limits<int64_t>::min(), 5}};
  Mat<double, 3, 3> m3;
  m3.m_a[1] = 2.5;
  const std::vector<Mat<int, 2, 2>> mi2(3);
  ASSERT_FALSE(PSet(p, "c3", c3).isError());
  ASSERT_FALSE(PSet(p, "ul4", ul4).isError());
  ASSERT_FALSE(PSet(p, "l2", l2).isError());
  ASSERT_FALSE(PSet(p, "m3", m3).isError());
  ASSERT_FALSE(PSet(p, "mi2", mi2).isError());
  EXPECT_TRUE(Same(c3, PGet(p, "c3", std::vector<Vec<signed char, 3>>{})));
  EXPECT_TRUE(Same(ul4, PGet(p, "ul4", std::vector<Vec<uint64_t, 4>>{})));
  EXPECT_TRUE(Same(l2, PGet(p, "l2", std::vector<Vec<int64_t, 2>>{})));
  const Mat<double, 3, 3> back = PGet(p, "m3", Mat<double, 3, 3>(tqmath::detail::SUninitialised{}));
  EXPECT_TRUE(Same(m3, back));
  const auto mi2Back = PGet(p, "mi2", std::vector<Mat<int, 2, 2>>{});
  EXPECT_TRUE(Same(mi2, mi2Back));
  EXPECT_EQ(194u, std::get<0>(tqcore::CPropertyAccessHelper::get(p, "c3")));
}

TEST(MathTypedAccess, EmptyKeysAreNotedWithThePublicName) {
  CProperties p;
  tqtest::CCapturingConsole console;
  ASSERT_FALSE(PSet(p, "", std::vector<Vec<uint64_t, 2>>{{1, 2}}).isError());
  EXPECT_EQ("[PSET]: Empty key detected (type=vector<point2dz>)\n", console.errText);
  console.errText.clear();
  SRecorder rec;
  EXPECT_TRUE(Same(Vec<double, 2>{3, 4}, PGet(CProperties(), "", Vec<double, 2>{3, 4}, rec.handler())));
  EXPECT_EQ("[PGET]: Empty key detected (type=vec2d)\n", console.errText);
  EXPECT_EQ(std::vector<std::string>{"No property []"}, rec.messages);
}

TEST(MathBinaryProperties, SetSurvivesSaveAndLoadBitForBit) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const float finf = std::numeric_limits<float>::infinity();
  CProperties p;
  ASSERT_FALSE(PSet(p, "v", Vec<double, 2>{nan, -0.0}).isError());
  ASSERT_FALSE(PSet(p, "l", std::vector<Vec<float, 3>>{{-0.0f, finf, -finf}, {1e-45f, 3.4e38f, std::nanf("")}}).isError());
  Mat<double, 4, 4> m;
  m.m_a[3] = -inf;
  m.m_a[7] = nan;
  m.m_a[15] = -0.0;
  ASSERT_FALSE(PSet(p, "m", m).isError());
  tqcore::CCSSerDesProperties serdes;
  const std::string path = tqtest::TempDir() + "/math.rtqp";
  ASSERT_FALSE(serdes.save(path.c_str(), p).isError());
  CProperties back;
  ASSERT_FALSE(serdes.load(path.c_str(), back).isError());
  for (const char* key : {"v", "l", "m"}) {
    EXPECT_EQ(std::get<0>(tqcore::CPropertyAccessHelper::get(p, key)),
              std::get<0>(tqcore::CPropertyAccessHelper::get(back, key)))
        << key;
    EXPECT_EQ(StoredBytes(p, key), StoredBytes(back, key)) << key;
  }
  const auto v = PGet(back, "v", Vec<double, 2>{1, 1});
  EXPECT_TRUE(std::isnan(v.m_v[0]));
  EXPECT_TRUE(std::signbit(v.m_v[1]));
}

TEST(MathBuffers, ValuesAndListsThroughTheRegisteredBufferConverters) {
  unsigned char memory[256] = {};
  const Vec<int, 2> v{-3, 9};
  tqcore::CBuffer vb = tqcore::CBuffer::CreateInside(memory, sizeof(memory));
  ASSERT_TRUE(CTypes::BufferSetter(126)->set(vb, &v, sizeof(v)).get());
  EXPECT_EQ(0, std::memcmp(&v, CTypes::BufferGetter(126)->get(vb), sizeof(v)));

  unsigned char mmemory[256] = {};
  Mat<double, 2, 2> m;
  m.m_a[1] = 0.5;
  tqcore::CBuffer mb = tqcore::CBuffer::CreateInside(mmemory, sizeof(mmemory));
  ASSERT_TRUE(CTypes::BufferSetter(196)->set(mb, &m, sizeof(m)).get());
  EXPECT_EQ(0, std::memcmp(&m, CTypes::BufferGetter(196)->get(mb), sizeof(m)));

  // A list writes exactly its memory form at the start of the buffer; the content count is
  // the room it was given, the header tells the items.
  const std::vector<Vec<short, 2>> list{{1, -1}, {2, -2}};
  std::vector<unsigned char> form(24 + 8);
  ASSERT_FALSE(CTypes::PropertyMemoryIO(184)->tomemory(&list, "", form.data(), form.size()).isError());
  for (uint64_t room : {uint64_t(32), uint64_t(64)}) {
    unsigned char lmemory[64] = {};
    tqcore::CBuffer lb = tqcore::CBuffer::CreateInside(lmemory, sizeof(lmemory));
    ASSERT_TRUE(CTypes::BufferSetter(184)->set(lb, &list, room).get());
    EXPECT_EQ(room, lb.countInBytes());
    EXPECT_EQ(0, std::memcmp(form.data(), lmemory, form.size()));
  }
}

}  // namespace
