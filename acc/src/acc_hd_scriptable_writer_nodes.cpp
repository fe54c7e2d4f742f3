// The node statements of the scripted writer: groups and group iterations (with the path
// composition every node statement shares), attributes with their value buffers, datasets.
#include <cstdio>
#include <cstring>
#include <functional>
#include <unordered_map>
#include <utility>

#include "acc_hd_scriptable_writer.h"
#include "acc_hd_scriptable_writer_impl.h"
#include "acc_image2d_creator.h"
#include "acc_image2d_utility.h"
#include "acc_service_registry_buffer.h"
#include "acc_service_registry_image2d.h"
#include "core_byte_string.h"
#include "core_service_manager.h"
#include "core_service_os.h"
#include "core_strings_to_buffer.h"
#include "core_trace.h"

TQ_TRACE_MODULE("acc_hd_scriptable_writer_nodes");

namespace tqacc {

namespace {

using Result = tqcore::CExpected<bool>;
constexpr size_t kPathField = sizeof(SHierarchyDataNode::strPath);

tqcore::CCoreServiceManager& Services() { return tqcore::CCoreServiceManager::GetInstance(); }

// Copies text with its terminator into a fixed field, cut to the field.
template <size_t N>
void CopyField(char (&field)[N], const std::string& text) {
  const size_t n = std::min(text.size(), N - 1);
  std::memcpy(field, text.data(), n);
  field[n] = '\0';
}

void Done(ScriptItem& item) { item.uAction |= tqcore::CAbstractScript::kGO_NEXT_ITEM; }

// Product of the first rank dimensions (1 for rank 0); false when it overflows or passes
// the largest element count a statement makes or binds.
bool ElementCount(const uint32_t* dims, uint64_t rank, uint64_t& count) {
  count = 1;
  for (uint64_t i = 0; i < rank; ++i) {
    if (dims[i] != 0 && count > kHDMaxElements / dims[i]) return false;
    count *= dims[i];
  }
  return count <= kHDMaxElements;
}

// RANK and the RANK dimension sizes from args[at], args[at+1] ... (signed conversions).
Result ReadShape(const tqcore::CCoreTrace& ___ct, const std::vector<std::string>& args, size_t at,
                 SHierarchyDataNode& node, size_t& next) {
  auto rank = tqcore::CByteString::CStringToInt64(args[at].c_str(), 10);
  if (rank.isError()) return rank.error();
  if (rank.get() < 0 || rank.get() > kHDMaxRank) return TQ_ERROR("RANK must be beetween 0 and 64");
  node.szRank = static_cast<uint64_t>(rank.get());
  std::memset(node.uDims, 0, sizeof(node.uDims));
  next = at + 1;
  for (uint64_t i = 0; i < node.szRank; ++i, ++next) {
    if (next >= args.size()) return TQ_ERROR("Required DIM info");
    auto dim = tqcore::CByteString::CStringToInt32(args[next].c_str(), 10);
    if (dim.isError()) return dim.error();
    node.uDims[i] = static_cast<uint32_t>(dim.get());
  }
  uint64_t count = 0;
  if (!ElementCount(node.uDims, node.szRank, count)) return TQ_ERROR("Too many elements");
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
  if (!ElementCount(node.uDims, std::min<uint64_t>(node.szRank, kHDMaxRank), count)) return TQ_ERROR("Too many elements");
  bCreated = true;
  return impl.m_BufferIdByValues(NodeText(node.strDataType, sizeof(node.strDataType)),
                                 std::vector<std::string>(count, text));
}

CCSCoreBufferRegistry& Buffers() { return Services().service<CCSCoreBufferRegistry>(); }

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

// ---------------------------------------------------------------------------------------------
// Datasets

using DatasetFn = std::function<Result(const std::string&, const std::vector<std::string>&, CHDWriterRef&)>;

// Pushes the node the writer handed out for the dataset name.
Result PushDataset(SHierarchyDataNode& node, const std::string& name, CHDWriterRef& writer) {
  node.type = SHierarchyDataNode::DATASET;
  CopyField(node.strPath, name);
  return writer.pushNode(node);
}

Result PushImage(const std::string& name, const CImage2D& image, CHDWriterRef& writer) {
  return PushDataset(writer.nextNode(CHDWriter::kDATASET_IMAGE2D, image), name, writer);
}

CCSImage2DRegistry& Images() { return Services().service<CCSImage2DRegistry>(); }

Result PushRegistered(const tqcore::CCoreTrace& ___ct, const std::string& name, uint32_t id, CHDWriterRef& writer) {
  const CImage2D image = Images().item(id);
  if (image.isNIL()) return TQ_ERROR("Image2D for dataset is NIL");
  return PushImage(name, image, writer);
}

// BUFID and BUFNAME: TYPE RANK DIM... then the buffer's id or name.
Result PushBuffer(const tqcore::CCoreTrace& ___ct, const std::string& name, const std::vector<std::string>& params,
                  CHDWriterRef& writer, bool byName) {
  if (params.empty()) return TQ_ERROR("Required TYPE info");
  if (params.size() < 2) return TQ_ERROR("Required RANK info");
  SHierarchyDataNode shape{};
  size_t next = 0;
  auto read = ReadShape(___ct, params, 1, shape, next);
  if (read.isError()) return read.error();
  uint64_t id = 0;
  if (!byName) {
    if (next >= params.size()) return TQ_ERROR("Required buffer id");
    auto exp = tqcore::CByteString::CStringToInt64(params[next].c_str(), 10);
    if (exp.isError()) return exp.error();
    id = static_cast<uint64_t>(exp.get());
    if (!Buffers().contains(id)) return TQ_ERROR("Buffer registry not contains id");
  } else {
    if (next >= params.size()) return TQ_ERROR("Required buffer name");
    id = Buffers().index(params[next]);
    if (tqcore::CBuffer::kINVALID_ID == id || !Buffers().contains(id)) return TQ_ERROR("Buffer registry not contains name");
  }
  SHierarchyDataNode& node = writer.nextNode(CHDWriter::kDATASET, id);
  CopyField(node.strDataType, params[0]);
  node.szRank = shape.szRank;
  std::memcpy(node.uDims, shape.uDims, sizeof(node.uDims));
  return PushDataset(node, name, writer);
}

// Bytes per layer sample of the layered pixel types.
uint32_t LayerSampleSize(PixelType type) {
  static const std::unordered_map<int, uint32_t> table = {{LYNU08, 1}, {LYNU16, 2}, {LYNF32, 4}};
  auto it = table.find(type);
  return it == table.end() ? 0 : it->second;
}

Result EmptyDataset(const std::string& name, const std::vector<std::string>& params, CHDWriterRef& writer) {
  TQ_TRACE_SCOPE("tqacc::CHDScriptableWriter::Impl::m_PushDatasetByParams");
  if (params.empty()) return TQ_ERROR("Required pixel type for empty image");
  const PixelType type = PixelTypeFromString(params[0].c_str());
  if (UNDEF == type) return TQ_ERROR("Pixel type is undefined");
  if (params.size() < 2) return TQ_ERROR("Required width for empty image");
  auto width = tqcore::CByteString::CStringToUInt64(params[1].c_str(), 10);
  if (width.isError()) return width.error();
  if (params.size() < 3) return TQ_ERROR("Required height for empty image");
  auto height = tqcore::CByteString::CStringToUInt64(params[2].c_str(), 10);
  if (height.isError()) return height.error();
  CImage2D::Info info{};
  info.szWidthInPixel = static_cast<uint32_t>(width.get());
  info.szHeightInPixel = static_cast<uint32_t>(height.get());
  info.type = type;
  // Sizes the image model cannot describe are the statement's error, not a bug report.
  if (0 == info.szWidthInPixel || 0 == info.szHeightInPixel) return TQ_ERROR("Invalid size for empty image");
  const uint32_t sample = LayerSampleSize(type);
  uint64_t layers = 0;
  if (params.size() > 3) {
    auto exp = tqcore::CByteString::CStringToUInt64(params[3].c_str(), 10);
    if (exp.isError()) return exp.error();
    layers = exp.get();
  }
  if (0 != sample) {
    const uint32_t depth = static_cast<uint32_t>(layers) * sample;
    if (0 == static_cast<uint32_t>(layers) || depth > 65535 || depth / sample != static_cast<uint32_t>(layers))
      return TQ_ERROR("Invalid number of layers for empty image");
    info.uDepthInBytes = static_cast<uint16_t>(depth);
  }
  auto created = CImage2DCreator::CreateInRAM(info, ___ct, __LINE__);
  if (created.isError()) return created.error();
  CImage2D image = created.get();
  if (image.isNIL()) return TQ_ERROR("Image2D for dataset is NIL");
  // The clear's result is not looked at (a type it cannot clear keeps what creation left).
  auto cleared = CImage2DUtility::Clear(image, CGenericColor<unsigned char>{0, 0, 0, 0});
  if (cleared.isError()) (void)cleared.error();
  return PushImage(name, image, writer);
}

const std::unordered_map<std::string, DatasetFn>& DatasetHandlers() {
  static const std::unordered_map<std::string, DatasetFn> table = {
      {"EMPTY", EmptyDataset},
      {"IMGID",
       [](const std::string& name, const std::vector<std::string>& params, CHDWriterRef& writer) -> Result {
         TQ_TRACE_SCOPE("tqacc::CHDScriptableWriter::Impl::m_PushDatasetByParams");
         if (params.empty()) return TQ_ERROR("Required image2D id");
         auto id = tqcore::CByteString::CStringToUInt64(params[0].c_str(), 10);
         if (id.isError()) return id.error();
         const uint32_t id32 = static_cast<uint32_t>(id.get());
         if (!Images().contains(id32)) return TQ_ERROR("Image2D registry not contains id");
         return PushRegistered(___ct, name, id32, writer);
       }},
      {"IMGNAME",
       [](const std::string& name, const std::vector<std::string>& params, CHDWriterRef& writer) -> Result {
         TQ_TRACE_SCOPE("tqacc::CHDScriptableWriter::Impl::m_PushDatasetByParams");
         if (params.empty()) return TQ_ERROR("Required image2D name");
         const uint32_t id = Images().index(params[0]);
         if (CImage2D::kINVALID_ID == id) return TQ_ERROR("Image2D registry not contains name");
         if (!Images().contains(id)) return TQ_ERROR("Image2D registry not contains id");
         return PushRegistered(___ct, name, id, writer);
       }},
      {"MAPPED",
       [](const std::string& name, const std::vector<std::string>&, CHDWriterRef& writer) -> Result {
         TQ_TRACE_SCOPE("tqacc::CHDScriptableWriter::Impl::m_PushDatasetByParams");
         const uint32_t id = Images().index(name);
         if (CImage2D::kINVALID_ID == id || !Images().contains(id)) return TQ_ERROR("Image2D registry not contains name");
         return PushRegistered(___ct, name, id, writer);
       }},
      {"PATH",
       [](const std::string& name, const std::vector<std::string>& params, CHDWriterRef& writer) -> Result {
         TQ_TRACE_SCOPE("tqacc::CHDScriptableWriter::Impl::m_PushDatasetByParams");
         if (params.empty()) return TQ_ERROR("Required dataset file path");
         std::string path = params[0];
         for (char& c : path)
           if (c == '\\') c = '/';
         auto exists = Services().service<tqcore::CCSOperatingSystem>().fileExists(path.c_str());
         if (exists.isError()) return exists.error();
         return PushDataset(writer.nextNode(CHDWriter::kDATASET_IMAGE2D, path), name, writer);
       }},
      {"BUFID",
       [](const std::string& name, const std::vector<std::string>& params, CHDWriterRef& writer) -> Result {
         TQ_TRACE_SCOPE("tqacc::CHDScriptableWriter::Impl::m_PushDatasetByParams");
         return PushBuffer(___ct, name, params, writer, false);
       }},
      {"BUFNAME",
       [](const std::string& name, const std::vector<std::string>& params, CHDWriterRef& writer) -> Result {
         TQ_TRACE_SCOPE("tqacc::CHDScriptableWriter::Impl::m_PushDatasetByParams");
         return PushBuffer(___ct, name, params, writer, true);
       }},
  };
  return table;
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
    const int width = static_cast<int>(std::min<uint64_t>(iterator.uZeroPadding, kPathField));
    const int n = std::snprintf(piece, sizeof(piece), "%s%0*d", iterator.strPath.c_str(), width,
                                static_cast<int>(iterator.uCurrent));
    if (n < 0 || static_cast<size_t>(n) >= kPathField) return TQ_ERROR("HD path longer than 511 characters");
    text += piece;
  }
  if (!text.empty() && !strRelative.empty()) text += "/";
  text += strRelative;
  // The node's path field holds 511 characters; a longer path is refused, never cut.
  if (text.size() >= kPathField) return TQ_ERROR("HD path longer than 511 characters");
  return text;
}

tqcore::CExpected<bool> CHDScriptableWriter::Impl::m_AddGroupStatement(ScriptItem& item) {
  TQ_TRACE_SCOPE("tqacc::CHDScriptableWriter::Impl::m_AddGroupStatement");
  if (m_Writer.isNIL()) return TQ_ERROR("HD Writer not is initialized");
  if (item.vArguments.empty()) return TQ_ERROR("Required group name");
  auto args = m_PrepareArguments(item.vArguments);
  if (args.isError()) return args.error();
  auto path = m_FullPath(args.get().front());
  if (path.isError()) return path.error();
  SHierarchyDataNode& node = m_Writer.nextNode();
  node.type = SHierarchyDataNode::GROUP;
  CopyField(node.strPath, path.get());
  auto pushed = m_Writer.pushNode(node);
  if (pushed.isError()) return pushed.error();
  Done(item);
  return true;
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
  auto path = m_FullPath(std::string());
  if (path.isError()) return path.error();
  SHierarchyDataNode& node = m_Writer.nextNode();
  node.type = SHierarchyDataNode::GROUP;
  CopyField(node.strPath, path.get());
  auto pushed = m_Writer.pushNode(node);
  if (pushed.isError()) return pushed.error();
  Done(item);
  return true;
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
    Done(item);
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
  CopyField(tmpl.strPath, path.get());
  if (args.size() < 2) return TQ_ERROR("Required Type of Add , eg: DEFAULT,DEFVAL,EMPTY,BUFID,BUFNAME,MAPPED,VALUES..");
  const std::string& kind = args[1];
  if (args.size() < 3) return TQ_ERROR("Required TYPE info");
  CopyField(tmpl.strDataType, args[2]);
  if (args.size() < 4) return TQ_ERROR("Required RANK info");
  size_t next = 0;
  auto shape = ReadShape(___ct, args, 3, tmpl, next);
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
      Done(item);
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
  Done(item);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Datasets

tqcore::CExpected<bool> CHDScriptableWriter::Impl::m_PushDatasetByParams(const std::string& name,
                                                                         const std::vector<std::string>& params,
                                                                         const std::string& type) {
  TQ_TRACE_SCOPE("tqacc::CHDScriptableWriter::Impl::m_PushDatasetByParams");
  auto it = DatasetHandlers().find(type);
  if (it == DatasetHandlers().end())
    return TQ_ERROR("Unrecognized type Add, eg: EMPTY,IMGID,IMGNAME,BUFID,BUFNAME,MAPPED,PATH...");
  auto pushed = it->second(name, params, m_Writer);
  if (!pushed.isError()) return true;
  if (!params.empty() && params.back() == "DISCARD") {
    ___ct.logI(nullptr, "Statement add_dataset %s discarded: %s", name.c_str(), pushed.error().messageOnly());
    return true;
  }
  return pushed.error();
}

tqcore::CExpected<bool> CHDScriptableWriter::Impl::m_AddDatasetStatement(ScriptItem& item) {
  TQ_TRACE_SCOPE("tqacc::CHDScriptableWriter::Impl::m_AddDatasetStatement");
  if (m_Writer.isNIL()) return TQ_ERROR("HD Writer not is initialized");
  auto prepared = m_PrepareArguments(item.vArguments);
  if (prepared.isError()) return prepared.error();
  const std::vector<std::string>& args = prepared.get();
  if (args.empty()) return TQ_ERROR("Required dataset name");
  auto path = m_FullPath(args[0]);
  if (path.isError()) return path.error();
  if (args.size() < 2)
    return TQ_ERROR("Required Type of Add , eg: IMGID,IMGNAME,BUFID,BUFNAME,PATH,              MAPPED,EMPTY ...");
  const std::vector<std::string> params(args.begin() + 2, args.end());
  auto pushed = m_PushDatasetByParams(path.get(), params, args[1]);
  if (pushed.isError()) return pushed.error();
  Done(item);
  return true;
}

}  // namespace tqacc
