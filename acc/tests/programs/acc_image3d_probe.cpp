// Child program of the band-stack memory test: "zero <layers> <side>" makes an all-zero REAL32
// cube of that many side x side layers in memory, runs its zero test and prints
// "zero=<0|1> cube=<KiB> maxrss=<KiB>" (peak resident size of this process).
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "acc_image2d_creator.h"
#include "acc_image3d.h"
#include "core_trace.h"

int main(int argc, char** argv) {
  if (argc != 4 || std::strcmp(argv[1], "zero") != 0) return 1;
  const uint64_t layers = std::strtoull(argv[2], nullptr, 10), side = std::strtoull(argv[3], nullptr, 10);
  tqacc::CImage3D cube;
  tqacc::CImage2D::Info info{};
  info.szWidthInPixel = static_cast<uint32_t>(side);
  info.szHeightInPixel = static_cast<uint32_t>(side);
  info.type = tqacc::REAL32;
  for (uint64_t z = 0; z < layers; ++z) {
    auto layer = tqacc::CImage2DCreator::CreateInRAM(info, tqcore::CCoreTrace::Empty(), __LINE__);
    if (layer.isError()) {
      std::fprintf(stderr, "%s\n", layer.error().messageOnly());
      return 2;
    }
    cube.imageAdd(layer.get());
  }
  auto zero = cube.isZero();
  if (zero.isError()) {
    std::fprintf(stderr, "%s\n", zero.error().messageOnly());
    return 3;
  }
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  std::printf("zero=%d cube=%llu maxrss=%ld\n", zero.get() ? 1 : 0,
              static_cast<unsigned long long>(layers * side * side * 4 / 1024), usage.ru_maxrss);
  return 0;
}
