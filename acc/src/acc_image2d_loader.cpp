#include "acc_image2d_loader.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <ctime>
#include <set>

#include "acc_image2d_handler.h"
#include "acc_image2d_handler_map.h"
#include "acc_image2d_names.h"
#include "acc_image2d_ppm.h"
#include "acc_image2d_reader.h"
#include "acc_image2d_tga.h"
#include "acc_image2d_tgx.h"
#include "acc_image2d_writer.h"
#include "acc_service_registry_fastlet.h"
#include "acc_service_registry_image2d_handler.h"
#include "core_app.h"
#include "core_format.h"
#include "core_properties.h"
#include "core_property_io.h"
#include "core_service_manager.h"
#include "core_service_os.h"
#include "core_strings.h"
#include "core_time.h"
#include "core_trace.h"

TQ_TRACE_MODULE("acc_image2d_loader");

namespace tqacc {

namespace {

const char* const kBUILT_IN_WORDS[] = {"ppm", "PPM", "tga", "TGA", "tgx", "TGX"};

// The words plug-ins registered for one direction (loading or saving).
struct SFileTypes {
  std::vector<std::string> words;

  bool contains(const std::string& word) const { return std::find(words.begin(), words.end(), word) != words.end(); }
  void add(const std::vector<std::string>& more) { words.insert(words.end(), more.begin(), more.end()); }
  void remove(const std::vector<std::string>& gone) {
    const std::set<std::string> out(gone.begin(), gone.end());
    words.erase(std::remove_if(words.begin(), words.end(), [&out](const std::string& w) { return out.count(w) != 0; }),
                words.end());
  }
  // Entries that do not fit the array are left out.
  uint64_t list(tqcore::CArray<tqcore::CConstText, 256>& out) const {
    uint64_t n = 0;
    for (const char* word : kBUILT_IN_WORDS) out.at(n++) = word;
    for (const std::string& word : words) {
      if (n >= out.size()) break;
      out.at(n++) = word.c_str();
    }
    return n;
  }
};

SFileTypes& LoaderTypes() {
  static SFileTypes types;
  return types;
}
SFileTypes& SaverTypes() {
  static SFileTypes types;
  return types;
}

// The extension test of CanLoad and CanSave, through the thread's own parts array.
tqcore::CExpected<bool> CanUse(const char* fileName, const SFileTypes& types, detail::FileNameParts& parts,
                               const tqcore::CCoreTrace& ___ct) {
  thread_local char message[1024];
  tqcore::CExpected<uint64_t> expSplit = detail::SplitFileName(fileName, parts, ___ct);
  if (expSplit.isError()) return expSplit.error();
  const uint64_t count = expSplit.get();
  if (0 == count) return TQ_ERROR(tqcore::TqF(message, sizeof(message), "No extension found in filename \"%s\"", fileName));
  const std::string extension = detail::LastSplitPart(parts, count);
  for (const char* word : kBUILT_IN_WORDS)
    if (extension == word) return true;
  if (types.contains(extension)) return true;
  return TQ_ERROR(tqcore::TqF(message, sizeof(message), "Unsupported file format \"%s\"", extension.c_str()));
}

// The format word of a file name: the text after its last dot.
tqcore::CExpected<std::string> FormatOfName(const char* fileName, const tqcore::CCoreTrace& ___ct) {
  if (nullptr == fileName) return TQ_ERROR("NULL pointer to filename");
  if (0 == fileName[0]) return TQ_ERROR("Filename is an empty string");
  const std::vector<std::string> parts = detail::CutAt(fileName, '.');
  if (parts.empty()) return TQ_ERROR("Bad filename");
  if (1 == parts.size()) return TQ_ERROR("Filename without extension");
  if (parts.back().empty()) return TQ_ERROR("Empty file extension");
  return parts.back();
}

std::string ExternalID(const char* prefix, const char* word) {
  std::string lower = (nullptr == word) ? std::string() : std::string(word);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  char id[128];
  tqcore::TqF(id, sizeof(id), "%s%s", prefix, lower.c_str());
  return id;
}

std::string Cased(const char* word, int (*convert)(int)) {
  std::string out(word);
  std::transform(out.begin(), out.end(), out.begin(), [convert](unsigned char c) { return char(convert(c)); });
  return out;
}

// The last fallback for a format that no fastlet serves: the first registered handler that
// supports the word in lower case, or else in upper case.
CImage2DHandler* HandlerForFormat(const char* format, const tqcore::CCoreTrace& ___ct) {
  auto& registry = tqcore::CCoreServiceManager::GetInstance().service<CCSImage2DHandlerRegistry>();
  const std::string lower = Cased(format, ::tolower);
  const std::string upper = Cased(format, ::toupper);
  CImage2DHandler* pFound = nullptr;
  registry.enumerate([&](const uint32_t& id) {
    CImage2DHandler* pItem = registry.item(id);
    if (nullptr == pItem) {
      TQ_BUG("nullptr == pItem", "Pointer to handler in registry cannot be NULL");
      return true;
    }
    if (pItem->isSupported(lower.c_str()) || pItem->isSupported(upper.c_str())) {
      pFound = pItem;
      return false;
    }
    return true;
  });
  return pFound;
}

void WriteLoadProperties(CImage2D& image, const char* fileName, const char* format) {
  tqcore::CProperties& pro = image.properties();
  char date[64];
  const uint64_t seconds = static_cast<uint64_t>(std::time(nullptr));
  tqcore::TimeGetString(date, sizeof(date), "%Y-%m-%dT%H:%M:%S", true);
  (void)tqcore::PSet<std::string>(pro, "filename", fileName);
  (void)tqcore::PSet<std::string>(pro, "format", format);
  (void)tqcore::PSet<std::string>(pro, "load_date", date);
  (void)tqcore::PSet<uint64_t>(pro, "load_time", seconds);
  (void)tqcore::PSet<bool>(pro, "is_layer", false);
  (void)tqcore::PSet<std::string>(pro, "layer_of", "");
  (void)tqcore::PSet<std::string>(pro, "app_name", tqcore::CApp::Name());
  (void)tqcore::PSet<uint64_t>(pro, "process_id", tqcore::CCSOperatingSystem::GetPID());
  (void)tqcore::PSet<uint64_t>(pro, "thread_id", tqcore::CCSOperatingSystem::GetCurrentThreadIdAsNumber());
}

}  // namespace

// The image on a new handler; a handler that did not become active gives a NIL image and is freed.
static CImage2D ImageOn(CImage2DHandler* pHandler) {
  if (nullptr == pHandler) return CImage2D();
  const auto* pMapped = dynamic_cast<const CImage2DHandlerMap*>(pHandler);
  if (nullptr != pMapped && !pMapped->isActive()) {
    delete pHandler;
    return CImage2D();
  }
  struct SImageMaker : CImage2D {
    explicit SImageMaker(CImage2DHandler* p) : CImage2D(p) {}
  };
  CImage2D image = SImageMaker(pHandler);
  if (image.isNIL()) delete pHandler;
  return image;
}

tqcore::CExpected<bool> CImage2DLoader::CanLoad(const char* fileName) {
  TQ_TRACE_SCOPE("tqacc::CImage2DLoader::CanLoad");
  if (nullptr == fileName) return TQ_ERROR("NULL pointer to filename");
  thread_local detail::FileNameParts parts;
  return CanUse(fileName, LoaderTypes(), parts, ___ct);
}

tqcore::CExpected<bool> CImage2DLoader::CanLoad(const tqcore::CAutoText<256>& fileName) {
  return CanLoad(fileName.cstring());
}

bool CImage2DLoader::IsFormatSupported(const std::string& word) { return LoaderTypes().contains(word); }

std::string CImage2DLoader::ExternalLoaderID(const char* word) { return ExternalID("CImage2DLoader::", word); }

tqcore::CExpected<CImage2D> CImage2DLoader::Load(const char* fileName, const char* format,
                                                 const CImage2DOptions& options) {
  TQ_TRACE_SCOPE("tqacc::CImage2DLoader::Load");
  if (nullptr == fileName) return TQ_ERROR("NULL pointer to filename");
  if (nullptr == format) return TQ_ERROR("Format string pointer cannot be NULL");
  tqcore::CExpected<bool> expExists =
      tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSOperatingSystem>().fileExists(fileName);
  if (expExists.isError()) return expExists.error();
  if (!expExists.get()) return TQ_ERROR("File not found");
  const std::string word = format;
  CImage2D image;
  if (word == "ppm") {
    image = ImageOn(CI2DHandlerPPM::Create(fileName, options));
  } else if (word == "tga") {
    image = ImageOn(CI2DHandlerTGA::Create(fileName, options));
  } else if (word == "tgx") {
    tqcore::CProperties properties;
    image = ImageOn(CI2DHandlerTGX::Create(fileName, options, properties));
    if (!image.isNIL()) {
      (void)tqcore::PSet<std::string>(image.properties(), "multilayer.layout",
                                      tqcore::PGet<std::string>(properties, "multilayer.layout", "BIP"));
    }
  } else {
    const std::string id = ExternalLoaderID(format);
    auto& fastlets = tqcore::CCoreServiceManager::GetInstance().service<CCSFastletRegistry>();
    if (fastlets.contains(id)) {
      image = fastlets.__fastlet<Image2DLoaderFastlet>(id, ___ct)(fileName, options);
    } else {
      CImage2DHandler* pHandler = HandlerForFormat(format, ___ct);
      if (nullptr == pHandler) {
        ___ct.logE(nullptr, "[IMAGELOADER]: Format not supported [%s].", format);
        char message[1024];
        return TQ_ERROR(tqcore::TqF(message, sizeof(message), "Unsupported file format \"%s\"", format));
      }
      image = ImageOn(pHandler->create(fileName, options));
    }
  }
  if (image.isNIL()) return TQ_ERROR("Could not load");
  WriteLoadProperties(image, fileName, format);
  return image;
}

tqcore::CExpected<CImage2D> CImage2DLoader::Load(const char* fileName, const CImage2DOptions& options) {
  TQ_TRACE_SCOPE("tqacc::CImage2DLoader::Load");
  tqcore::CExpected<std::string> expFormat = FormatOfName(fileName, ___ct);
  if (expFormat.isError()) return expFormat.error();
  return Load(fileName, expFormat.get().c_str(), options);
}

tqcore::CExpected<CImage2D> CImage2DLoader::Load(const char* fileName, CImage2DWriter& writer,
                                                 const CImage2DOptions& options) {
  TQ_TRACE_SCOPE("tqacc::CImage2DLoader::Load");
  if (nullptr == fileName) return TQ_ERROR("NULL pointer to filename");
  tqcore::CExpected<CImage2D> expLoad = Load(fileName, options);
  if (expLoad.isError()) return expLoad.error();
  CImage2D image = std::move(expLoad.get());
  // Pixels are copied whole, so both images must hold pixels of one type.
  if (writer.pixelType() != image.info().type) return TQ_ERROR("Pixel type mismatch");
  CImage2DReader reader(image);
  const uint64_t width = std::min(reader.widthInPixel(), writer.widthInPixel());
  const uint64_t height = std::min(reader.heightInPixel(), writer.heightInPixel());
  const uint64_t rowBytes = width * reader.depthInBytes();
  for (uint64_t y = 0; y < height; ++y) {
    const unsigned char* pIn = reader.unsafeScanlineAt(0, y);
    unsigned char* pOut = writer.unsafeScanlineAt(0, y);
    if (nullptr != pIn && nullptr != pOut) std::memcpy(pOut, pIn, rowBytes);
  }
  return image;
}

tqcore::CExpected<CImage2D> CImage2DLoader::Load(const tqcore::CAutoText<256>& fileName, const CImage2DOptions& options) {
  return Load(fileName.cstring(), options);
}

tqcore::CExpected<CImage2D> CImage2DLoader::Load(const tqcore::CAutoText<256>& fileName, CImage2DWriter& writer,
                                                 const CImage2DOptions& options) {
  return Load(fileName.cstring(), writer, options);
}

void CImage2DLoader::RegisterFileTypes(const std::vector<std::string>& words) { LoaderTypes().add(words); }
void CImage2DLoader::UnregisterFileTypes(const std::vector<std::string>& words) { LoaderTypes().remove(words); }
uint64_t CImage2DLoader::SupportedFormats(tqcore::CArray<tqcore::CConstText, 256>& out) {
  return LoaderTypes().list(out);
}

tqcore::CExpected<bool> CImage2DSaver::CanSave(const char* fileName) {
  TQ_TRACE_SCOPE("tqacc::CImage2DSaver::CanSave");
  if (nullptr == fileName) return TQ_ERROR("Pointer to filename si NULL");
  thread_local detail::FileNameParts parts;
  return CanUse(fileName, SaverTypes(), parts, ___ct);
}

tqcore::CExpected<bool> CImage2DSaver::CanSave(const tqcore::CAutoText<256>& fileName) {
  return CanSave(fileName.cstring());
}

bool CImage2DSaver::IsFormatSupported(const std::string& word) { return SaverTypes().contains(word); }

std::string CImage2DSaver::ExternalSaverID(const char* word) { return ExternalID("CImage2DSaver::", word); }

tqcore::CExpected<bool> CImage2DSaver::Save(const char* fileName, const char* format, const CImage2D& image,
                                            const tqcore::CProperties& properties) {
  TQ_TRACE_SCOPE("tqacc::CImage2DSaver::Save");
  if (nullptr == fileName) return TQ_ERROR("NULL pointer to filename");
  if (nullptr == format) return TQ_ERROR("Format string pointer cannot be NULL");
  const std::string word = format;
  if (word == "ppm") return CImage2DSavePPM(fileName, image);
  if (word == "tga") return CImage2DSaveTGA(fileName, image);
  if (word == "tgx") return CImage2DSaveTGX(fileName, image);
  const std::string id = ExternalSaverID(format);
  auto& fastlets = tqcore::CCoreServiceManager::GetInstance().service<CCSFastletRegistry>();
  if (!fastlets.contains(id)) {
    ___ct.logE(nullptr, "[IMAGESAVER]: Format \"%s\" not supported.", format);
    return TQ_ERROR("Unsupported file format");
  }
  return fastlets.__fastlet<Image2DSaverFastlet>(id, ___ct)(fileName, image, properties);
}

tqcore::CExpected<bool> CImage2DSaver::Save(const char* fileName, const CImage2D& image,
                                            const tqcore::CProperties& properties) {
  TQ_TRACE_SCOPE("tqacc::CImage2DSaver::Save");
  tqcore::CExpected<std::string> expFormat = FormatOfName(fileName, ___ct);
  if (expFormat.isError()) return expFormat.error();
  return Save(fileName, expFormat.get().c_str(), image, properties);
}

tqcore::CExpected<bool> CImage2DSaver::Save(const char* fileName, const CImage2DReader& reader) {
  TQ_TRACE_SCOPE("tqacc::CImage2DSaver::Save");
  (void)reader;
  if (nullptr == fileName) return TQ_ERROR("NULL pointer to filename");
  return TQ_ERROR("Not implemented yet");
}

void CImage2DSaver::RegisterFileTypes(const std::vector<std::string>& words) { SaverTypes().add(words); }
void CImage2DSaver::UnregisterFileTypes(const std::vector<std::string>& words) { SaverTypes().remove(words); }
uint64_t CImage2DSaver::SupportedFormats(tqcore::CArray<tqcore::CConstText, 256>& out) {
  return SaverTypes().list(out);
}

}  // namespace tqacc
