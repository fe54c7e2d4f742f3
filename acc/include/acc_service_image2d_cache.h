#pragma once
// tqacc::CCSImage2DCache: remembers which image file holds a given layer of a given source
// file, across calls and across the life of the process. Each entry is a small binary property
// file in the temporary folder ("I2DCACHE_<crc of the source path>.<low 32 bits of the layer
// id>.cacheinfo") holding the properties of the layer image, among them "filename", the image
// file with the layer's pixels. No pixels and nothing else is kept: Get reads the entry and
// loads the file it names; Put writes the entry of an image that already lives in a file.
//
// Layer keys of an image's properties: "filename" (text), "layer_of" (text, the cache key),
// "is_layer" (bool), "layer_id" (unsigned 64-bit), "layer_name" (text, "IMG-%03zu" of the id
// when absent). No lock: the root folder is fixed at construction, calls on one entry are not
// coordinated.
#include <cstdint>
#include <map>
#include <string>

#include "acc_export.h"
#include "acc_image2d.h"
#include "core_expected.h"
#include "core_service.h"

namespace tqacc {

class TQACC_API CCSImage2DCache : public tqcore::CCoreService {
 public:
  // The layer id that means "take it from the layer name".
  static constexpr uint64_t kUNSPECIFIED_LAYER_ID = ~uint64_t(0);

  // Fixes the root folder: the configuration's "system.tmp", by default the global "system.tmp",
  // by default ".".
  CCSImage2DCache();
  ~CCSImage2DCache() override;
  CCSImage2DCache(const CCSImage2DCache&) = delete;
  CCSImage2DCache& operator=(const CCSImage2DCache&) = delete;

  static const char* Type() { return "tqacc::CCSImage2DCache"; }
  const char* type() const override { return Type(); }

  // The registered service's get / put. The options are accepted and not consulted.
  static tqcore::CExpected<CImage2D> Get(const std::string& source, uint64_t layerId, const std::string& layerName,
                                         const std::map<std::string, std::string>& options);
  static void Put(CImage2D& image);

 protected:
  // Records the image as the entry of its layer (may add "layer_name"); failures are told on
  // the console only.
  virtual void put(CImage2D& image);
  virtual tqcore::CExpected<CImage2D> get(const std::string& source, uint64_t layerId, const std::string& layerName,
                                          const std::map<std::string, std::string>& options);

 private:
  struct Impl;
  Impl* m_pImpl;
};

}  // namespace tqacc
