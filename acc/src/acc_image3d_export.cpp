// Export and reshaping of the band stack: the flat mosaic, the planar raw file and the exchange
// of the layer axis with the column or row axis. Every operation refuses a stack whose layers are
// not laid out like layer 0 and addresses each row through its own layer, so that sub-image
// layers come out right.
#include <unistd.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "acc_image2d_creator.h"
#include "acc_image2d_reader.h"
#include "acc_image2d_utility.h"
#include "acc_image2d_writer.h"
#include "acc_image3d.h"
#include "acc_image3d_impl.h"
#include "acc_hd_scriptable_writer.h"
#include "acc_hd_scriptable_writer_impl.h"
#include "acc_service_registry_image2d.h"
#include "core_buffer_heap.h"
#include "core_buffer_reader.h"
#include "core_property_io.h"
#include "core_service_manager.h"
#include "core_buffer_disk.h"
#include "core_buffer_writer.h"
#include "core_console.h"
#include "core_properties.h"

namespace tqacc {

namespace {

// A new RAM image of the type and size, every other field zero.
tqcore::CExpected<CImage2D> NewLayer(uint64_t width, uint64_t height, PixelType type, const tqcore::CCoreTrace& ___ct) {
  CImage2D::Info ii{};
  ii.szWidthInPixel = static_cast<uint32_t>(width);
  ii.szHeightInPixel = static_cast<uint32_t>(height);
  ii.type = type;
  return CImage2DCreator::CreateInRAM(ii, ___ct, __LINE__);
}

}  // namespace

tqcore::CExpected<CImage2D> CImage3D::ExportToFlat2D(const CImage3D& stack, uint64_t rows, uint64_t columns,
                                                     uint64_t gapX, uint64_t gapY) {
  TQACC_IMAGE3D_SCOPE("tqacc::CImage3D::ExportToFlat2D");
  if (stack.isNIL()) return TQ_ERROR("Input image is NIL");
  if (0 == rows) return TQ_ERROR("Number of rows cannot be 0");
  if (0 == columns) return TQ_ERROR("Number of columns cannot be 0");
  if (rows * columns < stack.count()) return TQ_ERROR("Number of tiles too small");
  tqcore::CExpected<bool> alike = image3d::LayersAlike(stack, ___ct);
  if (alike.isError()) return alike.error();
  const CImage2D::Info& i0 = stack.info();
  const uint64_t W = i0.szWidthInPixel, H = i0.szHeightInPixel, P = PixelSize(i0.type, 1);
  const uint64_t OW = columns * W + (columns - 1) * gapX, OH = rows * H + (rows - 1) * gapY;
  tqcore::CConsole::GetInstance().perr(
      "[CIMAGE3D-EXPORT]: NLayers=%zu, NTiles=%zu, IN[W=%zu,H=%zu], OUT[W=%zu,H=%zu], PT=%s, PIXEL-SIZE=%zu\n",
      static_cast<size_t>(stack.count()), static_cast<size_t>(rows * columns), static_cast<size_t>(W),
      static_cast<size_t>(H), static_cast<size_t>(OW), static_cast<size_t>(OH), PixelTypeToString(i0.type),
      static_cast<size_t>(P));
  tqcore::CExpected<CImage2D> made = NewLayer(OW, OH, i0.type, ___ct);
  if (made.isError()) return made.error();
  CImage2D output = std::move(made.get());
  // Large enough for the colour record of every pixel type.
  unsigned char zero[32] = {};
  const tqcore::CBuffer value = tqcore::CBuffer::AssumeInside(zero, sizeof(zero), sizeof(zero));
  tqcore::CExpected<bool> cleared = CImage2DUtility::ClearEx(output, value);
  if (cleared.isError()) return cleared.error();
  CImage2DWriter writer(output);
  for (uint64_t z = 0; z < stack.count(); ++z) {
    const uint64_t tileX = (z % columns) * (W + gapX), tileY = (z / columns) * (H + gapY);
    const CImage2DReader reader(stack.imageAtLayer(z));
    for (uint64_t y = 0; y < H; ++y) {
      const unsigned char* pIn = reader.unsafeScanlineAt(0, y);
      if (nullptr == pIn) return TQ_ERROR("NULL pointer to input pixels");
      unsigned char* pOut = writer.unsafeScanlineAt(tileX, tileY + y);
      if (nullptr == pOut) return TQ_ERROR("NULL pointer to output pixels");
      std::memcpy(pOut, pIn, W * P);
    }
  }
  return output;
}

namespace {

// A name that would change the script it is written into: a quote or line feed ends the
// token or the statement, a zero byte ends the text, "${" reads as a parameter.
bool BreaksScript(const std::string& text) {
  return text.find_first_of(std::string("\"\n\0", 3)) != std::string::npos || text.find("${") != std::string::npos;
}

// Registered copies of the layers, removed again whatever way the export ends.
struct SRegisteredLayers {
  std::vector<uint32_t> ids;
  ~SRegisteredLayers() {
    auto& images = tqcore::CCoreServiceManager::GetInstance().service<CCSImage2DRegistry>();
    for (uint32_t id : ids) {
      auto removed = images.itemRemove(id);
      if (removed.isError()) (void)removed.error();
    }
  }
};

}  // namespace

tqcore::CExpected<bool> CImage3D::ExportToLayeredHD(const CImage3D& stack, const std::string& fileName,
                                                    const std::string& namesPath, const tqcore::CProperties& options) {
  std::vector<std::string> names;
  if (!namesPath.empty()) {
    // The names are the file's bytes by its size (no zero byte ends them), cut at line feeds;
    // a carriage return before a line feed stays part of the name.
    struct stat st {};
    const bool empty = 0 == ::stat(namesPath.c_str(), &st) && 0 == st.st_size;
    if (!empty) {
      tqcore::CDiskBuffer file;
      auto activated = file.activate(namesPath.c_str(), tqcore::CDiskBuffer::kDISK_OPEN_READ_ONLY, 0, 0);
      if (activated.isError()) return activated.error();
      const uint64_t size = std::min<uint64_t>(file.capacityInBytes(), static_cast<uint64_t>(st.st_size));
      const char* p = reinterpret_cast<const char*>(tqcore::CUnsafeBufferReader(file).unsafeBytePtrAt(0));
      const std::string text(p, size);
      size_t from = 0;
      while (from < text.size()) {
        const size_t nl = text.find('\n', from);
        if (nl == std::string::npos) {
          names.push_back(text.substr(from));
          break;
        }
        names.push_back(text.substr(from, nl - from));
        from = nl + 1;
      }
    }
  }
  return ExportToLayeredHD(stack, fileName, names, options);
}

tqcore::CExpected<bool> CImage3D::ExportToLayeredHD(const CImage3D& stack, const std::string& fileName,
                                                    const std::vector<std::string>& names,
                                                    const tqcore::CProperties& options) {
  TQACC_IMAGE3D_SCOPE("tqacc::CImage3D::ExportToLayeredHD");
  if (0 == stack.count()) return TQ_ERROR("No layers");
  if (fileName.empty()) return TQ_ERROR("Empty filename");
  if (BreaksScript(fileName)) return TQ_ERROR("Invalid file name");
  for (const std::string& name : names)
    if (BreaksScript(name)) return TQ_ERROR("Invalid dataset name");
  const uint64_t reshape = tqcore::PGet<uint64_t>(options, "reshape", 0, [](auto&, auto&) {});
  CImage3D work;
  if (0 != reshape) {
    auto reshaped = Reshape(stack, work, static_cast<uint8_t>(reshape & 0xFF));
    if (reshaped.isError()) return reshaped.error();
  } else {
    work = stack;
  }
  // The script grows with its lines: no line or script length limit.
  std::string script = "create_file \"" + fileName + "\"\n" +
                       "add_attribute \"Producer\" VALUES string 0 \"TqOrvantis\"\n";
  SRegisteredLayers registered;
  auto& images = tqcore::CCoreServiceManager::GetInstance().service<CCSImage2DRegistry>();
  for (uint64_t z = 0; z < work.count(); ++z) {
    CImage2D copy = work.imageAtLayer(z);
    auto id = images.itemAdd(copy);
    if (id.isError()) return id.error();
    registered.ids.push_back(id.get());
    char fallback[32];
    std::snprintf(fallback, sizeof(fallback), "layer-%08u", static_cast<unsigned>(z));
    const std::string& name = (z < names.size() && !names[z].empty()) ? names[z] : std::string(fallback);
    script += "add_dataset \"" + name + "\" IMGID " + std::to_string(id.get()) + "\n";
  }
  script += "write_file\n";
  CHDScriptableWriter writer;
  tqcore::CHeapBuffer buffer =
      tqcore::CHeapBuffer::FromData(script.data(), script.size(), 0, ___ct, __LINE__);
  auto loaded = writer.load(buffer);
  if (loaded.isError()) return loaded.error();
  return HDRunScript(writer);
}

tqcore::CExpected<bool> CImage3D::ExportToPlanar(const CImage3D& stack, const std::string& path,
                                                 const tqcore::CProperties&) {
  TQACC_IMAGE3D_SCOPE("tqacc::CImage3D::ExportToPlanar");
  if (stack.isNIL()) return TQ_ERROR("Empty image");
  tqcore::CExpected<bool> alike = image3d::LayersAlike(stack, ___ct);
  if (alike.isError()) return alike.error();
  const CImage2D::Info& i0 = stack.info();
  const uint64_t W = i0.szWidthInPixel, H = i0.szHeightInPixel, P = PixelSize(i0.type, 1);
  const uint64_t plane = P * W * H, fileSize = plane * stack.count();
  tqcore::CConsole& console = tqcore::CConsole::GetInstance();
  console.perr("[CIMAGE3D-EXPORT]: Output file size %zu.\n", static_cast<size_t>(fileSize));
  tqcore::CDiskBuffer file;
  tqcore::CExpected<bool> opened = file.activate(path.c_str(), tqcore::CDiskBuffer::kDISK_CREATE, 0, fileSize);
  if (opened.isError()) return opened.error();
  console.perr("[CIMAGE3D-EXPORT]: Saving...\n");
  const CImage3D layers(stack);
  const auto write = [&](CImage2DAnalyzer::DataPackage& package, uint64_t z) {
    tqcore::CUnsafeBufferWriter out(file);
    const CImage2DReader reader(package.imgInput);
    uint64_t offset = z * plane, written = 0;
    for (uint64_t y = 0; y < H; ++y) {
      const unsigned char* pIn = reader.unsafeScanlineAt(0, y);
      unsigned char* pOut = out.unsafeBytePtrAt(offset);
      if (nullptr == pIn || nullptr == pOut) return false;
      std::memcpy(pOut, pIn, W * P);
      offset += W * P;
      written += W * P;
    }
    tqcore::CConsole::GetInstance().perr("[CIMAGE3D-EXPORT]: %8zu @%08zu (%8zu) SAVED.\n", static_cast<size_t>(z),
                                         static_cast<size_t>(offset), static_cast<size_t>(written));
    return true;
  };
  tqcore::CExpected<uint64_t> done = layers.forEachLayer(write, kPARALLEL, 0, nullptr);
  bool complete = !done.isError() && done.get() == layers.count();
  complete = file.synchronize() && complete;
  tqcore::CExpected<bool> detached = file.activate(nullptr, tqcore::CDiskBuffer::kDISK_CREATE, 0, 0);
  if (detached.isError()) {
    (void)detached.error();
    complete = false;
  }
  if (complete) return true;
  // A file that does not hold every layer is not left behind as if it were the cube.
  ::unlink(path.c_str());
  if (done.isError()) return done.error();
  char text[128];
  return TQ_ERROR(tqcore::TqF(text, sizeof(text), "Only %zu of %zu layers written", static_cast<size_t>(done.get()),
                              static_cast<size_t>(layers.count())));
}

tqcore::CExpected<bool> CImage3D::Reshape(const CImage3D& in, CImage3D& out, uint8_t dimension) {
  TQACC_IMAGE3D_SCOPE("tqacc::CImage3D::Reshape");
  if (in.isNIL()) return TQ_ERROR("Empty input");
  if (!out.isNIL()) return TQ_ERROR("Output image not empty");
  if (1 != dimension && 2 != dimension) return TQ_ERROR("Invalid dimension index");
  tqcore::CExpected<bool> alike = image3d::LayersAlike(in, ___ct);
  if (alike.isError()) return alike.error();
  const CImage2D::Info& i0 = in.info();
  const uint64_t N = in.count(), W = i0.szWidthInPixel, H = i0.szHeightInPixel, P = PixelSize(i0.type, 1);
  const uint64_t outCount = (2 == dimension) ? H : W;
  for (uint64_t j = 0; j < outCount; ++j) {
    tqcore::CExpected<CImage2D> made = (2 == dimension) ? NewLayer(W, N, i0.type, ___ct) : NewLayer(N, H, i0.type, ___ct);
    if (made.isError()) return made.error();
    out.imageAdd(made.get());
  }
  if (2 == dimension) {
    // Row y of layer z becomes row z of layer y.
    for (uint64_t z = 0; z < N; ++z) {
      const CImage2DReader reader(in.imageAtLayer(z));
      for (uint64_t y = 0; y < H; ++y) {
        const unsigned char* pIn = reader.unsafeScanlineAt(0, y);
        if (nullptr == pIn) return TQ_ERROR("NULL source pointer");
        CImage2DWriter writer(out.imageAtLayer(y));
        unsigned char* pOut = writer.unsafeScanlineAt(0, z);
        if (nullptr == pOut) return TQ_ERROR("NULL target pointer");
        std::memcpy(pOut, pIn, W * P);
      }
    }
    return true;
  }
  // Pixel (x, y) of layer z becomes pixel (z, y) of layer x; the rows of the new layers are
  // gathered once and shared by the line tasks, each of which writes its own row y.
  std::vector<unsigned char*> outRows(W * H);
  for (uint64_t x = 0; x < W; ++x) {
    CImage2DWriter writer(out.imageAtLayer(x));
    for (uint64_t y = 0; y < H; ++y) {
      outRows[x * H + y] = writer.unsafeScanlineAt(0, y);
      if (nullptr == outRows[x * H + y]) return TQ_ERROR("NULL target pointer");
    }
  }
  for (uint64_t z = 0; z < N; ++z) {
    CImage2D layer = in.imageAtLayer(z);
    const auto line = [&](CImage2D& image, uint64_t y) {
      const CImage2DReader reader(image);
      const unsigned char* pIn = reader.unsafeScanlineAt(0, y);
      if (nullptr == pIn) return false;
      for (uint64_t x = 0; x < W; ++x) std::memcpy(outRows[x * H + y] + z * P, pIn + x * P, P);
      return true;
    };
    tqcore::CExpected<uint64_t> done = layer.forEachLine(line, CImage2D::kMULTITHREAD, 0, nullptr);
    if (done.isError()) return done.error();
    if (done.get() != H) return TQ_ERROR("NULL source pointer");
  }
  return true;
}

tqcore::CExpected<bool> CImage3D::SelectLayers(const CImage3D&, const std::vector<uint64_t>&, CImage3D&, LayerCopyMode) {
  TQACC_IMAGE3D_SCOPE("tqacc::CImage3D::SelectLayers");
  return TQ_ERROR("Not implemented yet");
}

tqcore::CExpected<bool> CImage3D::Collapse12BitTo32Bit(const CImage3D&, CImage3D&) {
  TQACC_IMAGE3D_SCOPE("tqacc::CImage3D::Collapse12BitTo32Bit");
  return TQ_ERROR("Not implemented yet");
}

}  // namespace tqacc
