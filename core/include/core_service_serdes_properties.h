#pragma once
// Binary property file: a property set as a self-describing little-endian byte stream.
//
//   header   "RTQP", u32 version 256, u32 property count
//   keys     per property: "CSED", u8 0, u8 key length, u16 index, u32 type CRC, key bytes
//   values   per property: u8 0x44, u8 0, u16 index, u32 type CRC, u32 name+value size,
//            u32 name size (with NUL), u64 24, public type name and NUL, stored value bytes
#include <cstdint>
#include <string>
#include <tuple>

#include "core_expected.h"
#include "core_export.h"
#include "core_properties.h"
#include "core_service.h"

namespace tqcore {

class CBufferReader;
class CBufferWriter;

class TQCORE_API CCSSerDesProperties : public CCoreService {
 public:
  static const char* Type() { return "tqcore::CCSSerDesProperties"; }

  CCSSerDesProperties();
  ~CCSSerDesProperties() override;
  const char* type() const override { return Type(); }

  // Writes the set as one file: a temporary file in the same folder, renamed over path when complete.
  virtual CExpected<bool> save(const char* path, const CProperties& set);
  // Writes the stream at position 0 of the writer's buffer; the stream length. A NIL writer
  // measures: the exact length is returned and nothing is written.
  virtual CExpected<uint64_t> save(const CProperties& set, CBufferWriter& writer);
  // Reads one file into the set (replacing properties of the same keys).
  virtual CExpected<bool> load(const char* path, CProperties& set);
  // Reads one stream from the reader's content; the bytes consumed.
  virtual CExpected<uint64_t> load(CProperties& set, CBufferReader& reader);

  static constexpr uint32_t kVERSION = 256;
  static constexpr uint32_t kMAX_PROPERTIES = 65535;
  static constexpr uint32_t kMAX_KEY_LENGTH = 255;
};

// Raw-memory forms of the stream, used by the service, the memory form of nested sets and the
// buffer conversions.
namespace detail {
// Exact length of the stream of a set.
TQCORE_API CExpected<uint64_t> PropertyStreamSize(const CProperties& set);
// The saved forms (text and stream) list keys through keys(), which leaves out an empty key:
// a set holding one cannot be saved whole, so saving it is an error, made at the caller's
// scope and line, before anything is written.
TQCORE_API CExpected<bool> RefuseEmptyKey(const CCoreTrace& scope, unsigned int line, const CProperties& set,
                                          uint64_t listed);
// Writes the stream into [pDst, pDst + capacity); the number of bytes written.
TQCORE_API CExpected<uint64_t> PropertyStreamWrite(const CProperties& set, void* pDst, uint64_t capacity);
// Reads one stream from [pSrc, pSrc + size) into the set; the number of bytes consumed.
// Every block is checked against the type it claims before it is stored.
TQCORE_API CExpected<uint64_t> PropertyStreamRead(CProperties& set, const void* pSrc, uint64_t size);
// Checks that a value block is well formed for its type id (header, terminator, item size,
// counts within the block); the message of the first fault, or nullptr.
TQCORE_API const char* ValidateValueBlock(uint32_t typeID, const unsigned char* p, uint64_t size);
}  // namespace detail

// Puts raw value bytes under a key, typed by an internal type name.
struct TQCORE_API CPropertyAccessHelper {
  static void set(CProperties& set, const std::string& key, const std::string& internalType, const void* data,
                  uint64_t size);
  // (type id, block, block size) stored under a key.
  static std::tuple<uint32_t, const void*, uint64_t> get(const CProperties& set, const std::string& key);
};

}  // namespace tqcore
