#include <cstdint>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core_bistream.h"
#include "support/core_console_capture.h"
#include "tq_test.h"

namespace {

using tqcore::BitStreamReader;
using tqcore::BitStreamWriter;

std::vector<uint8_t> BytesOf(const uint32_t* p, size_t n) {
  std::vector<uint8_t> out(n);
  std::memcpy(out.data(), p, n);
  return out;
}

TEST(BitStreamWriter, ThreeBitsFlushedAndSwapped) {
  uint32_t buf[4];
  tqcore::BitStreamWriterContext bs;
  BitStreamWriter::Init(&bs, buf, sizeof(buf));
  BitStreamWriter::PutKBit(&bs, 3, 5);
  BitStreamWriter::Flush(&bs);
  EXPECT_EQ(16u, bs.uBitsWritten);
  EXPECT_EQ(0xA000u, buf[0]);
  BitStreamWriter::SwapBytes(&bs);
  EXPECT_EQ((std::vector<uint8_t>{0xA0, 0x00, 0x00, 0x00}), BytesOf(buf, 4));
}

TEST(BitStreamWriter, FreshWriterFlushesSixteenZeroBits) {
  uint32_t buf[2];
  tqcore::BitStreamWriterContext bs;
  BitStreamWriter::Init(&bs, buf, sizeof(buf));
  BitStreamWriter::Flush(&bs);
  EXPECT_EQ(16u, bs.uBitsWritten);
}

TEST(BitStreamWriter, ThirtyThirdBitStartsTheSecondWord) {
  uint32_t buf[4];
  tqcore::BitStreamWriterContext bs;
  BitStreamWriter::Init(&bs, buf, sizeof(buf));
  const uint32_t pattern = 0xC0FFEE11u;
  for (int i = 31; i >= 0; --i) BitStreamWriter::Put1Bit(&bs, (pattern >> i) & 1u);
  EXPECT_EQ(0u, bs.uBitsFree);
  EXPECT_EQ(buf, bs.pBits);  // a complete word stays current until the next put
  BitStreamWriter::Put1Bit(&bs, 1);
  EXPECT_EQ(pattern, buf[0]);
  EXPECT_EQ(1u, buf[1]);
  EXPECT_EQ(33u, bs.uBitsWritten);
}

TEST(BitStreamWriter, PutThatDoesNotFitSetsOverflow) {
  uint32_t buf[1];
  tqcore::BitStreamWriterContext bs;
  BitStreamWriter::Init(&bs, buf, sizeof(buf));
  BitStreamWriter::PutKBit(&bs, 24, 0xABCDEF);
  BitStreamWriter::PutKBit(&bs, 9, 0x1FF);
  EXPECT_EQ(1, bs.iOverflow);
  EXPECT_EQ(24u, bs.uBitsWritten);
  EXPECT_EQ(0xABCDEFu, buf[0]);
  BitStreamWriter::PutByte(&bs, 0x5A);  // fits exactly
  EXPECT_EQ(32u, bs.uBitsWritten);
  EXPECT_EQ(0xABCDEF5Au, buf[0]);
  EXPECT_EQ(1, bs.iOverflow);
  BitStreamWriter::Clear(&bs);
  EXPECT_EQ(0, bs.iOverflow);
  EXPECT_EQ(0u, buf[0]);
}

TEST(BitStreamWriter, PartialTrailingWordIsNeverWritten) {
  uint32_t buf[3] = {0, 0, 0x12345678u};
  tqcore::BitStreamWriterContext bs;
  BitStreamWriter::Init(&bs, buf, 6);  // one whole word and two bytes
  BitStreamWriter::PutKBit(&bs, 16, 0xFFFF);
  BitStreamWriter::PutKBit(&bs, 16, 0xFFFF);
  BitStreamWriter::Put1Bit(&bs, 1);
  EXPECT_EQ(1, bs.iOverflow);
  EXPECT_EQ(0xFFFFFFFFu, buf[0]);
  EXPECT_EQ(0u, buf[1]);
  EXPECT_EQ(0x12345678u, buf[2]);
}

TEST(BitStreamWriter, RepeatStraddlesWordsBitByBit) {
  uint32_t buf[2];
  tqcore::BitStreamWriterContext bs;
  BitStreamWriter::Init(&bs, buf, sizeof(buf));
  BitStreamWriter::PutKBit(&bs, 27, 0x2AAAAAA);
  BitStreamWriter::Repeat(&bs, 12, 1);
  EXPECT_EQ((0x2AAAAAAu << 5) | 0x1Fu, buf[0]);
  EXPECT_EQ(0x7Fu, buf[1]);
  EXPECT_EQ(39u, bs.uBitsWritten);
  BitStreamWriter::Repeat(&bs, 30, 0);  // 25 bits of room left: refused whole
  EXPECT_EQ(1, bs.iOverflow);
  EXPECT_EQ(39u, bs.uBitsWritten);
}

TEST(BitStreamWriter, SwapFlagReversesCompleteWords) {
  uint32_t buf[2];
  tqcore::BitStreamWriterContext bs;
  BitStreamWriter::Init(&bs, buf, sizeof(buf));
  bs.uFlags = 1;
  BitStreamWriter::PutKBit(&bs, 16, 0x1234);
  BitStreamWriter::Put16BitBE(&bs, 0x5678);
  BitStreamWriter::Put1Bit(&bs, 1);
  EXPECT_EQ((std::vector<uint8_t>{0x12, 0x34, 0x56, 0x78}), BytesOf(buf, 4));
}

TEST(BitStreamWriter, SwapWithoutFlushIsABugReport) {
  uint32_t buf[4];
  tqcore::BitStreamWriterContext bs;
  BitStreamWriter::Init(&bs, buf, sizeof(buf));
  BitStreamWriter::PutKBit(&bs, 20, 1);
  BitStreamWriter::PutKBit(&bs, 20, 1);
  EXPECT_REPORT(BitStreamWriter::SwapBytes(&bs), "Sanity check failed (does code use Flush() ?)");
  EXPECT_REPORT(BitStreamWriter::PutKBit(&bs, 32, 0), "Sanity check failure");
  EXPECT_REPORT(BitStreamWriter::Init(nullptr, buf, 4), "Context pointer is NULL");
  EXPECT_REPORT(BitStreamWriter::Put1Bit(nullptr, 1), "Context pointer is NULL");
  EXPECT_REPORT(BitStreamWriter::Flush(nullptr), "Context pointer is NULL");
}

// Random fields written, flushed and swapped: python3 reads the bytes as one big-endian bit
// sequence and cuts it at the same widths.
TEST(BitStreamWriter, RandomFieldsReadBackByPython) {
  constexpr int kFields = 10000;
  std::mt19937 rng(1234);
  std::vector<uint32_t> widths, values;
  uint64_t totalBits = 0;
  for (int i = 0; i < kFields; ++i) {
    const uint32_t w = 1 + rng() % 31;
    widths.push_back(w);
    values.push_back(rng() & ((1u << w) - 1u));
    totalBits += w;
  }
  std::vector<uint32_t> buf((totalBits + 16) / 32 + 1);
  tqcore::BitStreamWriterContext bs;
  BitStreamWriter::Init(&bs, buf.data(), static_cast<uint32_t>(buf.size() * 4));
  for (int i = 0; i < kFields; ++i) BitStreamWriter::PutKBit(&bs, widths[i], values[i]);
  BitStreamWriter::Flush(&bs);
  ASSERT_EQ(0, bs.iOverflow);
  BitStreamWriter::SwapBytes(&bs);

  const std::string data = tqtest::TempDir() + "/bits.bin";
  const std::string spec = tqtest::TempDir() + "/widths.txt";
  tqtest::WriteFile(data, std::string(reinterpret_cast<const char*>(buf.data()), bs.uBitsWritten / 8));
  std::ostringstream ws, expected;
  for (int i = 0; i < kFields; ++i) {
    ws << widths[i] << "\n";
    expected << values[i] << "\n";
  }
  tqtest::WriteFile(spec, ws.str());
  const char* kScript =
      "import sys\n"
      "data = open(sys.argv[1], 'rb').read()\n"
      "bits = ''.join(format(b, '08b') for b in data)\n"
      "pos = 0\n"
      "for w in open(sys.argv[2]).read().split():\n"
      "    w = int(w)\n"
      "    print(int(bits[pos:pos + w], 2))\n"
      "    pos += w\n"
      "assert set(bits[pos:]) <= {'0'}\n";
  const auto py = tqtest::RunProcess({"/usr/bin/python3", "-c", kScript, data, spec});
  ASSERT_EQ(0, py.exitCode) << py.err;
  EXPECT_EQ(expected.str(), py.out);

  // The 32-bit reader gives back the same bits from the swapped words' byte order.
  tqcore::BitStreamReaderContext rd;
  std::vector<uint32_t> be(buf.size());
  for (size_t i = 0; i < buf.size(); ++i) be[i] = __builtin_bswap32(buf[i]);
  BitStreamReader::Init(&rd, static_cast<uint32_t>(totalBits), be.data(), static_cast<uint32_t>(be.size() * 4));
  for (int i = 0; i < kFields; ++i) {
    uint32_t v = 0, bit = 0;
    for (uint32_t k = 0; k < widths[i]; ++k) {
      BitStreamReader::Get1Bit(&rd, &bit);
      v = (v << 1) | bit;
    }
    ASSERT_EQ(values[i], v) << "field " << i;
  }
  EXPECT_EQ(0u, rd.uBitsToRead);
}

TEST(BitStreamReader, SixteenBitReaderStopsAtTheCount) {
  const uint16_t words[2] = {0xA5C3, 0x9000};
  tqcore::BitStreamReaderContext16 rd;
  BitStreamReader::Init(&rd, 20, words, sizeof(words));
  std::string got;
  uint32_t bit = 7;
  while (rd.uBitsToRead > 0) {
    BitStreamReader::Get1Bit(&rd, &bit);
    got += static_cast<char>('0' + bit);
  }
  EXPECT_EQ("10100101110000111001", got);
  bit = 7;
  EXPECT_EQ(0u, BitStreamReader::Get1Bit(&rd, &bit));
  EXPECT_EQ(7u, bit);
}

TEST(BitStreamReader, SixteenBitReaderStartOffset) {
  const uint16_t words[3] = {0x0000, 0x0400, 0x0000};  // bit 10 of the second word set
  tqcore::BitStreamReaderContext16 rd;
  BitStreamReader::Init(&rd, 48, words, sizeof(words), 21);
  EXPECT_EQ(27u, rd.uBitsToRead);  // the count is where the stream ends
  uint32_t bit = 0;
  EXPECT_EQ(26u, BitStreamReader::Get1Bit(&rd, &bit));
  EXPECT_EQ(1u, bit);
  EXPECT_EQ(25u, BitStreamReader::Get1Bit(&rd, &bit));
  EXPECT_EQ(0u, bit);
}

TEST(BitStreamReader, ReadsOutsideTheBufferAreRefused) {
  const uint16_t w16[2] = {0xFFFF, 0xFFFF};
  const uint32_t w32[2] = {0xFFFFFFFF, 0xFFFFFFFF};
  tqcore::BitStreamReaderContext16 r16;
  tqcore::BitStreamReaderContext r32;
  uint32_t bit = 0;
  EXPECT_REPORT_COND(BitStreamReader::Init(&r16, 0, w16, 4), "Bits count is 0", "0 == uCountInBits");
  EXPECT_REPORT(BitStreamReader::Init(&r16, 33, w16, 4), "Bits count greater than back-buffer size");
  EXPECT_REPORT(BitStreamReader::Init(&r16, 8, w16, 4, 9), "Start bit offset out of bounds");
  EXPECT_REPORT(BitStreamReader::Init(&r32, 0, w32, 8), "Bits count is 0");
  EXPECT_REPORT(BitStreamReader::Init(&r32, 65, w32, 8), "Bits count greater than back-buffer size");
  EXPECT_REPORT(BitStreamReader::Init(&r32, 40, w32, 6), "Bits count greater than back-buffer size");
  {
    tqtest::CReturningHandler returning;
    BitStreamReader::Init(&r32, 65, w32, 8);
    EXPECT_EQ(0u, r32.uBitsToRead);  // a refused stream reads nothing
    BitStreamReader::Init(&r16, 0, w16, 4);
    EXPECT_EQ(0u, r16.uBitsToRead);
  }
  // A context whose count was raised by hand still never leaves the buffer.
  BitStreamReader::Init(&r16, 32, w16, 4);
  r16.uBitsToRead = 40;
  for (int i = 0; i < 32; ++i) BitStreamReader::Get1Bit(&r16, &bit);
  EXPECT_REPORT(BitStreamReader::Get1Bit(&r16, &bit), "Buffer overrun");
  BitStreamReader::Init(&r32, 64, w32, 8);
  r32.uBitsToRead = 80;
  uint8_t byte = 0;
  for (int i = 0; i < 8; ++i) BitStreamReader::GetByte(&r32, &byte);
  EXPECT_REPORT(BitStreamReader::GetByte(&r32, &byte), "Buffer overrun");
  EXPECT_REPORT(BitStreamReader::Get1Bit(&r32, &bit), "Buffer overrun");
}

TEST(BitStreamReader, BytesComeOutInMemoryOrder) {
  uint32_t word = 0;
  const uint8_t bytes[4] = {0x11, 0x22, 0x33, 0x44};
  std::memcpy(&word, bytes, 4);
  tqcore::BitStreamReaderContext rd;
  BitStreamReader::Init(&rd, 32, &word, 4);
  uint8_t out = 0;
  std::vector<uint8_t> got;
  while (rd.uBitsToRead >= 8) {
    BitStreamReader::GetByte(&rd, &out);
    got.push_back(out);
  }
  EXPECT_EQ((std::vector<uint8_t>{0x11, 0x22, 0x33, 0x44}), got);
  EXPECT_EQ(0u, BitStreamReader::GetByte(&rd, &out));
}

TEST(BitStreamPrint, WordsThenBytesUpToTheLimit) {
  const uint32_t data[2] = {0x80000001u, 0x0000FF01u};
  {
    tqtest::CCapturingConsole console;
    tqcore::BitStreamPrint(data, 6, 0);
    EXPECT_EQ(
        "[BITSTREAMPRINT]: SIZE=1 REM=2 BITSLIMIT=0\n"
        "[BITSTREAMWRITER]: PRINT: NBits=32 WORD=80000001 [10000000000000000000000000000001]: DONE.\n"
        "[BITSTREAMWRITER]: PRINT: NBits=8 WORD=00000001 [00000001]: DONE.\n"
        "[BITSTREAMWRITER]: PRINT: NBits=8 WORD=000000ff [11111111]: DONE.\n"
        "[BITSTREAMPRINT]: DONE.\n",
        console.errText);
  }
  {
    tqtest::CCapturingConsole console;
    tqcore::BitStreamPrint(data, 6, 40);
    EXPECT_EQ(
        "[BITSTREAMPRINT]: SIZE=1 REM=1 BITSLIMIT=40\n"
        "[BITSTREAMWRITER]: PRINT: NBits=32 WORD=80000001 [10000000000000000000000000000001]: DONE.\n"
        "[BITSTREAMWRITER]: PRINT: NBits=8 WORD=00000001 [00000001]: DONE.\n"
        "[BITSTREAMPRINT]: DONE.\n",
        console.errText);
  }
  EXPECT_REPORT(tqcore::BitStreamPrint(data, 6, 48), "Invalid bits limit");
}

}  // namespace
