#pragma once
// Buffer contents as text (CTypes::BufferStringIO): a buffer holding one value of a type
// (CBufferStringIO<T>) or a packed array of them (CBufferStringIOVector<T>, shown as
// "[e0, e1, ...]"). Options of tostring: count, then precision (int) and separator
// (const char*). Header templates, so that other libraries instantiate them.
#include <cstdarg>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "core_abort.h"
#include "core_buffer.h"
#include "core_buffer_getter.h"
#include "core_buffer_reader.h"
#include "core_buffer_writer.h"
#include "core_export.h"
#include "core_strings.h"
#include "core_strings_to.h"
#include "core_trace.h"
#include "core_type_system.h"
#include "core_typed_io_names.h"

namespace tqcore {

namespace detail {
// Reads the options of a buffer text: precision when the count is not 0, separator when it
// is 2 or more.
inline void BufferTextOptions(int count, va_list args, int& precision, std::string& separator) {
  precision = 0;
  separator = ", ";
  if (count >= 1) precision = va_arg(args, int);
  if (count >= 2) {
    const char* pSep = va_arg(args, const char*);
    if (pSep != nullptr) separator = pSep;
  }
}

// Text of one element, through the shared value formatter.
template <typename T>
std::string BufferElementText(const T& value, int count, int precision) {
  if (0 == count) return ToString<T>(value, 0);
  return ToString<T>(value, 1, static_cast<unsigned int>(precision < 0 ? 0 : precision));
}

// Texts of the whole elements of T from the start of a buffer's content, at most `limit` of
// them; a failed read ends the list with its message. Reports are made in the caller's scope.
template <typename T>
std::vector<std::string> BufferElementTexts(const CCoreTrace& ___ct, const CBuffer& buffer, int count, int precision,
                                            uint64_t limit) {
  std::vector<std::string> items;
  CTypedBufferReader<T> reader(buffer);
  uint64_t n = buffer.countInBytes() / sizeof(T);
  if (n > limit) n = limit;
  for (uint64_t i = 0; i < n; ++i) {
    auto exp = reader.elementAt(i);
    if (exp.isError()) {
      items.emplace_back(exp.error().message());
      break;
    }
    const T* pItem = exp.get();
    TQ_BUG_IF(nullptr == pItem, "Item pointer is NULL");
    if (nullptr == pItem) break;
    items.push_back(BufferElementText<T>(*pItem, count, precision));
  }
  return items;
}

// Only the byte-string form of a text is written from text; the other types answer 0/false.
TQCORE_API uint64_t TextBufferSize(const std::string& text);
TQCORE_API bool TextFillBuffer(const std::string& text, CBuffer& buffer);
}  // namespace detail

template <typename T>
class CBufferStringIO : public CAbstractBufferStringIO {
 public:
  std::string tostring(const CBuffer& buffer, int count, ...) const override {
    if constexpr (std::is_same_v<T, std::string>) {
      if (buffer.isNIL() || 0 == buffer.countInBytes()) return std::string();
      CUnsafeBufferReader reader(buffer);
      return std::string(reader.unsafeCStringAt(0), buffer.countInBytes());
    } else {
      TQ_TRACE_MODULE("core_buffer_stringio_inlines");
      TQ_TRACE_SCOPE((TypedIOName<CBufferStringIO<T>, T>("tqcore::CBufferStringIO", "::tostring")));
      if (buffer.isNIL() || 0 == buffer.countInBytes()) return std::string();
      int precision = 0;
      std::string separator;
      va_list args;
      va_start(args, count);
      detail::BufferTextOptions(count, args, precision, separator);
      va_end(args);
      // A content shorter than one element shows nothing: it is never read past its count.
      if (buffer.countInBytes() < sizeof(T)) return std::string();
      CTypedBufferReader<T> reader(buffer);
      auto exp = reader.elementAt(0);
      if (exp.isError()) return exp.error().message();
      TQ_BUG_IF(nullptr == exp.get(), "Impossible");
      if (nullptr == exp.get()) return std::string();
      return detail::BufferElementText<T>(*exp.get(), count, precision);
    }
  }
  uint64_t buffersize(const std::string& text) const override {
    if constexpr (std::is_same_v<T, std::string>) return detail::TextBufferSize(text);
    return 0;
  }
  bool fillbuffer(const std::string& text, CBuffer& buffer) const override {
    if constexpr (std::is_same_v<T, std::string>) return detail::TextFillBuffer(text, buffer);
    return false;
  }
};

template <typename T>
class CBufferStringIOVector : public CAbstractBufferStringIO {
 public:
  std::string tostring(const CBuffer& buffer, int count, ...) const override {
    if (buffer.isNIL() || 0 == buffer.countInBytes()) return std::string();
    std::vector<std::string> items;
    if constexpr (std::is_same_v<T, std::string>) {
      // NUL-terminated strings one after another; empty strings give no item, and a last
      // string without its terminator is shown as it is.
      CUnsafeBufferReader reader(buffer);
      const char* p = reader.unsafeCStringAt(0);
      std::string current;
      for (uint64_t i = 0; i < buffer.countInBytes(); ++i) {
        if (p[i] != '\0') {
          current.push_back(p[i]);
        } else if (!current.empty()) {
          items.push_back(std::move(current));
          current.clear();
        }
      }
      if (!current.empty()) items.push_back(std::move(current));
      return "[" + join(items, ", ") + "]";
    } else {
      TQ_TRACE_MODULE("core_buffer_stringio_inlines");
      TQ_TRACE_SCOPE((TypedIOName<CBufferStringIOVector<T>, T>("tqcore::CBufferStringIOVector", "::tostring")));
      int precision = 0;
      std::string separator;
      va_list args;
      va_start(args, count);
      detail::BufferTextOptions(count, args, precision, separator);
      va_end(args);
      items = detail::BufferElementTexts<T>(___ct, buffer, count, precision, UINT64_MAX);
      return "[" + join(items, separator) + "]";
    }
  }
  uint64_t buffersize(const std::string&) const override { return 0; }
  bool fillbuffer(const std::string&, CBuffer&) const override { return false; }

};

// Registers the buffer text converters of the core's built-in types.
TQCORE_API void RegisterCoreBufferStringIO();

}  // namespace tqcore
