#pragma once
// Bit streams in caller-owned memory. The writer shifts bits in at the low end of 32-bit
// words (a complete word holds its first bit at bit 31); SwapBytes, or the swap flag, turns
// finished words into most-significant-byte-first order. The readers take bits from the high
// end of 16-bit or 32-bit words and never read outside their back-buffer.
#include <cstdint>
#include "core_export.h"

#define TQ_CORE_BS_WORD_SIZE_IN_BITS 32
#define TQ_CORE_BSW_RUNIT 8
#define TQ_CORE_BS_PRINT_MAX_SIZE 0x1000000

namespace tqcore {

struct BitStreamWriterContext {
  uint32_t uFlags;         // bit 0: reverse each word's bytes when the writer moves on
  uint32_t* pBitsStart;    // first word of the back-buffer
  uint32_t uBitsFree;      // bits still free in the current word
  uint32_t uBitsWritten;   // bits written since Init or Clear
  uint32_t uSizeInBits;    // capacity of the back-buffer
  uint32_t* pBits;         // the current word
  int32_t iOverflow;       // 1 after a put that did not fit
};

struct BitStreamReaderContext {
  const uint32_t* pBitsStart;
  uint32_t uBitsLeftInWord;  // 0: the next read moves to the next word first
  uint32_t uBitsToRead;
  uint32_t uSizeInBits;
  const uint32_t* pBits;
};

struct BitStreamReaderContext16 {
  const uint16_t* pBitsStart;
  uint32_t uBitsLeftInWord;
  uint32_t uBitsToRead;
  uint32_t uSizeInBits;
  const uint16_t* pBits;
};

class TQCORE_API BitStreamWriter {
 public:
  static void Init(BitStreamWriterContext* pBS, uint32_t* puData, uint32_t uSizeInBytes);
  static void Clear(BitStreamWriterContext* pBS);
  static void Put1Bit(BitStreamWriterContext* pBS, uint32_t uBit);
  // The low uK bits of uWordIn, most significant first (uK below 32).
  static void PutKBit(BitStreamWriterContext* pBS, uint32_t uK, uint32_t uWordIn);
  static void PutByte(BitStreamWriterContext* pBS, uint8_t u1Byte);
  static void Put16BitBE(BitStreamWriterContext* pBS, uint16_t u16Word);
  // uCount one-bits (uBit 1) or zero-bits.
  static void Repeat(BitStreamWriterContext* pBS, uint32_t uCount, uint32_t uBit);
  // Pads the current word with zero bits up to its next 16-bit boundary.
  static void Flush(BitStreamWriterContext* pBS);
  static void SwapBytes(BitStreamWriterContext* pBS);
};

class TQCORE_API BitStreamReader {
 public:
  // uCountInBits: where the stream ends, in bits from the start of the back-buffer (so without
  // offset it is the number of bits to read); it must lie inside the buffer's whole words. A
  // refused Init leaves nothing to read.
  static void Init(BitStreamReaderContext16* pBS, uint32_t uCountInBits, const uint16_t* puData,
                   uint32_t uSizeInBytes);
  static void Init(BitStreamReaderContext16* pBS, uint32_t uCountInBits, const uint16_t* puData,
                   uint32_t uSizeInBytes, uint32_t uStartBitOffset);
  static void Init(BitStreamReaderContext* pBS, uint32_t uCountInBits, const uint32_t* puData,
                   uint32_t uSizeInBytes);
  // Returns the bits still to read; at the end returns 0 and leaves the output untouched.
  static uint32_t Get1Bit(BitStreamReaderContext16* pBS, uint32_t* puBitOut);
  static uint32_t Get1Bit(BitStreamReaderContext* pBS, uint32_t* puBitOut);
  // Fewer than 8 bits left: returns their count and reads nothing.
  static uint32_t GetByte(BitStreamReaderContext* pBS, uint8_t* pu1ByteOut);
};

// Prints the bits of a buffer on the console's error channel (limit 0: all of them).
TQCORE_API void BitStreamPrint(const uint32_t* p, uint64_t szDataSizeInBytes, uint64_t szLimitToNBits);

}  // namespace tqcore
