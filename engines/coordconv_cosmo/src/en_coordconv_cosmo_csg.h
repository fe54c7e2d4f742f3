#pragma once
// The "CSG" converter factory and its latitude/longitude/height to Cartesian converter (kind 3)
// on the ellipsoid of a COSMO-SkyMed product.
#include <string>

#include "acc_coord_conv.h"

namespace tq_en_coordconv_cosmo {

class CCSGFactory : public tqacc::CCoordConvFactory {
 public:
  std::string provider() override { return "CSG"; }
  bool isCordConvTypeSupported(const tqacc::CCoordConv::Type& type) const override;
  tqacc::CCoordConv* create(const tqacc::CCoordConv::Type& type, const tqcore::CProperties& properties) override;
  void destroy(tqacc::CCoordConv* pConverter) override;
};

}  // namespace tq_en_coordconv_cosmo
