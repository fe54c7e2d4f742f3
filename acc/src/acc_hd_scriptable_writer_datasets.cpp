// The add_dataset statement of the scripted writer: its seven sources (new empty images,
// registered images by id, name or path, image files, registered buffers by id or name) and
// DISCARD.
#include <cstdio>
#include <cstring>
#include <functional>
#include <unordered_map>

#include "acc_hd_scriptable_writer.h"
#include "acc_hd_scriptable_writer_fields.h"
#include "acc_hd_scriptable_writer_impl.h"
#include "acc_image2d_creator.h"
#include "acc_image2d_utility.h"
#include "acc_service_registry_buffer.h"
#include "acc_service_registry_image2d.h"
#include "core_byte_string.h"
#include "core_service_manager.h"
#include "core_service_os.h"
#include "core_trace.h"

TQ_TRACE_MODULE("acc_hd_scriptable_writer_datasets");

namespace tqacc {

namespace {

using Result = tqcore::CExpected<bool>;

CCSCoreBufferRegistry& Buffers() { return HDServices().service<CCSCoreBufferRegistry>(); }

// ---------------------------------------------------------------------------------------------
// Datasets

using DatasetFn = std::function<Result(const std::string&, const std::vector<std::string>&, CHDWriterRef&)>;

// Pushes the node the writer handed out for the dataset name.
Result PushDataset(SHierarchyDataNode& node, const std::string& name, CHDWriterRef& writer) {
  node.type = SHierarchyDataNode::DATASET;
  HDCopyField(node.strPath, name);
  return writer.pushNode(node);
}

Result PushImage(const std::string& name, const CImage2D& image, CHDWriterRef& writer) {
  return PushDataset(writer.nextNode(CHDWriter::kDATASET_IMAGE2D, image), name, writer);
}

CCSImage2DRegistry& Images() { return HDServices().service<CCSImage2DRegistry>(); }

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
  auto read = HDReadShape(___ct, params, 1, shape, next);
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
  HDCopyField(node.strDataType, params[0]);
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
         auto exists = HDServices().service<tqcore::CCSOperatingSystem>().fileExists(path.c_str());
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
  HDDone(item);
  return true;
}


}  // namespace tqacc
