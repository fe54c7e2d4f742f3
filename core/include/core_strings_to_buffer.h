#pragma once
// tqcore::CStrings2Buffer<std::vector<T>>: value texts converted into elements of T and laid
// out in a heap buffer (numbers in native byte order; texts each followed by a zero byte, a
// single text without one). A text that does not convert gives 0 and is listed in rejected().
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "core_buffer_heap.h"
#include "core_buffer_writer.h"
#include "core_byte_string.h"
#include "core_trace.h"

namespace tqcore {

template <typename T>
class CStrings2Buffer;

template <typename T>
class CStrings2Buffer<std::vector<T>> {
 public:
  explicit CStrings2Buffer(const std::vector<std::string>& texts) {
    m_vValues.reserve(texts.size());
    for (const std::string& text : texts) m_vValues.push_back(convert(text));
  }
  const std::vector<T>& values() const { return m_vValues; }
  const std::vector<std::string>& rejected() const { return m_vRejected; }

  // The filled heap buffer; NIL when it cannot be made (no element, or no memory).
  CHeapBuffer buffer(const CCoreTrace& trace, int line) const {
    const uint64_t n = m_vValues.size() * sizeof(T);
    CHeapBuffer out = CHeapBuffer::Create(n, 0, trace, line);
    if (out.isNIL()) return out;
    CBufferWriter(out).append(reinterpret_cast<const char*>(m_vValues.data()), n);
    return out;
  }

 private:
  T convert(const std::string& text) {
    if constexpr (std::is_floating_point_v<T>) {
      if (text == "NAN" || text == "nan" || text == "NaN") return std::numeric_limits<T>::quiet_NaN();
      if constexpr (std::is_same_v<T, float>) {
        auto v = CByteString::CStringToReal32(text.c_str());
        return v.isError() ? reject(text, v.error()) : v.get();
      } else {
        auto v = CByteString::CStringToReal64(text.c_str());
        return v.isError() ? reject(text, v.error()) : static_cast<T>(v.get());
      }
    } else if constexpr (std::is_signed_v<T> && sizeof(T) <= 4) {
      auto v = CByteString::CStringToInt32(text.c_str(), 10);
      return v.isError() ? reject(text, v.error()) : static_cast<T>(static_cast<uint32_t>(v.get()));
    } else if constexpr (std::is_signed_v<T>) {
      auto v = CByteString::CStringToInt64(text.c_str(), 10);
      return v.isError() ? reject(text, v.error()) : static_cast<T>(v.get());
    } else if constexpr (sizeof(T) <= 4) {
      auto v = CByteString::CStringToUInt32(text.c_str(), 10);
      return v.isError() ? reject(text, v.error()) : static_cast<T>(v.get());
    } else {
      auto v = CByteString::CStringToUInt64(text.c_str(), 10);
      return v.isError() ? reject(text, v.error()) : static_cast<T>(v.get());
    }
  }
  // The conversion error is dropped: the element becomes 0 and the text is listed.
  T reject(const std::string& text, const CError&) {
    m_vRejected.push_back(text);
    return T(0);
  }

  std::vector<T> m_vValues;
  std::vector<std::string> m_vRejected;
};

template <>
class CStrings2Buffer<std::vector<std::string>> {
 public:
  explicit CStrings2Buffer(const std::vector<std::string>& texts) {
    if (texts.size() >= 2) {
      m_vValues = texts;
      for (const std::string& t : texts) m_szSizeInBytes += t.size() + 1;
    } else if (texts.size() == 1 && !texts.front().empty()) {
      m_vValues = texts;
      m_szSizeInBytes = texts.front().size();
    } else {
      m_vValues.assign(1, std::string());
      m_szSizeInBytes = 1;
    }
  }
  const std::vector<std::string>& values() const { return m_vValues; }
  const std::vector<std::string>& rejected() const { return m_vRejected; }

  CHeapBuffer buffer(const CCoreTrace& trace, int line) const {
    CHeapBuffer out = CHeapBuffer::Create(m_szSizeInBytes, 0, trace, line);
    if (out.isNIL()) return out;
    CBufferWriter writer(out);
    const char zero = 0;
    if (m_vValues.size() >= 2) {
      for (const std::string& t : m_vValues) {
        if (!t.empty()) writer.append(t.data(), t.size());
        writer.append(&zero, 1);
      }
    } else if (!m_vValues.front().empty()) {
      writer.append(m_vValues.front().data(), m_vValues.front().size());
    } else {
      writer.append(&zero, 1);
    }
    return out;
  }

 private:
  std::vector<std::string> m_vValues;
  std::vector<std::string> m_vRejected;  // texts always convert
  uint64_t m_szSizeInBytes = 0;
};

}  // namespace tqcore
