// Prints, for every code 0 to 22, the pixel type's name, its size for 7 layers and its sample
// description, one line each; the test compares the output with a golden table.
#include <cstdio>

#include "acc_pixel_types.h"

int main() {
  for (unsigned c = 0; c <= 22; ++c) {
    const auto type = static_cast<tqacc::PixelType>(c);
    tqacc::PixelTypeInfo info{"-", -1, -1, 999};
    tqacc::PixelTypeToTypeInfo(type, info);
    std::printf("%u %s %llu %s %d %d %llu\n", c, tqacc::PixelTypeToString(type),
                static_cast<unsigned long long>(tqacc::PixelSize(type, 7)), info.szType, info.iRank, info.iSigned,
                static_cast<unsigned long long>(info.u8Size));
  }
  return 0;
}
