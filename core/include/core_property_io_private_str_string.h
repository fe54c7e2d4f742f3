#pragma once
// Text form of property values: one stateless converter object per value type, handed out
// by the type registry, reads a value's text into a property set and writes it back as text.
// Scalars, strings and buffers use CPropertyStringIO<T>, vectors CPropertyStringIOVector<T>
// ("[" elements joined by a separator "]").
#include <cstdint>
#include <string>
#include <vector>

#include "core_expected.h"
#include "core_export.h"
#include "core_type_system.h"

namespace tqcore {

class CBuffer;
class CProperties;

// Converter of one scalar, string or buffer type T.
template <typename T>
class CPropertyStringIO : public CAbstractPropertyStringIO {
 public:
  CExpected<uint64_t> fromstring(CProperties& properties, const std::string& key, const std::string& text,
                                 const std::string& separator) const override;
  CExpected<uint64_t> tostring(const CProperties& properties, const std::string& key, const std::string& options,
                               std::string& out) const override;
};

// Converter of the vector of T. Options: "<internal type>___#___<precision>___#___<separator>".
template <typename T>
class CPropertyStringIOVector : public CAbstractPropertyStringIO {
 public:
  CExpected<uint64_t> fromstring(CProperties& properties, const std::string& key, const std::string& text,
                                 const std::string& separator) const override;
  CExpected<uint64_t> tostring(const CProperties& properties, const std::string& key, const std::string& options,
                               std::string& out) const override;
};

class CCoreTrace;

// The bracketed form of a vector text: "[" ... "]" with no line break anywhere. The inner text
// (empty for "[]", which is an empty list), or false. Shared by every vector text reader.
TQCORE_API bool BracketedInner(const std::string& text, std::string& inner);

// Options of a vector tostring, "<internal type>___#___<precision>___#___<separator>": the
// precision, with the separator in separator. A malformed text is a bug report in the
// caller's scope and an error.
TQCORE_API CExpected<unsigned int> VectorTextOptions(const CCoreTrace& scope, const std::string& options,
                                                    std::string& separator);

// True when the key holds a list of the given type id with no items: its memory form is a
// bare header, which the list getter refuses, yet its text is "[]".
TQCORE_API bool HoldsEmptyList(const CProperties& properties, const std::string& key, uint32_t listTypeID);

// Fixed-point text of a floating-point value with the given decimals. With bExact the text
// must read back (strtod rules) as the same value: the fixed text is kept, cut to its first
// 63 characters, whenever that is exact; otherwise the shortest text that reads back
// exactly is given (exponent notation where it is shorter). Locale-independent.
TQCORE_API std::string FloatText(double value, unsigned int precision, bool bExact);
TQCORE_API std::string FloatText(float value, unsigned int precision, bool bExact);

// Registers the text converters of the core's built-in types (called by the type registry
// while the library loads).
TQCORE_API void RegisterCorePropertyStringIO();

}  // namespace tqcore
