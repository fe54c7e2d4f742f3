#pragma once
// Pieces shared by the free image functions: new images from a size and a pixel type, the
// pixel-type name of a trace line, and the line walk that maps one REAL32 image into another.
#include <cstdint>
#include <functional>
#include <mutex>

#include "acc_image2d.h"
#include "acc_image2d_creator.h"
#include "acc_image2d_pixel_accessors.h"
#include "acc_pixel_types.h"
#include "core_abort.h"
#include "core_console.h"
#include "core_error.h"
#include "core_expected.h"
#include "core_trace.h"

namespace tqimproc::detail {

inline tqcore::CExpected<tqacc::CImage2D> NewImage(uint64_t width, uint64_t height, tqacc::PixelType type) {
  tqacc::CImage2D::Info ii;
  ii.szWidthInPixel = static_cast<uint32_t>(width);
  ii.szHeightInPixel = static_cast<uint32_t>(height);
  ii.type = type;
  return tqacc::CImage2D::Create(ii, tqacc::CImage2DOptions());
}

inline const char* TypeName(const tqacc::CImage2D& image) { return tqacc::PixelTypeToString(image.info().type); }

// Prints "E=<full text>\n" on the console's output and marks the error examined.
inline void PrintLineError(tqcore::CError error) {
  tqcore::CConsole::GetInstance().pout("E=%s\n", error.message());
}

// Walks the lines of target through forEachLine (mode and worker count as it takes them), calling
// line(y, fail) for each; a line that cannot be done returns fail(error), which prints the error
// ("E=<full text>") on the console's output and ends that line. The first error recorded is the
// result, after every line has been walked.
template <typename Line>
tqcore::CExpected<bool> WalkLines(tqacc::CImage2D& target, tqacc::CImage2D::LineProcessingMode mode, uint64_t workers,
                                  Line&& line) {
  std::mutex lock;
  tqcore::CError first;
  bool failed = false;
  const auto fail = [&](const tqcore::CError& error) {
    PrintLineError(error);
    std::lock_guard<std::mutex> guard(lock);
    if (!failed) first = error;
    failed = true;
    return false;
  };
  auto lines = target.forEachLine([&](tqacc::CImage2D&, uint64_t y) { return line(y, fail); }, mode, workers,
                                  std::function<bool(const tqcore::CProgressInfo&)>());
  if (lines.isError()) return lines.error();
  if (failed) return first;
  return true;
}

// The checks of the window operations from one REAL32 image into another of its size, in their
// order; a NIL output is first created in memory like the input.
inline tqcore::CExpected<bool> PrepareReal32Pair(const tqacc::CImage2D& in, tqacc::CImage2D& out,
                                                 const tqcore::CCoreTrace& ___ct) {
  if (in.isNIL()) return TQ_ERROR("Input is NIL");
  if (out.isNIL()) {
    auto created = tqacc::CImage2DCreator::CreateInRAM(in.info(), ___ct, __LINE__);
    if (created.isError()) return created.error();
    out = created.get();
  }
  if (tqacc::REAL32 != in.info().type) return TQ_ERROR("Invalid input pixel type");
  if (tqacc::REAL32 != out.info().type) return TQ_ERROR("Invalid output pixel type");
  if (in.widthInPixel() != out.widthInPixel()) return TQ_ERROR("Input and output have different widths");
  if (in.heightInPixel() != out.heightInPixel()) return TQ_ERROR("Input and output have different heights");
  return true;
}

// A new REAL32 image of the input's size whose pixel x of line y is fn(in[x]). The lines are
// requested in turn (output first when outputFirst), and the first failing request is the
// result; a request granted without an address is a bug.
template <typename Fn>
tqcore::CExpected<tqacc::CImage2D> MapReal32(const tqacc::CImage2D& in, bool outputFirst, const tqcore::CCoreTrace& ___ct,
                                             Fn&& fn) {
  auto created = NewImage(in.widthInPixel(), in.heightInPixel(), tqacc::REAL32);
  if (created.isError()) return created.error();
  tqacc::CImage2D out = created.get();
  tqacc::CImage2DPixelReader<tqacc::SPixelF32> reader(in);
  tqacc::CImage2DPixelWriter<tqacc::SPixelF32> writer(out);
  const uint64_t width = out.widthInPixel();
  for (uint64_t y = 0; y < out.heightInPixel(); ++y) {
    const tqacc::SPixelF32* pIn = nullptr;
    tqacc::SPixelF32* pOut = nullptr;
    for (int k = 0; k < 2; ++k) {
      if ((0 == k) == outputFirst) {
        auto exp = writer.scanlineAt(0, y);
        if (exp.isError()) return exp.error();
        pOut = exp.get();
      } else {
        auto exp = reader.scanlineAt(0, y);
        if (exp.isError()) return exp.error();
        pIn = exp.get();
      }
    }
    if (nullptr == pIn) TQ_BUG("nullptr == pIn", "NULL input pointer");
    if (nullptr == pOut) TQ_BUG("nullptr == pOut", "NULL output pointer");
    if (nullptr == pIn || nullptr == pOut) return TQ_ERROR("NULL line pointer");
    for (uint64_t x = 0; x < width; ++x) pOut[x].f4Px = fn(pIn[x].f4Px);
  }
  return out;
}

}  // namespace tqimproc::detail
