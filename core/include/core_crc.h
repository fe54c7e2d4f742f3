#pragma once
// Checksums. CRC32OfData is the system's identifier checksum (error codes, signatures,
// type CRCs): a right-shifting table CRC of the unreflected value 0x04C11DB7, not zip's CRC-32.
#include <cstdint>
#include "core_export.h"

namespace tqcore {

TQCORE_API uint32_t CRC32OfData(const void* data, uint64_t size, uint32_t seed);
TQCORE_API uint32_t CRC32OfDataWithPoly(uint32_t start, const uint16_t* values, uint64_t count, uint32_t bits,
                                        uint32_t poly);
TQCORE_API uint16_t CRC16CCITTOnMemArea(const unsigned char* data, int size);
TQCORE_API uint16_t CRC16OfDataWithPoly(uint16_t start, const unsigned char* data, uint32_t size, uint16_t poly);
TQCORE_API uint16_t CRC16OfByte(uint16_t running, unsigned char byte);
TQCORE_API uint16_t CRCStandardOfByte(uint16_t running, unsigned char byte);
TQCORE_API bool IsZero(const unsigned char* data, uint64_t size);

}  // namespace tqcore
