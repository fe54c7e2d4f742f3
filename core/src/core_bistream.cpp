#include "core_bistream.h"

#include <type_traits>

#include "core_abort.h"
#include "core_trace.h"
#include "core_console.h"
#include "core_format.h"
#include "core_memory.h"

TQ_TRACE_MODULE("core_bistream");

namespace tqcore {

namespace {

constexpr uint32_t kWORD_BITS = TQ_CORE_BS_WORD_SIZE_IN_BITS;

// Bits of the writer's buffer that lie in whole words: a trailing partial word is never
// touched, since the writer stores whole words.
uint64_t WritableBits(const BitStreamWriterContext* pBS) { return pBS->uSizeInBits & ~uint64_t(kWORD_BITS - 1); }

// Refuses a put of n bits that does not fit; the buffer and counters stay as they are.
bool HasRoom(BitStreamWriterContext* pBS, uint32_t n, const CCoreTrace& ___ct) {
  TQ_BUG_IF(nullptr == pBS, "Context pointer is NULL");
  if (nullptr == pBS) return false;
  if (uint64_t(pBS->uBitsWritten) + n > WritableBits(pBS)) {
    pBS->iOverflow = 1;
    return false;
  }
  return true;
}

// Moves to the next word once the current one is complete (lazily, at the put that needs room).
void MoveOn(BitStreamWriterContext* pBS) {
  if (0 != pBS->uBitsFree) return;
  if (0 != (pBS->uFlags & 1u)) *pBS->pBits = U32SwapBytes(*pBS->pBits);
  pBS->uBitsFree = kWORD_BITS;
  ++pBS->pBits;
  *pBS->pBits = 0;
}

// The common case: n bits (below 32) into the current word, which has room for them.
void PutInWord(BitStreamWriterContext* pBS, uint32_t n, uint32_t v) {
  *pBS->pBits = (*pBS->pBits << n) | v;
  pBS->uBitsFree -= n;
  pBS->uBitsWritten += n;
}

template <typename Word>
constexpr uint32_t kREADER_WORD_BITS = sizeof(Word) * 8;

// Whole words of a reader's back-buffer.
template <typename Ctx>
uint64_t WordsIn(const Ctx* pBS) {
  return (uint64_t(pBS->uSizeInBits) / 8) / sizeof(*pBS->pBitsStart);
}

// Count check shared by the reader initialisations: the stream must end inside whole words;
// a refused stream has nothing to read.
template <typename Ctx>
void CheckReaderCount(Ctx* pBS, uint32_t uCountInBits, const CCoreTrace& ___ct) {
  const uint64_t wholeWordBits = WordsIn(pBS) * kREADER_WORD_BITS<std::remove_cv_t<std::remove_pointer_t<decltype(pBS->pBits)>>>;
  if (uCountInBits > wholeWordBits) {
    TQ_BUG("uCountInBits > pBS->uSizeInBits", "Bits count greater than back-buffer size");
    pBS->uBitsToRead = 0;
  }
}

// Makes the word to read from current, refusing any word outside the back-buffer.
template <typename Ctx>
bool EnterWord(Ctx* pBS, uint32_t wordBits, const CCoreTrace& ___ct) {
  const bool bAdvance = 0 == pBS->uBitsLeftInWord;
  const auto index = (pBS->pBits - pBS->pBitsStart) + (bAdvance ? 1 : 0);
  if (index < 0 || static_cast<uint64_t>(index) >= WordsIn(pBS)) {
    TQ_BUG("(pBS->pBits - pBS->pBitsStart) >= words in back-buffer", "Buffer overrun");
    return false;
  }
  if (bAdvance) {
    ++pBS->pBits;
    pBS->uBitsLeftInWord = wordBits;
  }
  return true;
}

template <typename Ctx>
uint32_t ReadOneBit(Ctx* pBS, uint32_t* puBitOut, const CCoreTrace& ___ct) {
  using Word = std::remove_cv_t<std::remove_pointer_t<decltype(pBS->pBits)>>;
  if (0 == pBS->uBitsToRead) return 0;
  if (!EnterWord(pBS, kREADER_WORD_BITS<Word>, ___ct)) return pBS->uBitsToRead;
  *puBitOut = (static_cast<uint32_t>(*pBS->pBits) >> (pBS->uBitsLeftInWord - 1)) & 1u;
  --pBS->uBitsLeftInWord;
  return --pBS->uBitsToRead;
}

}  // namespace

void BitStreamWriter::Init(BitStreamWriterContext* pBS, uint32_t* puData, uint32_t uSizeInBytes) {
  TQ_TRACE_SCOPE("tqcore::BitStreamWriter::Init");
  TQ_BUG_IF(nullptr == pBS, "Context pointer is NULL");
  TQ_BUG_IF(nullptr == puData, "Back-buffer pointer is NULL");
  TQ_BUG_IF(0 == uSizeInBytes, "Back-buffer size is 0");
  if (nullptr == pBS || nullptr == puData || 0 == uSizeInBytes) return;
  pBS->uFlags = 0;
  pBS->pBitsStart = pBS->pBits = puData;
  pBS->uBitsFree = kWORD_BITS;
  pBS->uBitsWritten = 0;
  pBS->uSizeInBits = uSizeInBytes * 8;
  pBS->iOverflow = 0;
  CMemory::Zero(puData, uSizeInBytes);
}

void BitStreamWriter::Clear(BitStreamWriterContext* pBS) {
  TQ_TRACE_SCOPE("tqcore::BitStreamWriter::Clear");
  TQ_BUG_IF(nullptr == pBS, "Context pointer is NULL");
  if (nullptr == pBS) return;
  TQ_BUG_IF(nullptr == pBS->pBits, "Back-buffer pointer is NULL");
  TQ_BUG_IF(0 == pBS->uSizeInBits, "Back-buffer size is 0");
  TQ_BUG_IF(0 != (pBS->uSizeInBits & 7), "Invalid back-buffer size");
  if (nullptr == pBS->pBits || 0 == pBS->uSizeInBits || 0 != (pBS->uSizeInBits & 7)) return;
  pBS->uBitsFree = kWORD_BITS;
  pBS->uBitsWritten = 0;
  pBS->pBits = pBS->pBitsStart;
  pBS->iOverflow = 0;
  CMemory::Zero(pBS->pBitsStart, pBS->uSizeInBits / 8);
}

void BitStreamWriter::Put1Bit(BitStreamWriterContext* pBS, uint32_t uBit) {
  TQ_TRACE_SCOPE("tqcore::BitStreamWriter::Put1Bit");
  if (!HasRoom(pBS, 1, ___ct)) return;
  MoveOn(pBS);
  PutInWord(pBS, 1, uBit);
}

void BitStreamWriter::PutKBit(BitStreamWriterContext* pBS, uint32_t uK, uint32_t uWordIn) {
  TQ_TRACE_SCOPE("tqcore::BitStreamWriter::PutKBit");
  TQ_BUG_IF(uK >= (sizeof(uWordIn) * 8), "Sanity check failure");
  if (uK >= (sizeof(uWordIn) * 8) || 0 == uK || !HasRoom(pBS, uK, ___ct)) return;
  MoveOn(pBS);
  if (pBS->uBitsFree >= uK) {
    PutInWord(pBS, uK, uWordIn);
    return;
  }
  for (uint32_t i = uK; i-- > 0;) Put1Bit(pBS, (uWordIn >> i) & 1u);
}

void BitStreamWriter::PutByte(BitStreamWriterContext* pBS, uint8_t u1Byte) {
  TQ_TRACE_SCOPE("tqcore::BitStreamWriter::PutByte");
  if (!HasRoom(pBS, 8, ___ct)) return;
  MoveOn(pBS);
  if (pBS->uBitsFree >= 8) {
    PutInWord(pBS, 8, u1Byte);
    return;
  }
  PutKBit(pBS, 4, u1Byte >> 4);
  PutKBit(pBS, 4, u1Byte & 0xFu);
}

void BitStreamWriter::Put16BitBE(BitStreamWriterContext* pBS, uint16_t u16Word) {
  TQ_TRACE_SCOPE("tqcore::BitStreamWriter::Put16BitBE");
  if (!HasRoom(pBS, 16, ___ct)) return;
  MoveOn(pBS);
  if (pBS->uBitsFree >= 16) {
    PutInWord(pBS, 16, u16Word);
    return;
  }
  PutByte(pBS, static_cast<uint8_t>(u16Word >> 8));
  PutByte(pBS, static_cast<uint8_t>(u16Word & 0xFFu));
}

void BitStreamWriter::Repeat(BitStreamWriterContext* pBS, uint32_t uCount, uint32_t uBit) {
  if (!HasRoom(pBS, uCount, CCoreTrace::Empty())) return;
  const uint32_t uByte = (1u == uBit) ? 0xFFu : 0u;
  const uint32_t uOne = (1u == uBit) ? 1u : 0u;
  for (uint32_t i = 0; i < uCount / 8; ++i) {
    MoveOn(pBS);
    if (pBS->uBitsFree >= 8) {
      PutInWord(pBS, 8, uByte);
    } else {
      for (int b = 0; b < 8; ++b) Put1Bit(pBS, uOne);
    }
  }
  for (uint32_t i = 0; i < uCount % 8; ++i) Put1Bit(pBS, uOne);
}

void BitStreamWriter::Flush(BitStreamWriterContext* pBS) {
  TQ_TRACE_SCOPE("tqcore::BitStreamWriter::Flush");
  TQ_BUG_IF(nullptr == pBS, "Context pointer is NULL");
  if (nullptr == pBS) return;
  const uint32_t used = kWORD_BITS - pBS->uBitsFree;
  if (used < 16) {
    Repeat(pBS, 16 - used, 0);
  } else if (used > 16) {
    Repeat(pBS, pBS->uBitsFree, 0);
  }
  TQ_BUG_IF(0 != (pBS->uBitsWritten & 15), "Generic anomaly");
  TQ_BUG_IF(0 != (pBS->uBitsWritten & 7), "Generic anomaly");
}

void BitStreamWriter::SwapBytes(BitStreamWriterContext* pBS) {
  TQ_TRACE_SCOPE("tqcore::BitStreamWriter::SwapBytes");
  TQ_BUG_IF(nullptr == pBS, "Context pointer is NULL");
  if (nullptr == pBS) return;
  TQ_BUG_IF(0 == pBS->uBitsWritten, "Bits-written cannot be 0");
  TQ_BUG_IF(0 == pBS->uSizeInBits, "Size cannot be 0");
  if (0 == pBS->uBitsWritten || 0 == pBS->uSizeInBits) return;
  const uint32_t uFull = pBS->uBitsWritten / kWORD_BITS;
  const uint32_t uRemaCount = pBS->uBitsWritten % kWORD_BITS;
  if ((0 != uRemaCount) && (uRemaCount != (TQ_CORE_BS_WORD_SIZE_IN_BITS / 2))) {
    TQ_BUG("(0 != uRemaCount) && (uRemaCount != (TQ_CORE_BS_WORD_SIZE_IN_BITS / 2))",
           "Sanity check failed (does code use Flush() ?)");
    return;
  }
  for (uint32_t i = 0; i < uFull; ++i) pBS->pBitsStart[i] = U32SwapBytes(pBS->pBitsStart[i]);
  if (0 == uRemaCount) return;
  uint32_t& uLast = pBS->pBitsStart[uFull];
  const uint32_t c = U32SwapBytes(uLast);
  const uint32_t uLoWord = c & 0xFFFFu;
  const uint32_t uHiWord = c >> 16;
  if (0 == uLoWord) {
    uLast = c >> 16;
  } else if ((0 != uLoWord) && (0 != uHiWord)) {
    TQ_BUG("(0 != uLoWord) && (0 != uHiWord)", "Sanity check failed");
  } else {
    uLast = U16SwapBytes(static_cast<uint16_t>(uLoWord));
  }
}

void BitStreamReader::Init(BitStreamReaderContext16* pBS, uint32_t uCountInBits, const uint16_t* puData,
                           uint32_t uSizeInBytes) {
  TQ_TRACE_SCOPE("tqcore::BitStreamReader::Init");
  Init(pBS, uCountInBits, puData, uSizeInBytes, 0);
}

void BitStreamReader::Init(BitStreamReaderContext16* pBS, uint32_t uCountInBits, const uint16_t* puData,
                           uint32_t uSizeInBytes, uint32_t uStartBitOffset) {
  TQ_TRACE_SCOPE("tqcore::BitStreamReader::Init");
  TQ_BUG_IF(nullptr == pBS, "Pointer to context is NULL");
  TQ_BUG_IF(nullptr == puData, "Pointer to back-buffer is NULL");
  TQ_BUG_IF(0 == uSizeInBytes, "back-buffer size is 0");
  TQ_BUG_IF(0 == uCountInBits, "Bits count is 0");
  TQ_BUG_IF(uStartBitOffset > uCountInBits, "Start bit offset out of bounds");
  if (nullptr == pBS || nullptr == puData || 0 == uSizeInBytes || 0 == uCountInBits ||
      uStartBitOffset > uCountInBits) {
    if (nullptr != pBS) pBS->uBitsToRead = 0;
    return;
  }
  pBS->uBitsLeftInWord = 16 - (uStartBitOffset % 16);
  pBS->uBitsToRead = uCountInBits - uStartBitOffset;
  pBS->uSizeInBits = uSizeInBytes * 8;
  pBS->pBitsStart = puData;
  pBS->pBits = puData + uStartBitOffset / 16;
  CheckReaderCount(pBS, uCountInBits, ___ct);
}

void BitStreamReader::Init(BitStreamReaderContext* pBS, uint32_t uCountInBits, const uint32_t* puData,
                           uint32_t uSizeInBytes) {
  TQ_TRACE_SCOPE("tqcore::BitStreamReader::Init");
  TQ_BUG_IF(nullptr == pBS, "Pointer to context is NULL");
  TQ_BUG_IF(nullptr == puData, "Back-buffer pointer is NULL");
  TQ_BUG_IF(0 == uSizeInBytes, "Back-buffer size is 0");
  TQ_BUG_IF(0 == uCountInBits, "Bits count is 0");
  if (nullptr == pBS || nullptr == puData || 0 == uSizeInBytes || 0 == uCountInBits) {
    if (nullptr != pBS) pBS->uBitsToRead = 0;
    return;
  }
  pBS->uBitsLeftInWord = kWORD_BITS;
  pBS->uBitsToRead = uCountInBits;
  pBS->uSizeInBits = uSizeInBytes * 8;
  pBS->pBitsStart = pBS->pBits = puData;
  CheckReaderCount(pBS, uCountInBits, ___ct);
}

uint32_t BitStreamReader::Get1Bit(BitStreamReaderContext16* pBS, uint32_t* puBitOut) {
  TQ_TRACE_SCOPE("tqcore::BitStreamReader::Get1Bit");
  TQ_BUG_IF(nullptr == pBS, "Pointer to context is NULL");
  TQ_BUG_IF(nullptr == puBitOut, "Pointer to output is NULL");
  if (nullptr == pBS || nullptr == puBitOut) return 0;
  TQ_BUG_IF(nullptr == pBS->pBits, "Pointer to current bit is NULL");
  TQ_BUG_IF(nullptr == pBS->pBitsStart, "Pointer to back-buffer is NULL");
  TQ_BUG_IF(0 == pBS->uSizeInBits, "Back-buffer size is 0");
  TQ_BUG_IF(0 != (pBS->uSizeInBits & 7), "Context may be corrupted");
  if (nullptr == pBS->pBits || nullptr == pBS->pBitsStart || 0 == pBS->uSizeInBits ||
      0 != (pBS->uSizeInBits & 7))
    return 0;
  return ReadOneBit(pBS, puBitOut, ___ct);
}

uint32_t BitStreamReader::Get1Bit(BitStreamReaderContext* pBS, uint32_t* puBitOut) {
  TQ_TRACE_SCOPE("tqcore::BitStreamReader::Get1Bit");
  TQ_BUG_IF(nullptr == pBS, "Pointer to context is NULL");
  TQ_BUG_IF(nullptr == puBitOut, "Pointer to output buffer is NULL");
  if (nullptr == pBS || nullptr == puBitOut) return 0;
  return ReadOneBit(pBS, puBitOut, ___ct);
}

uint32_t BitStreamReader::GetByte(BitStreamReaderContext* pBS, uint8_t* pu1ByteOut) {
  TQ_TRACE_SCOPE("tqcore::BitStreamReader::GetByte");
  TQ_BUG_IF(nullptr == pBS, "Generic anomaly");
  TQ_BUG_IF(nullptr == pu1ByteOut, "Generic anomaly");
  if (nullptr == pBS || nullptr == pu1ByteOut) return 0;
  if (pBS->uBitsToRead < 8) return pBS->uBitsToRead;
  if (!EnterWord(pBS, kWORD_BITS, ___ct)) return pBS->uBitsToRead;
  if (pBS->uBitsLeftInWord < 8) {
    TQ_BUG("1", "Generic anomaly");
    return pBS->uBitsToRead;
  }
  *pu1ByteOut = static_cast<uint8_t>(*pBS->pBits >> (kWORD_BITS - pBS->uBitsLeftInWord));
  pBS->uBitsLeftInWord -= 8;
  pBS->uBitsToRead -= 8;
  return pBS->uBitsToRead;
}

namespace {

// Hands one formatted piece to the console's error channel.
template <typename... Args>
void PrintPiece(const char* format, Args... args) {
  auto area = CConsole::GetThreadLocalBuffer();
  CConsole::GetInstance().err(TqF(area.first, area.second, format, args...));
}

void tqPrintBit(uint32_t uNBits, uint32_t uWord) {
  TQ_TRACE_SCOPE("tqcore::tqPrintBit");
  TQ_BUG_IF(uNBits > (sizeof(uWord) * 8), "Generic anomaly");
  TQ_BUG_IF(uNBits == 0, "Generic anomaly");
  if (uNBits > (sizeof(uWord) * 8) || uNBits == 0) return;
  PrintPiece("[BITSTREAMWRITER]: PRINT: NBits=%u WORD=%08x [", uNBits, uWord);
  for (uint32_t i = uNBits; i-- > 0;) PrintPiece("%1u", (uWord >> i) & 1u);
  PrintPiece("]: DONE.\n");
}

}  // namespace

void BitStreamPrint(const uint32_t* p, uint64_t szDataSizeInBytes, uint64_t szLimitToNBits) {
  TQ_TRACE_SCOPE("tqcore::BitStreamPrint");
  TQ_BUG_IF(nullptr == p, "Pointer to bitstream is NULL");
  TQ_BUG_IF(0 == szDataSizeInBytes, "Size of bitstream is 0");
  TQ_BUG_IF(szDataSizeInBytes >= TQ_CORE_BS_PRINT_MAX_SIZE, "Too high");
  if (nullptr == p || 0 == szDataSizeInBytes || szDataSizeInBytes >= TQ_CORE_BS_PRINT_MAX_SIZE) return;
  TQ_BUG_IF(szLimitToNBits >= (szDataSizeInBytes * TQ_CORE_BSW_RUNIT), "Invalid bits limit");
  if (szLimitToNBits >= (szDataSizeInBytes * TQ_CORE_BSW_RUNIT)) return;
  uint64_t szBytes = szDataSizeInBytes;
  if (0 != szLimitToNBits) szBytes = (szLimitToNBits + 7) / 8;
  const uint64_t szWords = szBytes / 4;
  const uint64_t szRest = szBytes % 4;
  PrintPiece("[BITSTREAMPRINT]: SIZE=%zu REM=%zu BITSLIMIT=%zu\n", static_cast<size_t>(szWords),
             static_cast<size_t>(szRest), static_cast<size_t>(szLimitToNBits));
  const auto below = [&](uint64_t printed) { return 0 == szLimitToNBits || printed < szLimitToNBits; };
  uint64_t szPrinted = 0;
  for (uint64_t i = 0; i < szWords && below(szPrinted); ++i, szPrinted += 32) tqPrintBit(32, p[i]);
  const auto* pBytes = reinterpret_cast<const unsigned char*>(p) + 4 * szWords;
  for (uint64_t i = 0; i < szRest && below(szPrinted); ++i, szPrinted += 8) tqPrintBit(8, pBytes[i]);
  PrintPiece("[BITSTREAMPRINT]: DONE.\n");
}

}  // namespace tqcore
