#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core_buffer.h"
#include "core_buffer_heap.h"
#include "core_buffer_reader.h"
#include "core_buffer_writer.h"
#include "core_trace.h"
#include "tq_test.h"

TQ_TRACE_MODULE("core_buffer_io_test");

namespace {

using tqcore::CBuffer;
using tqcore::CBufferReader;
using tqcore::CBufferWriter;
using tqcore::CExpected;

// A heap buffer of the given capacity holding count bytes 0, 1, 2, ...
struct Filled {
  Filled(uint64_t capacity, uint64_t count) : buf(capacity, 0) {
    std::vector<unsigned char> bytes(count);
    for (uint64_t i = 0; i < count; ++i) bytes[i] = static_cast<unsigned char>(i);
    if (count) CBufferWriter(buf).append(bytes.data(), count);
  }
  tqcore::CHeapBuffer buf;
};

TEST(CBufferReaderWriter, EdgeCases) {
  unsigned char out[64] = {};
  struct Case {
    const char* name;
    std::function<CExpected<uint64_t>()> call;
    uint64_t value;           // expected result when message is empty
    const char* message;      // expected error text
    uint64_t countAfter;      // the written buffer's count afterwards (UINT64_MAX: not checked)
  };
  Filled r16(16, 4), r16empty(16, 0), r1000(1000, 1000), r64(64, 30);
  Filled w8(8, 0), w8full(8, 8), w200(200, 0), w200full(200, 200), w10(16, 10), wIn(8, 0);
  CBuffer* written = nullptr;
  CBufferReader unbound;
  CBufferWriter unboundW;
  const Case cases[] = {
      {"read part of the content", [&] { return CBufferReader(r16.buf).readBytesAt(2, out, 10); }, 2, "", 0},
      {"read at the count", [&] { return CBufferReader(r16.buf).readBytesAt(4, out, 1); }, 0,
       "Request outside content size", 0},
      {"read at the capacity", [&] { return CBufferReader(r16.buf).readBytesAt(16, out, 1); }, 0,
       "Request outside boundaries", 0},
      {"read from empty", [&] { return CBufferReader(r16empty.buf).readBytesAt(5, out, 1); }, 0, "Buffer is empty", 0},
      {"read unbound", [&] { return unbound.readBytesAt(0, out, 1); }, 0, "Internal buffer pointer is NULL", 0},
      {"read to null", [&] { return CBufferReader(r16.buf).readBytesAt(0, nullptr, 1); }, 0,
       "Output buffer pointer is NULL", 0},
      {"read 0 bytes", [&] { return CBufferReader(r16.buf).readBytesAt(0, out, 0); }, 0, "Output buffer size is 0", 0},
      {"read into writer", [&] { written = &w8.buf; CBufferWriter w(w8.buf); return CBufferReader(r16.buf).readBytesAt(1, 10, w); },
       3, "", 3},
      {"read into writer beyond capacity",
       [&] { CBufferWriter w(w8.buf); return CBufferReader(r16.buf).readBytesAt(16, 1, w); }, 0,
       "Request outsize boundaries", 0},
      {"read into writer beyond capacity, progress form",
       [&] { CBufferWriter w(w8.buf); return CBufferReader(r16.buf).readBytesAt(16, 1, w, tqcore::ProgressFn()); }, 0,
       "Request outside boundaries", 0},
      {"read 0 bytes into writer", [&] { CBufferWriter w(w8.buf); return CBufferReader(r16.buf).readBytesAt(0, 0, w); },
       0, "Request to read 0 bytes", 0},
      {"read into NIL writer", [&] { CBufferWriter w; return CBufferReader(r16.buf).readBytesAt(0, 1, w); }, 0,
       "NIL writer", 0},
      {"write clamped at the capacity", [&] { written = &w8.buf; return CBufferWriter(w8.buf).writeBytesAt(6, "abcde", 5); },
       2, "", 8},
      {"write at the capacity", [&] { return CBufferWriter(w8.buf).writeBytesAt(8, "a", 1); }, 0,
       "Request outside boundaries", 0},
      {"write inside the content shortens it",
       [&] { written = &w10.buf; return CBufferWriter(w10.buf).writeBytesAt(0, "ab", 2); }, 2, "", 2},
      {"write unbound", [&] { return unboundW.writeBytesAt(0, "a", 1); }, 0, "Internal buffer pointer is NULL", 0},
      {"write NIL", [&] { CBuffer nil; return CBufferWriter(nil).writeBytesAt(0, "a", 1); }, 0, "Bound buffer is NIL", 0},
      {"write null", [&] { return CBufferWriter(w8.buf).writeBytesAt(0, static_cast<const char*>(nullptr), 1); }, 0,
       "Input buffer pointer is NULL", 0},
      {"write 0 bytes", [&] { return CBufferWriter(w8.buf).writeBytesAt(0, "a", 0); }, 0, "Request to write 0 bytes", 0},
      {"C string with its zero byte", [&] { written = &wIn.buf; return CBufferWriter(wIn.buf).writeCStringAt(0, "abc"); },
       4, "", 4},
      {"appendCString without the zero byte", [&] { written = &wIn.buf; return CBufferWriter(wIn.buf).appendCString("abc"); },
       3, "", 7},
      {"copy part of a large reader",
       [&] { written = &w200.buf; CBufferReader r(r1000.buf); return CBufferWriter(w200.buf).writeBytesAt(0, 100, r); }, 100,
       "", 100},
      {"copy from a short reader",
       [&] { written = &w200.buf; CBufferReader r(r64.buf); return CBufferWriter(w200.buf).writeBytesAt(0, 100, r); }, 0,
       "Request outside content size", 30},
      {"copy more than the writer holds returns what was written",
       [&] { written = &w200.buf; CBufferReader r(r1000.buf); return CBufferWriter(w200.buf).writeBytesAt(150, 300, r); },
       50, "", 200},
      {"copy into a full writer",
       [&] { CBufferReader r(r1000.buf); return CBufferWriter(w200full.buf).writeBytesAt(0, 10, r); }, 0, "Buffer is full",
       0},
      {"copy at the capacity",
       [&] { CBufferReader r(r1000.buf); return CBufferWriter(w200.buf).writeBytesAt(200, 10, r); }, 0, "Buffer overflow",
       0},
      {"copy 0 bytes", [&] { CBufferReader r(r1000.buf); return CBufferWriter(w200.buf).writeBytesAt(0, 0, r); }, 0,
       "Request to read 0 bytes", 0},
      {"copy from NIL reader", [&] { CBufferReader r; return CBufferWriter(w200.buf).writeBytesAt(0, 1, r); }, 0,
       "NIL reader", 0},
      {"flush", [&] { written = &w8full.buf; return CBufferWriter(w8full.buf).flush(); }, 0, "", 8},
      {"pointer at the count",
       [&]() -> CExpected<uint64_t> {
         auto exp = tqcore::CUnsafeBufferReader(r16.buf).charPtrAt(4);
         if (exp.isError()) return exp.error();
         return uint64_t(0);
       },
       0, "Request outside content size", 0},
      {"pointer at the capacity",
       [&]() -> CExpected<uint64_t> {
         auto exp = tqcore::CUnsafeBufferReader(r16.buf).charPtrAt(16);
         if (exp.isError()) return exp.error();
         return uint64_t(0);
       },
       0, "Buffer overflow", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    written = nullptr;
    CExpected<uint64_t> exp = c.call();
    if (*c.message) {
      ASSERT_TRUE(exp.isError());
      EXPECT_STREQ(c.message, exp.error().messageOnly());
    } else {
      ASSERT_FALSE(exp.isError()) << exp.error().message();
      EXPECT_EQ(c.value, exp.get());
    }
    if (written) {
      EXPECT_EQ(c.countAfter, written->countInBytes());
    }
  }
  // The copy from the short reader wrote the 30 bytes it had.
  EXPECT_EQ(29, static_cast<const unsigned char*>(tqcore::CUnsafeBufferReader(w200.buf).unsafeBytePtrAt(29))[0]);
}

TEST(CBufferReaderWriter, AppendNeverWritesPart) {
  Filled w6(6, 5);
  CBufferWriter w(w6.buf);
  try {
    w.append("xyz", 3);
    ADD_FAILURE() << "no report";
  } catch (const tqtest::CReportException& e) {
    EXPECT_EQ("exp.isError()", e.report.condition);
    EXPECT_NE(std::string::npos, e.report.message.find(",E=Request outside boundaries")) << e.report.message;
  }
  EXPECT_EQ(5u, w6.buf.countInBytes());  // nothing of the three bytes was written
  w.append("x", 1);
  EXPECT_EQ(6u, w6.buf.countInBytes());

  Filled small(64, 0), source(100, 100);
  CBufferReader r(source.buf);
  CBufferWriter ws(small.buf);
  EXPECT_ANY_THROW(ws.append(r));
  EXPECT_EQ("exp.isError()", tqtest::Reports().back().condition);
  EXPECT_EQ(0u, small.buf.countInBytes());
}

TEST(CBufferReaderWriter, CountAndPointerOperations) {
  Filled b(8, 5);
  CBufferWriter w(b.buf);
  w.nopWrite(8);
  EXPECT_EQ(8u, b.buf.countInBytes());  // absolute, not 5 + 8
  EXPECT_REPORT_COND(w.nopWrite(9), "Buffer overflow", "szCount > capacityInBytes()");
  EXPECT_REPORT_COND(w.nopWrite(0), "Request to write 0 bytes", "0 == szCount");
  w.zeroize();
  EXPECT_EQ(8u, b.buf.countInBytes());
  EXPECT_EQ(0, tqcore::CUnsafeBufferReader(b.buf).unsafeBytePtrAt(4)[0]);
  w.clear();
  EXPECT_EQ(0u, b.buf.countInBytes());
  CBufferWriter unbound;
  EXPECT_REPORT_COND(unbound.clear(), "Internal buffer pointer is NULL", "nullptr == m_pBuf");
  EXPECT_REPORT_COND(unbound.zeroize(), "Could not zeroize buffer", "expAddr.isError()");

  tqcore::CUnsafeBufferWriter u(b.buf);
  EXPECT_EQ(nullptr, u.unsafeBytePtrAt(8));
  EXPECT_NE(nullptr, u.unsafeBytePtrAt(7));  // count 0 does not matter
  EXPECT_EQ(nullptr, tqcore::CUnsafeBufferReader(b.buf).unsafeCStringAt(8));
  EXPECT_FALSE(u.charPtrAt(7).isError());

  tqcore::CHeapBuffer text(64, 0);
  CBufferWriter(text).appendText("%s=%d;", "a", 42).appendText("%03u", 7u);
  EXPECT_EQ(std::string("a=42;007"), std::string(tqcore::CUnsafeBufferReader(text).unsafeCStringAt(0), text.countInBytes()));

  CBuffer nil;
  EXPECT_REPORT_COND(CBufferReader{nil}, "Cannot read from NIL buffer", "b.isNIL()");
  CBufferReader unboundR;
  EXPECT_REPORT_COND(unboundR.buffer(), "Returning a NULL buffer is not allowed", "nullptr == m_pBuf");
  EXPECT_EQ(0u, unboundR.capacityInBytes());
  EXPECT_TRUE(unboundR.isNIL());
}

TEST(CBufferReaderWriter, ProgressOfAChunkedCopy) {
  Filled source(1300, 1300), target(2000, 0);
  CBufferReader r(source.buf);
  std::vector<std::pair<uint64_t, uint64_t>> calls;
  CBufferWriter(target.buf).append(1300, r, [&](const tqcore::CProgressInfo& info) {
    calls.emplace_back(info.uProgressCur, info.uProgressTotal);
    return true;
  });
  const std::vector<std::pair<uint64_t, uint64_t>> expected = {{512, 1300}, {1024, 1300}, {1300, 1300}};
  EXPECT_EQ(expected, calls);
  EXPECT_EQ(1300u, target.buf.countInBytes());
  EXPECT_EQ(source.buf.crc32(0), target.buf.crc32(0));
}

}  // namespace
