// The circular shift's typed code: two index tables from tqacc::CShift, then the mover's row
// walk, one instance per single-layer record.
#include "acc_circular_shift.h"
#include "core_buffer_heap.h"
#include "core_buffer_reader.h"
#include "en_image2d_pixel_move.h"

namespace tq_en_image2d {

namespace {

// The start of a table that holds n entries, or null.
const int64_t* TableOf(const tqcore::CBuffer& table, uint64_t n) {
  if (table.isNIL() || table.countInBytes() < n * sizeof(int64_t)) return nullptr;
  tqcore::CUnsafeBufferReader reader(table);
  auto start = reader.charPtrAt(0);
  if (start.isError()) {
    (void)start.error();
    return nullptr;
  }
  return reinterpret_cast<const int64_t*>(start.get());
}

}  // namespace
}  // namespace tq_en_image2d

namespace tqimproc {

using tq_en_image2d::CImage2D;

template <typename P>
tqcore::CExpected<bool> circShift(const CImage2D& input, CImage2D& output, const tqmath::Vec<int64_t, 2>& shift) {
  TQ_TRACE_MODULE(tq_en_image2d::mover::kIMPROC_TOOL);
  TQ_TRACE_SCOPE("tqimproc::circShift");
  namespace ei = tq_en_image2d::mover;
  auto checked = ei::CheckSameShape(___ct, input, output);
  if (checked.isError()) return checked.error();
  const uint64_t W = input.widthInPixel(), H = input.heightInPixel();
  // Both tables exist before any pixel is written, or the call ends here.
  tqcore::CHeapBuffer xTable = tqcore::CHeapBuffer::Create(W * sizeof(int64_t), 0, ___ct, __LINE__);
  tqcore::CHeapBuffer yTable = tqcore::CHeapBuffer::Create(H * sizeof(int64_t), 0, ___ct, __LINE__);
  if (xTable.isNIL() || yTable.isNIL() || xTable.capacityInBytes() < W * sizeof(int64_t) ||
      yTable.capacityInBytes() < H * sizeof(int64_t))
    return TQ_ERROR("Could not allocate the shift tables");
  tqacc::CShift tables(shift.at(0), shift.at(1), W, H, xTable, yTable);
  const int64_t* xs = tq_en_image2d::TableOf(xTable, W);
  const int64_t* ys = tq_en_image2d::TableOf(yTable, H);
  if (nullptr == xs || nullptr == ys) return TQ_ERROR("Could not allocate the shift tables");
  auto moved = ei::Move<ei::EMove::kSHIFT, P>(___ct, {input, nullptr, output, xs, ys});
  if (moved.isError()) return moved.error();
  return true;
}

}  // namespace tqimproc

namespace tq_en_image2d {

using namespace mover;

tqcore::CExpected<bool> CircShiftByType(const tqcore::CCoreTrace& ___ct, const CImage2D& input, CImage2D& output,
                                        const tqmath::Vec<int64_t, 2>& shift) {
  tqcore::CExpected<bool> result = true;
  const bool known = Visit(SingleLayerRecords{}, input.info().type, [&](auto tag) {
    result = tqimproc::circShift<typename decltype(tag)::type>(input, output, shift);
  });
  if (!known) return TQ_ERROR("Unsupported pixel type.");
  return result;
}

}  // namespace tq_en_image2d
