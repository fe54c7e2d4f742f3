// Covariance images of square REAL32 matrices: A x At, A x Bt and the variance of all pixels,
// every sum perturbed by a fixed amount before it is divided by the pixel count less one.
#include <thread>
#include <vector>

#include "acc_image2d_cleaner.h"
#include "acc_image2d_histogram.h"
#include "core_buffer_heap.h"
#include "core_buffer_reader.h"
#include "improc_image.h"
#include "improc_image_support.h"

TQ_TRACE_MODULE("improc_image_covariance");

namespace {

using tqacc::SPixelF32;

constexpr double kPERTURBATION = 80000.0;

void PrintPerturbation() {
  tqcore::CConsole::GetInstance().pout("*** COVARIANCE PERTURBATION IS ENABLED (VALUE %f).\n", kPERTURBATION);
}

// The perturbed mean of the products of two lines: the sum in single precision in ascending
// order, the perturbation added in double precision, the quotient in single precision.
float Perturbed(const SPixelF32* a, const SPixelF32* b, uint64_t n, float divisor) {
  float sum = 0.0f;
  for (uint64_t k = 0; k < n; ++k) sum += a[k].f4Px * b[k].f4Px;
  return static_cast<float>(static_cast<double>(sum) + kPERTURBATION) / divisor;
}

float DivisorOf(const tqacc::CImage2D& A) {
  return static_cast<float>(A.widthInPixel() * A.heightInPixel() - 1);
}

// Result line r = P(A line r, B line c) for c from first(r) on, the lines computed in parallel
// on at most half the hardware threads. A line of the result or of A that cannot be had is
// printed and ends its worker; the first such error is the result.
template <typename First>
tqcore::CExpected<bool> ProductLines(tqacc::CImage2D& out, const tqacc::CImage2D& A, const tqacc::CImage2D& B,
                                     First first) {
  const uint64_t n = A.widthInPixel();
  const float divisor = DivisorOf(A);
  tqacc::CImage2DPixelReader<SPixelF32> readerA(A);
  tqacc::CImage2DPixelReader<SPixelF32> readerB(B);
  tqacc::CImage2DPixelWriter<SPixelF32> writer(out);
  // Every worker reads every line of B: their addresses are requested once, up front.
  std::vector<const SPixelF32*> rowsB(n);
  for (uint64_t c = 0; c < n; ++c) {
    auto expB = readerB.scanlineAt(0, c);
    if (expB.isError()) return expB.error();
    rowsB[c] = expB.get();
  }
  return tqimproc::detail::WalkLines(
      out, tqacc::CImage2D::kMULTITHREAD, std::thread::hardware_concurrency() / 2, [&](uint64_t r, const auto& fail) {
        auto expOut = writer.scanlineAt(0, r);
        if (expOut.isError()) return fail(expOut.error());
        auto expA = readerA.scanlineAt(0, r);
        if (expA.isError()) return fail(expA.error());
        SPixelF32* pOut = expOut.get();
        for (uint64_t c = first(r); c < n; ++c) pOut[c].f4Px = Perturbed(expA.get(), rowsB[c], n, divisor);
        return true;
      });
}

// The checks shared by the covariance and the variance, after the two console lines.
tqcore::CExpected<bool> CheckSquareReal32(const char* name, const tqacc::CImage2D& A, const tqcore::CCoreTrace& ___ct) {
  tqcore::CConsole::GetInstance().pout("%s A=%zux%zu-%s\n", name, A.widthInPixel(), A.heightInPixel(),
                                       tqimproc::detail::TypeName(A));
  PrintPerturbation();
  if (A.isNIL()) return TQ_ERROR("A is NIL");
  if (A.widthInPixel() != A.heightInPixel()) return TQ_ERROR("A must be square");
  if (tqacc::REAL32 != A.info().type) return TQ_ERROR("A not REAL32");
  return true;
}

}  // namespace

tqcore::CExpected<tqacc::CImage2D> ImageCovariance(const tqacc::CImage2D& A) {
  TQ_TRACE_SCOPE("ImageCovariance");
  auto checked = CheckSquareReal32("ImageCovariance", A, ___ct);
  if (checked.isError()) return checked.error();
  auto created = tqimproc::detail::NewImage(A.widthInPixel(), A.heightInPixel(), tqacc::REAL32);
  if (created.isError()) return created.error();
  tqacc::CImage2D out = created.get();
  // The upper triangle only; the lower one is its mirror.
  auto done = ProductLines(out, A, A, [](uint64_t r) { return r; });
  if (done.isError()) return done.error();
  const uint64_t n = A.widthInPixel();
  tqacc::CImage2DPixelWriter<SPixelF32> writer(out);
  std::vector<SPixelF32*> rows(n);
  for (uint64_t r = 0; r < n; ++r) {
    auto exp = writer.scanlineAt(0, r);
    if (exp.isError()) return exp.error();
    rows[r] = exp.get();
  }
  for (uint64_t r = 1; r < n; ++r)
    for (uint64_t c = 0; c < r; ++c) rows[r][c] = rows[c][r];
  return out;
}

tqcore::CExpected<tqacc::CImage2D> ImageCrossCovariance(const tqacc::CImage2D& A, const tqacc::CImage2D& B) {
  TQ_TRACE_SCOPE("ImageCrossCovariance");
  tqcore::CConsole::GetInstance().pout("%s A=%zux%zu-%s B=%zux%zu-%s\n", "ImageCrossCovariance", A.widthInPixel(),
                                       A.heightInPixel(), tqimproc::detail::TypeName(A), B.widthInPixel(),
                                       B.heightInPixel(), tqimproc::detail::TypeName(B));
  PrintPerturbation();
  if (A.isNIL()) return TQ_ERROR("A is NIL");
  if (B.isNIL()) return TQ_ERROR("B is NIL");
  if (A.widthInPixel() != A.heightInPixel()) return TQ_ERROR("A must be square");
  if (B.widthInPixel() != B.heightInPixel()) return TQ_ERROR("B must be square");
  if (B.widthInPixel() != A.heightInPixel()) return TQ_ERROR("A and B must have same size");
  if (tqacc::REAL32 != A.info().type) return TQ_ERROR("A not REAL32");
  if (tqacc::REAL32 != B.info().type) return TQ_ERROR("B not REAL32");
  auto created = tqimproc::detail::NewImage(A.widthInPixel(), A.heightInPixel(), tqacc::REAL32);
  if (created.isError()) return created.error();
  tqacc::CImage2D out = created.get();
  auto done = ProductLines(out, A, B, [](uint64_t) { return uint64_t(0); });
  if (done.isError()) return done.error();
  return out;
}

tqcore::CExpected<tqacc::CImage2D> ImageStdDevSquaredAsImage(const tqacc::CImage2D& A) {
  TQ_TRACE_SCOPE("ImageStdDevSquaredAsImage");
  auto checked = CheckSquareReal32("ImageStdDevSquaredAsImage", A, ___ct);
  if (checked.isError()) return checked.error();
  tqcore::CConsole& console = tqcore::CConsole::GetInstance();
  console.pout("   Computing statistics...\n");
  tqacc::CImage2DHistogram histogram;
  std::vector<tqcore::CHeapBuffer> tables;
  auto stats = histogram(A, tables, tqcore::CProperties());
  if (stats.isError()) return stats.error();
  console.pout("   MIN:%f MAX:%f AVG:%f\n", static_cast<double>(histogram.fMin), static_cast<double>(histogram.fMax),
               static_cast<double>(histogram.fAvg));
  auto created = tqimproc::detail::NewImage(A.widthInPixel(), A.heightInPixel(), tqacc::REAL32);
  if (created.isError()) return created.error();
  tqacc::CImage2D out = created.get();
  tqcore::CHeapBuffer buffer = tqcore::CHeapBuffer::Create(out.sizeInBytes(), 0, ___ct, __LINE__);
  if (buffer.isNIL()) return TQ_ERROR("Could not allocate buffer");
  tqacc::CImage2D source(A);
  auto copied = source.toBuffer(buffer);
  if (copied.isError()) return copied.error();
  const uint64_t count = A.widthInPixel() * A.heightInPixel();
  std::vector<float> values(count);
  auto read = tqcore::CBufferReader(buffer).readBytesAt(0, reinterpret_cast<unsigned char*>(values.data()),
                                                        count * sizeof(float));
  if (read.isError()) return read.error();
  const float average = histogram.fAvg;
  float sum = 0.0f;
  for (uint64_t i = 0; i < count; ++i) {
    const float d = values[i] - average;
    sum += d * d;
  }
  const float variance = static_cast<float>(static_cast<double>(sum) + kPERTURBATION) / DivisorOf(A);
  console.pout("   SIGMA-SQUARED:%f %s\n", static_cast<double>(variance), "PERTURBED");
  auto filled = tqacc::CImage2DCleaner<SPixelF32, float>()(out, variance);
  if (filled.isError()) return filled.error();
  return out;
}
