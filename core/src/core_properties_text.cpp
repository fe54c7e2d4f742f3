// Text form of property sets: "key:type=value" lines (configuration and property files),
// descriptors, and the diagnostic listing.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core_buffer_disk.h"
#include "core_buffer_reader.h"
#include "core_byte_string.h"
#include "core_console.h"
#include "core_error.h"
#include "core_file_open_impl.h"
#include "core_format.h"
#include "core_properties.h"
#include "core_service_manager.h"
#include "core_service_serdes_properties.h"
#include "core_property_io.h"
#include "core_strings.h"
#include "core_trace.h"
#include "core_type_system.h"

TQ_TRACE_MODULE("core_properties_text");

namespace tqcore {

namespace {

constexpr const char* kNonStringable = "/* NON-STRINGABLE-TYPE */";
constexpr uint32_t kStringTypeID = 12;
constexpr uint32_t kStringVectorTypeID = 27;
// Saved values carry 18 decimals; floating-point values that need more are written so that
// they read back exactly.
constexpr uint32_t kSavePrecision = 18;

std::string JoinFrom(const std::vector<std::string>& parts, size_t first, size_t last, const std::string& sep) {
  std::vector<std::string> sub(parts.begin() + static_cast<std::ptrdiff_t>(first),
                               parts.begin() + static_cast<std::ptrdiff_t>(last));
  return join(sub, sep);
}

std::string_view TrimView(std::string_view text) {
  while (!text.empty() && IsCWhiteSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsCWhiteSpace(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

// A text value written straight from the file's bytes into its block: a file of one long
// line then costs the file and the block, not the several copies that splitting makes.
// Same block protocol and memory form (characters and a zero byte) as PSet<std::string>.
template <>
class CPropertySetter<std::string_view> {
 public:
  CExpected<uint64_t> set(CProperties& properties, const std::string& key, std::string_view value) const {
    TQ_TRACE_SCOPE("tqcore::CPropertySetter<std::string>::set");
    if (key.empty()) detail::EmptyKeyNote("[PSET]", GetPublicTypeName<std::string>());
    const uint64_t n = uint64_t(value.size()) + 1;
    if (properties.contains(key)) properties.free(key, n);
    void* pBlock = properties.allocate(key, n);
    if (pBlock == nullptr) return TQ_ERROR("Could not allocate memory");
    if (!value.empty()) std::memcpy(pBlock, value.data(), value.size());
    static_cast<char*>(pBlock)[value.size()] = 0;
    properties.setProperty(key.c_str(), key.size(), GetTypeIDHelper<std::string>::GetTypeID(),
                           static_cast<const void*>(pBlock), n, CProperties::kOWNERSHIP_GIVEN);
    return n;
  }
};

namespace {

// Reads one line of a text property file into the set; blank and comment lines add nothing.
// The line is looked at in place; only the key and a typed line are copied.
CExpected<bool> LoadLine(CProperties& pro, std::string_view rawLine, const CCoreTrace& ___ct) {
  const std::string_view line = TrimView(rawLine);
  if (line.empty() || line[0] == '#') return CExpected<bool>(true);
  // Key: up to the first "="; value: the rest, less one final "=" (the splitter drops a last
  // empty piece), trimmed.
  const size_t eq = line.find('=');
  const std::string strK(TrimView(line.substr(0, eq)));
  std::string_view value;
  if (eq != std::string_view::npos) {
    value = line.substr(eq + 1);
    if (!value.empty() && value.back() == '=') value.remove_suffix(1);
    value = TrimView(value);
  }
  if (split(strK, "\\:").size() == 2) {
    auto exp = pro.setPropertyFromDescriptor(std::string(line), ",");
    if (exp.isError()) {
      CError err = exp.error();
      ___ct.logE(nullptr, "%s E=%s", "pro.setPropertyFromDescriptor(trim(strLine))", err.message());
      return CExpected<bool>(err);
    }
    return CExpected<bool>(true);
  }
  auto exp = CPropertySetter<std::string_view>().set(pro, strK, value);
  if (exp.isError()) {
    CError err = exp.error();
    ___ct.logE(nullptr, "%s E=%s", "PSet<std::string>(pro,strK,strV)", err.message());
    return CExpected<bool>(err);
  }
  return CExpected<bool>(true);
}

std::string ConverterOptions(uint32_t typeID, uint32_t precision, const std::string& separator) {
  return std::string(CTypes::InternalTypeForTypeID(typeID)) + "___#___" + std::to_string(precision) + "___#___" +
         separator;
}

// The saved line of one property. A value that has no text form, or whose line would not
// read back as the same value, is an error: a saved file never silently loses a value.
CExpected<std::string> SaveLine(const CProperties& pro, const std::string& key, uint32_t typeID, bool withTypes,
                                const CCoreTrace& ___ct) {
  CAbstractPropertyStringIO* pConv = CTypes::PropertyStringIO(typeID);
  if (nullptr == pConv) {
    const char* pMsg = CError::ErrorFormat("Property [%s] of type %s has no text form", key.c_str(),
                                           CTypes::PublicTypeForTypeID(typeID));
    return CExpected<std::string>(TQ_ERROR(pMsg));
  }
  // Lists of strings are written with the separator that Load reads, so that elements after
  // the first do not gain a leading blank.
  const std::string strSep = (withTypes && typeID == kStringVectorTypeID) ? "," : ", ";
  const std::string strOptions = ConverterOptions(typeID, kSavePrecision, strSep);
  std::string strValue;
  auto expText = pConv->tostring(pro, key, strOptions, strValue);
  if (expText.isError()) return CExpected<std::string>(expText.error());

  std::string strLine = withTypes ? key + ":" + CTypes::PublicTypeForTypeID(typeID) + "=" + strValue : key + "=" + strValue;
  const char* pLost = CError::ErrorFormat("Property [%s] does not read back from its text form", key.c_str());
  if (strLine.find_first_of("\r\n") != std::string::npos) return CExpected<std::string>(TQ_ERROR(pLost));

  CProperties back;
  auto expBack = LoadLine(back, strLine, ___ct);
  bool bSame = false;
  if (expBack.isError()) {
    expBack.error();
  } else if (back.contains(key)) {
    auto expType = back.typeFor(key);
    const uint32_t uBackType = expType.isError() ? (expType.error(), CTypes::kNOT_FOUND) : expType.get();
    if (withTypes && uBackType == typeID) {
      std::string strBack;
      auto expBackText = pConv->tostring(back, key, strOptions, strBack);
      bSame = !expBackText.isError() ? strBack == strValue : (expBackText.error(), false);
    } else if (!withTypes && uBackType == kStringTypeID) {
      bSame = PGet<std::string>(back, key, std::string(), nullptr) == strValue;
    }
  }
  if (!bSame) return CExpected<std::string>(TQ_ERROR(pLost));
  strLine += "\n";
  return CExpected<std::string>(std::move(strLine));
}

}  // namespace

CExpected<CProperties> CProperties::Load(const std::string& path) {
  TQ_TRACE_SCOPE("tqcore::CProperties::Load");
  CDiskBuffer disk;
  auto expOpen = disk.activate(path.c_str(), CDiskBuffer::kDISK_OPEN_READ_ONLY, 0, 0);
  if (expOpen.isError()) return CExpected<CProperties>(expOpen.error());
  CUnsafeBufferReader reader(disk);
  const char* pText = reader.unsafeCStringAt(0);
  // The text ends at the first NUL byte or at the end of the file; lines are taken in place.
  const std::string_view text(pText, ::strnlen(pText, disk.countInBytes()));

  CProperties pro;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    auto exp = LoadLine(pro, text.substr(start, end - start), ___ct);
    if (exp.isError()) return CExpected<CProperties>(exp.error());
    start = end + 1;
  }
  return CExpected<CProperties>(std::move(pro));
}

CExpected<bool> CProperties::Save(const CProperties& properties, const std::string& path, bool withTypes) {
  TQ_TRACE_SCOPE("tqcore::CProperties::Save");
  const CProperties copy(properties);
  std::vector<std::pair<std::string, uint32_t>> vKeys;
  copy.keys(vKeys);
  // The copy has left an empty key out: compare with the set given.
  auto expWhole = detail::RefuseEmptyKey(___ct, __LINE__, properties, copy.keyCount());
  if (expWhole.isError()) return CExpected<bool>(expWhole.error());
  // Every line is made (and checked) before the file is touched: a value that cannot be
  // saved leaves an existing file as it was.
  std::vector<std::string> vLines;
  vLines.reserve(vKeys.size());
  for (const auto& [strKey, uType] : vKeys) {
    auto expLine = SaveLine(copy, strKey, uType, withTypes, ___ct);
    if (expLine.isError()) return CExpected<bool>(expLine.error());
    vLines.push_back(std::move(expLine.get()));
  }

  auto expLength = detail::CheckPathLength(___ct, __LINE__, path.c_str());
  if (expLength.isError()) return CExpected<bool>(expLength.error());
  FILE* pFile = std::fopen(path.c_str(), "wb");
  if (nullptr == pFile) return CExpected<bool>(TQ_ERROR("Could not create file"));
  if (vKeys.empty()) {
    std::fclose(pFile);
    return CExpected<bool>(TQ_ERROR("No properties"));
  }
  for (const std::string& strLine : vLines) {
    if (std::fwrite(strLine.data(), 1, strLine.size(), pFile) != strLine.size() || std::fflush(pFile) != 0) {
      std::fclose(pFile);
      return CExpected<bool>(TQ_ERROR("Write error"));
    }
  }
  if (std::fclose(pFile) != 0) return CExpected<bool>(TQ_ERROR("Write error"));
  return CExpected<bool>(true);
}

CExpected<CProperties> CProperties::LoadEx(const std::string& path, const std::string& format) {
  TQ_TRACE_SCOPE("tqcore::CProperties::LoadEx");
  if (path.empty()) return CExpected<CProperties>(TQ_ERROR("Empty filename not allowed"));
  if (format != "default") return CExpected<CProperties>(TQ_ERROR("Only default allowed now"));
  auto& serdes = CCoreServiceManager::GetInstance().service<CCSSerDesProperties>();
  CProperties pro;
  auto exp = serdes.load(path.c_str(), pro);
  if (exp.isError()) return CExpected<CProperties>(exp.error());
  return CExpected<CProperties>(std::move(pro));
}

CExpected<bool> CProperties::SaveEx(const CProperties& properties, const std::string& path,
                                    const std::string& format) {
  TQ_TRACE_SCOPE("tqcore::CProperties::SaveEx");
  if (path.empty()) return CExpected<bool>(TQ_ERROR("Empty filename not allowed"));
  if (format != "default") return CExpected<bool>(TQ_ERROR("Only default allowed now"));
  auto& serdes = CCoreServiceManager::GetInstance().service<CCSSerDesProperties>();
  auto exp = serdes.save(path.c_str(), properties);
  if (exp.isError()) return CExpected<bool>(exp.error());
  return CExpected<bool>(true);
}

CExpected<bool> CProperties::setPropertyFromDescriptor(const std::string& descriptor, const std::string& separator) {
  TQ_TRACE_SCOPE("tqcore::CProperties::setPropertyFromDescriptor");
  const std::vector<std::string> parts = split(descriptor, "=");
  std::string strValue;
  std::string strHead = parts[0];
  if (parts.size() > 1) {
    strValue = parts.back();
    strHead = JoinFrom(parts, 0, parts.size() - 1, "=");
  }
  const std::vector<std::string> head = split(strHead, "\\:");
  if (head.size() < 2)
    return CExpected<bool>(TQ_ERROR(CError::ErrorFormat("Bad-formed key:type [%s]", strHead.c_str())));
  const std::string strType = head.back();
  const std::string strKey = JoinFrom(head, 0, head.size() - 1, ":");
  return setPropertyFromDescriptor(strKey, strType, strValue, separator);
}

CExpected<bool> CProperties::setPropertyFromDescriptor(const std::string& key, const std::string& publicType,
                                                       const std::string& value, const std::string& separator) {
  TQ_TRACE_SCOPE("tqcore::CProperties::setPropertyFromDescriptor");
  CAbstractPropertyStringIO* pConv = CTypes::PropertyStringIO(CTypes::TypeIDForPublicType(publicType));
  if (nullptr == pConv)
    return CExpected<bool>(TQ_ERROR(
        CError::ErrorFormat("property-string-io [k=%s;t=%s] not found", key.c_str(), publicType.c_str())));
  auto exp = pConv->fromstring(*this, key, value, separator);
  if (exp.isError()) return CExpected<bool>(exp.error());
  return CExpected<bool>(true);
}

std::string CProperties::descriptorForProperty(const std::string& key, uint32_t precision,
                                               const std::string& separator) const {
  TQ_TRACE_SCOPE("tqcore::CProperties::descriptorForProperty");
  auto expType = typeFor(key);
  if (expType.isError()) return expType.error().messageOnly();
  return key + ":" + CTypes::PublicTypeForTypeID(expType.get()) + "=" +
         stringOf(key, 2, static_cast<unsigned int>(precision), separator.c_str());
}

namespace {

void DumpSet(const CProperties& pro, uint32_t precision, int depth) {
  std::vector<std::pair<std::string, uint32_t>> vKeys;
  pro.keys(vKeys);
  std::string strPrefix;
  for (int i = 0; i < depth; ++i) strPrefix += "|.";
  for (const auto& [strKey, uType] : vKeys) {
    const int64_t iFill = 64 - 2 * static_cast<int64_t>(depth) - static_cast<int64_t>(strKey.size());
    const std::string strFill(iFill > 0 ? static_cast<size_t>(iFill) : 0, '.');
    const char* pType = CTypes::PublicTypeForTypeID(uType);
    const std::string strType = pType ? pType : "";
    if (strType == "properties") {
      CConsole::GetInstance().perr("%s %s %s [%15s]\n", strPrefix.c_str(), strKey.c_str(), strFill.c_str(), strType.c_str());
      DumpSet(PGet<CProperties>(pro, strKey, CProperties(), nullptr), precision, depth + 1);
    } else if (strType == "vector<properties>") {
      const std::vector<CProperties> vSets =
          PGet<std::vector<CProperties>>(pro, strKey, std::vector<CProperties>(), nullptr);
      CConsole::GetInstance().perr("%s %s %s [%15s] N:%zu\n", strPrefix.c_str(), strKey.c_str(), strFill.c_str(), strType.c_str(),
           vSets.size());
      for (size_t i = 0; i < vSets.size(); ++i) {
        CConsole::GetInstance().perr("%s %s %s [%15zu]\n", strPrefix.c_str(), strKey.c_str(), strFill.c_str(), i);
        DumpSet(vSets[i], precision, depth + 1);
      }
    } else {
      // Value lines are formatted in a per-thread area of 131072 bytes.
      static thread_local char tlsLine[131072];
      const std::string strValue = pro.stringOf(strKey, 1, static_cast<unsigned int>(precision));
      TqF(tlsLine, sizeof(tlsLine), "%s %s %s [%15s] = %s\n", strPrefix.c_str(), strKey.c_str(), strFill.c_str(),
          strType.c_str(), strValue.c_str());
      CConsole::GetInstance().perr("%s", tlsLine);
    }
  }
}

}  // namespace

void CProperties::dump(uint32_t precision) const {
  TQ_TRACE_SCOPE("tqcore::CProperties::dump");
  TQ_BUG_IF(nullptr == m_pImpl, "Implementation is NULL");
  if (nullptr == m_pImpl) return;
  DumpSet(*this, precision, 0);
}

}  // namespace tqcore
