#include "acc_service_image2d_cache.h"

#include <new>
#include <vector>

#include "acc_image2d_loader.h"
#include "core_abort.h"
#include "core_console.h"
#include "core_crc.h"
#include "core_error.h"
#include "core_file_temporary.h"
#include "core_format.h"
#include "core_properties.h"
#include "core_property_io.h"
#include "core_service_configuration.h"
#include "core_service_globals.h"
#include "core_service_manager.h"
#include "core_strings.h"
#include "core_strings_from.h"
#include "core_trace.h"

TQ_TRACE_MODULE("acc_service_image2d_cache");

namespace tqacc {

namespace {

// The running value of the source key's CRC.
constexpr uint32_t kSOURCE_KEY_SEED = 0x1a41b00du;

// The five layer keys of an image's (or an entry's) properties, with their defaults.
struct SLayerKeys {
  std::string filename;
  std::string layerOf;
  bool isLayer = false;
  uint64_t layerId = 0;
  std::string layerName;

  static SLayerKeys From(const tqcore::CProperties& properties) {
    SLayerKeys keys;
    keys.filename = tqcore::PGet<std::string>(properties, "filename", "");
    keys.layerOf = tqcore::PGet<std::string>(properties, "layer_of", "");
    keys.isLayer = tqcore::PGet<bool>(properties, "is_layer", false);
    keys.layerId = tqcore::PGet<uint64_t>(properties, "layer_id", 0);
    keys.layerName = tqcore::PGet<std::string>(properties, "layer_name", "");
    return keys;
  }

  void to(tqcore::CProperties& properties) const {
    (void)tqcore::PSet<std::string>(properties, "filename", filename);
    (void)tqcore::PSet<std::string>(properties, "layer_of", layerOf);
    (void)tqcore::PSet<bool>(properties, "is_layer", isLayer);
    (void)tqcore::PSet<uint64_t>(properties, "layer_id", layerId);
    (void)tqcore::PSet<std::string>(properties, "layer_name", layerName);
  }
};

std::string DefaultLayerName(uint64_t layerId) {
  char text[64];
  return tqcore::TqF(text, sizeof(text), "IMG-%03zu", static_cast<size_t>(layerId));
}

// "I2DCACHE_%08x.%08x.cacheinfo": the CRC of the source path exactly as given (no case or
// separator folding), then the low 32 bits of the layer id.
std::string EntryPath(const std::string& root, const std::string& source, uint64_t layerId) {
  char name[64];
  const uint32_t crc = tqcore::CRC32OfData(source.data(), source.size(), kSOURCE_KEY_SEED);
  tqcore::TqF(name, sizeof(name), "I2DCACHE_%08x.%08x.cacheinfo", crc, static_cast<uint32_t>(layerId));
  return root + "/" + name;
}

}  // namespace

struct CCSImage2DCache::Impl {
  std::string root;
};

CCSImage2DCache::CCSImage2DCache() : m_pImpl(new (std::nothrow) Impl) {
  TQ_TRACE_SCOPE("tqacc::CCSImage2DCache::CCSImage2DCache");
  if (nullptr == m_pImpl) {
    TQ_BUG("nullptr == m_pImpl", "Could not allocate implementation");
    return;
  }
  auto& manager = tqcore::CCoreServiceManager::GetInstance();
  const std::string fallback = manager.service<tqcore::CCSGlobals>().get<std::string>("system.tmp", ".");
  m_pImpl->root = manager.service<tqcore::CCSConfiguration>().get<std::string>("system.tmp", fallback);
}

CCSImage2DCache::~CCSImage2DCache() {
  delete m_pImpl;
  m_pImpl = nullptr;
}

tqcore::CExpected<CImage2D> CCSImage2DCache::Get(const std::string& source, uint64_t layerId,
                                                 const std::string& layerName,
                                                 const std::map<std::string, std::string>& options) {
  TQ_TRACE_SCOPE("tqacc::CCSImage2DCache::Get");
  return tqcore::CCoreServiceManager::GetInstance().service<CCSImage2DCache>().get(source, layerId, layerName,
                                                                                   options);
}

void CCSImage2DCache::Put(CImage2D& image) {
  TQ_TRACE_SCOPE("tqacc::CCSImage2DCache::Put");
  tqcore::CCoreServiceManager::GetInstance().service<CCSImage2DCache>().put(image);
}

tqcore::CExpected<CImage2D> CCSImage2DCache::get(const std::string& source, uint64_t layerId,
                                                 const std::string& layerName,
                                                 const std::map<std::string, std::string>&) {
  TQ_TRACE_SCOPE("tqacc::CCSImage2DCache::get");
  if (nullptr == m_pImpl) {
    TQ_BUG("nullptr == m_pImpl", "Implementation pointer is NULL");
    return TQ_ERROR("Implementation pointer is NULL");
  }
  if (source.empty()) return TQ_ERROR("Empty filename");
  uint64_t id = layerId;
  if (kUNSPECIFIED_LAYER_ID == id) {
    if (layerName.empty()) return TQ_ERROR("Both layer-id and layer-name unspecified");
    const std::vector<std::string> parts = tqcore::split(layerName, "-");
    if (parts.size() >= 2) {
      tqcore::CExpected<unsigned long> parsed = tqcore::FromString<unsigned long>(parts[1], 1, 10u);
      if (parsed.isError()) {
        tqcore::CConsole::GetInstance().perr("[IMAGE2DCACHE]: Cannot parse layer-id from layer-name (%s)\n",
                                             parsed.error().messageOnly());
      } else {
        id = parsed.get();
      }
    }
    if (kUNSPECIFIED_LAYER_ID == id) return TQ_ERROR("Could not get layer-id from layer-name");
  }

  tqcore::CExpected<tqcore::CProperties> entry =
      tqcore::CProperties::LoadEx(EntryPath(m_pImpl->root, source, id), "default");
  if (entry.isError()) {
    (void)entry.error();  // a missing or unreadable entry is simply not cached
    return TQ_ERROR("Not in cache");
  }
  const SLayerKeys keys = SLayerKeys::From(entry.get());
  const std::string expectedName = layerName.empty() ? DefaultLayerName(keys.layerId) : layerName;
  if (keys.layerId != id) return TQ_ERROR("Layer identifier mismatch");
  if (keys.layerName != expectedName) return TQ_ERROR("Layer name mismatch");

  tqcore::CExpected<CImage2D> loaded = CImage2DLoader::Load(keys.filename.c_str(), CImage2DOptions());
  if (loaded.isError()) return loaded.error();
  CImage2D image = std::move(loaded.get());
  if (image.isNIL()) return TQ_ERROR("Not in cache");
  keys.to(image.properties());
  return image;
}

void CCSImage2DCache::put(CImage2D& image) {
  TQ_TRACE_SCOPE("tqacc::CCSImage2DCache::put");
  if (nullptr == m_pImpl) {
    TQ_BUG("nullptr == m_pImpl", "Implementation pointer is NULL");
    return;
  }
  if (image.isNIL()) return;
  SLayerKeys keys = SLayerKeys::From(image.properties());
  if (!keys.isLayer || keys.layerOf.empty()) return;
  if (keys.layerName.empty()) {
    keys.layerName = DefaultLayerName(keys.layerId);
    (void)tqcore::PSet<std::string>(image.properties(), "layer_name", keys.layerName);
  }
  const std::string path = EntryPath(m_pImpl->root, keys.layerOf, keys.layerId);
  // The entry outlives this call; the temporary-file remover deletes it.
  const tqcore::CTemporaryFile scheduled(path, tqcore::CTemporaryFile::kREMOVE_AT_EXIT);
  tqcore::CExpected<bool> saved = tqcore::CProperties::SaveEx(image.properties(), path, "default");
  if (saved.isError()) tqcore::CConsole::GetInstance().perr("%s\n", saved.error().message());
}

}  // namespace tqacc
