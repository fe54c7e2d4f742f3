#include "stream_si2d_noise.h"

#include <new>

#include "acc_image2d_creator.h"
#include "acc_image2d_randomizer.h"
#include "acc_image2d_utility.h"
#include "acc_pixel_types.h"
#include "core_format.h"
#include "core_property_io.h"
#include "core_trace.h"

TQ_TRACE_MODULE("stream_si2d_noise");

namespace tqstream {

namespace {

constexpr double kMEAN = 0.0;
constexpr double kSIGMA = 255.0;

// Whether the noise, drawn in REAL32, can be turned into the type and back: tried on one pixel,
// so that image2D() never meets a conversion it cannot make.
tqcore::CExpected<bool> Convertible(tqacc::PixelType type, const tqcore::CCoreTrace& ___ct) {
  if (tqacc::REAL32 == type) return true;
  tqacc::CImage2D::Info one;
  one.szWidthInPixel = 1;
  one.szHeightInPixel = 1;
  one.type = tqacc::REAL32;
  auto probe = tqacc::CImage2DCreator::CreateInRAM(one, ___ct, __LINE__);
  if (probe.isError()) return probe.error();
  auto there = tqacc::CImage2DUtility::From(probe.get(), type);
  if (there.isError()) return there.error();
  auto back = tqacc::CImage2DUtility::From(there.get(), tqacc::REAL32);
  if (back.isError()) return back.error();
  return true;
}

}  // namespace

struct CI2DSNoise::Impl {
  tqacc::CImage2D::Info info;
  tqacc::CImage2D image;
};

CI2DSNoise::CI2DSNoise() : m_pImpl(new (std::nothrow) Impl()) {
  TQ_TRACE_SCOPE("tqstream::CI2DSNoise::CI2DSNoise");
  TQ_BUG_IF(nullptr == m_pImpl, "Could not allocate IMPL");
  setName("IMAGE2DNOISE");
}

CI2DSNoise::~CI2DSNoise() { delete m_pImpl; }

// The configuration given is not kept.
tqcore::CProperties CI2DSNoise::configuration() { return tqcore::CProperties(); }

tqcore::CExpected<bool> CI2DSNoise::setConfiguration(const tqcore::CProperties& configuration) {
  TQ_TRACE_SCOPE("tqstream::CI2DSNoise::setConfiguration");
  TQ_BUG_IF(nullptr == m_pImpl, "Implementation is NULL");
  if (nullptr == m_pImpl) return TQ_ERROR("Implementation is NULL");
  m_pImpl->info = tqacc::CImage2D::Info();
  thread_local char message[256];
  bool failed = false;
  const tqcore::CPropertyErrorHandler onError = [&failed](const std::string& key, const tqcore::CError& e) {
    tqcore::TqF(message, sizeof(message), "For configuration property %s, error %s", key.c_str(), e.message());
    failed = true;
  };
  const uint64_t width = tqcore::PGet<uint64_t>(configuration, "width", 0, onError);
  const uint64_t height = tqcore::PGet<uint64_t>(configuration, "height", 0, onError);
  const std::string typeName = tqcore::PGet<std::string>(configuration, "pixel-type", "", onError);
  if (failed) return TQ_ERROR(message);
  // Settings the image creator would take for a programming error are the caller's bad input.
  if (0 == width) return TQ_ERROR("0 width");
  if (0 == height) return TQ_ERROR("0 height");
  if (width > UINT32_MAX || height > UINT32_MAX)
    return TQ_ERROR(tqcore::TqF(message, sizeof(message), "Size %llux%llu does not fit 32 bits",
                                static_cast<unsigned long long>(width), static_cast<unsigned long long>(height)));
  const tqacc::PixelType type = tqacc::PixelTypeFromString(typeName.c_str());
  if (tqacc::UNDEF == type || tqacc::IsLayeredType(type))
    return TQ_ERROR(tqcore::TqF(message, sizeof(message), "Unsupported pixel type %s", typeName.c_str()));
  auto convertible = Convertible(type, ___ct);
  if (convertible.isError()) return convertible.error();
  tqacc::CImage2D::Info info;
  info.szWidthInPixel = static_cast<uint32_t>(width);
  info.szHeightInPixel = static_cast<uint32_t>(height);
  info.type = type;
  m_pImpl->info = info;
  auto made = tqacc::CImage2DCreator::CreateInRAM(info, ___ct, __LINE__);
  if (made.isError()) return made.error();
  m_pImpl->image = made.get();
  return true;
}

bool CI2DSNoise::hasImage2D() const { return nullptr != m_pImpl && !m_pImpl->image.isNIL(); }

tqacc::CImage2D CI2DSNoise::image2D() {
  TQ_TRACE_SCOPE("tqstream::CI2DSNoise::image2D");
  TQ_BUG_IF(nullptr == m_pImpl, "Implementation is NULL");
  if (nullptr == m_pImpl || m_pImpl->image.isNIL()) return tqacc::CImage2D();
  tqacc::CImage2D image = m_pImpl->image;
  const tqacc::PixelType stored = image.info().type;
  if (tqacc::REAL32 != stored) {
    auto copy = tqacc::CImage2DUtility::From(image, tqacc::REAL32);
    if (copy.isError()) {
      TQ_BUG("exp.isError()", copy.error().message());
      return tqacc::CImage2D();
    }
    image = copy.get();
  }
  auto filled = tqacc::CImage2DNoiseMaker<tqacc::SPixelF32, double>().normal(image, kMEAN, kSIGMA, true);
  if (filled.isError()) {
    TQ_BUG("exp.isError()", filled.error().message());
    return tqacc::CImage2D();
  }
  if (tqacc::REAL32 != stored) {
    auto back = tqacc::CImage2DUtility::From(image, stored);
    if (back.isError()) {
      TQ_BUG("exp.isError()", back.error().message());
      return tqacc::CImage2D();
    }
    m_pImpl->image = back.get();
  }
  return m_pImpl->image;
}

}  // namespace tqstream
