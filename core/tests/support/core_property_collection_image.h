#pragma once
// Collection images for tests: made from a descriptor, or wrapped by hand in one more level of
// nesting (beyond what the maker itself would write).
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core_property_collection_maker.h"

namespace tqtest::collection {

// The image the maker writes for the descriptor, exactly sized.
inline std::vector<unsigned char> MakeImage(const std::string& descriptor) {
  auto size = tqcore::CPropertyCollectionMaker::ComputeSize(descriptor);
  if (size.isError()) {
    ADD_FAILURE() << descriptor << ": " << size.error().messageOnly();
    return {};
  }
  std::vector<unsigned char> image(size.get());
  auto made = tqcore::CPropertyCollectionMaker::Make(image.data(), image.size(), descriptor);
  if (made.isError()) ADD_FAILURE() << descriptor << ": " << made.error().messageOnly();
  return image;
}

// A collection named name whose only descriptor holds inner as a nested collection.
inline std::vector<unsigned char> WrapInCollection(const std::vector<unsigned char>& inner, const std::string& name) {
  using T = tqcore::CPropertyCollectionTypes;
  T::CFSH fsh{};
  fsh.u32Marker = T::CFSH::kMARKER;
  fsh.u64DataAreaSize = fsh.u64LoDPOffset = sizeof(T::CPVH) + inner.size();
  fsh.crc32Update();
  T::CPD pd{};
  pd.u32Marker = T::CPD::kMARKER;
  pd.u32TypeCode = tqcore::CPropertyCollectionHelper::GetCodedForTypePublic("propertycollection");
  pd.u64Size = pd.u64MaxSize = inner.size();
  std::memcpy(pd.cName, name.data(), name.size());
  const T::CPVH pvh{T::CPVH::kMARKER, pd.crc32Compute()};
  const T::CLoPDH lopdh{T::CLoPDH::kMARKER, 1, fsh.u32CRC, 0};
  std::vector<unsigned char> out;
  auto append = [&out](const void* p, size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    out.insert(out.end(), b, b + n);
  };
  append(&fsh, sizeof(fsh));
  append(&pvh, sizeof(pvh));
  append(inner.data(), inner.size());
  append(&lopdh, sizeof(lopdh));
  append(&pd, sizeof(pd));
  return out;
}

}  // namespace tqtest::collection
