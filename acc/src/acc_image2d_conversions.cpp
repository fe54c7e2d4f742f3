// The table that maps a pair of pixel types to its conversion cell.
#include "acc_image2d_conversions_impl.h"

namespace tqacc::detail {

template <typename... Ins>
void AddCells(ConversionTable& t, TypeList<Ins...>) {
  (AddConversionRow<Ins>(t), ...);
}

// Filled once, on the first conversion (thread-safe static initialisation), then only read.
const ConversionTable& Conversions() {
  static const ConversionTable table = [] {
    ConversionTable t;
    AddCells(t, MatrixRecords{});
    return t;
  }();
  return table;
}

ConversionCell FindConversionCell(PixelType in, PixelType out) {
  const ConversionTable& table = Conversions();
  auto it = table.find(ConversionKey(in, out));
  return it == table.end() ? nullptr : it->second;
}

}  // namespace tqacc::detail
