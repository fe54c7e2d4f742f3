// Pictures for the screen: percentile stretch of a band onto 0..255 and its grey rendering,
// channel-wise stretch of RGBF32 images, and RGB composition from the datasets of a
// hierarchical-data file.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "acc_hd_loader_ref.h"
#include "acc_image2d_creator.h"
#include "acc_image2d_histogram.h"
#include "acc_image2d_utility.h"
#include "core_buffer_reader.h"
#include "core_file_temporary.h"
#include "improc_image.h"
#include "improc_image_support.h"
#include "math_vec_inlines.h"

TQ_TRACE_MODULE("improc_image_generatergb");

namespace {

using tqacc::CImage2D;

struct SThresholds {
  float minimum = 0.0f, maximum = 0.0f, low = 0.0f, high = 0.0f;
};

// The pixel count a percentage of n stands for. A percentage that is not positive (NaN
// included) counts as 0; one whose count would not fit is never reached.
uint64_t TargetCount(uint64_t n, double percent) {
  if (!(percent > 0.0)) return 0;
  const double target = static_cast<double>(n) * percent / 100.0;
  if (!(target < 18446744073709551615.0)) return UINT64_MAX;
  return static_cast<uint64_t>(target);
}

// The first bin at which the running count reaches target; 0 when none does.
uint64_t BinReaching(const std::vector<uint32_t>& bins, uint64_t target) {
  uint64_t total = 0;
  for (uint64_t k = 0; k < bins.size(); ++k) {
    total += bins[k];
    if (total >= target) return k;
  }
  return 0;
}

// The histogram's minimum and maximum and the values of the bins at which the running pixel
// count reaches the two percentages of the pixel count.
tqcore::CExpected<SThresholds> get_histogram_thresholds(const CImage2D& image, double lowPercent, double highPercent) {
  TQ_TRACE_SCOPE("get_histogram_thresholds");
  tqacc::CImage2DHistogram histogram;
  std::vector<tqcore::CHeapBuffer> tables;
  auto exp = histogram(image, tables, tqcore::CProperties());
  if (exp.isError()) return exp.error();
  if (tables.empty()) return TQ_ERROR("No histogram table");
  tqcore::CBufferReader reader(tables[0]);
  const uint64_t count = reader.countInBytes() / 4;
  if (0 == count) return TQ_ERROR("Empty histogram table");
  std::vector<uint32_t> bins(count);
  auto read = reader.readBytesAt(0, reinterpret_cast<unsigned char*>(bins.data()), count * 4);
  if (read.isError()) return read.error();
  const uint64_t n = image.widthInPixel() * image.heightInPixel();
  const uint64_t high = BinReaching(bins, TargetCount(n, highPercent));
  const uint64_t low = BinReaching(bins, TargetCount(n, lowPercent));
  const float w = (histogram.fMax - histogram.fMin) / static_cast<float>(count);
  SThresholds t;
  t.minimum = histogram.fMin;
  t.maximum = histogram.fMax;
  t.low = static_cast<float>(low) * w + histogram.fMin;
  t.high = static_cast<float>(high) * w + histogram.fMin;
  return t;
}

bool IsEightBitColour(tqacc::PixelType type) {
  return tqacc::RGB24 == type || tqacc::BGR24 == type || tqacc::RGBA == type || tqacc::ABGR == type;
}

// The low 8 bits of the integer part; a value without one (NaN, out of range) gives 0.
uint8_t LowByte(float v) {
  if (!(std::fabs(v) < 9.2e18f)) return 0;
  return static_cast<uint8_t>(static_cast<int64_t>(v) & 0xFF);
}

// Console spinner of a load; each composition starts its own at the first frame.
class CSpinner {
 public:
  bool operator()(const tqcore::CProgressInfo&) {
    static const char* const frames[] = {"Loading... -  \r", "Loading... \\ \r", "Loading... |  \r", "Loading... /  \r"};
    tqcore::CConsole& console = tqcore::CConsole::GetInstance();
    console.pout("%s", frames[m_frame]);
    m_frame = (m_frame + 1) % 4;
    console.flushOut();
    return true;
  }

 private:
  uint32_t m_frame = 0;
};

const char* Printable(const char* text) { return nullptr == text ? "(null)" : text; }

}  // namespace

tqcore::CExpected<CImage2D> ImageAdjustHistogram(const CImage2D& in, float* scale, double lowPercent, double highPercent) {
  TQ_TRACE_SCOPE("ImageAdjustHistogram");
  if (in.isNIL()) return TQ_ERROR("Input is NIL");
  CImage2D image(in);
  if (IsEightBitColour(image.info().type)) {
    CImage2D output;
    tqacc::CImage2DEqualizer equalizer;
    auto equalized = equalizer(image, output, tqacc::CImage2DEqualizer::kSTRETCH_MINMAX, tqcore::CProperties());
    if (equalized.isError()) return equalized.error();
    return output;
  }
  if (tqacc::REAL32 != image.info().type) {
    tqacc::CImage2D::Info info;
    info.szWidthInPixel = static_cast<uint32_t>(image.widthInPixel());
    info.szHeightInPixel = static_cast<uint32_t>(image.heightInPixel());
    info.type = tqacc::REAL32;
    auto created = tqacc::CImage2DCreator::CreateInRAM(info, ___ct, __LINE__);
    if (created.isError()) return created.error();
    CImage2D real = created.get();
    auto converted = tqacc::CImage2DUtility::Pixel2Pixel(image, real);
    if (converted.isError()) return converted.error();
    image = real;
  }
  auto first = get_histogram_thresholds(image, lowPercent, highPercent);
  if (first.isError()) return first.error();
  const SThresholds t = first.get();
  auto clippedLow = ImageSetValue(image, t.minimum, t.low, t.low);
  if (clippedLow.isError()) return clippedLow.error();
  auto clipped = ImageSetValue(clippedLow.get(), t.high, t.maximum, t.high);
  if (clipped.isError()) return clipped.error();
  image = clipped.get();
  auto second = get_histogram_thresholds(image, 0.0, 0.0);
  if (second.isError()) return second.error();
  const float minimum = second.get().minimum, maximum = second.get().maximum;
  // Renderers divide by the display scale before multiplying by 255, and the result spans
  // 0..255 whatever the clipped range: the scale is 255 in every case. A constant clipped
  // image has no range to stretch and becomes zeros.
  if (nullptr != scale) *scale = 255.0f;
  if (!(maximum > minimum)) return tqimproc::detail::MapReal32(image, true, ___ct, [](float) { return 0.0f; });
  auto remapped = ImageRemapValue(image, minimum, maximum, 255.0f);
  if (remapped.isError()) return remapped.error();
  return remapped.get();
}

tqcore::CExpected<CImage2D> ImageAdjustForRGB(const CImage2D& in, double lowPercent, double highPercent) {
  TQ_TRACE_SCOPE("ImageAdjustForRGB");
  if (in.isNIL()) return TQ_ERROR("Input is NIL");
  float scale = 0.0f;
  auto adjusted = ImageAdjustHistogram(CImage2D(in), &scale, lowPercent, highPercent);
  if (adjusted.isError()) return adjusted.error();
  auto created = tqimproc::detail::NewImage(in.widthInPixel(), in.heightInPixel(), tqacc::RGB24);
  if (created.isError()) return created.error();
  CImage2D rgb = created.get();
  auto rendered = tqacc::CImage2DUtility::ToRGB24(rgb, adjusted.get(), scale);
  if (rendered.isError()) return rendered.error();
  return rgb;
}

tqcore::CExpected<CImage2D> ImageRGBF32ToRGB(const CImage2D& in) {
  TQ_TRACE_SCOPE("ImageRGBF32ToRGB");
  // The pixels are read as three floats: anything else would be read beyond its lines.
  if (in.isNIL()) return TQ_ERROR("Input is NIL");
  if (tqacc::RGBF32 != in.info().type) return TQ_ERROR("Input not RGBF32");
  tqacc::CImage2DHistogram histogram;
  std::vector<tqcore::CHeapBuffer> tables;
  auto stats = histogram(in, tables, tqcore::CProperties());
  if (stats.isError()) return stats.error();
  const tqmath::Vec<float, 3> mn = histogram.vRGBMin, mx = histogram.vRGBMax;
  tqcore::CConsole::GetInstance().pout("  MIN:%f,%f,%f MAX:%f,%f,%f\n", double(mn.x()), double(mn.y()), double(mn.z()),
                                       double(mx.x()), double(mx.y()), double(mx.z()));
  auto created = tqimproc::detail::NewImage(in.widthInPixel(), in.heightInPixel(), tqacc::RGB24);
  if (created.isError()) return created.error();
  CImage2D out = created.get();
  tqacc::CImage2DPixelReader<tqacc::SPixelRGBF32> reader(in);
  tqacc::CImage2DPixelWriter<tqacc::SPixelRGB24> writer(out);
  const uint64_t width = in.widthInPixel();
  const auto channel = [&mn, &mx](float v, size_t c) -> uint8_t {
    const float lo = mn.m_v[c], hi = mx.m_v[c];
    if (hi == lo) return 0;
    return LowByte(((v - lo) * 255.0f) / (hi - lo));
  };
  for (uint64_t y = 0; y < in.heightInPixel(); ++y) {
    auto expIn = reader.scanlineAt(0, y);
    if (expIn.isError()) return expIn.error();
    auto expOut = writer.scanlineAt(0, y);
    if (expOut.isError()) return expOut.error();
    const tqacc::SPixelRGBF32* pIn = expIn.get();
    tqacc::SPixelRGB24* pOut = expOut.get();
    for (uint64_t x = 0; x < width; ++x) {
      pOut[x].btR = channel(pIn[x].vPx.m_v[0], 0);
      pOut[x].btG = channel(pIn[x].vPx.m_v[1], 1);
      pOut[x].btB = channel(pIn[x].vPx.m_v[2], 2);
    }
  }
  return out;
}

namespace {

// Checks the loaded datasets against the band list before anything is built: one entry per
// dataset, channels 0 to 3 only, every dataset of the first one's size.
tqcore::CExpected<bool> CheckComposition(const std::map<std::string, CImage2D>& datasets,
                                         const std::vector<CBandInfo>& bands, const tqcore::CCoreTrace& ___ct) {
  char text[512];
  if (datasets.empty()) return TQ_ERROR("No dataset to compose");
  if (bands.size() < datasets.size()) {
    std::snprintf(text, sizeof(text), "Band list has %zu entries for %zu datasets", bands.size(), datasets.size());
    return TQ_ERROR(text);
  }
  for (size_t i = 0; i < datasets.size(); ++i)
    if (bands[i].uChannel > 3) return TQ_ERROR("Unexpected condition");
  const CImage2D& first = datasets.begin()->second;
  for (const auto& [name, image] : datasets) {
    if (image.isNIL()) {
      std::snprintf(text, sizeof(text), "Dataset %s is NIL", name.c_str());
      return TQ_ERROR(text);
    }
    if (image.widthInPixel() != first.widthInPixel() || image.heightInPixel() != first.heightInPixel()) {
      std::snprintf(text, sizeof(text), "Dataset %s is %zux%zu, not %zux%zu", name.c_str(), size_t(image.widthInPixel()),
                    size_t(image.heightInPixel()), size_t(first.widthInPixel()), size_t(first.heightInPixel()));
      return TQ_ERROR(text);
    }
  }
  return true;
}

}  // namespace

tqcore::CExpected<CImage2D> ImageGenerateRGB(const std::string& path, const std::vector<CBandInfo>& bands) {
  TQ_TRACE_SCOPE("ImageGenerateRGB");
  tqcore::CConsole& console = tqcore::CConsole::GetInstance();
  std::map<std::string, CImage2D> datasets;
  CSpinner spinner;
  auto loaded = tqacc::CHDLoaderRef::SequentialLoad(
      path, datasets, tqacc::CHDLoader::kMEMORY,
      [&spinner](const tqcore::CProgressInfo& progress) { return spinner(progress); });
  if (loaded.isError()) return loaded.error();
  tqacc::CHDLoaderRef loader = loaded.get();
  auto checked = CheckComposition(datasets, bands, ___ct);
  if (checked.isError()) {
    loader.unload();
    return checked.error();
  }

  // Every dataset as a GRAY16 layer backed by a temporary file.
  std::vector<CImage2D> layers;
  for (const auto& [name, dataset] : datasets) {
    console.pout("Adding %s...\n", name.c_str());
    console.pout(" %zux%zu-%s...\n", dataset.widthInPixel(), dataset.heightInPixel(), tqimproc::detail::TypeName(dataset));
    const tqcore::CTemporaryFile file(tqcore::CTemporaryFile::kUNIQUE_IN_TEMPORARY_FOLDER, ".tgx",
                                      tqcore::CTemporaryFile::kREMOVE_AT_EXIT);
    tqacc::CImage2D::Info info;
    info.szWidthInPixel = static_cast<uint32_t>(dataset.widthInPixel());
    info.szHeightInPixel = static_cast<uint32_t>(dataset.heightInPixel());
    info.type = tqacc::GRAY16;
    auto created = tqacc::CImage2DCreator::Create(file.filename().c_str(), info, tqacc::CGenericColor<unsigned char>{});
    if (created.isError()) {
      loader.unload();
      return created.error();
    }
    CImage2D gray = created.get();
    console.pout("  Converting to %s...\n", tqimproc::detail::TypeName(gray));
    auto converted = tqacc::CImage2DUtility::Pixel2Pixel(dataset, gray);
    if (converted.isError()) {
      loader.unload();
      return converted.error();
    }
    layers.push_back(gray);
  }
  console.pout("Freeing resources...\n");
  loader.unload();
  datasets.clear();

  const uint64_t width = layers[0].widthInPixel(), height = layers[0].heightInPixel();
  console.pout("%s %zux%zux%zu-%s \n", "ImageGenerateRGB", width, height, layers.size(),
               tqimproc::detail::TypeName(layers[0]));
  console.pout("Creating output image...\n");
  auto created = tqimproc::detail::NewImage(width, height, tqacc::RGBF32);
  if (created.isError()) return created.error();
  CImage2D sum = created.get();
  console.pout("Computing RGB...\n");
  console.pout("  Erasing output memory content...\n");
  tqacc::CImage2DPixelWriter<tqacc::SPixelRGBF32> writer(sum);
  for (uint64_t y = 0; y < height; ++y) {
    auto line = writer.scanlineAt(0, y);
    if (line.isError()) return line.error();
    std::memset(static_cast<void*>(line.get()), 0, width * sizeof(tqacc::SPixelRGBF32));
  }
  console.pout("  Processing...\n");
  float added[3] = {0.0f, 0.0f, 0.0f};
  for (size_t i = 0; i < layers.size(); ++i) {
    const CBandInfo& band = bands[i];
    if (0 == band.uChannel) {
      console.pout(" BAND: %f, %s IGNORED.\n", double(band.fValue), Printable(band.pName));
      continue;
    }
    console.pout(" Using band-info: %f, %s\n", double(band.fValue), Printable(band.pName));
    const size_t c = band.uChannel - 1u;
    added[c] += 1.0f;
    tqacc::CImage2DPixelReader<tqacc::SPixelGray16> reader(layers[i]);
    for (uint64_t y = 0; y < height; ++y) {
      auto expIn = reader.scanlineAt(0, y);
      if (expIn.isError()) return expIn.error();
      auto expOut = writer.scanlineAt(0, y);
      if (expOut.isError()) return expOut.error();
      const tqacc::SPixelGray16* pIn = expIn.get();
      tqacc::SPixelRGBF32* pOut = expOut.get();
      for (uint64_t x = 0; x < width; ++x) pOut[x].vPx.m_v[c] += static_cast<float>(pIn[x].u2Px);
    }
  }
  layers.clear();
  console.pout("  Scaling each value...\n");
  float divisor[3];
  for (size_t c = 0; c < 3; ++c) divisor[c] = added[c] > 0.0f ? added[c] : 1.0f;
  for (uint64_t y = 0; y < height; ++y) {
    auto line = writer.scanlineAt(0, y);
    if (line.isError()) return line.error();
    tqacc::SPixelRGBF32* pOut = line.get();
    for (uint64_t x = 0; x < width; ++x)
      for (size_t c = 0; c < 3; ++c) pOut[x].vPx.m_v[c] /= divisor[c];
  }
  console.pout("  Converting to RGB24...\n");
  auto rgb = ImageRGBF32ToRGB(sum);
  if (rgb.isError()) return rgb.error();
  console.pout("  Done.\n");
  return rgb.get();
}
