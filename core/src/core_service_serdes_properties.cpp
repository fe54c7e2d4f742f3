#include "core_service_serdes_properties.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "core_abort.h"
#include "core_buffer_reader.h"
#include "core_buffer_writer.h"
#include "core_file_open_impl.h"
#include "core_property_io.h"
#include "core_trace.h"
#include "core_type_system.h"

TQ_TRACE_MODULE("core_service_serdes_properties");

namespace tqcore {
namespace {

constexpr uint32_t kMagic = MakeU32LE('R', 'T', 'Q', 'P');
constexpr uint32_t kKeyMarker = MakeU32LE('C', 'S', 'E', 'D');
constexpr uint8_t kValueKind = 0x44;
constexpr uint64_t kHeaderSize = 12;
constexpr uint64_t kKeyDescriptorSize = 12;
constexpr uint64_t kValueDescriptorSize = 24;

// Type CRC -> public type name, rebuilt whenever the registry's number of public names changes.
// Rebuilds make a new table and swap it in under the lock, so readers keep a consistent one.
using TypeTable = std::unordered_map<uint32_t, std::string>;
std::mutex gTypeTableMutex;
std::shared_ptr<const TypeTable> gMapTyCRCvsType = std::make_shared<const TypeTable>();
uint64_t gTypeTableSource = 0;

std::shared_ptr<const TypeTable> UpdateTypeSystemIDs() {
  TQ_TRACE_SCOPE("tqcore::UpdateTypeSystemIDs");
  std::lock_guard<std::mutex> lock(gTypeTableMutex);
  const uint64_t count = CTypes::CountPublic();
  if (gTypeTableSource == count && !gMapTyCRCvsType->empty()) return gMapTyCRCvsType;
  std::vector<std::string> names;
  CTypes::Enumerate(names);
  auto table = std::make_shared<TypeTable>();
  for (const auto& item : names) {
    TQ_BUG_IF(item.empty(), "Type string is empty");
    if (item.empty()) continue;
    table->emplace(CTypes::TypeCRCForTypeID(CTypes::TypeIDForPublicType(item)), item);
  }
  gMapTyCRCvsType = std::move(table);
  gTypeTableSource = count;
  return gMapTyCRCvsType;
}

// Little-endian fields of the stream (the system runs on little-endian hosts only).
template <typename T>
void Put(unsigned char* p, T v) {
  std::memcpy(p, &v, sizeof(T));
}
template <typename T>
T Get(const unsigned char* p) {
  T v;
  std::memcpy(&v, p, sizeof(T));
  return v;
}

// One property as it goes into the stream.
struct SItem {
  std::string key;
  uint32_t typeCRC;
  const char* typeName;
  const void* value;
  uint64_t valueSize;
};

}  // namespace

// Writes the stream; returns its length or an error. With pDst null it only measures.
static CExpected<uint64_t> WriteStream(const CProperties& set, unsigned char* pDst, uint64_t capacity) {
  TQ_TRACE_SCOPE("tqcore::CCSSerDesProperties::save");
  auto table = UpdateTypeSystemIDs();
  std::vector<std::pair<std::string, uint32_t>> list;
  set.keys(list);
  // Widths that do not fit their fields are refused: nothing is ever written modulo its width.
  auto whole = detail::RefuseEmptyKey(___ct, __LINE__, set, list.size());
  if (whole.isError()) return whole.error();
  if (list.size() > CCSSerDesProperties::kMAX_PROPERTIES) return TQ_ERROR("Too many properties for one stream");
  uint64_t total = kHeaderSize;
  std::vector<SItem> items;
  items.reserve(list.size());
  for (const auto& [key, tid] : list) {
    if (key.size() > CCSSerDesProperties::kMAX_KEY_LENGTH)
      return TQ_ERROR(CError::ErrorFormat("Key too long for the stream [%s]", key.c_str()));
    const uint32_t uTypeCRC = CTypes::TypeCRCForTypeID(tid);
    TQ_BUG_IF(0 == uTypeCRC, "Invalid type CRC");
    if (uTypeCRC == 0) return TQ_ERROR("Invalid type CRC");
    items.push_back(SItem{key, uTypeCRC, nullptr, nullptr, 0});
    total += kKeyDescriptorSize + key.size();
  }
  // Value records: HForMutPtr.
  for (auto& item : items) {
    TQ_TRACE_SCOPE("tqcore::HForMutPtr");
    if (!set.contains(item.key)) return TQ_ERROR("Property not found");
    auto [tid, pValue, size] = CPropertyAccessHelper::get(set, item.key);
    if (size == 0) return TQ_ERROR("Size is missing or 0");
    const char* internal = CTypes::InternalTypeForTypeID(tid);
    const char* pVType = internal ? CTypes::TypePublic(internal) : nullptr;
    if (pVType == nullptr || *pVType == 0 || std::strcmp(pVType, CTypes::kUNDEFINED) == 0)
      return TQ_ERROR("Type string is missing or bad");
    TQ_BUG_IF(nullptr == pValue, "Value pointer is NULL");
    if (pValue == nullptr) return TQ_ERROR("Value pointer is NULL");
    TQ_BUG_IF(0 == table->count(item.typeCRC), "Type not found");
    const uint64_t nameSize = std::strlen(pVType) + 1;
    if (nameSize > 255) return TQ_ERROR("Type string is missing or bad");
    if (size + nameSize > 0xFFFFFFFFull)
      return TQ_ERROR(CError::ErrorFormat("Value too large for the stream [%s]", item.key.c_str()));
    item.typeName = pVType;
    item.value = pValue;
    item.valueSize = size;
    total += kValueDescriptorSize + nameSize + size;
  }
  if (pDst == nullptr) return total;
  if (capacity < total) return TQ_ERROR("Buffer overflow");

  unsigned char* p = pDst;
  Put<uint32_t>(p, kMagic);
  Put<uint32_t>(p + 4, CCSSerDesProperties::kVERSION);
  Put<uint32_t>(p + 8, static_cast<uint32_t>(items.size()));
  p += kHeaderSize;
  for (size_t i = 0; i < items.size(); ++i) {
    const SItem& item = items[i];
    Put<uint32_t>(p, kKeyMarker);
    p[4] = 0;
    p[5] = static_cast<uint8_t>(item.key.size());
    Put<uint16_t>(p + 6, static_cast<uint16_t>(i));
    Put<uint32_t>(p + 8, item.typeCRC);
    if (!item.key.empty()) std::memcpy(p + kKeyDescriptorSize, item.key.data(), item.key.size());
    p += kKeyDescriptorSize + item.key.size();
  }
  for (size_t j = 0; j < items.size(); ++j) {
    const SItem& item = items[j];
    const uint64_t nameSize = std::strlen(item.typeName) + 1;
    Put<uint32_t>(p, uint32_t(kValueKind) | (uint32_t(j) << 16));
    Put<uint32_t>(p + 4, item.typeCRC);
    Put<uint32_t>(p + 8, static_cast<uint32_t>(item.valueSize + nameSize));
    Put<uint32_t>(p + 12, static_cast<uint32_t>(nameSize));
    Put<uint64_t>(p + 16, kValueDescriptorSize);
    std::memcpy(p + kValueDescriptorSize, item.typeName, nameSize);
    std::memcpy(p + kValueDescriptorSize + nameSize, item.value, item.valueSize);
    p += kValueDescriptorSize + nameSize + item.valueSize;
  }
  return uint64_t(p - pDst);
}

namespace detail {

CExpected<uint64_t> PropertyStreamSize(const CProperties& set) { return WriteStream(set, nullptr, 0); }

CExpected<bool> RefuseEmptyKey(const CCoreTrace& scope, unsigned int line, const CProperties& set, uint64_t listed) {
  if (listed == set.keyCount()) return true;
  auto type = set.typeFor(std::string());
  const char* name = type.isError() ? (type.error(), "") : CTypes::PublicTypeForTypeID(type.get());
  return TQ_ERROR_AT(scope, line,
                     CError::ErrorFormat("Property with an empty key [] of type %s cannot be saved", name ? name : ""));
}

CExpected<uint64_t> PropertyStreamWrite(const CProperties& set, void* pDst, uint64_t capacity) {
  TQ_TRACE_SCOPE("tqcore::CCSSerDesProperties::save");
  TQ_BUG_IF(nullptr == pDst, "Pointer to data is NULL");
  if (pDst == nullptr) return TQ_ERROR("Pointer to data is NULL");
  return WriteStream(set, static_cast<unsigned char*>(pDst), capacity);
}

const char* ValidateValueBlock(uint32_t tid, const unsigned char* p, uint64_t size) {
  static const uint8_t kWidths[] = {0, 1, 8, 8, 4, 4, 2, 2, 1, 1, 4, 8};
  if (size == 0) return "Size of value is 0";
  if (tid >= 1 && tid <= 11) return size < kWidths[tid] ? "Size mismatch" : nullptr;
  if (tid == 12) return p[size - 1] != 0 ? "NULL terminator missing" : nullptr;
  if (tid == 13 || tid == 15 || (tid >= 17 && tid <= 28)) {
    if (size < sizeof(Pack)) return "Input is invalid";
    Pack pack;
    std::memcpy(&pack, p, sizeof(pack));
    const uint64_t room = size - sizeof(Pack);
    if (tid == 13 || tid == 15) {
      if (pack.uM != kPACK_BUFFER) return "Invalid buffer marker";
      if (pack.szN != 0 && pack.szI != 1) return "Bad sized item";
      return pack.szN > room ? "Buffer data exceeds the block" : nullptr;
    }
    if (tid == 27) {
      if (pack.uM != kPACK_VECTOR) return "Invalid buffer marker";
      return pack.szN > size ? "Vector data exceeds the block" : nullptr;
    }
    if (tid == 28) {
      if (pack.uM != kPACK_PROPERTIES_VECTOR) return "Invalid buffer marker";
      uint64_t off = sizeof(Pack);
      for (uint64_t k = 0; k < pack.szN; ++k) {
        if (size - off < sizeof(Pack)) return "Overall size error";
        Pack item;
        std::memcpy(&item, p + off, sizeof(item));
        if (item.uM != kPACK_PROPERTIES_ITEM) return "Invalid single item buffer marker";
        if (item.szI != k) return "Invalid single item index";
        if (item.szN == 0) return "Single item size is 0";
        if (item.szN > size - off - sizeof(Pack)) return "Single item size overflow";
        off += sizeof(Pack) + item.szN;
      }
      return nullptr;
    }
    static const uint8_t kElement[] = {8, 8, 4, 4, 2, 2, 1, 1, 4, 8};  // ids 17 to 26
    const uint64_t w = kElement[tid - 17];
    if (pack.uM != kPACK_VECTOR) return "Invalid buffer marker";
    if (pack.szI != w) return pack.szI == 0 ? "Zero sized item" : "Bad sized item";
    return pack.szN > room / w ? "Vector data exceeds the block" : nullptr;
  }
  return nullptr;
}

CExpected<uint64_t> PropertyStreamRead(CProperties& set, const void* pSrc, uint64_t size) {
  TQ_TRACE_SCOPE("tqcore::CCSSerDesProperties::load");
  auto table = UpdateTypeSystemIDs();
  const auto* base = static_cast<const unsigned char*>(pSrc);
  if (size < kHeaderSize) return TQ_ERROR("Not enough data");
  if (base == nullptr) return TQ_ERROR("Reader is NIL");
  if (Get<uint32_t>(base) != kMagic) return TQ_ERROR("Bad input data");
  if (Get<uint32_t>(base + 4) != CCSSerDesProperties::kVERSION) return TQ_ERROR("Unsupported version");
  const uint32_t n = Get<uint32_t>(base + 8) & 0xFFFFu;
  if (n == 0) return TQ_ERROR("No properties counted");

  uint64_t pos = kHeaderSize;
  std::vector<std::string> keys(n);
  std::vector<bool> known(n, false);
  for (uint32_t i = 0; i < n; ++i) {
    if (size - pos < kKeyDescriptorSize) return TQ_ERROR("Not enough data");
    const unsigned char* d = base + pos;
    const uint8_t keyLength = d[5];
    const uint16_t index = Get<uint16_t>(d + 6);
    const uint32_t crc = Get<uint32_t>(d + 8);
    if (index >= n) return TQ_ERROR("Invalid descriptor");
    if (table->count(crc) == 0) return TQ_ERROR(CError::ErrorFormat("Invalid property type CRC (%08x)", crc));
    pos += kKeyDescriptorSize;
    if (size - pos < keyLength) return TQ_ERROR("Not enough data");
    if (!known[index]) {
      // The key text ends at its first NUL byte.
      const char* k = reinterpret_cast<const char*>(base + pos);
      const void* z = std::memchr(k, 0, keyLength);
      keys[index].assign(k, z ? static_cast<const char*>(z) - k : keyLength);
      known[index] = true;
    }
    pos += keyLength;
  }

  for (uint32_t j = 0; j < n; ++j) {
    if (size - pos < kValueDescriptorSize) return TQ_ERROR("Not enough data");
    const unsigned char* d = base + pos;
    const uint32_t first = Get<uint32_t>(d);
    const uint32_t crc = Get<uint32_t>(d + 4);
    const uint32_t v = Get<uint32_t>(d + 8);
    const uint32_t t = Get<uint32_t>(d + 12) & 0xFFu;
    if ((first & 0xFFu) != kValueKind) return TQ_ERROR("Invalid field");
    if (table->count(crc) == 0) return TQ_ERROR("Invalid property type CRC in value descriptor");
    const uint32_t index = first >> 16;
    if (index >= n || !known[index]) return TQ_ERROR("Invalid key in value descriptor");
    if (t != 0 && t >= v) return TQ_ERROR("Bad fields");
    pos += kValueDescriptorSize;
    if (size - pos < v) return TQ_ERROR("Not enough data");
    if (t == 0) return TQ_ERROR("Opaque type string is empty");
    const unsigned char* name = base + pos;
    if (name[t - 1] != 0) return TQ_ERROR("Type string is missing or bad");
    const char* internal = CTypes::TypeInternal(reinterpret_cast<const char*>(name));
    const uint32_t tid = CTypes::TypeIDForInternalType(internal);
    if (tid == CTypes::kNOT_FOUND) return TQ_ERROR("Unknown value type");
    const unsigned char* value = name + t;
    const uint64_t valueSize = v - t;
    if (const char* fault = ValidateValueBlock(tid, value, valueSize))
      return TQ_ERROR(CError::ErrorFormat("%s for property [%s]", fault, keys[index].c_str()));
    CPropertyAccessHelper::set(set, keys[index], internal, value, valueSize);
    pos += v;
  }
  return pos;
}

}  // namespace detail

std::tuple<uint32_t, const void*, uint64_t> CPropertyAccessHelper::get(const CProperties& set,
                                                                       const std::string& key) {
  return set.opaqueConstTupleFor(key.c_str(), key.size() + 1);
}

void CPropertyAccessHelper::set(CProperties& set, const std::string& key, const std::string& internalType,
                                const void* data, uint64_t size) {
  TQ_TRACE_SCOPE("tqcore::CPropertyAccessHelper::set");
  if (set.contains(key)) set.free(key, size);
  void* pMemory = set.allocate(key, size);
  TQ_BUG_IF(nullptr == pMemory, "Could not allocate memory");
  if (pMemory == nullptr) return;
  std::memcpy(pMemory, data, size);
  set.setProperty(key.c_str(), key.size(), CTypes::TypeIDForInternalType(internalType), pMemory, size,
                  CProperties::kOWNERSHIP_GIVEN);
}

namespace {

// The set's stream in bytes, sized as measured; the count written, or the error in the caller's scope.
CExpected<uint64_t> StreamToBytes(const CCoreTrace& ___ct, const CProperties& set, uint64_t size,
                                  std::vector<unsigned char>& bytes) {
  try {
    bytes.resize(size);
  } catch (const std::bad_alloc&) {
    return TQ_ERROR("Could not allocate buffer");
  }
  return detail::PropertyStreamWrite(set, bytes.data(), bytes.size());
}

}  // namespace

CCSSerDesProperties::CCSSerDesProperties() = default;
CCSSerDesProperties::~CCSSerDesProperties() = default;

CExpected<bool> CCSSerDesProperties::save(const char* path, const CProperties& set) {
  TQ_TRACE_SCOPE("tqcore::CCSSerDesProperties::save");
  if (path == nullptr) return TQ_ERROR("NULL required parameter");
  auto length = detail::CheckPathLength(___ct, __LINE__, path);
  if (length.isError()) return length.error();
  auto measured = detail::PropertyStreamSize(set);
  if (measured.isError()) return measured.error();
  std::vector<unsigned char> bytes;
  auto written = StreamToBytes(___ct, set, measured.get(), bytes);
  if (written.isError()) return written.error();

  // A failed save never destroys the existing file: write a temporary beside it, then rename.
  std::string tmp = std::string(path) + ".XXXXXX";
  const int fd = ::mkstemp(tmp.data());
  if (fd < 0) return TQ_ERROR(CError::ErrorFormat("Could not open file %s: %x", path, unsigned(errno)));
  ::fchmod(fd, 0644);
  const unsigned char* p = bytes.data();
  uint64_t left = written.get();
  while (left > 0) {
    const ssize_t w = ::write(fd, p, left);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      ::close(fd);
      ::unlink(tmp.c_str());
      return TQ_ERROR(CError::ErrorFormat("Could not write file %s: %x", path, unsigned(errno)));
    }
    p += w;
    left -= uint64_t(w);
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    ::unlink(tmp.c_str());
    return TQ_ERROR(CError::ErrorFormat("Could not write file %s: %x", path, unsigned(errno)));
  }
  if (::rename(tmp.c_str(), path) != 0) {
    ::unlink(tmp.c_str());
    return TQ_ERROR(CError::ErrorFormat("Could not open file %s: %x", path, unsigned(errno)));
  }
  return true;
}

CExpected<uint64_t> CCSSerDesProperties::save(const CProperties& set, CBufferWriter& writer) {
  TQ_TRACE_SCOPE("tqcore::CCSSerDesProperties::save");
  auto measured = detail::PropertyStreamSize(set);
  if (measured.isError()) return measured.error();
  if (writer.isNIL()) return measured.get();
  std::vector<unsigned char> bytes;
  auto written = StreamToBytes(___ct, set, measured.get(), bytes);
  if (written.isError()) return written.error();
  auto w = writer.writeBytesAt(0, bytes.data(), bytes.size());
  if (w.isError()) return w.error();
  if (w.get() < bytes.size()) return TQ_ERROR("Incomplete write");
  auto f = writer.flush();
  if (f.isError()) return f.error();
  return uint64_t(bytes.size());
}

CExpected<uint64_t> CCSSerDesProperties::load(CProperties& set, CBufferReader& reader) {
  TQ_TRACE_SCOPE("tqcore::CCSSerDesProperties::load");
  if (reader.isNIL()) return TQ_ERROR("Reader is NIL");
  const uint64_t count = reader.countInBytes();
  if (count < kHeaderSize) return TQ_ERROR("Not enough data");
  std::vector<unsigned char> bytes;
  try {
    bytes.resize(count);
  } catch (const std::bad_alloc&) {
    return TQ_ERROR("Out of memory");
  }
  auto r = reader.readBytesAt(0, bytes.data(), count);
  if (r.isError()) return r.error();
  return detail::PropertyStreamRead(set, bytes.data(), r.get());
}

CExpected<bool> CCSSerDesProperties::load(const char* path, CProperties& set) {
  TQ_TRACE_SCOPE("tqcore::CCSSerDesProperties::load");
  if (path == nullptr) return TQ_ERROR("Could not open file");
  // Read by its size, and only a regular file: a FIFO or a device never blocks or grows it.
  auto bytes = detail::ReadRegularFile(___ct, __LINE__, path);
  if (bytes.isError()) return bytes.error();
  auto exp = detail::PropertyStreamRead(set, bytes.get().data(), bytes.get().size());
  if (exp.isError()) return exp.error();
  return true;
}

}  // namespace tqcore
