// Convenience constructors: constant REAL32 images and independent copies. Failures are
// printed ("E=<full text>") on the console's error output and give a NIL image.
#include "acc_image2d_cleaner.h"
#include "acc_image2d_utility.h"
#include "improc_image.h"
#include "improc_image_support.h"

TQ_TRACE_MODULE("improc_image_copy");

namespace {

tqacc::CImage2D Failed(const tqcore::CError& error) {
  tqcore::CConsole::GetInstance().perr("E=%s\n", error.message());
  return tqacc::CImage2D();
}

// These functions open no trace scope; their own refusals name them directly.
tqacc::CImage2D Refused(unsigned int line, const char* function, const char* message) {
  return Failed(tqcore::CError(line, ___cm.modName(), function, message, tqcore::CError::kERROR, 0));
}

}  // namespace

tqacc::CImage2D ImageFrom(uint64_t width, uint64_t height, float value) {
  // A side of 0 or beyond 32 bits cannot be described: refused rather than cut.
  if (0 == width || width > UINT32_MAX) return Refused(__LINE__, "ImageFrom", "Invalid width");
  if (0 == height || height > UINT32_MAX) return Refused(__LINE__, "ImageFrom", "Invalid height");
  auto created = tqimproc::detail::NewImage(width, height, tqacc::REAL32);
  if (created.isError()) return Failed(created.error());
  tqacc::CImage2D image = created.get();
  auto cleared = tqacc::CImage2DCleaner<tqacc::SPixelF32, float>()(image, value);
  if (cleared.isError()) return Failed(cleared.error());
  return image;
}

tqacc::CImage2D ImageCopy(const tqacc::CImage2D& in) {
  if (in.isNIL()) return Refused(__LINE__, "ImageCopy", "Input is NIL");
  auto created = tqacc::CImage2D::Create(in.info(), tqacc::CImage2DOptions());
  if (created.isError()) return Failed(created.error());
  tqacc::CImage2D image = created.get();
  auto copied = tqacc::CImage2DUtility::PixelCopy(image, in);
  if (copied.isError()) return Failed(copied.error());
  return image;
}
