#pragma once
// tqacc::CImage3D: the band stack, an ordered list of 2-D layers (x the column, y the row, z the
// layer). A copy copies layer handles, never pixels: copies share the layers' pixels and property
// sets. Its pixel description and property set are those of layer 0. The instance operations
// never return errors (misses give process-wide NIL values); the static operations create,
// split, pack, process, export and reshape band stacks and return tqcore::CExpected.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "acc_export.h"
#include "acc_image2d.h"
#include "acc_image2d_analyzer.h"
#include "core_expected.h"
#include "core_progress_info.h"

namespace tqcore {
class CProperties;
}

namespace tqacc {

class CHDLoaderRef;
class CImage3DReader;
class CImage3DWriter;

class TQACC_API CImage3D {
 public:
  static constexpr uint32_t kINVALID_ID = 0;

  // How forLayers runs the per-layer function; any value other than kSEQUENTIAL runs as
  // kPARALLEL.
  enum LayerProcessingMode : uint32_t { kSEQUENTIAL = 0, kPARALLEL = 1 };
  // Where the layers of Create come from.
  enum CreateFlag : uint32_t { kCREATE_IN_RAM = 0, kCREATE_TEMP_FILES = 1, kCREATE_FILES = 2 };
  // Placeholder of SelectLayers, which is not implemented.
  enum LayerCopyMode : uint32_t { kLAYER_COPY_DEFAULT = 0 };

  using LayerSelectFn = std::function<bool(std::vector<uint64_t>&)>;
  using LayerFn = std::function<bool(CImage2DAnalyzer::DataPackage&, uint64_t)>;
  using ProgressFn = std::function<bool(const tqcore::CProgressInfo&)>;
  using TileFn = std::function<tqcore::CExpected<bool>(CImage3D&)>;

  CImage3D();
  CImage3D(const CImage3D& other);
  CImage3D(CImage3D&& other) noexcept;
  ~CImage3D();
  CImage3D& operator=(const CImage3D& other);
  CImage3D& operator=(CImage3D&& other) noexcept;

  uint64_t count() const;
  bool isNIL() const;
  bool isReady() const { return true; }
  void clear();
  void imageAdd(const CImage2D& img);
  // The layer z; the process-wide NIL image for z at or beyond count().
  CImage2D& imageAtLayer(uint64_t z);
  const CImage2D& imageAtLayer(uint64_t z) const;
  // The image first added under id; the process-wide NIL image for an unknown id.
  CImage2D& imageByID(const uint32_t& id);
  const CImage2D& imageByID(const uint32_t& id) const;
  // Removes every layer with img's id (id 0 is a bug report).
  void imageRemove(const CImage2D& img);
  // Layer 0's description, or a zero description without layers.
  const CImage2D::Info& info() const;
  // Layer 0's property set, or the process-wide empty set without layers.
  tqcore::CProperties& properties();
  const tqcore::CProperties& properties() const;
  uint32_t id() const;
  void setID(const uint32_t& id);

  // Creation.
  static tqcore::CExpected<CImage3D> Create(const CImage2D::Info& info, uint64_t layers, CreateFlag flag,
                                            const CImage2DOptions& options);
  static tqcore::CExpected<CImage3D> CreateFromDataset(const std::string& path, const std::string& dataset);
  static tqcore::CExpected<CImage3D> CreateFromLayeredHD(const CHDLoaderRef& loader);

  // Multi-layer images: the layer count and one layer's description of a multi-layer (or
  // multi-channel) image, and its split into a band stack of new layers.
  static tqcore::CExpected<uint64_t> ExamineLayeredImage2D(const CImage2D& image, CImage2D::Info& layerInfo);
  static tqcore::CExpected<CImage3D> CreateFromLayeredImage2D(const CImage2D& image);
  // Packs GRAY8, GRAY16 or REAL32 layers into one LYNU08, LYNU16 or LYNF32 image in the layout;
  // with a file name the image is saved and the loaded file is returned.
  static tqcore::CExpected<CImage2D> ExportToLayeredImage2D(const CImage3D& stack, const std::string& fileName,
                                                            const MultiLayerLayout& layout);

  // Layer processing.
  tqcore::CExpected<uint64_t> forLayers(const LayerSelectFn& selector, const LayerFn& fn, LayerProcessingMode mode,
                                        uint64_t threads, const ProgressFn& progress);
  tqcore::CExpected<uint64_t> forLayers(const LayerSelectFn& selector, const LayerFn& fn, LayerProcessingMode mode,
                                        uint64_t threads, const ProgressFn& progress) const;
  tqcore::CExpected<uint64_t> forEachLayer(const LayerFn& fn, LayerProcessingMode mode, uint64_t threads,
                                           const ProgressFn& progress);
  tqcore::CExpected<uint64_t> forEachLayer(const LayerFn& fn, LayerProcessingMode mode, uint64_t threads,
                                           const ProgressFn& progress) const;
  static tqcore::CExpected<bool> PixelClear(CImage3D& img, unsigned char value);
  static tqcore::CExpected<bool> PixelCopy(const CImage3D& src, CImage3D& dst);
  static tqcore::CExpected<bool> Compare(const CImage3D& a, const CImage3D& b);
  tqcore::CExpected<bool> isZero() const;
  static tqcore::CExpected<bool> ProcessInTiles(const CImage3D& img, std::vector<CImage3D>& tiles, uint64_t tileWidth,
                                                uint64_t tileHeight, const TileFn& fn);

  // Export and reshaping.
  static tqcore::CExpected<CImage2D> ExportToFlat2D(const CImage3D& stack, uint64_t rows, uint64_t columns,
                                                    uint64_t gapX, uint64_t gapY);
  static tqcore::CExpected<bool> ExportToPlanar(const CImage3D& stack, const std::string& path,
                                                const tqcore::CProperties& options);
  // A hierarchical file (HDF5 through the writer plug-ins) with a "Producer" attribute and one
  // dataset per layer, named by names (or by the lines of the names file; "layer-%08u" where
  // none is given). Options: "reshape" (a Reshape dimension applied first, 0 for none).
  static tqcore::CExpected<bool> ExportToLayeredHD(const CImage3D& stack, const std::string& fileName,
                                                   const std::string& namesPath, const tqcore::CProperties& options);
  static tqcore::CExpected<bool> ExportToLayeredHD(const CImage3D& stack, const std::string& fileName,
                                                   const std::vector<std::string>& names,
                                                   const tqcore::CProperties& options);
  static tqcore::CExpected<bool> Reshape(const CImage3D& in, CImage3D& out, uint8_t dimension);
  static tqcore::CExpected<bool> SelectLayers(const CImage3D& in, const std::vector<uint64_t>& layers, CImage3D& out,
                                              LayerCopyMode mode);
  static tqcore::CExpected<bool> Collapse12BitTo32Bit(const CImage3D& in, CImage3D& out);

  struct Impl;

 private:
  // The views reach the layer list directly: a band read costs one lookup per row.
  friend class CImage3DReader;
  friend class CImage3DWriter;
  // The part of the record that the reader's inline lookup reads.
  struct SLayerList {
    std::vector<CImage2D> m_Layers;
  };
  Impl* m_pImpl;
  const SLayerList* m_pLayerList = nullptr;  // m_pImpl as its layer list; null with it
};

// The text of one pixel value ("%.12f" of its intensity, the modulus for CPXF64), cut to the
// buffer; LYN pixels leave the buffer as it was.
TQACC_API const char* PixelToString(PixelType type, const void* pixel, uint64_t reserved, char* buffer,
                                    uint64_t bufferSize);

}  // namespace tqacc
