#pragma once
// tqacc::CHDMerger: joins the "IMG" images of several hierarchical files of one layout into
// one image and writes a new file with it, every group of the inputs, one value per attribute
// path (the first file's, or the merge callback's where the inputs differ) and the caller's
// metadata attributes.
#include <cstdint>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "acc_export.h"
#include "acc_hd_loader_ref.h"
#include "acc_image2d.h"
#include "core_expected.h"

namespace tqcore {
class CProperties;
}

namespace tqacc {

struct TQACC_API CHDMerger {
  enum Mode : uint32_t { AUTO = 0, VERTICAL = 1, HORIZONTAL = 2 };
  // (user type, value text, vector, single-element vector, storage description, framework type)
  using Entry = std::tuple<std::string, std::string, bool, bool, CHDLoaderRef::AttributeInfo, std::string>;
  // (attribute path, this file's value text, the entry kept so far) -> the value to keep.
  using MergeFn = std::function<std::string(const std::string&, const std::string&, const Entry&)>;

  CHDMerger& operator=(const CHDMerger&) { return *this; }
  CHDMerger& operator=(CHDMerger&&) { return *this; }

  // properties: "filename" (required), "dataset" (default "IMG"), "metadata" (a property set
  // whose texts read as "TYPE RANK DIM... VALUES..."). The file is written when it returns.
  tqcore::CExpected<CImage2D> operator()(const std::vector<std::string>& files, Mode mode,
                                         const tqcore::CProperties& properties, const MergeFn& merge);
};

}  // namespace tqacc
