// Fusion of a low-resolution with a high-resolution image of one scene on a common square grid.
#include <algorithm>
#include <string>
#include <vector>

#include "acc_image2d_histogram.h"
#include "acc_image2d_loader.h"
#include "acc_image2d_utility.h"
#include "core_service_configuration.h"
#include "core_service_globals.h"
#include "core_service_manager.h"
#include "core_service_os.h"
#include "improc_image.h"
#include "improc_image_support.h"
#include "math_vec_inlines.h"

TQ_TRACE_MODULE("improc_image_improve");

namespace {

using tqacc::CImage2D;

// A REAL32 copy of an image of another pixel type, of the same size.
tqcore::CExpected<CImage2D> ToReal32(const CImage2D& in) {
  auto created = tqimproc::detail::NewImage(in.widthInPixel(), in.heightInPixel(), tqacc::REAL32);
  if (created.isError()) return created.error();
  CImage2D out = created.get();
  auto converted = tqacc::CImage2DUtility::Pixel2Pixel(in, out);
  if (converted.isError()) return converted.error();
  return out;
}

// The configured temporary folder (system.tmp, else the working directory); empty when neither
// is set, since the process's current directory may hold a user's own files.
std::string TemporaryFolder() {
  auto& services = tqcore::CCoreServiceManager::GetInstance();
  std::string folder = services.service<tqcore::CCSConfiguration>().get<std::string>("system.tmp", "");
  if (folder.empty()) folder = services.service<tqcore::CCSGlobals>().get<std::string>("working_dir", "");
  std::replace(folder.begin(), folder.end(), '\\', '/');
  return folder;
}

// The gain image is kept for inspection; neither its removal nor its saving is reported.
void KeepGain(const CImage2D& gk) {
  const std::string folder = TemporaryFolder();
  if (folder.empty()) return;
  const std::string path = folder + "/gk.tgx";
  auto removed = tqcore::CCSOperatingSystem::RemoveFile(path.c_str());
  if (removed.isError()) (void)removed.error();
  auto saved = tqacc::CImage2DSaver::Save(path.c_str(), gk, tqcore::CProperties());
  if (saved.isError()) (void)saved.error();
}

tqcore::CExpected<bool> PrintStatistics(const char* name, const CImage2D& image) {
  tqcore::CConsole& console = tqcore::CConsole::GetInstance();
  console.pout("  Computing statistics for %s...\n", name);
  tqacc::CImage2DHistogram histogram;
  std::vector<tqcore::CHeapBuffer> tables;
  auto stats = histogram(image, tables, tqcore::CProperties());
  if (stats.isError()) return stats.error();
  console.pout("   MIN:%f MAX:%f AVG:%f\n", double(histogram.fMin), double(histogram.fMax), double(histogram.fAvg));
  return true;
}

}  // namespace

tqcore::CExpected<CImage2D> ImageImprove(const CImage2D& low, const CImage2D& high,
                                         const tqmath::Vec<unsigned int, 4>& region, uint64_t) {
  TQ_TRACE_SCOPE("ImageImprove");
  tqcore::CConsole& console = tqcore::CConsole::GetInstance();
  console.pout("*** Gk IS ALL ONES (SO NO COVARIANCE).\n");
  // A NIL high image would reach the creation of an empty REAL32 image.
  if (high.isNIL()) return TQ_ERROR("Input is NIL");
  CImage2D H = high;
  if (tqacc::REAL32 != high.info().type) {
    console.pout("Converting high_in to REAL...\n");
    auto converted = ToReal32(high);
    if (converted.isError()) return converted.error();
    H = converted.get();
  }
  auto padLow = ImagePad(low, 0);
  if (padLow.isError()) return padLow.error();
  auto padHigh = ImagePad(H, 0);
  if (padHigh.isError()) return padHigh.error();
  CImage2D U = padLow.get(), V = padHigh.get();
  console.pout(" HIPAD=%zux%zu LOPAD=%zux%zu\n", V.widthInPixel(), V.heightInPixel(), U.widthInPixel(),
               U.heightInPixel());
  const float factor = static_cast<float>(V.widthInPixel()) / static_cast<float>(U.widthInPixel());
  auto upscaled = ImageUpscale(U, factor);
  if (upscaled.isError()) return upscaled.error();
  CImage2D W = upscaled.get();
  // At factor 1 the upscaling hands back the GRAY16 input itself: brought to REAL32 here.
  if (tqacc::REAL32 != W.info().type) {
    auto converted = ToReal32(W);
    if (converted.isError()) return converted.error();
    W = converted.get();
  }
  console.pout(" PADDING NOT USED.\n");
  if (0 != region.m_v[2] && 0 != region.m_v[3]) {
    auto lowPart = W.subImage(region.m_v[0], region.m_v[1], region.m_v[2], region.m_v[3]);
    if (lowPart.isError()) return lowPart.error();
    W = ImageCopy(lowPart.get());
    auto highPart = V.subImage(region.m_v[0], region.m_v[1], region.m_v[2], region.m_v[3]);
    if (highPart.isError()) return highPart.error();
    V = ImageCopy(highPart.get());
  }
  auto loNrm = ImageNormalize(W);
  if (loNrm.isError()) return loNrm.error();
  auto hiNrm = ImageNormalize(V);
  if (hiNrm.isError()) return hiNrm.error();
  auto hiLpf = ImageLowPassFilter(hiNrm.get());
  if (hiLpf.isError()) return hiLpf.error();
  auto imgHiLpf = ImageNormalize(hiLpf.get());
  if (imgHiLpf.isError()) return imgHiLpf.error();
  const struct {
    const char* name;
    CImage2D image;
  } stats[] = {{"LoNrm", loNrm.get()}, {"HiNrm", hiNrm.get()}, {"imgHiLpf", imgHiLpf.get()}};
  for (const auto& s : stats) {
    auto printed = PrintStatistics(s.name, s.image);
    if (printed.isError()) return printed.error();
  }
  H = CImage2D();
  W = CImage2D();
  U = CImage2D();
  V = CImage2D();
  const CImage2D gk = ImageFrom(imgHiLpf.get().widthInPixel(), imgHiLpf.get().heightInPixel(), 1.0f);
  if (gk.isNIL()) return TQ_ERROR("Gk is NIL");
  KeepGain(gk);
  auto detail = ImageSub(hiNrm.get(), imgHiLpf.get());
  if (detail.isError()) return detail.error();
  auto weighted = ImageMul(gk, detail.get());
  if (weighted.isError()) return weighted.error();
  auto result = ImageSub(loNrm.get(), weighted.get());
  if (result.isError()) return result.error();
  return result.get();
}
