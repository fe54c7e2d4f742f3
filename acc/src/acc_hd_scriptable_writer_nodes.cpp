// The node statements of the scripted writer: groups and group iterations (with the path
// composition every node statement shares), attributes with their value buffers.
#include <cstdio>
#include <cstring>
#include <functional>
#include <unordered_map>
#include <utility>

#include "acc_hd_scriptable_writer.h"
#include "acc_hd_scriptable_writer_fields.h"
#include "acc_hd_scriptable_writer_impl.h"
#include "acc_service_registry_buffer.h"
#include "core_byte_string.h"
#include "core_service_manager.h"
#include "core_strings_to_buffer.h"
#include "core_trace.h"

TQ_TRACE_MODULE("acc_hd_scriptable_writer_nodes");

namespace tqacc {

namespace {

using Result = tqcore::CExpected<bool>;

CCSCoreBufferRegistry& Buffers() { return HDServices().service<CCSCoreBufferRegistry>(); }

// Pushes a GROUP node at the composed path; the statement is done once it is listed.
Result PushGroup(CHDWriterRef& writer, tqcore::CExpected<std::string>&& path, ScriptItem& item) {
  if (path.isError()) return path.error();
  SHierarchyDataNode& node = writer.nextNode();
  node.type = SHierarchyDataNode::GROUP;
  HDCopyField(node.strPath, path.get());
  auto pushed = writer.pushNode(node);
  if (pushed.isError()) return pushed.error();
  HDDone(item);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Attribute value buffers

using BuildFn = std::function<tqcore::CHeapBuffer(const std::vector<std::string>&, std::vector<std::string>&,
                                                  const tqcore::CCoreTrace&)>;

template <typename T>
BuildFn Builder() {
  return [](const std::vector<std::string>& values, std::vector<std::string>& rejected, const tqcore::CCoreTrace& ct) {
    tqcore::CStrings2Buffer<std::vector<T>> converted(values);
    rejected = converted.rejected();
    return converted.buffer(ct, __LINE__);
  };
}

struct STypeTexts {
  const char* defaultText;
  const char* emptyText;
  BuildFn build;
};

const std::unordered_map<std::string, STypeTexts>& TypeTable() {
  static const std::unordered_map<std::string, STypeTexts> table = {
      {"float32", {"NAN", ".0f", Builder<float>()}},
      {"float64", {"NAN", ".0", Builder<double>()}},
      {"int8", {"-128", "0", Builder<int8_t>()}},
      {"uint8", {"0", "0", Builder<uint8_t>()}},
      {"int16", {"-32768", "0", Builder<int16_t>()}},
      {"uint16", {"0", "0", Builder<uint16_t>()}},
      {"int32", {"-2147483648", "0", Builder<int32_t>()}},
      {"uint32", {"0", "0", Builder<uint32_t>()}},
      {"int64", {"-9223372036854775808", "0", Builder<int64_t>()}},
      {"uint64", {"0", "0", Builder<uint64_t>()}},
      {"string", {"N/A", " ", Builder<std::string>()}},
  };
  return table;
}

std::string TypeText(const std::string& type, bool empty) {
  auto it = TypeTable().find(type);
  if (it == TypeTable().end()) return std::string();
  return empty ? it->second.emptyText : it->second.defaultText;
}

std::string NodeText(const char* field, size_t n) { return std::string(field, strnlen(field, n)); }

using Producer = std::function<tqcore::CExpected<uint64_t>(CHDScriptableWriter::Impl&, const SHierarchyDataNode&,
                                                           const std::vector<std::string>&, bool&)>;

// N copies of one text, N being the template's element count.
tqcore::CExpected<uint64_t> Repeated(CHDScriptableWriter::Impl& impl, const SHierarchyDataNode& node,
                                     const std::string& text, bool& bCreated) {
  TQ_TRACE_SCOPE("tqacc::CHDScriptableWriter::Impl::m_BufferIdByParams");
  uint64_t count = 0;
  if (!HDElementCount(node.uDims, std::min<uint64_t>(node.szRank, kHDMaxRank), count)) return TQ_ERROR("Too many elements");
  bCreated = true;
  return impl.m_BufferIdByValues(NodeText(node.strDataType, sizeof(node.strDataType)),
                                 std::vector<std::string>(count, text));
}


const std::unordered_map<std::string, Producer>& Producers() {
  static const std::unordered_map<std::string, Producer> table = {
      {"DEFAULT",
       [](CHDScriptableWriter::Impl& impl, const SHierarchyDataNode& node, const std::vector<std::string>&, bool& c) {
         return Repeated(impl, node, TypeText(NodeText(node.strDataType, sizeof(node.strDataType)), false), c);
       }},
      {"EMPTY",
       [](CHDScriptableWriter::Impl& impl, const SHierarchyDataNode& node, const std::vector<std::string>&, bool& c) {
         return Repeated(impl, node, TypeText(NodeText(node.strDataType, sizeof(node.strDataType)), true), c);
       }},
      {"DEFVAL",
       [](CHDScriptableWriter::Impl& impl, const SHierarchyDataNode& node, const std::vector<std::string>& rest,
          bool& c) -> tqcore::CExpected<uint64_t> {
         TQ_TRACE_SCOPE("tqacc::CHDScriptableWriter::Impl::m_BufferIdByParams");
         if (rest.empty()) return TQ_ERROR("Required default value");
         return Repeated(impl, node, rest.front(), c);
       }},
      {"VALUES",
       [](CHDScriptableWriter::Impl& impl, const SHierarchyDataNode& node, const std::vector<std::string>& rest,
          bool& c) -> tqcore::CExpected<uint64_t> {
         TQ_TRACE_SCOPE("tqacc::CHDScriptableWriter::Impl::m_BufferIdByParams");
         if (rest.empty()) return TQ_ERROR("Required values");
         c = true;
         return impl.m_BufferIdByValues(NodeText(node.strDataType, sizeof(node.strDataType)), rest);
       }},
      {"BUFID",
       [](CHDScriptableWriter::Impl&, const SHierarchyDataNode&, const std::vector<std::string>& rest,
          bool& c) -> tqcore::CExpected<uint64_t> {
         TQ_TRACE_SCOPE("tqacc::CHDScriptableWriter::Impl::m_BufferIdByParams");
         if (rest.empty()) return TQ_ERROR("Required buffer id");
         auto id = tqcore::CByteString::CStringToInt64(rest.front().c_str(), 10);
         if (id.isError()) return id.error();
         if (!Buffers().contains(static_cast<uint64_t>(id.get()))) return TQ_ERROR("Buffer registry not contains id");
         c = false;
         return static_cast<uint64_t>(id.get());
       }},
      {"BUFNAME",
       [](CHDScriptableWriter::Impl&, const SHierarchyDataNode&, const std::vector<std::string>& rest,
          bool& c) -> tqcore::CExpected<uint64_t> {
         TQ_TRACE_SCOPE("tqacc::CHDScriptableWriter::Impl::m_BufferIdByParams");
         c = false;
         if (rest.empty()) return TQ_ERROR("Required buffer name");
         const uint64_t id = Buffers().index(rest.front());
         if (!Buffers().contains(id)) return TQ_ERROR("Buffer registry not contains name");
         return id;
       }},
      {"MAPPED",
       [](CHDScriptableWriter::Impl&, const SHierarchyDataNode& node, const std::vector<std::string>&,
          bool& c) -> tqcore::CExpected<uint64_t> {
         TQ_TRACE_SCOPE("tqacc::CHDScriptableWriter::Impl::m_BufferIdByParams");
         const uint64_t id = Buffers().index(NodeText(node.strPath, sizeof(node.strPath)));
         if (!Buffers().contains(id)) return TQ_ERROR("Buffer registry not contains name");
         c = false;
         return id;
       }},
  };
  return table;
}

bool IsMadeKind(const std::string& kind) {
  return kind == "DEFAULT" || kind == "DEFVAL" || kind == "EMPTY" || kind == "VALUES";
}

}  // namespace

std::string HDTypeDefaultText(const std::string& type) { return TypeText(type, false); }
std::string HDTypeEmptyText(const std::string& type) { return TypeText(type, true); }

// ---------------------------------------------------------------------------------------------
// Groups and group iterations

tqcore::CExpected<std::string> CHDScriptableWriter::Impl::m_FullPath(const std::string& strRelative) const {
  TQ_TRACE_SCOPE("tqacc::CHDScriptableWriter::Impl::m_FullPath");
  std::string text;
  char piece[512];
  for (const auto& [index, iterator] : m_GroupIterators) {
    (void)index;
    if (!text.empty()) text += "/";
    const int width = static_cast<int>(std::min<uint64_t>(iterator.uZeroPadding, kHDPathField));
    const int n = std::snprintf(piece, sizeof(piece), "%s%0*d", iterator.strPath.c_str(), width,
                                static_cast<int>(iterator.uCurrent));
    if (n < 0 || static_cast<size_t>(n) >= kHDPathField) return TQ_ERROR("HD path longer than 511 characters");
    text += piece;
  }
  if (!text.empty() && !strRelative.empty()) text += "/";
  text += strRelative;
  // The node's path field holds 511 characters; a longer path is refused, never cut.
  if (text.size() >= kHDPathField) return TQ_ERROR("HD path longer than 511 characters");
  return text;
}

tqcore::CExpected<bool> CHDScriptableWriter::Impl::m_AddGroupStatement(ScriptItem& item) {
  TQ_TRACE_SCOPE("tqacc::CHDScriptableWriter::Impl::m_AddGroupStatement");
  if (m_Writer.isNIL()) return TQ_ERROR("HD Writer not is initialized");
  if (item.vArguments.empty()) return TQ_ERROR("Required group name");
  auto args = m_PrepareArguments(item.vArguments);
  if (args.isError()) return args.error();
  return PushGroup(m_Writer, m_FullPath(args.get().front()), item);
}

tqcore::CExpected<bool> CHDScriptableWriter::Impl::m_AddGIteratorStatement(ScriptItem& item) {
  TQ_TRACE_SCOPE("tqacc::CHDScriptableWriter::Impl::m_AddGIteratorStatement");
  if (m_Writer.isNIL()) return TQ_ERROR("HD Writer not is initialized");
  if (m_GroupIterators.count(item.szPosition) == 0) {
    auto prepared = m_PrepareArguments(item.vArguments);
    if (prepared.isError()) return prepared.error();
    const std::vector<std::string>& args = prepared.get();
    if (args.empty()) return TQ_ERROR("Required group iterator name");
    if (args.size() < 2) return TQ_ERROR("Required group iterator size");
    auto count = tqcore::CByteString::CStringToUInt64(args[1].c_str(), 10);
    if (count.isError()) return count.error();
    if (count.get() - 1 > 998) return TQ_ERROR("Group iterator size must be beetween 1 and 999");
    if (args.size() < 3) return TQ_ERROR("Required group iterator zero padding size");
    auto padding = tqcore::CByteString::CStringToUInt64(args[2].c_str(), 10);
    if (padding.isError()) return padding.error();
    m_GroupIterators[item.szPosition] = SGroupIterator{args[0], padding.get(), count.get(), 1};
  }
  return PushGroup(m_Writer, m_FullPath(std::string()), item);
}

tqcore::CExpected<bool> CHDScriptableWriter::Impl::m_EndGIteratorStatement(ScriptItem& item) {
  TQ_TRACE_SCOPE("tqacc::CHDScriptableWriter::Impl::m_EndGIteratorStatement");
  if (m_Writer.isNIL()) return TQ_ERROR("HD Writer not is initialized");
  if (m_GroupIterators.empty()) return TQ_ERROR("Unexpected closing iterator, there aren't opened iterator");
  auto inner = std::prev(m_GroupIterators.end());
  if (inner->second.uCurrent < inner->second.uCount) {
    ++inner->second.uCurrent;
    item.uAction = tqcore::CAbstractScript::Jump(inner->first);
  } else {
    m_GroupIterators.erase(inner);
    HDDone(item);
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Attributes

tqcore::CExpected<uint64_t> CHDScriptableWriter::Impl::m_BufferIdByValues(const std::string& type,
                                                                          const std::vector<std::string>& values) {
  TQ_TRACE_SCOPE("tqacc::CHDScriptableWriter::Impl::m_BufferIdByValues");
  auto it = TypeTable().find(type);
  if (it == TypeTable().end()) return TQ_ERROR("Type unrecognized");
  auto& registry = Buffers();
  std::vector<std::string> rejected;
  tqcore::CHeapBuffer buffer = it->second.build(values, rejected, ___ct);
  for (const std::string& text : rejected)
    ___ct.logW(nullptr, "Value [%s] is not a %s: 0 written", text.c_str(), type.c_str());
  if (buffer.isNIL()) return TQ_ERROR("Buffer for values is invalid");
  auto added = registry.itemAdd(buffer);
  if (added.isError()) return added.error();
  return static_cast<uint64_t>(added.get());
}

tqcore::CExpected<uint64_t> CHDScriptableWriter::Impl::m_BufferIdByParams(const SHierarchyDataNode& node,
                                                                          const std::vector<std::string>& params,
                                                                          const std::string& kind, bool& bCreated) {
  TQ_TRACE_SCOPE("tqacc::CHDScriptableWriter::Impl::m_BufferIdByParams");
  auto it = Producers().find(kind);
  if (it == Producers().end())
    return TQ_ERROR("Unrecognized type Add, eg: DEFAULT,DEFVAL,EMPTY,BUFID,BUFNAME,MAPPED,VALUES...");
  return it->second(*this, node, params, bCreated);
}

tqcore::CExpected<bool> CHDScriptableWriter::Impl::m_ParamsDefaultAttribute(const std::vector<std::string>& rest,
                                                                            std::vector<std::string>& defaultParams,
                                                                            std::string& defaultKind) const {
  TQ_TRACE_SCOPE("tqacc::CHDScriptableWriter::Impl::m_ParamsDefaultAttribute");
  if (rest.empty()) return TQ_ERROR("Necessary default part");
  defaultKind.clear();
  defaultParams.clear();
  for (auto it = rest.rbegin(); it != rest.rend(); ++it) {
    if (IsMadeKind(*it) || *it == "DISCARD") {
      defaultKind = *it;
      return true;
    }
    defaultParams.insert(defaultParams.begin(), *it);
  }
  return TQ_ERROR("Necessary default part");
}

tqcore::CExpected<bool> CHDScriptableWriter::Impl::m_AddAttributeStatement(ScriptItem& item) {
  TQ_TRACE_SCOPE("tqacc::CHDScriptableWriter::Impl::m_AddAttributeStatement");
  if (m_Writer.isNIL()) return TQ_ERROR("HD Writer not is initialized");
  auto& registry = Buffers();
  auto prepared = m_PrepareArguments(item.vArguments);
  if (prepared.isError()) return prepared.error();
  const std::vector<std::string>& args = prepared.get();
  if (args.empty()) return TQ_ERROR("Required attribute name");
  SHierarchyDataNode tmpl{};
  auto path = m_FullPath(args[0]);
  if (path.isError()) return path.error();
  HDCopyField(tmpl.strPath, path.get());
  if (args.size() < 2) return TQ_ERROR("Required Type of Add , eg: DEFAULT,DEFVAL,EMPTY,BUFID,BUFNAME,MAPPED,VALUES..");
  const std::string& kind = args[1];
  if (args.size() < 3) return TQ_ERROR("Required TYPE info");
  HDCopyField(tmpl.strDataType, args[2]);
  if (args.size() < 4) return TQ_ERROR("Required RANK info");
  size_t next = 0;
  auto shape = HDReadShape(___ct, args, 3, tmpl, next);
  if (shape.isError()) return shape.error();
  const std::vector<std::string> rest(args.begin() + static_cast<std::ptrdiff_t>(next), args.end());
  bool bCreated = false;
  auto id = m_BufferIdByParams(tmpl, rest, kind, bCreated);
  if (id.isError()) {
    if (IsMadeKind(kind)) return id.error();
    ___ct.logW(nullptr, "add_attribute [%s] go to default, buffer not valid: %s", path.get().c_str(),
               id.error().message());
    std::vector<std::string> defaultParams;
    std::string defaultKind;
    auto found = m_ParamsDefaultAttribute(rest, defaultParams, defaultKind);
    if (found.isError()) return found.error();
    if (defaultKind == "DISCARD") {
      HDDone(item);
      return true;
    }
    id = m_BufferIdByParams(tmpl, defaultParams, defaultKind, bCreated);
    if (id.isError()) return id.error();
  }
  if (bCreated) m_BufferIds.insert(id.get());
  if (!registry.contains(id.get())) return TQ_ERROR("Buffer registry not contains id");
  SHierarchyDataNode& node = m_Writer.nextNode(CHDWriter::kATTRIBUTE, id.get());
  node.type = SHierarchyDataNode::ATTRIBUTE;
  std::memcpy(node.strPath, tmpl.strPath, sizeof(node.strPath));
  std::memcpy(node.strDataType, tmpl.strDataType, sizeof(node.strDataType));
  node.szRank = tmpl.szRank;
  std::memcpy(node.uDims, tmpl.uDims, sizeof(node.uDims));
  auto pushed = m_Writer.pushNode(node);
  if (pushed.isError()) return pushed.error();
  HDDone(item);
  return true;
}


}  // namespace tqacc
