#include "core_csv_vector.h"

#include <cstring>

#include "core_abort.h"
#include "core_byte_string.h"
#include "core_csv_reader.h"
#include "core_error.h"
#include "core_format.h"
#include "core_trace.h"

TQ_TRACE_MODULE("core_csv_vector");

namespace tqcore {

void CCSVItemBuilder::defineField(const char* name, void* address, uint32_t size, uint32_t kind) {
  m_fields.push_back(Field{name, address, size, kind});
}

namespace {

// Converts text into the field at address; false when the text does not begin with a number.
template <typename T, typename Convert>
bool StoreNumber(void* address, const char* text, Convert convert) {
  CExpected<T> value = convert(text);
  if (value.isError()) {
    (void)value.error();
    return false;
  }
  std::memcpy(address, &value.get(), sizeof(T));
  return true;
}

}  // namespace

CExpected<bool> CCSVItemBuilder::build(unsigned int line, uint64_t count, const CConstTextCells& cells) {
  TQ_TRACE_SCOPE("tqcore::CCSVItemBuilder::build");
  thread_local char message[256];
  if (count > m_fields.size())
    return TQ_ERROR(TqF(message, sizeof(message), "Line %u: %llu cells, at most %llu expected", line,
                        static_cast<unsigned long long>(count), static_cast<unsigned long long>(m_fields.size())));
  for (uint64_t i = 0; i < m_fields.size() && i < count; ++i) {
    const Field& field = m_fields[i];
    const CConstText& cell = cells.data()[i];
    const uint64_t length = cell.length();  // characters; the cell is no NUL-terminated text
    if (length == 0) continue;
    if (field.kind == kTEXT) {
      const uint64_t n = length < field.size ? length : field.size;
      std::memcpy(field.address, cell.cstring(), n);
      static_cast<char*>(field.address)[n] = '\0';
      continue;
    }
    char scratch[65];
    const uint64_t n = length < 64 ? length : 64;
    std::memcpy(scratch, cell.cstring(), n);
    scratch[n] = '\0';
    bool ok = true;
    switch (field.kind) {
      case kUINT32: ok = StoreNumber<uint32_t>(field.address, scratch, [](const char* t) { return CByteString::CStringToUInt32(t, 10); }); break;
      case kINT32: ok = StoreNumber<int32_t>(field.address, scratch, [](const char* t) { return CByteString::CStringToInt32(t, 10); }); break;
      case kUINT64: ok = StoreNumber<uint64_t>(field.address, scratch, [](const char* t) { return CByteString::CStringToUInt64(t, 10); }); break;
      case kINT64: ok = StoreNumber<int64_t>(field.address, scratch, [](const char* t) { return CByteString::CStringToInt64(t, 10); }); break;
      case kREAL32: ok = StoreNumber<float>(field.address, scratch, [](const char* t) { return CByteString::CStringToReal32(t); }); break;
      case kREAL64: ok = StoreNumber<double>(field.address, scratch, [](const char* t) { return CByteString::CStringToReal64(t); }); break;
      default: TQ_BUG("1", "ItemBuilder"); return false;
    }
    if (!ok)
      return TQ_ERROR(TqF(message, sizeof(message), "Line %u: cell %llu \"%s\" of %s is not a number", line,
                          static_cast<unsigned long long>(i + 1), scratch, field.name ? field.name : ""));
  }
  return true;
}

CExpected<bool> LoadCSVRecords(CCSVItemBuilder& builder, const char* path, const char* separator, unsigned int first,
                               unsigned int last, void* record, uint64_t recordSize,
                               const std::function<void()>& keep) {
  TQ_TRACE_SCOPE("tqcore::CCSVItemVector::loadFromFile");
  CCSVFileReader reader;
  if (!reader.open(path)) return TQ_ERROR("Could not load");
  CError failure;
  bool failed = false;
  reader.forEveryLine(
      [&](unsigned int line, uint64_t count, const CConstTextCells& cells) {
        if (failed || line < first || (last != 0 && line > last)) return;
        std::memset(record, 0, recordSize);
        CExpected<bool> built = builder.build(line, count, cells);
        if (built.isError()) {
          failure = built.error();
          failed = true;
          return;
        }
        keep();
      },
      separator);
  if (failed) return failure;
  return true;
}

}  // namespace tqcore
