// The "tools.image" keywords: images loaded, created, derived, converted, merged, exported and
// previewed by scripts, handed from statement to statement by key in the image registry.
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "acc_image2d.h"
#include "acc_image2d_creator.h"
#include "acc_image2d_loader.h"
#include "acc_image2d_model.h"
#include "acc_image2d_utility.h"
#include "acc_image3d.h"
#include "acc_pixel_types.h"
#include "acc_scripting_engine_keywords.h"
#include "acc_service_registry_buffer.h"
#include "acc_service_registry_image2d.h"
#include "acc_service_scripting_engine.h"
#include "acc_shape.h"
#include "acc_type_system.h"
#include "core_abort.h"
#include "core_buffer_heap.h"
#include "core_buffer_reader.h"
#include "core_buffer_writer.h"
#include "core_console.h"
#include "core_format.h"
#include "core_properties.h"
#include "core_service_manager.h"
#include "core_service_terminal.h"
#include "core_unsafe_text_format.h"
#include "math_type_system.h"
#include "math_vec_inlines.h"

TQ_TRACE_MODULE("acc_scripting_engine_image2d");

namespace tqacc {

namespace {

using Expected = tqcore::CExpected<bool>;
constexpr size_t kInfoBytes = sizeof(CImage2D::Info);
static_assert(25 == kInfoBytes, "the description in a buffer is the packed 25-byte record");

CCSImage2DRegistry& Images() { return tqcore::CCoreServiceManager::GetInstance().service<CCSImage2DRegistry>(); }
tqcore::CCSTerminal& Terminal() { return tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSTerminal>(); }

// Registers a produced image under a new id, prints the report lines (the optional first
// line, then the size line made with sizeFormat), then binds the output key; a key that cannot
// be bound leaves the image registered under its id only.
Expected RegisterProduced(CImage2D& image, const std::string& key, const char* firstLine, const char* sizeFormat,
                          const tqcore::CCoreTrace& scope) {
  CCSImage2DRegistry& registry = Images();
  tqcore::CExpected<uint32_t> added = registry.itemAdd(image);
  if (added.isError()) return added.error();
  const uint32_t id = added.get();
  const CImage2D registered = registry.item(id);
  tqcore::CCSTerminal& terminal = Terminal();
  if (nullptr != firstLine) terminal.printLn(firstLine);
  char line[256];
  terminal.printLn(tqcore::TqF(line, sizeof(line), sizeFormat, static_cast<size_t>(registered.info().szWidthInPixel),
                               static_cast<size_t>(registered.info().szHeightInPixel),
                               PixelTypeToString(registered.info().type), id));
  tqcore::CExpected<bool> bound = registry.indexAdd(key, id);
  (void)scope;
  if (bound.isError()) return bound.error();
  return true;
}

// The pixel type of a description the statement spells out; multi-layer types carry no depth
// of their own, so an image cannot be made from the type alone.
tqcore::CExpected<PixelType> ExplicitPixelType(const std::string& text, const tqcore::CCoreTrace& ___ct) {
  const PixelType type = PixelTypeFromString(text.c_str());
  if (UNDEF == type) return TQ_ERROR("Invalid pixel type");
  if (IsLayeredType(type)) return TQ_ERROR("Cannot create with that pixel-type");
  return type;
}

// A description read from a buffer is checked here, so that a bad one is the statement's
// error rather than a failed check inside image creation.
bool IsCreatableInfo(const CImage2D::Info& info) {
  if (0 == info.szWidthInPixel || 0 == info.szHeightInPixel) return false;
  if (UNDEF == info.type || info.type > HSI) return false;
  return !IsLayeredType(info.type) || 0 != info.uDepthInBytes;
}

// A box component as a pixel count: truncated toward zero; negative, NaN and too large values
// are the largest count (the sub-image then runs to the image's edge or is refused).
uint64_t BoxComponent(float value) {
  if (std::isnan(value) || value < 0.0f || value >= 18446744073709551616.0f) return std::numeric_limits<uint64_t>::max();
  return static_cast<uint64_t>(value);
}

Expected ImageLoad(detail::Item& item) {
  TQ_TRACE_SCOPE("tqacc::CCSScriptingEngine::tools.image.load");
  CStatementArgumentsBuilder args;
  Expected made = detail::StartStatement(item, args);
  if (made.isError()) return made.error();
  const std::string file = args.local<std::string>("file", "");
  const auto output = args.output<CImage2D>(0, CImage2D());
  if (!output.first.isNIL()) return TQ_ERROR("Already registered");
  tqcore::CExpected<CImage2D> loaded = CImage2DLoader::Load(file.c_str(), CImage2DOptions());
  if (loaded.isError()) return loaded.error();
  CImage2D image = loaded.get();
  if (image.isNIL()) return TQ_ERROR("Returned image is NIL");
  char first[256];
  return RegisterProduced(image, output.second, tqcore::TqF(first, sizeof(first), "Image %s loaded.", file.c_str()),
                          " %zux%zu %s (id=%x)", ___ct);
}

Expected ImageSubimage(detail::Item& item) {
  TQ_TRACE_SCOPE("tqacc::CCSScriptingEngine::tools.image.subimage");
  CStatementArgumentsBuilder args;
  Expected made = detail::StartStatement(item, args);
  if (made.isError()) return made.error();
  const tqmath::Vec<float, 4> box = args.local<tqmath::Vec<float, 4>>("box", tqmath::Vec<float, 4>());
  if (0.0f == box.normSquared()) return TQ_ERROR("Invalid box");
  const uint64_t x = BoxComponent(box.m_v[0]);
  const uint64_t y = BoxComponent(box.m_v[1]);
  const uint64_t w = BoxComponent(box.m_v[2]);
  const uint64_t h = BoxComponent(box.m_v[3]);
  const auto input = args.input<CImage2D>(0, CImage2D());
  if (input.first.isNIL()) return TQ_ERROR("Input image not found");
  const auto output = args.output<CImage2D>(0, CImage2D());
  if (!output.first.isNIL()) return TQ_ERROR("Already registered");
  tqcore::CExpected<CImage2D> view = input.first.subImage(x, y, w, h);
  if (view.isError()) return view.error();
  CImage2D image = view.get();
  return RegisterProduced(image, output.second, nullptr, "Subimage: %zux%zu %s (id=%x)", ___ct);
}

Expected ImageCrop(detail::Item& item) {
  TQ_TRACE_SCOPE("tqacc::CCSScriptingEngine::tools.image.crop");
  CStatementArgumentsBuilder args;
  Expected made = detail::StartStatement(item, args);
  if (made.isError()) return made.error();
  const CShape shape = args.local<CShape>("shape", CShape());
  const auto input = args.input<CImage2D>(0, CImage2D());
  if (input.first.isNIL()) return TQ_ERROR("Input image not found");
  const auto output = args.output<CImage2D>(0, CImage2D());
  if (!output.first.isNIL()) return TQ_ERROR("Already registered");
  CImage2D cropped;
  Expected done = CImage2DUtility::Crop(cropped, input.first, shape, 10000000, "");
  if (done.isError()) return done.error();
  return RegisterProduced(cropped, output.second, nullptr, "Cropped: %zux%zu %s (id=%x)", ___ct);
}

Expected ImageUnload(detail::Item& item) {
  TQ_TRACE_SCOPE("tqacc::CCSScriptingEngine::tools.image.unload");
  CStatementArgumentsBuilder args;
  Expected made = detail::StartStatement(item, args);
  if (made.isError()) return made.error();
  const auto input = args.input<CImage2D>(0, CImage2D());
  if (input.first.isNIL()) return TQ_ERROR("No image in registry");
  CCSImage2DRegistry& registry = Images();
  // Both must succeed: the key has just been found.
  tqcore::CExpected<bool> exp = registry.indexRemove(input.second);
  if (exp.isError()) TQ_BUG("exp.isError()", exp.error().messageOnly());
  exp = registry.itemRemove(input.first.id());
  if (exp.isError()) TQ_BUG("exp.isError()", exp.error().messageOnly());
  return true;
}

Expected ImageInfo(detail::Item& item) {
  TQ_TRACE_SCOPE("tqacc::CCSScriptingEngine::tools.image.info");
  auto& buffers = tqcore::CCoreServiceManager::GetInstance().service<CCSCoreBufferRegistry>();
  tqcore::CCSTerminal& terminal = Terminal();
  CStatementArgumentsBuilder args;
  Expected made = detail::StartStatement(item, args);
  if (made.isError()) return made.error();
  const auto input = args.input<CImage2D>(0, CImage2D());
  if (input.first.isNIL()) return TQ_ERROR("No image in registry");
  const auto output = args.output<tqcore::CBuffer>(0, tqcore::CBuffer());
  if (output.second.empty()) return TQ_ERROR("Missing output");

  uint64_t id = buffers.index(output.second);
  if (tqcore::CBuffer::kINVALID_ID == id) {
    tqcore::CHeapBuffer fresh = tqcore::CHeapBuffer::Create(kInfoBytes, 16, ___ct, __LINE__);
    if (fresh.isNIL()) return TQ_ERROR("Could not allocate buffer");
    tqcore::CExpected<uint64_t> added = buffers.itemAdd(fresh);
    if (added.isError()) return added.error();
    id = added.get();
    TQ_BUG_IF(tqcore::CBuffer::kINVALID_ID == id, "Invalid ID");
    tqcore::CExpected<bool> bound = buffers.indexAdd(output.second, id);
    if (bound.isError()) return bound.error();
  }
  tqcore::CHeapBuffer* pBufferWork = &buffers.item(id);
  const CImage2D::Info info = input.first.info();
  TQ_BUG_IF(nullptr == pBufferWork, "Buffer is NULL");
  tqcore::CBufferWriter(*pBufferWork).zeroize().clear();
  tqcore::CUnsafeBufferWriter writer(*pBufferWork);
  tqcore::CExpected<uint64_t> written =
      writer.writeBytesAt(writer.countInBytes(), reinterpret_cast<const unsigned char*>(&info), kInfoBytes);
  if (written.isError()) return written.error();
  terminal.printLn(tqcore::CUnsafeTextFormat("%16s W=%zu H=%zu DepthInBytes=%u SampleSizeInBits=%u (buffer-id=%x)",
                                             PixelTypeToString(info.type), static_cast<size_t>(info.szWidthInPixel),
                                             static_cast<size_t>(info.szHeightInPixel), unsigned(info.uDepthInBytes),
                                             unsigned(info.uSampleSizeInBits), static_cast<unsigned>(id)));
  return true;
}

Expected ImageList(detail::Item& item) {
  item.uAction = tqcore::CAbstractScript::kGO_NEXT_ITEM;
  std::vector<std::pair<std::string, uint32_t>> names;
  Images().enumerate(names);
  tqcore::CConsole& console = tqcore::CConsole::GetInstance();
  for (const auto& [name, id] : names) console.out(tqcore::CUnsafeTextFormat("%08x %s\n", id, name.c_str()));
  return true;
}

Expected ImageCreate(detail::Item& item) {
  TQ_TRACE_SCOPE("tqacc::CCSScriptingEngine::tools.image.create");
  CStatementArgumentsBuilder args;
  Expected made = detail::StartStatement(item, args);
  if (made.isError()) return made.error();
  const std::string filename = args.local<std::string>("filename", "");
  const uint64_t w = args.local<uint64_t>("w", 0);
  const uint64_t h = args.local<uint64_t>("h", 0);
  const std::string pixelType = args.local<std::string>("pixel-type", "");
  const auto output = args.output<CImage2D>(0, CImage2D());
  if (!output.first.isNIL()) return TQ_ERROR("Already registered");

  CImage2D::Info info{};
  if (0 != w && 0 != h && !pixelType.empty()) {
    tqcore::CExpected<PixelType> type = ExplicitPixelType(pixelType, ___ct);
    if (type.isError()) return type.error();
    info.szWidthInPixel = static_cast<uint32_t>(w);
    info.szHeightInPixel = static_cast<uint32_t>(h);
    info.type = type.get();
    // Sizes of 2^32 and more keep their low bits, which may be 0.
    if (!IsCreatableInfo(info)) return TQ_ERROR("Invalid image info");
  } else {
    const auto input = args.input<tqcore::CBuffer>(0, tqcore::CBuffer());
    if (input.first.isNIL()) return TQ_ERROR("No image info specified");
    tqcore::CUnsafeBufferReader reader(input.first);
    if (reader.countInBytes() < kInfoBytes) return TQ_ERROR("Empty buffer");
    const unsigned char* pItem = reader.unsafeBytePtrAt(0);
    if (nullptr == pItem) {
      TQ_BUG("nullptr == pItem", "Impossible");
      return TQ_ERROR("Impossible");
    }
    std::memcpy(&info, pItem, kInfoBytes);
    if (!IsCreatableInfo(info)) return TQ_ERROR("Invalid image info");
  }
  tqcore::CExpected<CImage2D> created =
      filename.empty() ? CImage2DCreator::CreateInRAM(info, ___ct, __LINE__)
                       : CImage2DCreator::Create(filename.c_str(), info, CGenericColor<unsigned char>{0, 0, 0, 0});
  if (created.isError()) return created.error();
  CImage2D image = created.get();
  if (image.isNIL()) return TQ_ERROR("Returned image is NIL");
  return RegisterProduced(image, output.second, "Image created.", " %zux%zu %s (id=%x)", ___ct);
}

Expected ImageSave(detail::Item& item) {
  TQ_TRACE_SCOPE("tqacc::CCSScriptingEngine::tools.image.save");
  tqcore::CCSTerminal& terminal = Terminal();
  CStatementArgumentsBuilder args;
  Expected made = detail::StartStatement(item, args);
  if (made.isError()) return made.error();
  const auto input = args.input<CImage2D>(0, CImage2D());
  if (input.first.isNIL()) return TQ_ERROR("No image in registry");
  const std::string file = args.local<std::string>("file", "");
  Expected saved = CImage2DSaver::Save(file.c_str(), input.first, tqcore::CProperties());
  if (saved.isError()) return saved.error();
  terminal.printLn("Saved.");
  return true;
}

Expected ImageConvert(detail::Item& item) {
  TQ_TRACE_SCOPE("tqacc::CCSScriptingEngine::tools.image.convert");
  CStatementArgumentsBuilder args;
  Expected made = detail::StartStatement(item, args);
  if (made.isError()) return made.error();
  const std::string pixelType = args.local<std::string>("pixel-type", "");
  const std::string filename = args.local<std::string>("filename", "");
  tqcore::CExpected<PixelType> type = ExplicitPixelType(pixelType, ___ct);
  if (type.isError()) return type.error();
  const auto input = args.input<CImage2D>(0, CImage2D());
  if (input.first.isNIL()) return TQ_ERROR("No image in registry");
  CImage2D::Info info{};
  info.szWidthInPixel = input.first.info().szWidthInPixel;
  info.szHeightInPixel = input.first.info().szHeightInPixel;
  info.type = type.get();
  tqcore::CExpected<CImage2D> created = CImage2D::Create(info, CImage2DOptions());
  if (created.isError()) return created.error();
  CImage2D converted = created.get();
  Expected done = CImage2DUtility::Pixel2Pixel(input.first, converted);
  if (done.isError()) return done.error();
  return CImage2DSaver::Save(filename.c_str(), converted, tqcore::CProperties());
}

Expected ImageMerge(detail::Item& item) {
  TQ_TRACE_SCOPE("tqacc::CCSScriptingEngine::tools.image.merge");
  tqcore::CCSTerminal& terminal = Terminal();
  CStatementArgumentsBuilder args;
  Expected made = detail::StartStatement(item, args);
  if (made.isError()) return made.error();
  const std::string outputFile = args.local<std::string>("output_file", "");
  const std::vector<std::string> files = args.local<std::vector<std::string>>("image_files", {});
  if (files.empty()) return TQ_ERROR("No images to load");
  if (outputFile.empty()) return TQ_ERROR("No output filename specified");
  CImage3D stack;
  for (const std::string& file : files) {
    tqcore::CExpected<CImage2D> loaded = CImage2DLoader::Load(file.c_str(), CImage2DOptions());
    if (loaded.isError()) return loaded.error();
    stack.imageAdd(loaded.get());
  }
  tqcore::CExpected<CImage2D> exported = CImage3D::ExportToLayeredImage2D(stack, outputFile, BIP);
  if (exported.isError()) return exported.error();
  terminal.printLn("Saved.");
  return true;
}

Expected Image3DToHD(detail::Item& item) {
  TQ_TRACE_SCOPE("tqacc::CCSScriptingEngine::tools.image.3d_to_hd");
  CStatementArgumentsBuilder args;
  Expected made = detail::StartStatement(item, args);
  if (made.isError()) return made.error();
  tqcore::CCSTerminal& terminal = Terminal();
  const auto input = args.input<CImage2D>(0, CImage2D());
  if (input.first.isNIL()) return TQ_ERROR("No image in registry");
  const std::string layersFilename = args.local<std::string>("layers_filename", "");
  const std::string outputFilename = args.local<std::string>("output_filename", "");
  tqcore::CExpected<CImage3D> stack = CImage3D::CreateFromLayeredImage2D(input.first);
  if (stack.isError()) return stack.error();
  Expected exported = CImage3D::ExportToLayeredHD(stack.get(), outputFilename, layersFilename, tqcore::CProperties());
  if (exported.isError()) return exported.error();
  terminal.printLn("Exported.");
  return true;
}

// Polls the model until the quick-look exists, with a pause between polls; a request that
// never yields an image ends after a bound far above any real quick-look.
constexpr auto kQuickLookPoll = std::chrono::milliseconds(2);
constexpr auto kQuickLookBound = std::chrono::minutes(30);

Expected ImageQuicklook(detail::Item& item) {
  TQ_TRACE_SCOPE("tqacc::CCSScriptingEngine::tools.image.quicklook");
  tqcore::CCSTerminal& terminal = Terminal();
  CStatementArgumentsBuilder args;
  Expected made = detail::StartStatement(item, args);
  if (made.isError()) return made.error();
  const double scale = args.local<double>("scale-factor", 1.0);
  // Its reciprocal goes to the model, which must never see 0 or a negative reduction.
  if (std::isinf(scale) || scale < 0.0) return TQ_ERROR("Invalid scale factor");
  const auto input = args.input<CImage2D>(0, CImage2D());
  if (input.first.isNIL()) return TQ_ERROR("No image in registry");
  terminal.go(tqcore::CCSTerminal::kWHERE_AT, 2, 2);
  terminal.clearLine();
  CImage2DModel model;
  Expected set = model.setImage(input.first, 0, 0);
  if (set.isError()) return set.error();
  const uint64_t request = model.requestQuickLook(1.0 / scale, kSCALING_LINEAR);
  if (0 == request) return TQ_ERROR("ImageModel reported a failure");
  static const char* const kMarks[] = {"|", "/", "-", "\\", "-"};
  const auto deadline = std::chrono::steady_clock::now() + kQuickLookBound;
  CImage2D quicklook;
  for (size_t pass = 0; quicklook.isNIL(); ++pass) {
    if (std::chrono::steady_clock::now() > deadline) return TQ_ERROR("Quick-look timed out");
    model.monitor(0);
    quicklook = model.imageForRequest(request);
    terminal.print("[QUICKLOOK]: Processing...");
    terminal.print(kMarks[pass % 5]);
    if (quicklook.isNIL()) std::this_thread::sleep_for(kQuickLookPoll);
  }
  return CImage2DSaver::Save("quicklook.tgx", quicklook, tqcore::CProperties());
}

}  // namespace

void CCSScriptingEngine::keywordRegisterImage2D() {
  TQ_TRACE_SCOPE("tqacc::CCSScriptingEngine::keywordRegisterImage2D");
  detail::RegisterKeywords(
      *this, ___ct,
      {{"tools.image.load", ImageLoad},
       {"tools.image.subimage", ImageSubimage},
       {"tools.image.crop", ImageCrop},
       {"tools.image.unload", ImageUnload},
       {"tools.image.info", ImageInfo},
       {"tools.image.3d_to_hd", Image3DToHD},
       {"tools.image.list", ImageList},
       {"tools.image.convert", ImageConvert},
       {"tools.image.create", ImageCreate},
       {"tools.image.save", ImageSave},
       {"tools.image.merge", ImageMerge},
       {"tools.image.quicklook", ImageQuicklook}},
      {{"tools.image.load",
        "@output#0:image=<key> file:string=<value>, Load the image at specified path into the specified output slot"},
       {"tools.image.subimage",
        "@input#0:image=<key> @output#0:image=<key> box:vec4f=[x0,y0,x1,y1], Produce a subimage and set it into the "
        "registry"},
       {"tools.image.crop",
        "@input#0:image=<key> @output#0:image=<key> shape:shape=..., Produce a cropped image and set it into the "
        "registry"},
       {"tools.image.create",
        "@output#0:image=<key> [filename:string=<filename>] [w:uint64=<value> h:uint64=<value> "
        "pixel-type:string=<value>] [@input#0:buffer=<info>], Create an image into the specified output slot"},
       {"tools.image.info",
        "@input#0:image=<key> @output#0:buffer=<key>, Write the description of the input image into the buffer of "
        "the output slot"},
       {"tools.image.convert",
        "@input#0:image=<key> filename:string=<filename> pixel-type:string=<pixeltype>, Convert an image from a "
        "pixel type to another and save it on disk"},
       {"tools.image.3d_to_hd",
        "@input#0:image=<key> layers_filename:string=<value> output_filename:string=<value>, Parse image data as "
        "multiband and export it into an HD file."},
       {"tools.image.unload", "@input#0:image=<key>, Unload the image at specified input slot"},
       {"tools.image.save",
        "@input#0:image=<key> file:string=<value>, Save the image at specified input key into the specified path"},
       {"tools.image.merge",
        "output_file:string=<filename> image_files:vector<string>=[files,...], Load and merge a series of images."},
       {"tools.image.list", "List all registered and loaded image files"},
       {"tools.image.quicklook",
        "@input#0:image=<key> scale-factor:float64=<value>, Produce a quicklook and save it on disk as "
        "quicklook.tgx"}});
}

}  // namespace tqacc
