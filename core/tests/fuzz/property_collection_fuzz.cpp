// libFuzzer harness: a property-collection image of arbitrary bytes through the maker's Attach
// and Validate, then through the live collection's own attach. Whatever the image holds, nothing
// may be read outside it and no bug may be reported, except the collection constructor's report
// of an image that does not attach. Built only with clang (-DTQ_FUZZ=ON, scripts/fuzz.sh).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core_property_collection.h"
#include "core_property_collection_maker.h"
#include "fuzz_support.h"

using namespace tqcore;

namespace {

// The descriptors whose images seed the corpus; every input is validated against each.
const char* const kDescriptors[] = {
    "gain:float64",
    "x:uint32\nsub/y:float64\nsub/deeper/name:string:maxlength:uint64=7",
    "cam/lens/focus:float64\ncam/v:vector<int16>:maxvecsize:uint64=3\nb:buffer:bytes:uint64=5",
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  tqfuzz::InstallStoppingAbortHandler();
  if (const char* dir = std::getenv("TQ_FUZZ_SEED_DIR")) {
    int n = 0;
    for (const char* descriptor : kDescriptors) {
      auto size = CPropertyCollectionMaker::ComputeSize(descriptor);
      std::vector<unsigned char> image(size.get());
      CPropertyCollectionMaker::Make(image.data(), image.size(), descriptor).get();
      tqfuzz::WriteSeed(std::string(dir) + "/seed_collection_" + std::to_string(n++), image.data(), image.size());
    }
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // An exactly sized writable copy: any read past its end is caught by AddressSanitizer.
  std::vector<unsigned char> image(data, data + size);
  CPropertyCollectionTypes::CMapInfo map;
  auto attached = CPropertyCollectionMaker::Attach(image.data(), image.size(), map);
  if (attached.isError()) (void)attached.error();
  for (const char* descriptor : kDescriptors) {
    auto valid = CPropertyCollectionMaker::Validate(image.data(), image.size(), descriptor);
    if (valid.isError()) (void)valid.error();
  }
  // The collection attaches with its own code; a refused image is its constructor's bug report.
  tqfuzz::ExpectedReportCondition() = "exp.isError()";
  try {
    CPropertyCollection pc(image.data(), image.size(), nullptr);
    pc.enumerate([](const std::string& path, const CAbstractProperty&) { return !path.empty(); });
  } catch (const tqfuzz::SExpectedReport&) {
  }
  tqfuzz::ExpectedReportCondition() = nullptr;
  return 0;
}
