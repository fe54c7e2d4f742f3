// The buffer extremes and the dump stub: registration and removal, the documented cases (ties,
// positions capacity, stale positions, non-finite elements, short inputs), the messages, and
// random buffers of every element type against numpy.
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "acc_pixel_types.h"
#include "acc_service_engine_loader.h"
#include "acc_service_registry_fastlet.h"
#include "core_buffer_heap.h"
#include "core_buffer_reader.h"
#include "core_buffer_writer.h"
#include "core_console.h"
#include "core_property_io.h"
#include "core_service_manager.h"
#include "en_buffer.h"
#include "tq_test.h"

extern "C" void tq_acc_plugin_init();
extern "C" void tq_acc_plugin_teardown();

namespace {

using namespace tq_en_buffer;

tqacc::CCSFastletRegistry& Fastlets() {
  return tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSFastletRegistry>();
}

// A heap buffer holding the bytes of values (count = their size).
template <typename V>
tqcore::CHeapBuffer Input(const std::vector<V>& values) {
  const uint64_t n = values.size() * sizeof(V);
  tqcore::CHeapBuffer buffer(n > 0 ? n : 1, 16);
  tqcore::CUnsafeBufferWriter writer(buffer);
  if (n > 0) (void)writer.writeBytesAt(0, reinterpret_cast<const unsigned char*>(values.data()), n);
  return buffer;
}
tqcore::CHeapBuffer Bytes(const std::string& bytes) {
  tqcore::CHeapBuffer buffer(bytes.size() > 0 ? bytes.size() : 1, 16);
  if (!bytes.empty())
    (void)tqcore::CUnsafeBufferWriter(buffer).writeBytesAt(0, reinterpret_cast<const unsigned char*>(bytes.data()),
                                                            bytes.size());
  return buffer;
}
// A positions buffer of that capacity, filled with 0xEE so that stale bytes show.
tqcore::CHeapBuffer Positions(uint64_t capacity) {
  tqcore::CHeapBuffer buffer(capacity, 16);
  tqcore::CUnsafeBufferWriter writer(buffer);
  std::memset(writer.unsafeBytePtrAt(0), 0xEE, capacity);
  writer.nopWrite(capacity);
  return buffer;
}
std::vector<uint64_t> Indices(const tqcore::CBuffer& positions) {
  std::vector<uint64_t> out(positions.countInBytes() / 8);
  if (!out.empty())
    std::memcpy(out.data(), tqcore::CUnsafeBufferReader(positions).unsafeBytePtrAt(0), out.size() * 8);
  return out;
}
// Every byte from the count to the capacity is zero.
bool TailIsZero(const tqcore::CBuffer& positions) {
  const unsigned char* p = tqcore::CUnsafeBufferReader(positions).unsafeBytePtrAt(0);
  for (uint64_t i = positions.countInBytes(); i < positions.capacityInBytes(); ++i)
    if (0 != p[i]) return false;
  return true;
}

class BufferEngine : public ::testing::Test {
 protected:
  void SetUp() override { tq_acc_plugin_init(); }
  void TearDown() override { tq_acc_plugin_teardown(); }
  template <typename T>
  FnBufferExtreme<T> op(const std::string& name) {
    TQ_TRACE_SCOPE("BufferEngine::op");
    return Fastlets().__fastlet<FnBufferExtreme<T>>(name, ___ct);
  }
  tqacc::CCSEngineLoader m_loader;
  static inline tqcore::CCoreTraceModule ___cm{"en_buffer_test", nullptr};
};

TEST_F(BufferEngine, RegistersTwentyOneOperationsAndRemovesThem) {
  const char* names[] = {
      TQ_FASTLET_BUFFER_DUMP,        TQ_FASTLET_BUFFER_MAX_REAL32, TQ_FASTLET_BUFFER_MAX_REAL64,
      TQ_FASTLET_BUFFER_MAX_GRAY8,   TQ_FASTLET_BUFFER_MAX_GRAY16, TQ_FASTLET_BUFFER_MAX_CPXF32,
      TQ_FASTLET_BUFFER_MAX_CPXF64,  TQ_FASTLET_BUFFER_MAX_CPXI16, TQ_FASTLET_BUFFER_MAX_CPXI32,
      TQ_FASTLET_BUFFER_MAX_CPXU16,  TQ_FASTLET_BUFFER_MAX_CPXU32, TQ_FASTLET_BUFFER_MIN_REAL32,
      TQ_FASTLET_BUFFER_MIN_REAL64,  TQ_FASTLET_BUFFER_MIN_GRAY8,  TQ_FASTLET_BUFFER_MIN_GRAY16,
      TQ_FASTLET_BUFFER_MIN_CPXF32,  TQ_FASTLET_BUFFER_MIN_CPXF64, TQ_FASTLET_BUFFER_MIN_CPXI16,
      TQ_FASTLET_BUFFER_MIN_CPXI32,  TQ_FASTLET_BUFFER_MIN_CPXU16, TQ_FASTLET_BUFFER_MIN_CPXU32};
  for (const char* name : names) EXPECT_TRUE(Fastlets().contains(name)) << name;
  tq_acc_plugin_init();  // names already there: nothing is added or reported
  tq_acc_plugin_teardown();
  for (const char* name : names) EXPECT_FALSE(Fastlets().contains(name)) << name;
  // A name another module holds stays with it; the rest are registered.
  auto other = Fastlets().fastletAdd<FnBufferExtreme<double>>(
      TQ_FASTLET_BUFFER_MAX_REAL64,
      FnBufferExtreme<double>([](const tqcore::CBuffer&, double& v, tqcore::CBuffer&) -> Result {
        v = 42;
        return true;
      }),
      "someone_else");
  ASSERT_FALSE(other.isError());
  tq_acc_plugin_init();
  double v = 0;
  tqcore::CHeapBuffer in = Input<double>({1}), pos = Positions(8);
  ASSERT_FALSE(op<double>(TQ_FASTLET_BUFFER_MAX_REAL64)(in, v, pos).isError());
  EXPECT_EQ(42, v);
  EXPECT_TRUE(Fastlets().contains(TQ_FASTLET_BUFFER_MIN_REAL64));
}

TEST_F(BufferEngine, RealExtremesWithTheirPositions) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  const struct {
    const char* what;
    const char* name;
    std::vector<double> values;
    uint64_t capacity;
    double value;
    std::vector<uint64_t> positions;
  } cases[] = {
      {"ties", TQ_FASTLET_BUFFER_MAX_REAL64, {1, 3, 2, 3}, 16, 3, {1, 3}},
      {"room for one", TQ_FASTLET_BUFFER_MAX_REAL64, {1, 3, 2, 3}, 8, 3, {1}},
      {"12 bytes take one", TQ_FASTLET_BUFFER_MAX_REAL64, {1, 3, 2, 3}, 12, 3, {1}},
      {"a later maximum drops earlier ties", TQ_FASTLET_BUFFER_MAX_REAL64, {2, 2, 5, 1, 5}, 64, 5, {2, 4}},
      {"minimum", TQ_FASTLET_BUFFER_MIN_REAL64, {4, -1, 7, -1}, 64, -1, {1, 3}},
      {"non-finite skipped", TQ_FASTLET_BUFFER_MAX_REAL64, {nan, 2, inf}, 64, 2, {1}},
      {"all non-finite: maximum", TQ_FASTLET_BUFFER_MAX_REAL64, {nan}, 64, -1.7976931348623157e308, {}},
      {"all non-finite: minimum", TQ_FASTLET_BUFFER_MIN_REAL64, {nan, -inf}, 64, 1.7976931348623157e308, {}},
      {"lowest double ties with the start", TQ_FASTLET_BUFFER_MAX_REAL64, {-1.7976931348623157e308}, 64,
       -1.7976931348623157e308, {0}},
  };
  for (const auto& c : cases) {
    tqcore::CHeapBuffer in = Input(c.values), pos = Positions(c.capacity);
    double value = 0;
    Result r = op<double>(c.name)(in, value, pos);
    ASSERT_FALSE(r.isError()) << c.what << ": " << r.error().messageOnly();
    EXPECT_EQ(c.value, value) << c.what;
    EXPECT_EQ(c.positions, Indices(pos)) << c.what;
    EXPECT_EQ(8 * c.positions.size(), pos.countInBytes()) << c.what;
    EXPECT_TRUE(TailIsZero(pos)) << c.what;
  }
}

TEST_F(BufferEngine, FloatAndIntegerElementTypes) {
  {  // real values compare with their sign
    tqcore::CHeapBuffer in = Input<float>({-5, -2}), pos = Positions(16);
    float v = 0;
    ASSERT_FALSE(op<float>(TQ_FASTLET_BUFFER_MAX_REAL32)(in, v, pos).isError());
    EXPECT_EQ(-2.0f, v);
    ASSERT_FALSE(op<float>(TQ_FASTLET_BUFFER_MIN_REAL32)(in, v, pos).isError());
    EXPECT_EQ(-5.0f, v);
    EXPECT_EQ(std::vector<uint64_t>{0}, Indices(pos));
  }
  {  // every element non-finite: the start converted to float overflows
    tqcore::CHeapBuffer in = Input<float>({std::numeric_limits<float>::quiet_NaN()}), pos = Positions(16);
    float v = 0;
    ASSERT_FALSE(op<float>(TQ_FASTLET_BUFFER_MAX_REAL32)(in, v, pos).isError());
    EXPECT_EQ(-std::numeric_limits<float>::infinity(), v);
    EXPECT_EQ(0u, pos.countInBytes());
  }
  {
    tqcore::CHeapBuffer in = Input<float>({3, 4, -5, 0, 0, 5, 1, 1}), pos = Positions(32);
    float v = 0;
    ASSERT_FALSE(op<float>(TQ_FASTLET_BUFFER_MAX_CPXF32)(in, v, pos).isError());
    EXPECT_EQ(5.0f, v);
    EXPECT_EQ((std::vector<uint64_t>{0, 1, 2}), Indices(pos));
    ASSERT_FALSE(op<float>(TQ_FASTLET_BUFFER_MIN_CPXF32)(in, v, pos).isError());
    EXPECT_EQ(1.4142135f, v);
    EXPECT_EQ(std::vector<uint64_t>{3}, Indices(pos));
  }
  {
    tqcore::CHeapBuffer in = Input<uint16_t>({65535, 65535}), pos = Positions(8);
    float v = 0;
    ASSERT_FALSE(op<float>(TQ_FASTLET_BUFFER_MAX_CPXU16)(in, v, pos).isError());
    EXPECT_EQ(92680.484375f, v);
  }
  {
    tqcore::CHeapBuffer in = Input<int16_t>({-32768, -32768}), pos = Positions(8);
    float v = 0;
    ASSERT_FALSE(op<float>(TQ_FASTLET_BUFFER_MAX_CPXI16)(in, v, pos).isError());
    EXPECT_EQ(46340.94921875f, v);
  }
  {
    tqcore::CHeapBuffer in = Input<uint8_t>({0, 255, 255}), pos = Positions(24);
    uint8_t v = 0;
    ASSERT_FALSE(op<uint8_t>(TQ_FASTLET_BUFFER_MAX_GRAY8)(in, v, pos).isError());
    EXPECT_EQ(255, v);
    EXPECT_EQ((std::vector<uint64_t>{1, 2}), Indices(pos));
  }
  {
    tqcore::CHeapBuffer in = Input<uint16_t>({9, 65535, 3, 3}), pos = Positions(24);
    uint16_t v = 0;
    ASSERT_FALSE(op<uint16_t>(TQ_FASTLET_BUFFER_MIN_GRAY16)(in, v, pos).isError());
    EXPECT_EQ(3, v);
    EXPECT_EQ((std::vector<uint64_t>{2, 3}), Indices(pos));
  }
}

TEST_F(BufferEngine, RefusalsLeaveTheValueAndZeroThePositions) {
  const std::string kROOM_MAX = "Error. The output buffer of maximum positions must contain at least 1 items capacity.";
  const std::string kROOM_MIN = "Error. The output buffer of minimum positions must contain at least 1 items capacity.";
  const std::string kEMPTY = "Error. The input buffer does't contain items.";
  const struct {
    const char* what;
    const char* name;
    std::string input;  // bytes
    int capacity;       // -1: NIL positions buffer
    std::string message;
  } cases[] = {
      {"empty input", TQ_FASTLET_BUFFER_MAX_REAL64, "", 16, kEMPTY},
      {"7 bytes of REAL64", TQ_FASTLET_BUFFER_MAX_REAL64, std::string(7, '\x01'), 16, kEMPTY},
      {"positions of 4 bytes", TQ_FASTLET_BUFFER_MAX_REAL64, std::string(8, '\0'), 4, kROOM_MAX},
      {"positions of 4 bytes, minimum", TQ_FASTLET_BUFFER_MIN_REAL64, std::string(8, '\0'), 4, kROOM_MIN},
      {"NIL positions", TQ_FASTLET_BUFFER_MAX_REAL64, std::string(8, '\0'), -1, kROOM_MAX},
  };
  for (const auto& c : cases) {
    tqcore::CHeapBuffer in = Bytes(c.input);
    if (c.input.empty()) tqcore::CUnsafeBufferWriter(in).clear();
    tqcore::CHeapBuffer pos = c.capacity < 0 ? tqcore::CHeapBuffer() : Positions(uint64_t(c.capacity));
    double value = 77;
    Result r = op<double>(c.name)(in, value, pos);
    ASSERT_TRUE(r.isError()) << c.what;
    EXPECT_EQ(c.message, r.error().messageOnly()) << c.what;
    EXPECT_EQ(77, value) << c.what;
    EXPECT_EQ(0u, pos.countInBytes()) << c.what;
    if (c.capacity > 0) {
      EXPECT_TRUE(TailIsZero(pos)) << c.what;
    }
  }
  // A NIL input and 9 bytes (one element, one ignored).
  tqcore::CHeapBuffer nil, pos = Positions(8);
  double value = 0;
  Result r = op<double>(TQ_FASTLET_BUFFER_MAX_REAL64)(nil, value, pos);
  ASSERT_TRUE(r.isError());
  EXPECT_EQ(kEMPTY, r.error().messageOnly());
  std::string nine(9, '\0');
  const double two = 2;
  std::memcpy(nine.data(), &two, 8);
  tqcore::CHeapBuffer in = Bytes(nine);
  ASSERT_FALSE(op<double>(TQ_FASTLET_BUFFER_MAX_REAL64)(in, value, pos).isError());
  EXPECT_EQ(2, value);
}

// A console that keeps what it is given.
class CCapture : public tqcore::CConsole {
 public:
  void out(const char* text) override { o += text; }
  void err(const char* text) override { e += text; }
  void flushOut() override {}
  void flushErr() override {}
  std::string o, e;
};

TEST_F(BufferEngine, DumpPrintsTwoFixedLines) {
  TQ_TRACE_SCOPE("BufferEngine::DumpPrintsTwoFixedLines");
  auto dump = Fastlets().__fastlet<FnBufferDump>(TQ_FASTLET_BUFFER_DUMP, ___ct);
  const std::string lines = "DUMP_BUFFER\n\tNot implemented yet!!!\n";
  const struct {
    const char* what;
    int dump, consoleErr;  // -1: absent
    std::string err, out;
  } cases[] = {
      {"defaults", -1, -1, lines, ""},
      {"dump false", 0, -1, "", ""},
      {"output sink", 1, 0, "", lines},
      {"error sink", 1, 1, lines, ""},
  };
  for (const auto& c : cases) {
    tqcore::CProperties pro;
    if (c.dump >= 0) {
      ASSERT_FALSE(tqcore::PSet<bool>(pro, "dump", c.dump == 1).isError());
    }
    if (c.consoleErr >= 0) {
      ASSERT_FALSE(tqcore::PSet<bool>(pro, "consoleErr", c.consoleErr == 1).isError());
    }
    CCapture capture;
    tqcore::CConsole::RegisterConsole(&capture);
    tqcore::CHeapBuffer any(8, 16);
    dump(any, pro);
    tqcore::CConsole::ResetConsole();
    EXPECT_EQ(c.err, capture.e) << c.what;
    EXPECT_EQ(c.out, capture.o) << c.what;
  }
}

// Random buffers of every element type (a few non-finite floats, ties forced by a small value
// range) against numpy's max/min of the moduli and numpy.flatnonzero.
TEST_F(BufferEngine, RandomBuffersOfEveryTypeAgreeWithNumpy) {
  const struct {
    const char* word;
    const char* dtype;  // numpy dtype of one component
    int parts;
    int size;  // bytes of one component
    bool floating;
  } types[] = {{"REAL32", "float32", 1, 4, true},  {"REAL64", "float64", 1, 8, true},
               {"GRAY8", "uint8", 1, 1, false},    {"GRAY16", "uint16", 1, 2, false},
               {"CPXF32", "float32", 2, 4, true},  {"CPXF64", "float64", 2, 8, true},
               {"CPXI16", "int16", 2, 2, false},   {"CPXI32", "int32", 2, 4, false},
               {"CPXU16", "uint16", 2, 2, false},  {"CPXU32", "uint32", 2, 4, false}};
  const std::string dir = tqtest::TempDir();
  std::mt19937_64 rng(46);
  constexpr uint64_t kN = 20000;
  constexpr uint64_t kROOM = 5;
  std::ostringstream script;
  script << "import numpy as np\n";
  std::vector<std::string> rows;
  for (const auto& t : types) {
    std::string bytes(kN * t.parts * t.size, '\0');
    for (uint64_t i = 0; i < kN * t.parts; ++i) {
      const int64_t small = int64_t(rng() % 61) - 30;  // few distinct values: ties
      char* p = bytes.data() + i * t.size;
      if (t.floating) {
        const uint64_t pick = rng() % 1000;
        double v = double(small) * 0.5;
        if (pick == 0) v = std::numeric_limits<double>::quiet_NaN();
        if (pick == 1) v = std::numeric_limits<double>::infinity();
        if (pick == 2) v = -std::numeric_limits<double>::infinity();
        if (t.size == 4) {
          const float f = float(v);
          std::memcpy(p, &f, 4);
        } else {
          std::memcpy(p, &v, 8);
        }
      } else {
        // The components' whole range now and then, so that integer moduli are exercised.
        const uint64_t raw = (rng() % 7 == 0) ? rng() : uint64_t(small);
        std::memcpy(p, &raw, size_t(t.size));
      }
    }
    tqtest::WriteFile(dir + "/" + t.word + ".bin", bytes);
    script << "a=np.fromfile('" << dir << "/" << t.word << ".bin',dtype=np." << t.dtype << ")"
           << (t.parts == 2 ? ".reshape(-1,2)" : ".reshape(-1,1)") << ".astype(np.float64)\n"
           << "ok=np.all(np.isfinite(a),axis=1)\n"
           << "m=np.sqrt(np.sum(a*a,axis=1)) if a.shape[1]==2 else a[:,0]\n"
           << "for e in (m[ok].max(), m[ok].min()):\n"
           << "  p=np.flatnonzero(ok & (m==e))[:" << kROOM << "]\n"
           << "  v=float(np.float32(e)) if '" << t.word << "' not in ('REAL64','CPXF64','GRAY8','GRAY16') else float(e)\n"
           << "  print('" << t.word << "', repr(v), ' '.join(str(int(x)) for x in p))\n";
  }
  auto run = tqtest::RunProcess({"/usr/bin/python3", "-c", script.str()});
  ASSERT_EQ(0, run.exitCode) << run.err;
  std::istringstream lines(run.out);
  for (const auto& t : types) {
    tqcore::CHeapBuffer in = Bytes(tqtest::ReadFile(dir + "/" + t.word + ".bin"));
    for (const char* dir2 : {"MAX", "MIN"}) {
      std::string line;
      ASSERT_TRUE(std::getline(lines, line));
      std::istringstream fields(line);
      std::string word, value;
      fields >> word >> value;
      ASSERT_EQ(t.word, word);
      std::vector<uint64_t> expected;
      for (uint64_t p; fields >> p;) expected.push_back(p);
      const std::string name = std::string("BUFFER::") + dir2 + "_" + t.word;
      tqcore::CHeapBuffer pos = Positions(kROOM * 8);
      double got = 0;
      Result r(true);
      if (std::string(t.word) == "GRAY8") {
        uint8_t v = 0;
        r = op<uint8_t>(name)(in, v, pos);
        got = v;
      } else if (std::string(t.word) == "GRAY16") {
        uint16_t v = 0;
        r = op<uint16_t>(name)(in, v, pos);
        got = v;
      } else if (std::string(t.word) == "REAL64" || std::string(t.word) == "CPXF64") {
        r = op<double>(name)(in, got, pos);
      } else {
        float v = 0;
        r = op<float>(name)(in, v, pos);
        got = v;
      }
      ASSERT_FALSE(r.isError()) << name;
      EXPECT_EQ(std::stod(value), got) << name;
      EXPECT_EQ(expected, Indices(pos)) << name;
    }
  }
}

}  // namespace
