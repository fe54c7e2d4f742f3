// Damaged property streams: every cut and every changed byte of a valid stream that holds a
// value of each core type must end in an error value or in values whose typed reads report
// their faults, never in a bug report or a read outside the data (run under ASan as well).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core_buffer.h"
#include "core_buffer_reader.h"
#include "core_properties.h"
#include "core_property_io.h"
#include "core_service_serdes_properties.h"
#include "support/core_console_capture.h"
#include "tq_test.h"

using namespace tqcore;

namespace {

void ReadEveryKey(const CProperties& set, int depth, size_t& faults);

template <typename T>
T Read(const CProperties& set, const std::string& key, size_t& faults) {
  return PGet<T>(set, key, T{}, [&faults](const std::string&, const CError&) { ++faults; });
}

// Reads every value with the getter of its stored type and as text; nested sets recursively.
void ReadEveryKey(const CProperties& set, int depth, size_t& faults) {
  ASSERT_LT(depth, 8);
  std::vector<std::pair<std::string, uint32_t>> keys;
  set.keys(keys);
  for (const auto& [key, tid] : keys) {
    (void)set.stringOf(key, 0);
    switch (tid) {
      case 1: Read<bool>(set, key, faults); break;
      case 2: Read<uint64_t>(set, key, faults); break;
      case 3: Read<int64_t>(set, key, faults); break;
      case 4: Read<uint32_t>(set, key, faults); break;
      case 5: Read<int32_t>(set, key, faults); break;
      case 6: Read<uint16_t>(set, key, faults); break;
      case 7: Read<int16_t>(set, key, faults); break;
      case 8: Read<uint8_t>(set, key, faults); break;
      case 9: Read<int8_t>(set, key, faults); break;
      case 10: Read<float>(set, key, faults); break;
      case 11: Read<double>(set, key, faults); break;
      case 12: Read<std::string>(set, key, faults); break;
      case 13: ReadEveryKey(Read<CProperties>(set, key, faults), depth + 1, faults); break;
      case 15: {
        // The view must lie inside the stored block: copy every byte out of it.
        CBuffer b = Read<CBuffer>(set, key, faults);
        std::vector<unsigned char> bytes(b.countInBytes());
        if (!bytes.empty()) (void)CBufferReader(b).readBytesAt(0, bytes.data(), bytes.size()).get();
        break;
      }
      case 17: Read<std::vector<uint64_t>>(set, key, faults); break;
      case 18: Read<std::vector<int64_t>>(set, key, faults); break;
      case 19: Read<std::vector<uint32_t>>(set, key, faults); break;
      case 20: Read<std::vector<int32_t>>(set, key, faults); break;
      case 21: Read<std::vector<uint16_t>>(set, key, faults); break;
      case 22: Read<std::vector<int16_t>>(set, key, faults); break;
      case 23: Read<std::vector<uint8_t>>(set, key, faults); break;
      case 24: Read<std::vector<int8_t>>(set, key, faults); break;
      case 25: Read<std::vector<float>>(set, key, faults); break;
      case 26: Read<std::vector<double>>(set, key, faults); break;
      case 27: Read<std::vector<std::string>>(set, key, faults); break;
      case 28:
        for (const auto& s : Read<std::vector<CProperties>>(set, key, faults)) ReadEveryKey(s, depth + 1, faults);
        break;
      default: break;
    }
  }
}

// One value of every core type that has a memory form, nested sets and lists of sets included.
CProperties EveryType() {
  CProperties inner;
  PSet<int32_t>(inner, "x", 1);
  PSet<std::vector<std::string>>(inner, "names", {"a", "bc"});
  static const unsigned char raw[5] = {1, 2, 3, 4, 5};
  CProperties p;
  PSet<bool>(p, "b", true);
  PSet<uint64_t>(p, "u64", 1ull << 40);
  PSet<int64_t>(p, "i64", -7);
  PSet<uint32_t>(p, "u32", 70000);
  PSet<int32_t>(p, "i32", -70000);
  PSet<uint16_t>(p, "u16", 600);
  PSet<int16_t>(p, "i16", -600);
  PSet<uint8_t>(p, "u8", 200);
  PSet<int8_t>(p, "i8", -3);
  PSet<float>(p, "f32", 1.5f);
  PSet<double>(p, "f64", -2.25);
  PSet<std::string>(p, "s", "hello");
  PSet<CBuffer>(p, "buf", CBuffer::AssumeInside(raw, 5, 5));
  PSet<CProperties>(p, "nested", inner);
  PSet<std::vector<uint64_t>>(p, "vu64", {1, 2});
  PSet<std::vector<int64_t>>(p, "vi64", {-1, 2});
  PSet<std::vector<uint32_t>>(p, "vu32", {3, 4});
  PSet<std::vector<int32_t>>(p, "vi32", {-3, 4});
  PSet<std::vector<uint16_t>>(p, "vu16", {5, 6});
  PSet<std::vector<int16_t>>(p, "vi16", {-5, 6});
  PSet<std::vector<uint8_t>>(p, "vu8", {7, 8});
  PSet<std::vector<int8_t>>(p, "vi8", {-7, 8});
  PSet<std::vector<float>>(p, "vf32", {0.5f, 1.0f});
  PSet<std::vector<double>>(p, "vf64", {0.25, 1e300});
  PSet<std::vector<std::string>>(p, "vs", {"x", "", "yz"});
  PSet<std::vector<CProperties>>(p, "vp", {inner, inner});
  return p;
}

std::vector<unsigned char> StreamOf(const CProperties& p) {
  auto n = detail::PropertyStreamSize(p);
  std::vector<unsigned char> bytes(n.get());
  EXPECT_EQ(bytes.size(), detail::PropertyStreamWrite(p, bytes.data(), bytes.size()).get());
  return bytes;
}

// What the loader accepted must save and load again to the same set: a saved stream is
// either refused at saving (an empty key) or read back whole. Counts the round trips made.
void ExpectRoundTrip(const CProperties& loaded, size_t& roundTrips) {
  auto n = detail::PropertyStreamSize(loaded);
  if (n.isError()) {
    EXPECT_NE('\0', n.error().messageOnly()[0]);
    return;
  }
  std::vector<unsigned char> first(n.get());
  ASSERT_EQ(first.size(), detail::PropertyStreamWrite(loaded, first.data(), first.size()).get());
  CProperties again;
  auto r = detail::PropertyStreamRead(again, first.data(), first.size());
  ASSERT_FALSE(r.isError()) << r.error().messageOnly();
  EXPECT_EQ(loaded.keyCount(), again.keyCount());
  EXPECT_EQ(first, StreamOf(again));
  ++roundTrips;
}

}  // namespace

TEST(PropertyStreamDamage, ValidStreamOfEveryTypeReadsBackWhole) {
  const CProperties p = EveryType();
  const std::vector<unsigned char> bytes = StreamOf(p);
  CProperties back;
  ASSERT_EQ(bytes.size(), detail::PropertyStreamRead(back, bytes.data(), bytes.size()).get());
  EXPECT_EQ(p.keyCount(), back.keyCount());
  size_t faults = 0;
  ReadEveryKey(back, 0, faults);
  EXPECT_EQ(0u, faults);
  EXPECT_EQ(bytes, StreamOf(back));
}

TEST(PropertyStreamDamage, EveryCutIsNotEnoughData) {
  tqtest::CCapturingConsole console;  // damaged list elements are noted there
  const std::vector<unsigned char> bytes = StreamOf(EveryType());
  CCSSerDesProperties serdes;
  const std::string path = tqtest::TempDir() + "/cut.rtqp";
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    SCOPED_TRACE("cut at " + std::to_string(cut) + " of " + std::to_string(bytes.size()));
    // Exactly cut bytes on the heap: a read past them is caught by AddressSanitizer.
    const std::vector<unsigned char> d(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
    try {
      CProperties out;
      auto r = detail::PropertyStreamRead(out, d.data(), d.size());
      ASSERT_TRUE(r.isError());
      EXPECT_STREQ("Not enough data", r.error().messageOnly());
      size_t faults = 0;
      ReadEveryKey(out, 0, faults);  // what was read before the cut stays readable
      EXPECT_EQ(0u, faults);

      if (cut > 0) {
        CProperties viaReader;
        CBuffer view = CBuffer::AssumeInside(d.data(), d.size(), d.size());
        CBufferReader reader(view);
        auto rr = serdes.load(viaReader, reader);
        ASSERT_TRUE(rr.isError());
        EXPECT_STREQ("Not enough data", rr.error().messageOnly());
      }

      // The file path shares the reader above; a sample of cuts keeps the test fast.
      if (cut % 37 != 0 && cut + 2 < bytes.size()) continue;
      tqtest::WriteFile(path, std::string(d.begin(), d.end()));
      CProperties viaFile;
      auto rf = serdes.load(path.c_str(), viaFile);
      ASSERT_TRUE(rf.isError());
      EXPECT_STREQ("Not enough data", rf.error().messageOnly());
    } catch (const tqtest::CReportException& e) {
      ADD_FAILURE() << "report instead of an error: " << e.what();
    }
  }
}

TEST(PropertyStreamDamage, EveryChangedByteIsAnErrorOrReportedByTheGetters) {
  tqtest::CCapturingConsole console;  // damaged list elements are noted there
  const std::vector<unsigned char> bytes = StreamOf(EveryType());
  size_t loaded = 0, refused = 0, getterFaults = 0, roundTrips = 0;
  for (const unsigned char mask : {0xFFu, 0x01u, 0x80u}) {
    for (size_t at = 0; at < bytes.size(); ++at) {
      SCOPED_TRACE("byte " + std::to_string(at) + " xor " + std::to_string(mask));
      std::vector<unsigned char> d = bytes;
      d[at] ^= mask;
      try {
        CProperties out;
        auto r = detail::PropertyStreamRead(out, d.data(), d.size());
        if (r.isError()) {
          ++refused;
          EXPECT_NE('\0', r.error().messageOnly()[0]);
        } else {
          ++loaded;
          EXPECT_LE(r.get(), d.size());
          ExpectRoundTrip(out, roundTrips);
        }
        ReadEveryKey(out, 0, getterFaults);
      } catch (const tqtest::CReportException& e) {
        ADD_FAILURE() << "report instead of an error: " << e.what();
      }
    }
  }
  // Both outcomes occur: damaged descriptors are refused, damaged values reach the getters.
  EXPECT_GT(refused, 0u);
  EXPECT_GT(loaded, 0u);
  EXPECT_GT(getterFaults, 0u);
  EXPECT_GT(roundTrips, 0u);
}
