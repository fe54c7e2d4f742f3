// Threshold search: the pixels of a REAL32 image strictly above or below a threshold.
#include <vector>

#include "improc_image.h"
#include "improc_image_support.h"
#include "math_vec_inlines.h"

TQ_TRACE_MODULE("improc_image_image_find");

namespace {

using Found = std::vector<tqmath::Vec<unsigned long long, 2>>;

// The pixels for which hit(v, t) holds are appended to found and zeroed in the copy.
template <typename Hit>
tqcore::CExpected<tqacc::CImage2D> Find(const char* name, const tqacc::CImage2D& in, float t, Found& found,
                                        const tqcore::CCoreTrace& ___ct, Hit hit) {
  tqcore::CConsole::GetInstance().pout("%s (%zux%zu THRESHOLD %f)\n", name, in.widthInPixel(), in.heightInPixel(),
                                       static_cast<double>(t));
  // The pixels are read as floats: anything else is refused before the result is made.
  if (in.isNIL()) return TQ_ERROR("Input is NIL");
  if (tqacc::REAL32 != in.info().type) return TQ_ERROR("Input not REAL32");
  // The walk visits the pixels in storage order, line by line, so the position follows a count.
  const uint64_t width = in.widthInPixel();
  uint64_t index = 0;
  return tqimproc::detail::MapReal32(in, true, ___ct, [&](float v) {
    const uint64_t x = index % width, y = index / width;
    ++index;
    if (!hit(v, t)) return v;
    found.push_back(tqmath::Vec<unsigned long long, 2>{x, y});
    return 0.0f;
  });
}

}  // namespace

tqcore::CExpected<tqacc::CImage2D> ImageFindGreaterThan(const tqacc::CImage2D& in, float t, Found& found) {
  TQ_TRACE_SCOPE("ImageFindGreaterThan");
  return Find("ImageFindGreaterThan", in, t, found, ___ct, [](float v, float th) { return v > th; });
}

tqcore::CExpected<tqacc::CImage2D> ImageFindLesserThan(const tqacc::CImage2D& in, float t, Found& found) {
  TQ_TRACE_SCOPE("ImageFindLesserThan");
  return Find("ImageFindLesserThan", in, t, found, ___ct, [](float v, float th) { return v < th; });
}
