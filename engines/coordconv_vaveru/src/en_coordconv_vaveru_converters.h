#pragma once
// The "PRS" factory and the frame its two converters share: the creating factory's provider
// name and the one kind each converter performs.
#include <string>
#include <vector>

#include "acc_coord_conv.h"
#include "acc_image2d.h"
#include "math_vec_inlines.h"

namespace tq_en_coordconv_vaveru {

class CCoordConvVaveruFactory : public tqacc::CCoordConvFactory {
 public:
  explicit CCoordConvVaveruFactory(const std::string& provider) : m_strProvider(provider) {}
  std::string provider() override { return m_strProvider; }
  bool isCordConvTypeSupported(const tqacc::CCoordConv::Type& type) const override;
  using tqacc::CCoordConvFactory::isCordConvTypeSupported;
  tqacc::CCoordConv* create(const tqacc::CCoordConv::Type& type, const tqcore::CProperties& properties) override;
  using tqacc::CCoordConvFactory::create;
  void destroy(tqacc::CCoordConv* pConverter) override;

 private:
  const std::string m_strProvider;
};

// The provider is the creating factory's; a converter without one is the bug report
// "Factory pointer is NULL.".
std::string ProviderOf(tqacc::CCoordConvFactory* pFactory);

template <tqacc::CCoordConv::Type kKind>
class CVaveruConverter : public tqacc::CCoordConv {
 public:
  explicit CVaveruConverter(tqacc::CCoordConvFactory* pFactory) : tqacc::CCoordConv(pFactory) {}
  std::string provider() override { return ProviderOf(factory()); }
  std::vector<Type> supportedConvTypes() override { return {kKind}; }
};

// Kind 7: row/column to the latitude and longitude stored for that pixel.
class CRowCol2LatLonH : public CVaveruConverter<tqacc::CCoordConv::kRowCol2LatLonH> {
 public:
  using CVaveruConverter::CVaveruConverter;
  tqcore::CExpected<bool> build(const tqcore::CProperties& properties) override;
  Point convert(const Point& point) override;

 private:
  tqacc::CImage2D m_latitude;
  tqacc::CImage2D m_longitude;
};

// Kind 4: latitude/longitude to the fractional row/column of a UTM-gridded Level-2D product.
class CLatLonH2RowCol : public CVaveruConverter<tqacc::CCoordConv::kLatLonH2RowCol> {
 public:
  using CVaveruConverter::CVaveruConverter;
  tqcore::CExpected<bool> build(const tqcore::CProperties& properties) override;
  Point convert(const Point& point) override;

 private:
  bool m_bBuilt = false;
  int64_t m_zone = 0;
  tqmath::Vec<double, 2> m_ulCorner{};
  uint8_t m_grouping = 0;
  tqmath::Vec<float, 2> m_scale{};
};

}  // namespace tq_en_coordconv_vaveru
